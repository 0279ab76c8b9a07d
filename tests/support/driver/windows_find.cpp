// Finding windows and controls of other programs, reading and pressing them.
#include "driver.h"

#include <tlhelp32.h>

namespace drv {

namespace {

constexpr DWORD kPollMs = 50;
constexpr UINT kMessageTimeoutMs = 5000;

struct EnumState {
  const WindowQuery* query;
  std::vector<HWND>* found;
};

// Each branch returns TRUE, since FALSE would end EnumWindows early. An empty or zero field of the
// query matches any window. The caption comes last because GetText sends a message and may wait up
// to kMessageTimeoutMs for its answer.
BOOL CALLBACK CollectMatching(HWND hwnd, LPARAM lp) {
  auto* state = reinterpret_cast<EnumState*>(lp);
  const WindowQuery& q = *state->query;
  if (q.visibleOnly && !IsWindowVisible(hwnd)) return TRUE;
  if (q.pid != 0 && ProcessOf(hwnd) != q.pid) return TRUE;
  if (!q.className.empty() && GetClassNameOf(hwnd) != q.className) return TRUE;
  if (!q.caption.empty() && GetText(hwnd) != q.caption) return TRUE;
  state->found->push_back(hwnd);
  return TRUE;
}

BOOL CALLBACK CollectChild(HWND hwnd, LPARAM lp) {
  auto* found = reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(lp);
  // EnumChildWindows walks grandchildren too; keep the direct ones.
  if (GetParent(hwnd) == found->first) found->second->push_back(hwnd);
  return TRUE;
}

// Drops the single "&" that marks an access key and turns "&&" into a plain "&": "&Save && Exit"
// becomes "Save & Exit".
std::string WithoutAccelerators(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out.push_back('&'), ++i;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

std::string GetClassNameOf(HWND hwnd) {
  char name[256] = {};
  int n = GetClassNameA(hwnd, name, sizeof name);
  return std::string(name, n > 0 ? n : 0);
}

DWORD ProcessOf(HWND hwnd) {
  DWORD pid = 0;
  GetWindowThreadProcessId(hwnd, &pid);
  return pid;
}

std::string ProgramNameOf(DWORD pid) {
  OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  PROCESSENTRY32 entry{};
  // Process32First fails unless dwSize is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (entry.th32ProcessID == pid) return entry.szExeFile;
  }
  return {};
}

std::string DescribeWindow(HWND hwnd) {
  if (!hwnd) return "no window";
  const DWORD pid = ProcessOf(hwnd);
  return "\"" + GetText(hwnd) + "\" (class " + GetClassNameOf(hwnd) + ") of " + ProgramNameOf(pid) + " (process " +
         std::to_string(pid) + ")";
}

// No value means that a window of one of the pids came to the front in time. Otherwise the result
// holds the window in front at the end, which may itself be null when there is none.
std::optional<HWND> OtherWindowInFront(const std::vector<DWORD>& pids, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    HWND front = GetForegroundWindow();
    for (DWORD pid : pids) {
      if (front && ProcessOf(front) == pid) return std::nullopt;
    }
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // ms. As the test follows the look, a timeout of 0 still looks once.
    if (GetTickCount() - start >= timeoutMs) return front;
    Sleep(20);
  }
}

ForegroundWatch::ForegroundWatch() {
  InitializeCriticalSection(&lock_);
  // The lock has to exist before the thread starts, as Run uses it. The thread keeps this pointer,
  // so the object must stay where it is.
  thread_ = OwnedHandle(CreateThread(nullptr, 0, Run, this, 0, nullptr));
}

ForegroundWatch::~ForegroundWatch() {
  InterlockedExchange(&stop_, 1);
  // The thread may still be inside the lock, so it has to end before the lock is deleted.
  if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
  DeleteCriticalSection(&lock_);
}

DWORD WINAPI ForegroundWatch::Run(void* self) {
  auto* watch = static_cast<ForegroundWatch*>(self);
  HWND last = nullptr;
  // Exchanging 0 for 0 changes nothing; it is an atomic read of stop_.
  while (!InterlockedCompareExchange(&watch->stop_, 0, 0)) {
    HWND front = GetForegroundWindow();
    if (front && front != last) {
      // Described at once: the window may be gone when the test asks.
      Seen seen{front, ProcessOf(front), DescribeWindow(front)};
      // The lock covers only the append. Describing the window may wait on another program, and
      // Others would wait with it.
      EnterCriticalSection(&watch->lock_);
      watch->seen_.push_back(std::move(seen));
      LeaveCriticalSection(&watch->lock_);
    }
    // Set to null too when nothing is in front, so a window that comes back is recorded again: A,
    // B, A gives three entries.
    last = front;
    Sleep(1);
  }
  return 0;
}

// Answers in the order seen, with repeats. Call it while the watch runs or later; the lock keeps
// seen_ from growing during the loop.
std::vector<std::string> ForegroundWatch::Others(const std::vector<DWORD>& pids) const {
  std::vector<std::string> others;
  EnterCriticalSection(const_cast<CRITICAL_SECTION*>(&lock_));
  for (const Seen& seen : seen_) {
    bool allowed = false;
    for (DWORD pid : pids) allowed = allowed || seen.pid == pid;
    if (!allowed) others.push_back(seen.description);
  }
  LeaveCriticalSection(const_cast<CRITICAL_SECTION*>(&lock_));
  return others;
}

std::vector<HWND> FindTopLevelWindows(const WindowQuery& query) {
  std::vector<HWND> found;
  EnumState state{&query, &found};
  EnumWindows(CollectMatching, reinterpret_cast<LPARAM>(&state));
  return found;
}

HWND WaitForWindow(const WindowQuery& query, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    std::vector<HWND> found = FindTopLevelWindows(query);
    // With several matches the first one enumerated is taken, so a caller who needs a certain
    // window must narrow the query.
    if (!found.empty()) return found.front();
    if (GetTickCount() - start >= timeoutMs) return nullptr;
    Sleep(kPollMs);
  }
}

