#include "forms/setupform.h"

#include <functional>
#include <memory>
#include <string>

#include "forms/fileexists.h"
#include "forms/formkit.h"
#include "forms/setup.h"
#include "forms/statusbar.h"
#include "modules/install_driver.h"
#include "modules/MODULE11.h"

namespace wiz::setupform {

namespace {

const COLORREF kLabelGrey = RGB(192, 192, 192);

struct State {
  HWND window = nullptr;
  form::Font headingFont = form::MakeFont("Arial", 9.75, true);
  form::Font controlFont = form::MakeFont("MS Sans Serif", 8.25, false);
  form::Font noteFont = form::MakeFont("Arial", 8.25, false);
  form::Brush greyBrush{CreateSolidBrush(kLabelGrey)};
  HWND dest = nullptr;
  HWND install = nullptr;
  HWND defaultButton = nullptr;
  HWND cancel = nullptr;
  InstallDriver* running = nullptr;  // the installation "Install!" runs, if any
  SetupMedium medium;                // what the start screen read
  bool destEdited = false;           // set by every change of `dest`, cleared by "Default"
};

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
using FormWindow = form::Window<State, Handle>;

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
  s.cancel = form::CreateControl(hwnd, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0,
                                 {120, 2520, 1575, 375}, kCommand2, s.controlFont.get());
  s.install = form::CreateControl(hwnd, "BUTTON", "Install!", BS_PUSHBUTTON | WS_TABSTOP, 0,
                                  {2040, 2520, 1575, 375}, kCommand1, s.controlFont.get());
  // The label's right end lies under the box.
  SetWindowPos(label1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void SetDest(State& s, const std::string& text) { SetWindowTextA(s.dest, text.c_str()); }

LRESULT OnCreate(State& s, HWND hwnd) {
  s.window = hwnd;
  form::MarkForm(hwnd);
  CreateControls(s, hwnd);
  form::BringToFront(hwnd);
  SetDest(s, s.medium.setup.defaultDestFolder);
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
  SetDest(s, s.medium.setup.defaultDestFolder);
  s.destEdited = false;
}

// The user of an installation, through this window and the ones it opens.
// It keeps the window's handles, not its state: the window may be closed
// from its title bar while the installation waits in the progress window,
// and then there is no box to put a folder into.
class WindowDialogue final : public InstallDialogue {
 public:
  explicit WindowDialogue(const State& s) : dest_(s.dest), cancel_(s.cancel) {}

  // Escape in the progress window is "Cancel" of this installation.
  void CancelWith(std::function<void()> cancel) { progress_.CancelWith(std::move(cancel)); }

  void Tell(const std::string& text, const std::string& caption) override { MsgBox(text, MB_OK, caption); }
  bool Confirm(const std::string& text, const std::string& caption) override {
    return MsgBox(text, MB_YESNO, caption) == IDYES;
  }
  void PutInBox(const std::string& folder) override {
    if (IsWindow(dest_)) SetWindowTextA(dest_, folder.c_str());
  }
  void HandlePendingEvents() override { form::PumpMessages(form::Pump::kPending); }
  void BringWizardToFront() override {
    // The destination window ends on top, the maximised start screen behind it.
    form::BringToFront(setup::Window());
    form::BringToFront(setupform::Window());
  }
  void EndNow() override { EndAtOnce(); }
  void CancelNoLongerOffered() override {
    if (IsWindow(cancel_)) EnableWindow(cancel_, FALSE);
    progress_.CancelWith(nullptr);
  }
  OverwriteAnswer Ask(const std::string& promptText) override { return question_.Ask(promptText); }
  void Show() override { progress_.Show(); }
  void setStatus(int percent, const std::string& text) override { progress_.setStatus(percent, text); }
  void Unload() override { progress_.Unload(); }

 private:
  HWND dest_, cancel_;
  fileexists::WindowQuestion question_;
  statusbar::ProgressWindow progress_;
};

// While "Install!" runs, "Install!" and "Default" are disabled so that the
// events let through by message boxes and the progress window cannot start a
// second installation inside the first. "Cancel" stays usable, and goes to
// the running installation. The window may be gone by the end.
class InstallRunning {
 public:
  InstallRunning(State& s, InstallDriver& driver)
      : window_(s.window), install_(s.install), defaultButton_(s.defaultButton) {
    s.running = &driver;
    EnableWindow(install_, FALSE);
    EnableWindow(defaultButton_, FALSE);
  }
  InstallRunning(const InstallRunning&) = delete;
  InstallRunning& operator=(const InstallRunning&) = delete;
  ~InstallRunning() {
    if (!IsWindow(window_)) return;
    if (State* s = FormWindow::Of(window_)) s->running = nullptr;
    EnableWindow(install_, TRUE);
    EnableWindow(defaultButton_, TRUE);
  }

 private:
  HWND window_, install_, defaultButton_;
  // Closing the windows from their title bars ends neither the installation
  // nor its closing message.
  form::WizardKeptRunning keptRunning_;
};

void OnCancelClick(const State& s) {
  if (s.running) return s.running->CancelClicked();
  if (MsgBox(kCancelQuestion, MB_YESNO, kCancelCaption) == IDYES) EndAtOnce();
}

// Gathers what the user typed and hands over to the installation driver.
// Once the driver has been called, `s` may be gone.
void OnInstallClick(State& s) {
  WindowDialogue user(s);
  InstallDriver driver(user, DvzipLibrary(), s.medium);
  user.CancelWith([&driver] { driver.CancelClicked(); });
  InstallEnd end;
  {
    InstallRunning running(s, driver);
    end = driver.Run(form::WindowText(s.dest), s.destEdited);
  }
  if (end != InstallEnd::kBackToWindow) EndAtOnce();
}

void OnCommand(State& s, HWND hwnd, int id, int code) {
  if (id == IDCANCEL) id = form::EscapeTarget(hwnd, kCommand2);
  if (id == kDest && code == EN_CHANGE) {
    s.destEdited = true;
    return;
  }
  if (code != BN_CLICKED) return;
  switch (id) {
    case kCommand3: OnDefaultClick(s); break;
    case kCommand2: OnCancelClick(s); break;
    case kCommand1: OnInstallClick(s); break;
  }
}

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate(s, hwnd);
    case WM_CTLCOLORSTATIC:
      return OnCtlColorStatic(s, reinterpret_cast<HDC>(wp),
                              GetDlgCtrlID(reinterpret_cast<HWND>(lp)));
    case WM_COMMAND: OnCommand(s, hwnd, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_NCDESTROY: form::FormClosed(hwnd); break;
  }
  return form::FormDefault(hwnd, msg, wp, lp);
}

}  // namespace

HWND Show(HINSTANCE inst, const SetupMedium& medium) {
  auto state = std::make_unique<State>();
  state->medium = medium;
  return form::ShowFixedForm(std::move(state), inst, kClassName, FormWindow::Proc, kCaption, 3810, 3075,
                             kCommand1, kDest);
}

HWND Window() { return form::FindThreadWindow(kClassName); }

}  // namespace wiz::setupform
