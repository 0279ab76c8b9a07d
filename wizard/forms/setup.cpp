/*
 * Runs the wizard's opening screen, from creating its window to handing over to the licence
 * window. Start creates the window hidden; during that call WM_CREATE builds the controls, reads
 * the medium, draws the gradient into an off-screen bitmap and checks the archive library, so
 * everything is ready before the window is shown. Later paints only copy from that bitmap. What
 * was read stays in the window's state until "Setup" passes it on.
 */
#include "forms/setup.h"

#include <algorithm>
#include <memory>

#include "forms/eula.h"
#include "forms/formkit.h"
#include "modules/archive.h"
#include "modules/MODULE11.h"
#include "modules/installation.h"

namespace wiz::setup {

namespace {

// The window's picture: drawn once at load, copied to the screen on every
// paint so that it survives being covered.
struct PersistentImage {
  // Member order matters: destruction runs backwards, so the old bitmap is selected back before
  // this one is deleted, and the DC goes last.
  form::MemoryDC dc;
  form::Bitmap bitmap;
  form::ScopedSelect selected;
  int width;
  int height;
  // The bitmap is made compatible with the screen, because a new memory DC holds a monochrome
  // bitmap and would yield another.
  PersistentImage(HDC screen, int w, int h)
      : dc(screen),
        bitmap(CreateCompatibleBitmap(screen, w, h)),
        selected(dc.dc, bitmap.get()),
        width(w),
        height(h) {}
};

struct State {
  HINSTANCE inst = nullptr;
  form::Font windowFont = form::MakeFont("MS Sans Serif", 8.25, true);
  form::Font titleFont = form::MakeFont("Arial", 13.5, true, true);
  form::Font buttonFont = form::MakeFont("MS Sans Serif", 8.25, false);
  // Null until Load has drawn it; both paint handlers check for that.
  std::unique_ptr<PersistentImage> image;
  HWND label1 = nullptr;
  HWND command1 = nullptr;
  HWND command2 = nullptr;
  SetupMedium medium;  // read at load, handed on to the licence window
};

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
using FormWindow = form::Window<State, Handle>;

void CreateControls(State& s, HWND hwnd) {
  // Creation order is the Tab order: "Setup", then "Cancel".
  s.command1 = form::CreateControl(hwnd, "BUTTON", "Setup", BS_PUSHBUTTON | WS_TABSTOP, 0,
                                   {0, 960, 1815, 375}, kCommand1, s.buttonFont.get());
  s.command2 = form::CreateControl(hwnd, "BUTTON", "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 0,
                                   {0, 1320, 1815, 375}, kCommand2, s.buttonFont.get());
  // The title shares its corner with the buttons; it lies beneath them.
  s.label1 = form::CreateControl(hwnd, "STATIC", kDefaultTitle, SS_LEFT | WS_CLIPSIBLINGS, 0,
                                 {240, 240, 4815, 1095}, kLabel1, s.titleFont.get());
  SetWindowPos(s.label1, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void PaintGradientImage(State& s) {
  form::WindowDC screen(nullptr);
  // At least the gradient's size, so it is never cut off: a 1920 by 1080 screen gives 2001 by
  // 1080, with black below row 768.
  const int w = std::max(GetSystemMetrics(SM_CXSCREEN), kGradientWidth);
  const int h = std::max(GetSystemMetrics(SM_CYSCREEN), kGradientHeight);
  s.image = std::make_unique<PersistentImage>(screen.dc, w, h);
  RECT all{0, 0, w, h};
  FillRect(s.image->dc.dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  DrawGradient(s.image->dc.dc);
}

// The load steps, in their order; a failing step ends the wizard inside.
void Load(State& s) {
  // The extra zeroed byte keeps the path terminated even when it is cut at MAX_PATH.
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  s.medium.SourceFolder = ProgramFolder(path);
  s.medium.setup = ReadSetupInformation(s.medium.SourceFolder);
  SetWindowTextA(s.label1, s.medium.setup.title.c_str());
  PaintGradientImage(s);
  CheckArchiveLibrary();
}

LRESULT OnCreate(State& s, HWND hwnd) {
  form::MarkForm(hwnd);
  // Must precede Load, which writes the title into label1.
  CreateControls(s, hwnd);
  Load(s);
  return 0;
}

void OnPaint(State& s, HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (s.image) {
    // Source and target use the same coordinates, so a partial repaint lines up with the rest.
    BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
           ps.rcPaint.bottom - ps.rcPaint.top, s.image->dc.dc, ps.rcPaint.left, ps.rcPaint.top,
           SRCCOPY);
  }
  EndPaint(hwnd, &ps);
}

// Lets PrintWindow and WM_PRINT take the picture too.
void OnPrintClient(State& s, HWND hwnd, HDC dc) {
  RECT r;
  GetClientRect(hwnd, &r);
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  if (s.image) BitBlt(dc, 0, 0, r.right, r.bottom, s.image->dc.dc, 0, 0, SRCCOPY);
}

// The title is white and lets the gradient through.
LRESULT OnCtlColorStatic(HDC dc) {
  SetTextColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, TRANSPARENT);
  // With no background brush the label shows what the form painted beneath it, which works because
  // the form's style lacks WS_CLIPCHILDREN.
  return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
}

void OnSetupClick(State& s) {
  // Disabling both buttons prevents a second licence window and also leaves Escape without a
  // target.
  EnableWindow(s.command1, FALSE);
  EnableWindow(s.command2, FALSE);
  eula::Show(s.inst, s.medium);
}

void OnCommand(State& s, HWND hwnd, int id, int code) {
  // EscapeTarget gives 0 while "Cancel" is disabled, which matches neither button below.
  if (id == IDCANCEL) id = form::EscapeTarget(hwnd, kCommand2);
  if (code != BN_CLICKED) return;
  if (id == kCommand1) OnSetupClick(s);
  if (id == kCommand2) EndAtOnce();
}

LRESULT Handle(State& s, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate(s, hwnd);
    // Claims the erase as done, since OnPaint fills the whole update area itself; this avoids
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: OnPaint(s, hwnd); return 0;
    case WM_PRINTCLIENT: OnPrintClient(s, hwnd, reinterpret_cast<HDC>(wp)); return 0;
    case WM_CTLCOLORSTATIC: return OnCtlColorStatic(reinterpret_cast<HDC>(wp));
    case WM_COMMAND: OnCommand(s, hwnd, LOWORD(wp), HIWORD(wp)); return 0;
    case WM_NCDESTROY: form::FormClosed(hwnd); break;
  }
  return form::FormDefault(hwnd, msg, wp, lp);
}

}  // namespace

COLORREF GradientBandColour(int i) { return RGB(0, 0, 255 - i); }

// FillRect leaves out the bottom row, hence 3i + 4: band 1 fills rows 3 to 6, and band 2 then
// paints over row 6. The last band ends at row 768 in black.
void DrawGradient(HDC dc) {
  for (int i = 0; i <= 255; ++i) {
    form::Brush band(CreateSolidBrush(GradientBandColour(i)));
    // Both corners belong to the band, as in a filled box from (0, 3i) to (2000, 3i + 3).
    RECT r{0, 3 * i, kGradientWidth, 3 * i + 4};
    FillRect(dc, &r, band.get());
  }
}

HWND Start(HINSTANCE inst) {
  if (!form::RegisterFormClass(inst, kClassName, FormWindow::Proc,
                               static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)))) {
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->inst = inst;
  HWND hwnd = form::CreateForm(std::move(state), 0, kClassName, kCaption, WS_OVERLAPPEDWINDOW,
                               form::FormPlace{7365, 4020, false, 1095, 1485}, nullptr, inst);
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOWMAXIMIZED);
  UpdateWindow(hwnd);
  // "Setup" both takes the focus and answers Return.
  form::StartKeyboard(hwnd, kCommand1, kCommand1);
  return hwnd;
}

HWND Window() { return form::FindThreadWindow(kClassName); }

}  // namespace wiz::setup