bool WaitForNoWindow(const WindowQuery& query, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (FindTopLevelWindows(query).empty()) return true;
    if (GetTickCount() - start >= timeoutMs) return false;
    Sleep(kPollMs);
  }
}

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> children;
  std::pair<HWND, std::vector<HWND>*> state{parent, &children};
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&state));
  return children;
}

HWND FindChild(HWND parent, const std::string& className, const std::string& text) {
  for (HWND child : ChildWindows(parent)) {
    if (!className.empty() && GetClassNameOf(child) != className) continue;
    if (!text.empty()) {
      const std::string t = GetText(child);
      // Texts match as they are or with the access keys removed from both, so "OK" finds a button
      // labelled "&OK".
      if (t != text && WithoutAccelerators(t) != WithoutAccelerators(text)) continue;
    }
    return child;
  }
  return nullptr;
}

HWND FindChildById(HWND parent, int id) { return GetDlgItem(parent, id); }

// Asks by message because GetWindowText does not fetch the text of a control in another process.
// The time limit keeps a hung program from blocking the caller. Empty means no text or no answer.
std::string GetText(HWND hwnd) {
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, kMessageTimeoutMs, &length))
    return {};
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutA(hwnd, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           SMTO_ABORTIFHUNG, kMessageTimeoutMs, &copied))
    return {};
  // The text may change between the two messages, so the count is held to the buffer. With a
  // length of 5 the buffer has 6 bytes, and at most 5 are kept without the NUL.
  text.resize(copied < text.size() ? copied : text.size() - 1);
  return text;
}

bool SetText(HWND hwnd, const std::string& text) {
  DWORD_PTR result = 0;
  // Two results count: the call's own tells whether the window answered in time, and result
  // whether it took the text.
  return SendMessageTimeoutA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                             kMessageTimeoutMs, &result) != 0 &&
         result != 0;
}

// Posted, not sent: a click that opens a modal dialog would hold a sender until the dialog closes.
// True therefore means only that the click is queued, and callers have to wait for its effect.
bool ClickButton(HWND button) { return button && PostMessageA(button, BM_CLICK, 0, 0); }

bool PressButton(HWND parent, const std::string& text) { return ClickButton(FindChild(parent, "Button", text)); }

bool PressButtonById(HWND parent, int id) { return ClickButton(FindChildById(parent, id)); }

// --- Message boxes ----------------------------------------------------------

MessageBoxInfo ReadMessageBox(HWND box) {
  MessageBoxInfo info;
  info.hwnd = box;
  info.caption = GetText(box);
  for (HWND child : ChildWindows(box)) {
    const std::string cls = GetClassNameOf(child);
    const LONG style = GetWindowLongA(child, GWL_STYLE);
    if (cls == "Button") {
      if (!(style & WS_VISIBLE)) continue;
      info.buttons.push_back(WithoutAccelerators(GetText(child)));
      // Taken from the list just extended, so defaultButton is spelled exactly as its entry in
      // buttons, without the access key.
      if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) info.defaultButton = info.buttons.back();
    } else if (cls == "Static") {
      // Icons and texts are both Static controls and only the style tells them apart. The first
      // one that is not an icon and has text gives the box's text.
      if ((style & SS_TYPEMASK) == SS_ICON) {
        if ((style & WS_VISIBLE) && SendMessageA(child, STM_GETICON, 0, 0) != 0) info.hasIcon = true;
      } else if (info.text.empty()) {
        info.text = GetText(child);
      }
    }
  }
  return info;
}

std::optional<MessageBoxInfo> WaitForMessageBox(const std::string& caption, DWORD pid, DWORD timeoutMs) {
  // "#32770" is the window class of system dialogs, message boxes among them. An empty caption or
  // a pid of 0 leaves that condition out.
  HWND box = WaitForWindow(WindowQuery{caption, "#32770", pid, true}, timeoutMs);
  if (!box) return std::nullopt;
  return ReadMessageBox(box);
}

}  // namespace drv
