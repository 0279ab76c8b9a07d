/*
 * Gives the wizard's forms their classes, controls, fonts and message loops on plain Win32, with
 * sizes in twips and points turned into pixels at the screen's resolution. A form is marked with
 * MarkForm when it is created and unmarked with FormClosed when it goes. Once the thread has no
 * marked form and no WizardKeptRunning object, a quit message is posted, which ends the main loop
 * in PumpMessages unless a form has opened by then. The marks and the count are used from one
 * thread, without locks.
 */
#include "forms/formkit.h"

#include <cmath>
#include <vector>

#include "resource_ids.h"

namespace wiz::form {

namespace {
// The window property that tells the forms from the thread's other windows, such as message boxes.
const char kFormMark[] = "DravikWizardForm";
int keptRunning = 0;  // WizardKeptRunning objects alive (the wizard's one thread)

void EndIfNoFormLeft() {
  if (keptRunning == 0 && !AnyFormOpen()) PostQuitMessage(0);
}
}  // namespace

Dpi ScreenDpi() {
  WindowDC screen(nullptr);
  if (!screen.dc) return {96, 96};
  return {GetDeviceCaps(screen.dc, LOGPIXELSX), GetDeviceCaps(screen.dc, LOGPIXELSY)};
}

// An inch has 1440 twips. MulDiv rounds to the nearest pixel: 375 twips at 120 dpi are 31.25, so
// 31.
int TwipsToPixels(int twips, int dpi) { return MulDiv(twips, dpi, 1440); }

// A negative height asks CreateFont for the height of the characters without the internal leading:
// 8.25 points at 96 dpi are 11 pixels, so -11.
int PointsToFontHeight(double points, int dpi) {
  const double pixels = points * dpi / 72.0;
  return -static_cast<int>(std::lround(pixels));
}

Font MakeFont(const char* face, double points, bool bold, bool italic) {
  return Font(CreateFontA(PointsToFontHeight(points, ScreenDpi().y), 0, 0, 0,
                          bold ? FW_BOLD : FW_NORMAL, italic ? TRUE : FALSE, FALSE, FALSE,
                          DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                          DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face));
}

namespace {
// A class of this program with the arrow cursor and nothing else set.
WNDCLASSEXA WindowClass(HINSTANCE inst, const char* className, WNDPROC proc) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = proc;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  wc.lpszClassName = className;
  return wc;
}

bool Registered(HINSTANCE inst, const char* className) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  return GetClassInfoExA(inst, className, &wc) != 0;
}
}  // namespace

bool RegisterFormClass(HINSTANCE inst, const char* className, WNDPROC proc, HBRUSH background) {
  // Registering a name twice fails, so a form shown again keeps its first class, with the
  // procedure and background given then.
  if (Registered(inst, className)) return true;
  WNDCLASSEXA wc = WindowClass(inst, className, proc);
  wc.hIcon = LoadIconA(inst, MAKEINTRESOURCEA(IDI_WIZARD));
  if (!wc.hIcon) wc.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
  wc.hIconSm = wc.hIcon;
  wc.hbrBackground = background;
  wc.cbWndExtra = DLGWINDOWEXTRA;  // the dialog manager keeps its state there
  return RegisterClassExA(&wc) != 0;
}

bool RegisterControlClass(HINSTANCE inst, const char* className, WNDPROC proc) {
  if (Registered(inst, className)) return true;
  const WNDCLASSEXA wc = WindowClass(inst, className, proc);
  return RegisterClassExA(&wc) != 0;
}

HWND CreateControl(HWND parent, const char* className, const std::string& text, DWORD style,
                   DWORD exStyle, const TwipsRect& place, int id, HFONT font, void* record) {
  const Dpi dpi = ScreenDpi();
  HWND h = CreateWindowExA(exStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style,
                           TwipsToPixels(place.left, dpi.x), TwipsToPixels(place.top, dpi.y),
                           TwipsToPixels(place.width, dpi.x), TwipsToPixels(place.height, dpi.y),
                           parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)),
                           record);
  // The control does not take over the font: the caller must keep it alive as long as the control
  // uses it.
  if (h && font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return h;
}

RECT FrameRect(const FormPlace& place, DWORD style, DWORD exStyle) {
  const Dpi dpi = ScreenDpi();
  RECT r{0, 0, TwipsToPixels(place.clientWidthTwips, dpi.x), TwipsToPixels(place.clientHeightTwips, dpi.y)};
  // The place gives the client area, so the frame is added around it: 6360 twips at 96 dpi are 424
  // pixels inside the border. FALSE means no menu bar.
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  int x = TwipsToPixels(place.leftTwips, dpi.x), y = TwipsToPixels(place.topTwips, dpi.y);
  if (place.centred) {
    x = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
  }
  return RECT{x, y, x + w, y + h};
}

