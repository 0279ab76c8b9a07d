/*
 * Starts the wizard directly or through the launcher and works its windows as a user would. A
 * Session keeps the wizard's process handle for waiting and ending, and its process id to limit
 * window and message searches to that wizard. A start that fails still gives a Session, only
 * without a wizard, so callers check before going on. The steps build on each other: start screen,
 * licence, destination, confirmation.
 */
#include "session.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>

namespace e2e {

namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// On failure the length is 0 and the path empty, which matches no wizard.
std::string ImagePath(HANDLE process) {
  char path[MAX_PATH * 2] = {};
  const DWORD n = GetModuleFileNameExA(process, nullptr, path, sizeof path);
  return std::string(path, n);
}

// Each medium's wizards keep their records in a temporary folder of its own,
// so that one test's interrupted installation is never undone by another's.
std::vector<drv::EnvChange> OwnTemporaryFolder(const Medium& medium) {
  return {drv::SetEnv("TEMP", medium.temporary()), drv::SetEnv("TMP", medium.temporary())};
}

}  // namespace

// Compares the full path as well as the name, since wizards of other media may be running under
// the same name. Without a match the handle is empty and *pid stays as it was.
drv::OwnedHandle FindWizardProcess(const std::string& instwizPath, DWORD* pid) {
  drv::OwnedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return {};
  PROCESSENTRY32 entry{};
  // Process32First fails unless the size is set beforehand.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32First(snapshot.get(), &entry); more; more = Process32Next(snapshot.get(), &entry)) {
    if (Lower(entry.szExeFile) != "instwiz.exe") continue;
    // Querying and reading are needed for the image path, SYNCHRONIZE for the waits and
    // PROCESS_TERMINATE for ending the wizard.
    drv::OwnedHandle process(OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ | SYNCHRONIZE | PROCESS_TERMINATE,
                                         FALSE, entry.th32ProcessID));
    if (!process) continue;
    if (Lower(ImagePath(process.get())) != Lower(instwizPath)) continue;
    *pid = entry.th32ProcessID;
    return process;
  }
  return {};
}

std::unique_ptr<Session> Session::Attach(const std::string& instwizPath, DWORD timeoutMs) {
  std::unique_ptr<Session> s(new Session);
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms.
  while (GetTickCount() - start < timeoutMs) {
    s->wizard_ = FindWizardProcess(instwizPath, &s->wizardPid_);
    if (s->wizard_) break;
    Sleep(50);
  }
  return s;
}

std::unique_ptr<Session> Session::ViaLauncher(const Medium& medium) {
  std::unique_ptr<Session> s(new Session);
  s->launcher_ = drv::StartAsFromDesktop(drv::Quote(medium / "launcher.exe"), medium.folder(), OwnTemporaryFolder(medium));
  if (!s->launcher_.started()) return s;
  std::optional<drv::MessageBoxInfo> question = drv::WaitForMessageBox("Install", s->launcher_.id(), kWaitMs);
  if (!question || !Answer(*question, "Yes")) return s;
  std::unique_ptr<Session> wizard = Attach(medium / "instwiz.exe");
  // The handle is moved out because the temporary Session ends with this function, and its
  // destructor would terminate a wizard it still held.
  s->wizard_ = std::move(wizard->wizard_);
  s->wizardPid_ = wizard->wizardPid_;
  return s;
}

std::unique_ptr<Session> Session::Direct(const Medium& medium) {
  std::unique_ptr<Session> s(new Session);
  drv::ChildProcess child = drv::StartProcess(drv::Quote(medium / "instwiz.exe"), medium.folder(), OwnTemporaryFolder(medium));
  if (!child.started()) return s;
  s->wizardPid_ = child.id();
  HANDLE own = nullptr;
  // wizard_ and launcher_ each need a handle of their own to the same process, as each closes its
  // own.
  DuplicateHandle(GetCurrentProcess(), child.handle(), GetCurrentProcess(), &own, 0, FALSE,
                  DUPLICATE_SAME_ACCESS);
  s->wizard_ = drv::OwnedHandle(own);
  s->launcher_ = std::move(child);  // ends the program if the test stops early
  return s;
}

Session::~Session() {
  // A wait of 0 ms only asks whether the process still runs; one that has ended is left alone.
  if (wizard_ && WaitForSingleObject(wizard_.get(), 0) == WAIT_TIMEOUT) TerminateProcess(wizard_.get(), 1);
}

bool Session::KillWizard() const {
  // TerminateProcess only starts the ending, so the wait makes sure the process is gone before the
  // caller looks at the files it left.
  return wizard_ && TerminateProcess(wizard_.get(), 1) && WaitForSingleObject(wizard_.get(), kWaitMs) == WAIT_OBJECT_0;
}

HWND Session::Window(const std::string& caption, DWORD timeoutMs) const {
  if (!wizardPid_) return nullptr;
  return drv::WaitForWindow({caption, "", wizardPid_, true}, timeoutMs);
}

