#include "forms/eula.h"

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>

#include "forms/formkit.h"
#include "forms/setupform.h"
#include "modules/MODULE11.h"
#include "modules/licence_text.h"

namespace wiz::eula {

namespace {

struct State {
  HINSTANCE inst = nullptr;
  form::Font agreementFont = form::MakeFont("Arial", 9.75, true);
  form::Font buttonFont = form::MakeFont("MS Sans Serif", 8.25, false);
  HWND agreement = nullptr;
  SetupMedium medium;  // for the destination window
};

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
using FormWindow = form::Window<State, Handle>;

// The licence is for reading: typed characters are dropped so that typing
// changes nothing, while Ctrl+C still copies a selection. The box is also
// read-only, so Delete, cut and paste leave the text alone too. A box of
// several lines would keep Tab, Return and Escape for itself; this one
// leaves them to the window, so that the focus moves on, Return presses the
// default button and Escape cancels, while the arrows still scroll. Nor is
// the whole licence selected when the focus comes to it.
LRESULT CALLBACK AgreementProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  const WPARAM kCopy = 0x03;
  if (msg == WM_CHAR && wp != kCopy) return 0;
  if (msg == WM_GETDLGCODE) return DefSubclassProc(hwnd, msg, wp, lp) & ~(DLGC_WANTALLKEYS | DLGC_HASSETSEL);
  if (msg == WM_NCDESTROY) RemoveWindowSubclass(hwnd, form::GuardedSubclass<AgreementProc>, 1);
  return DefSubclassProc(hwnd, msg, wp, lp);
}

void CreateControls(State& s, HWND hwnd) {
  s.agreement = form::CreateControl(
      hwnd, "EDIT", "", ES_MULTILINE | ES_AUTOVSCROLL | ES_READONLY | WS_VSCROLL | WS_TABSTOP,
      WS_EX_CLIENTEDGE, {240, 120, 6135, 3615}, kAgreement, s.agreementFont.get());
  SetWindowSubclass(s.agreement, form::GuardedSubclass<AgreementProc>, 1, 0);
  form::CreateControl(hwnd, "BUTTON", "I Agree", BS_PUSHBUTTON | WS_TABSTOP, 0,
                      {1320, 3960, 1455, 375}, kCommand1, s.buttonFont.get());
  form::CreateControl(hwnd, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0,
                      {3720, 3960, 1575, 375}, kCommand2, s.buttonFont.get());
}

void Load(State& s) {
  // Two bytes past the limit tell a licence that only ends with its last line end there.
  const std::optional<std::string> licence = ReadFileStart("eula.txt", kLicenceShownLimit + 2);
  if (!licence) {
    MsgBox(kMissingMessage, MB_OK, kMissingCaption);
    EndAtOnce();
  }
  SetWindowTextA(s.agreement, LicenceBoxText(*licence).c_str());
}

LRESULT OnCreate(State& s, HWND hwnd) {
  form::MarkForm(hwnd);
  CreateControls(s, hwnd);
  Load(s);
  return 0;
}

// A read-only box would turn grey; the licence stays on a normal white page.
LRESULT OnCtlColorStatic(HDC dc) {
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

void OnAgreeClick(const State& s, HWND hwnd) {
  // The state goes with the window: what the next window needs is taken first.
  const HINSTANCE inst = s.inst;
  const SetupMedium medium = s.medium;
  DestroyWindow(hwnd);
  setupform::Show(inst, medium);
}

void OnCommand(State& s, HWND hwnd, int id, int code) {
  if (id == IDCANCEL) id = form::EscapeTarget(hwnd, kCommand2);
  if (code != BN_CLICKED) return;
  if (id == kCommand1) OnAgreeClick(s, hwnd);
  else if (id == kCommand2) EndAtOnce();
}

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate(s, hwnd);
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(reinterpret_cast<HDC>(wp));
    case WM_COMMAND: OnCommand(s, hwnd, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_NCDESTROY: form::FormClosed(hwnd); break;
  }
  return form::FormDefault(hwnd, msg, wp, lp);
}

}  // namespace

HWND Show(HINSTANCE inst, const SetupMedium& medium) {
  auto state = std::make_unique<State>();
  state->inst = inst;
  state->medium = medium;
  return form::ShowFixedForm(std::move(state), inst, kClassName, FormWindow::Proc, kCaption, 6660, 4740,
                             kCommand1, kAgreement);
}

HWND Window() { return form::FindThreadWindow(kClassName); }

}  // namespace wiz::eula