LRESULT FormDefault(HWND form, UINT msg, WPARAM wp, LPARAM lp) {
  // A dialog would turn the close box into IDCANCEL, which is "Cancel".
  if (msg == WM_CLOSE) return DefWindowProcA(form, msg, wp, lp);
  // DefDlgProc needs the extra window bytes that RegisterFormClass reserves, and answers the
  // DM_SETDEFID that StartKeyboard sends.
  return DefDlgProcA(form, msg, wp, lp);
}

void StartKeyboard(HWND form, int defaultId, int firstId) {
  SendMessageA(form, DM_SETDEFID, static_cast<WPARAM>(defaultId), 0);
  // Through the dialog manager rather than SetFocus, so that the default
  // button follows and a box's text is selected.
  HWND first = GetDlgItem(form, firstId);
  if (first) SendMessageA(form, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(first), TRUE);
}

// With the cancel button missing or disabled, Escape gives 0, an id that belongs to neither button
// of the licence window, so nothing is pressed.
int EscapeTarget(HWND form, int cancelId) {
  HWND cancel = GetDlgItem(form, cancelId);
  return cancel && IsWindowEnabled(cancel) ? cancelId : 0;
}

void BringToFront(HWND hwnd) {
  if (!hwnd || !IsWindow(hwnd)) return;
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(hwnd);
}

std::string WindowText(HWND hwnd) {
  const int n = GetWindowTextLengthA(hwnd);
  std::string text(static_cast<size_t>(n) + 1, '\0');
  // The length asked for first may be more than the text really has, so the result is cut to what
  // was copied.
  const int got = GetWindowTextA(hwnd, text.data(), n + 1);
  text.resize(static_cast<size_t>(got > 0 ? got : 0));
  return text;
}

namespace {
struct ClassSearch {
  const char* className;
  HWND found;
};

BOOL CALLBACK MatchClass(HWND hwnd, LPARAM param) {
  auto* search = reinterpret_cast<ClassSearch*>(param);
  // A class name of 64 characters or more would arrive cut off and not match.
  char name[64] = {};
  GetClassNameA(hwnd, name, sizeof name);
  if (lstrcmpiA(name, search->className) == 0) {
    search->found = hwnd;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CountMarked(HWND hwnd, LPARAM param) {
  if (GetPropA(hwnd, kFormMark)) ++*reinterpret_cast<int*>(param);
  return TRUE;
}
}  // namespace

HWND FindThreadWindow(const char* className) {
  ClassSearch search{className, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), MatchClass, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The value only has to differ from null, which GetProp returns for a window without the mark.
void MarkForm(HWND hwnd) { SetPropA(hwnd, kFormMark, reinterpret_cast<HANDLE>(1)); }

bool AnyFormOpen() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountMarked, reinterpret_cast<LPARAM>(&count));
  return count > 0;
}

void FormClosed(HWND hwnd) {
  // Unmarked before the check, so that the closing form does not count as open.
  RemovePropA(hwnd, kFormMark);
  // The loop checks again when the quit arrives: a form may be opened in the
  // same event that closed this one.
  EndIfNoFormLeft();
}

WizardKeptRunning::WizardKeptRunning() { ++keptRunning; }

WizardKeptRunning::~WizardKeptRunning() {
  // Lowered first, or the check would still see this object. A last form that closed meanwhile
  // posted no quit, so this has to make up for it.
  --keptRunning;
  EndIfNoFormLeft();
}

namespace {
// The window whose keyboard navigation a message goes through, or nullptr.
HWND NavigatingWindow(Pump pump, HWND modal) {
  if (pump == Pump::kModal) return modal;
  HWND active = GetActiveWindow();
  if (pump == Pump::kMain && active && !GetPropA(active, kFormMark)) return nullptr;
  return active;
}
}  // namespace

// kModal runs until the modal window is gone, kPending until the queue is empty, and kMain until a
// quit finds no form open. The result is 1 only when GetMessage fails in the main loop.
int PumpMessages(Pump pump, HWND modal) {
  MSG msg;
  for (;;) {
    // Checked before each wait: once the last message has destroyed the window, GetMessage could
    // block with nothing left to wait for.
    if (pump == Pump::kModal && !IsWindow(modal)) return 0;
    BOOL got = 0;
    if (pump == Pump::kPending) {
      if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return 0;
      // PeekMessage hands out WM_QUIT like any other message; this gives it the 0 that GetMessage
      // would return.
      got = msg.message != WM_QUIT;
    } else {
      got = GetMessageA(&msg, nullptr, 0, 0);
    }
    if (got == -1) return pump == Pump::kMain ? 1 : 0;
    if (got == 0) {
      if (pump != Pump::kMain) {
        // An inner loop has taken the quit from the queue, so it is posted again for the loop
        // outside.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return 0;
      }
      // A form may have been opened in the same event that closed the last one.
      if (AnyFormOpen()) continue;
      return 0;
    }
    HWND navigating = NavigatingWindow(pump, modal);
    // IsDialogMessage has already dispatched a message it accepts; dispatching it again would
    // handle it twice.
    if (navigating && IsDialogMessageA(navigating, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace wiz::form