bool Session::NoWindow(const std::string& caption, DWORD timeoutMs) const {
  return drv::WaitForNoWindow({caption, "", wizardPid_, true}, timeoutMs);
}

std::vector<HWND> Session::WindowsNow(const std::string& caption) const {
  return drv::FindTopLevelWindows({caption, "", wizardPid_, true});
}

int Session::PercentShown() const {
  for (HWND window : WindowsNow("Status")) {
    for (HWND child : drv::ChildWindows(window)) {
      const std::string text = drv::GetText(child);
      // "42 %" gives 42, as atoi stops at the space; the size check rules out a bare " %". -1
      // means that no percentage is shown.
      if (text.size() > 2 && text.compare(text.size() - 2, 2, " %") == 0) return std::atoi(text.c_str());
    }
  }
  return -1;
}

std::optional<drv::MessageBoxInfo> Session::Box(const std::string& caption, DWORD timeoutMs) const {
  if (!wizardPid_) return std::nullopt;
  return drv::WaitForMessageBox(caption, wizardPid_, timeoutMs);
}

HWND Session::ToLicenceWindow() const {
  HWND setup = Window(kSetupCaption);
  if (!setup || !drv::PressButton(setup, "Setup")) return nullptr;
  return Window(kEulaCaption);
}

HWND Session::ToDestinationWindow() const {
  HWND eula = ToLicenceWindow();
  if (!eula || !drv::PressButton(eula, "I Agree")) return nullptr;
  return Window(kBrowseCaption);
}

// Gives the text of the confirmation, so that the caller can check it after it has been answered
// with Yes.
std::optional<std::string> Session::InstallConfirmed(HWND browse) const {
  if (!drv::PressButton(browse, "Install!")) return std::nullopt;
  std::optional<drv::MessageBoxInfo> confirm = Box("Confirmation");
  if (!confirm || !Answer(*confirm, "Yes")) return std::nullopt;
  return confirm->text;
}

bool Session::WizardEnded(DWORD timeoutMs) const {
  return wizard_ && WaitForSingleObject(wizard_.get(), timeoutMs) == WAIT_OBJECT_0;
}

std::optional<DWORD> Session::WizardExitCode() const {
  DWORD code = 0;
  // The end is checked first because GetExitCodeProcess also succeeds for a running process, with
  // STILL_ACTIVE (259) as the code.
  if (!WizardEnded(0) || !GetExitCodeProcess(wizard_.get(), &code)) return std::nullopt;
  return code;
}

// After Direct, launcher_ is the wizard's own process, so this gives the wizard's exit code.
std::optional<DWORD> Session::LauncherExitCode(DWORD timeoutMs) {
  if (!launcher_.WaitForExit(timeoutMs)) return std::nullopt;
  return launcher_.ExitCode();
}

// True means that the button was pressed, even if the box is still there when the wait runs out.
bool Answer(const drv::MessageBoxInfo& box, const std::string& button) {
  if (!drv::PressButton(box.hwnd, button)) return false;
  // The box goes once its own loop has ended; until then a search for the
  // next box of the same caption would find this one again.
  const DWORD start = GetTickCount();
  while (IsWindow(box.hwnd) && GetTickCount() - start < kWaitMs) Sleep(10);
  return true;
}

void TypeInto(HWND edit, const std::string& text) {
  // Selecting everything and sending a backspace empties the box, so the text replaces what was
  // there.
  SendMessageA(edit, EM_SETSEL, 0, -1);
  SendMessageA(edit, WM_CHAR, VK_BACK, 0);
  // Without the cast, a character such as 0xE9 would be sign-extended to a wrong code.
  for (char c : text) SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(c), 0);
}

// Posted, not sent: if closing brings up a message box, a sent message would not return until it
// was answered.
void CloseFromTitleBar(HWND window) { PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

std::vector<std::pair<std::string, std::string>> Controls(HWND window) {
  std::vector<std::pair<std::string, std::string>> out;
  for (HWND child : drv::ChildWindows(window)) out.emplace_back(drv::GetClassNameOf(child), drv::GetText(child));
  return out;
}

SIZE ClientSize(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return {r.right, r.bottom};
}

RECT ChildRect(HWND child) {
  RECT r{};
  GetWindowRect(child, &r);
  // The rectangle is mapped as two points, its corners, from the screen to the parent's client
  // area.
  MapWindowPoints(nullptr, GetParent(child), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

namespace {
int ScreenDpi(int index) {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, index);
  ReleaseDC(nullptr, dc);
  return dpi;
}
}  // namespace

// An inch has 1440 twips: at 96 dpi, 1500 twips are 100 pixels. MulDiv rounds to the nearest
// pixel.
int TwipsX(int twips) { return MulDiv(twips, ScreenDpi(LOGPIXELSX), 1440); }
int TwipsY(int twips) { return MulDiv(twips, ScreenDpi(LOGPIXELSY), 1440); }

}  // namespace e2e
