#include "forms/setupform.h"

#include <memory>
#include <optional>
#include <string>

#include "forms/fileexists.h"
#include "forms/formkit.h"
#include "forms/setup.h"
#include "forms/statusbar.h"
#include "modules/install_failures.h"
#include "modules/MODULE11.h"
#include "modules/MODULE11_install.h"
#include "modules/paths.h"

namespace wiz::setupform {

namespace {

const COLORREF kLabelGrey = RGB(192, 192, 192);

struct State {
  HWND window = nullptr;  // nullptr once the window is gone
  form::Font headingFont = form::MakeFont("Arial", 9.75, true);
  form::Font controlFont = form::MakeFont("MS Sans Serif", 8.25, false);
  form::Font noteFont = form::MakeFont("Arial", 8.25, false);
  form::Brush greyBrush{CreateSolidBrush(kLabelGrey)};
  HWND dest = nullptr;
  HWND install = nullptr;
  HWND defaultButton = nullptr;
};

// The window holds its state through this. "Install!" holds it too: the
// window may be closed from its title bar while the installation waits in a
// message box or the progress window, and the state lives on until the
// handler is done with it.
struct Holder {
  bool ownedByWindow = false;
  std::shared_ptr<State> state = std::make_shared<State>();
};

void CreateControls(State& s, HWND hwnd) {
  form::CreateControl(hwnd, "STATIC", "Setup Information", SS_LEFT, 0, {1080, 120, 1815, 255},
                      kLabel2, s.headingFont.get());
  HWND label1 = form::CreateControl(hwnd, "STATIC", "Install Into:", SS_LEFT | WS_CLIPSIBLINGS,
                                    0, {120, 600, 975, 255}, kLabel1, s.controlFont.get());
  s.dest = form::CreateControl(hwnd, "EDIT", kInitialDest, ES_AUTOHSCROLL | WS_TABSTOP,
                               WS_EX_CLIENTEDGE, {960, 600, 2655, 285}, kDest,
                               s.controlFont.get());
  s.defaultButton = form::CreateControl(hwnd, "BUTTON", "Default", BS_PUSHBUTTON | WS_TABSTOP, 0,
                                        {2760, 960, 855, 255}, kCommand3, s.controlFont.get());
  form::CreateControl(hwnd, "STATIC", kNote, SS_CENTER, 0, {720, 1440, 2535, 615}, kLabel4,
                      s.noteFont.get());
  form::CreateControl(hwnd, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0,
                      {120, 2520, 1575, 375}, kCommand2, s.controlFont.get());
  s.install = form::CreateControl(hwnd, "BUTTON", "Install!", BS_PUSHBUTTON | WS_TABSTOP, 0,
                                  {2040, 2520, 1575, 375}, kCommand1, s.controlFont.get());
  // The label's right end lies under the box.
  SetWindowPos(label1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetDest(State& s, const std::string& text) {
  if (s.window) SetWindowTextA(s.dest, text.c_str());
}

LRESULT OnCreate(State& s, HWND hwnd) {
  s.window = hwnd;
  form::MarkForm(hwnd);
  CreateControls(s, hwnd);
  form::BringToFront(hwnd);
  SetDest(s, DefaultDestFolder);
  return 0;
}

LRESULT OnCtlColorStatic(State& s, HDC dc, int id) {
  if (id == kLabel1) {
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, kLabelGrey);
    return reinterpret_cast<LRESULT>(s.greyBrush.get());
  }
  SetTextColor(dc, id == kLabel2 ? RGB(0, 0, 0) : GetSysColor(COLOR_WINDOWTEXT));
  SetBkMode(dc, TRANSPARENT);
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void OnDefaultClick(State& s) {
  SetDest(s, DefaultDestFolder);
  DestEdited = false;
}

void OnCancelClick() {
  if (MsgBox(kCancelQuestion, MB_YESNO, kCancelCaption) == IDYES) EndAtOnce();
}

// While "Install!" runs, "Install!" and "Default" are disabled so that the
// events let through by message boxes and the progress window cannot start a
// second installation inside the first. "Cancel" stays usable.
struct InstallRunning {
  State& s;
  explicit InstallRunning(State& state) : s(state) {
    EnableWindow(s.install, FALSE);
    EnableWindow(s.defaultButton, FALSE);
  }
  InstallRunning(const InstallRunning&) = delete;
  InstallRunning& operator=(const InstallRunning&) = delete;
  ~InstallRunning() {
    if (!s.window) return;
    EnableWindow(s.install, TRUE);
    EnableWindow(s.defaultButton, TRUE);
  }
};

// The installation driver. Returns to the window after an empty box, No to
// the confirmation or a destination that cannot take the installation;
// otherwise ends the wizard, saying what it could not install. It holds a
// reference to the state of its own: the window's may go meanwhile.
void OnInstallClick(const std::shared_ptr<State>& held) {
  State& s = *held;
  InstallRunning running(s);
  SystemFolder = GetSystemFolder();
  DestFolder = s.window ? form::WindowText(s.dest) : std::string();
  if (DestFolder.empty()) {
    MsgBox(kFillInMessage, MB_OK);
    SetDest(s, DefaultDestFolder);
    return;
  }
  SystemFolder = EnsureTrailingBackslash(SystemFolder);
  DestFolder = EnsureTrailingBackslash(DestFolder);
  if (MsgBox(ConfirmationText(DestFolder), MB_YESNO, kConfirmCaption) != IDYES) return;
  if (const std::optional<std::string> refusal = PrepareDestination(DestFolder)) {
    MsgBox(*refusal, MB_OK, kBadFolderCaption);
    SetDest(s, kBadFolderReplacement);
    return;
  }
  InstallFailures failures;
  fileexists::WindowQuestion question;
  CopySystemFiles(question, failures);
  statusbar::ProgressWindow progress;
  UnpackProduct(progress, failures);
  // The destination window ends on top, the maximised start screen behind it.
  form::BringToFront(setup::Window());
  form::BringToFront(setupform::Window());
  if (ShortcutsWanted(DefaultDestFolder, DestFolder, DestEdited)) PlaceShortcuts();
  MsgBox(ClosingMessage(failures), MB_OK);
  EndAtOnce();
}

// Takes its own reference: a handler that waits may outlive the window.
void OnCommand(std::shared_ptr<State> held, int id, int code) {
  State& s = *held;
  if (id == kDest && code == EN_CHANGE) {
    DestEdited = true;
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCommand3: OnDefaultClick(s); break;
    case kCommand2: OnCancelClick(); break;
    case kCommand1: OnInstallClick(held); break;
  }
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  Holder* h = form::StateFor<Holder>(hwnd, msg, lp);
  if (!h) return DefWindowProcA(hwnd, msg, wp, lp);
  State& s = *h->state;
  switch (msg) {
    case WM_CREATE: return OnCreate(s, hwnd);
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(s, reinterpret_cast<HDC>(wp),
                              GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
    case WM_COMMAND: OnCommand(h->state, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_NCDESTROY:
      s.window = nullptr;
      return form::EndForm<Holder>(hwnd, wp, lp);
  }
  return DefWindowProcA(hwnd, msg, wp, lp);
}

}  // namespace

HWND Show(HINSTANCE inst) {
  return form::ShowFixedForm(std::make_unique<Holder>(), inst, kClassName, form::Guarded<WindowProc>, kCaption, 3810,
                             3075);
}

HWND Window() { return form::FindThreadWindow(kClassName); }

}  // namespace wiz::setupform
