#include "forms/fileexists.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "forms/formkit.h"
#include "modules/MODULE11.h"

namespace wiz::fileexists {

namespace {

struct WindowsToDisable {
  HWND keep;
  std::vector<HWND>* list;
  std::exception_ptr failure;  // carried past the system's enumeration
};

BOOL CALLBACK CollectEnabled(HWND hwnd, LPARAM param) {
  auto* walk = reinterpret_cast<WindowsToDisable*>(param);
  if (hwnd != walk->keep && IsWindowVisible(hwnd) && IsWindowEnabled(hwnd)) {
    try {
      walk->list->push_back(hwnd);
    } catch (...) {
      walk->failure = std::current_exception();
      return FALSE;
    }
  }
  return TRUE;
}

// The wizard's other windows take no input while the question is open.
struct OtherWindowsDisabled {
  std::vector<HWND> disabled;
  explicit OtherWindowsDisabled(HWND keep) {
    WindowsToDisable walk{keep, &disabled, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), CollectEnabled, reinterpret_cast<LPARAM>(&walk));
    if (walk.failure) std::rethrow_exception(walk.failure);
    for (HWND h : disabled) EnableWindow(h, FALSE);
  }
  OtherWindowsDisabled(const OtherWindowsDisabled&) = delete;
  OtherWindowsDisabled& operator=(const OtherWindowsDisabled&) = delete;
  ~OtherWindowsDisabled() { Restore(); }
  // Before the question window goes, as the system's own dialog boxes do:
  // were the wizard's windows still disabled when it is destroyed, the
  // system would activate another program's window in their place.
  void Restore() {
    for (HWND h : disabled) {
      if (IsWindow(h)) EnableWindow(h, TRUE);
    }
    disabled.clear();
  }
};

struct State {
  OverwriteAnswer* answer = nullptr;  // the caller's, alive while the window is
  OtherWindowsDisabled* others = nullptr;  // the caller's, from just after creation
  std::string prompt;
  form::Font promptFont = form::MakeFont("Arial", 8.25, false);
  form::Font questionFont = form::MakeFont("Arial", 9.75, true);
  form::Font buttonFont = form::MakeFont("MS Sans Serif", 8.25, false);
  HWND yes = nullptr;
};

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
using FormWindow = form::Window<State, Handle>;

struct ButtonAnswer {
  int id;
  const char* text;
  OverwriteAnswer answer;
  int left;
};

// In tab order.
constexpr ButtonAnswer kButtons[] = {
    {kCommand1, "Yes", OverwriteAnswer::Yes, 120},
    {kCommand2, "Yes to All", OverwriteAnswer::YesToAll, 1680},
    {kCommand3, "No", OverwriteAnswer::No, 3240},
    {kCommand4, "No to All", OverwriteAnswer::NoToAll, 4800},
};

void CreateControls(State& s, HWND hwnd) {
  form::CreateControl(hwnd, "STATIC", s.prompt, SS_CENTER, 0, {960, 120, 4575, 1335},
                      kLabel1, s.promptFont.get());
  form::CreateControl(hwnd, "STATIC", kQuestion, SS_LEFT, 0, {1800, 1440, 2775, 375}, kLabel2,
                      s.questionFont.get());
  for (const ButtonAnswer& b : kButtons) {
    const DWORD kind = b.id == kCommand1 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    HWND button = form::CreateControl(hwnd, "BUTTON", b.text, kind | WS_TABSTOP, 0,
                                      {b.left, 1920, 1455, 375}, b.id, s.buttonFont.get());
    if (b.id == kCommand1) s.yes = button;
  }
}

LRESULT OnCreate(State& s, HWND hwnd) {
  form::MarkForm(hwnd);
  CreateControls(s, hwnd);
  return 0;
}

// Every way out, the title bar's close included (which sets no answer).
void Close(State& s, HWND hwnd) {
  if (s.others) s.others->Restore();
  DestroyWindow(hwnd);
}

void OnButton(State& s, HWND hwnd, OverwriteAnswer answer) {
  *s.answer = answer;
  Close(s, hwnd);
}

void OnCommand(State& s, HWND hwnd, int id, int code) {
  if (code != BN_CLICKED) return;
  for (const ButtonAnswer& b : kButtons) {
    if (b.id == id) return OnButton(s, hwnd, b.answer);
  }
}

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate(s, hwnd);
    case WM_COMMAND: OnCommand(s, hwnd, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_CLOSE: Close(s, hwnd); return 0;
    case WM_NCDESTROY: form::FormClosed(hwnd); break;
  }
  return form::FormDefault(hwnd, msg, wp, lp);
}

}  // namespace

OverwriteAnswer AskModal(HINSTANCE inst, const std::string& promptText) {
  OverwriteAnswer answer = OverwriteAnswer::Closed;
  if (!form::RegisterFormClass(inst, kClassName, FormWindow::Proc, GetSysColorBrush(COLOR_BTNFACE))) {
    return answer;
  }
  auto state = std::make_unique<State>();
  state->answer = &answer;
  state->prompt = promptText;
  // Owned by the window the user was in, as a dialog box is: the system
  // puts the focus back there when the question goes.
  HWND owner = GetActiveWindow();
  HWND hwnd = form::CreateForm(std::move(state), 0, kClassName, kCaption, WS_OVERLAPPEDWINDOW,
                               form::FormPlace{6360, 2490, true}, owner, inst);
  if (!hwnd) return answer;
  OtherWindowsDisabled others(hwnd);
  if (State* s = FormWindow::Of(hwnd)) s->others = &others;
  ShowWindow(hwnd, SW_SHOW);
  form::BringToFront(hwnd);
  form::StartKeyboard(hwnd, kCommand1, kCommand1);
  form::PumpMessages(form::Pump::kModal, hwnd);
  return answer;
}

OverwriteAnswer WindowQuestion::Ask(const std::string& promptText) {
  return AskModal(GetModuleHandleA(nullptr), promptText);
}

}  // namespace wiz::fileexists
