// The progress window. The bar is drawn into an off-screen image that the
// bar's WM_PAINT copies, so it survives being covered and uncovered.
#include "statusbar.h"

#include "formkit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace wiz::statusbar {
namespace {

constexpr char kFormClass[] = "DravikStatusForm";
constexpr char kBarClass[] = "DravikStatusBar";
constexpr char kLabelClass[] = "DravikStatusLabel";
constexpr char kCaption[] = "Status";
constexpr COLORREF kWhite = RGB(255, 255, 255);

// Pending events are handled at most this often during a run of quick
// updates: often enough that nobody can tell, rare enough that thousands of
// small items do not each pay for a trip through the message queue.
constexpr std::chrono::milliseconds kEventInterval{10};

// Geometry in twips from the top left of the client area.
using form::TwipsRect;
constexpr int kClientWidth = 5745;
constexpr int kClientHeight = 750;
constexpr TwipsRect kLabel1Rect{240, 0, 5295, 255};
constexpr TwipsRect kBarRect{240, 240, 4575, 255};
constexpr TwipsRect kPercRect{4920, 240, 615, 255};

// The wizard's one progress window; nullptr while none is loaded.
HWND g_window = nullptr;

// The bar's persistent image, one pixel per pixel of the bar's inner area.
// Member order matters: the selection is undone first, the DC deleted last.
struct BarImage {
  BarImage(int w, int h) : width(w), height(h), bitmap(MakeDib(w, h)), selection(memory.dc, bitmap.get()) {}
  int width;
  int height;
  form::MemoryDC memory{nullptr};
  form::Bitmap bitmap;
  form::ScopedSelect selection;
  int drawnValue = -1;  // value the image shows; -1 while empty

  HDC dc() const { return bitmap.get() ? memory.dc : nullptr; }

  static HBITMAP MakeDib(int w, int h) {
    if (w <= 0 || h <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  }
};

// The controls and the texts they show: an update that changes nothing on
// screen is skipped, which keeps per-item updates cheap.
struct FormState {
  HWND label1 = nullptr;
  HWND bar = nullptr;
  HWND perc = nullptr;
  std::string label1Text;
  std::string percText = "0 %";
  std::chrono::steady_clock::time_point eventsHandled{};  // last pass over pending events
};

void SetTextIfChanged(HWND control, std::string& shown, const std::string& text) {
  if (shown == text) return;
  SetWindowTextA(control, text.c_str());
  shown = text;
}

// Fills the pixel columns first..last (both included) over the full height.
void FillColumns(BarImage& image, int first, int last, COLORREF colour) {
  if (!image.dc() || last < first) return;
  RECT r{first, 0, last + 1, image.height};
  SetDCBrushColor(image.dc(), colour);
  FillRect(image.dc(), &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// White from sPercent to 100, then ever narrower gradient rectangles from 0
// to i for i = sPercent down to 0, each over the one before.
void DrawBar(BarImage& image, int sPercent) {
  const int w = image.width;
  FillColumns(image, ScaleToColumn(sPercent, w), ScaleToColumn(100, w), kWhite);
  for (int i = sPercent; i >= 0; --i) FillColumns(image, 0, ScaleToColumn(i, w), GradientColour(i));
}

BarImage* ImageOf(HWND bar) { return reinterpret_cast<BarImage*>(GetWindowLongPtrA(bar, GWLP_USERDATA)); }
FormState* StateOf(HWND form) { return reinterpret_cast<FormState*>(GetWindowLongPtrA(form, GWLP_USERDATA)); }

// --- The bar (picture box) -------------------------------------------------------

LRESULT OnBarCreate(HWND bar) {
  RECT inner{};
  GetClientRect(bar, &inner);
  auto image = std::make_unique<BarImage>(inner.right, inner.bottom);
  // An empty picture box shows its background colour until the first update.
  FillColumns(*image, 0, image->width - 1, GetSysColor(COLOR_BTNFACE));
  SetWindowLongPtrA(bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(image.release()));
  return 0;
}

void OnBarPaint(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (BarImage* image = ImageOf(bar); image && image->dc()) {
    BitBlt(dc, 0, 0, image->width, image->height, image->dc(), 0, 0, SRCCOPY);
  }
  EndPaint(bar, &ps);
}

void OnBarNcDestroy(HWND bar) {
  delete ImageOf(bar);
  SetWindowLongPtrA(bar, GWLP_USERDATA, 0);
}

LRESULT CALLBACK BarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return OnBarCreate(bar);
    case WM_ERASEBKGND: return 1;  // the image covers every pixel
    case WM_PAINT: OnBarPaint(bar); return 0;
    case WM_NCDESTROY: OnBarNcDestroy(bar); break;
  }
  return DefWindowProcA(bar, msg, wParam, lParam);
}

// --- The labels -------------------------------------------------------------------
// A text label that keeps its text to itself and draws it the moment it
// changes. A STATIC control stores every new text with the window manager and
// repaints through the update region, which costs far more than the drawing
// once per item of a large archive. WM_GETTEXT answers the text as usual.

struct LabelState {
  std::string text;
  HFONT font = nullptr;
};

LabelState* LabelOf(HWND label) { return reinterpret_cast<LabelState*>(GetWindowLongPtrA(label, GWLP_USERDATA)); }

// Draws the way a left-aligned STATIC does: the parent's static colours,
// tabs expanded, words wrapped.
void DrawLabel(HWND label, HDC dc, const LabelState& state) {
  RECT r;
  GetClientRect(label, &r);
  auto brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(label), WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label)));
  FillRect(dc, &r, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
  form::ScopedSelect font(dc, state.font ? state.font : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  UINT format = DT_LEFT | DT_EXPANDTABS | DT_WORDBREAK;
  if (GetWindowLongA(label, GWL_STYLE) & SS_NOPREFIX) format |= DT_NOPREFIX;
  DrawTextA(dc, state.text.data(), static_cast<int>(state.text.size()), &r, format);
}

LRESULT OnLabelGetText(const LabelState& state, WPARAM capacity, char* buffer) {
  if (capacity == 0 || !buffer) return 0;
  const size_t n = std::min(state.text.size(), static_cast<size_t>(capacity) - 1);
  state.text.copy(buffer, n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT OnLabelSetText(HWND label, LabelState& state, const char* text) {
  state.text = text ? text : "";
  if (IsWindowVisible(label)) {
    form::WindowDC dc(label);
    if (dc.dc) DrawLabel(label, dc.dc, state);
  }
  return TRUE;
}

void OnLabelPaint(HWND label, const LabelState& state) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(label, &ps);
  DrawLabel(label, dc, state);
  EndPaint(label, &ps);
}

LRESULT CALLBACK LabelProc(HWND label, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    auto* state = new LabelState;
    if (create->lpszName && !IS_INTRESOURCE(create->lpszName)) state->text = create->lpszName;
    SetWindowLongPtrA(label, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return TRUE;  // the text stays in the record, not with the window manager
  }
  LabelState* state = LabelOf(label);
  if (!state) return DefWindowProcA(label, msg, wParam, lParam);
  switch (msg) {
    case WM_SETTEXT: return OnLabelSetText(label, *state, reinterpret_cast<const char*>(lParam));
    case WM_GETTEXT: return OnLabelGetText(*state, wParam, reinterpret_cast<char*>(lParam));
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(state->text.size());
    case WM_SETFONT:
      state->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(label, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(state->font);
    case WM_ERASEBKGND: return 1;  // drawing fills the whole label
    case WM_PAINT: OnLabelPaint(label, *state); return 0;
    case WM_NCDESTROY:
      delete state;
      SetWindowLongPtrA(label, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcA(label, msg, wParam, lParam);
}

// --- The form -----------------------------------------------------------------------

LRESULT OnCreate(HWND form) {
  FormState* state = StateOf(form);
  const DWORD label = SS_LEFT | SS_NOPREFIX;  // names are shown as they are, "&" included
  const auto font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  state->label1 = form::CreateControl(form, kLabelClass, "", label, 0, kLabel1Rect, kLabel1Id, font);
  state->bar = form::CreateControl(form, kBarClass, "", 0, WS_EX_CLIENTEDGE, kBarRect, kBarId, nullptr);
  state->perc = form::CreateControl(form, kLabelClass, state->percText, label, 0, kPercRect, kPercId, font);
  if (!state->label1 || !state->bar || !state->perc) return -1;
  return 0;
}

void OnDestroy(HWND form) {
  if (g_window == form) g_window = nullptr;
}

LRESULT CALLBACK FormProc(HWND form, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NCCREATE:
      SetWindowLongPtrA(form, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new FormState));
      break;
    case WM_CREATE: return OnCreate(form);
    case WM_DESTROY: OnDestroy(form); return 0;
    case WM_NCDESTROY:
      delete StateOf(form);
      SetWindowLongPtrA(form, GWLP_USERDATA, 0);
      break;
  }
  return DefWindowProcA(form, msg, wParam, lParam);
}

HICON WizardIcon() {
  HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kWizardIconId));
  return icon ? icon : LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
}

// A class of this program with the arrow cursor and nothing else set.
WNDCLASSEXA WindowClass(const char* name, WNDPROC procedure) {
  WNDCLASSEXA c{};
  c.cbSize = sizeof(c);
  c.lpfnWndProc = procedure;
  c.hInstance = GetModuleHandleA(nullptr);
  c.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  c.lpszClassName = name;
  return c;
}

bool RegisterClasses() {
  WNDCLASSEXA form = WindowClass(kFormClass, form::Guarded<FormProc>);
  form.hIcon = WizardIcon();
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  const WNDCLASSEXA bar = WindowClass(kBarClass, form::Guarded<BarProc>);
  const WNDCLASSEXA label = WindowClass(kLabelClass, form::Guarded<LabelProc>);
  return RegisterClassExA(&form) != 0 && RegisterClassExA(&bar) != 0 && RegisterClassExA(&label) != 0;
}

// Creates the form hidden, centred on the screen with its client area sized
// in twips.
HWND LoadForm() {
  static const bool registered = RegisterClasses();
  if (!registered) return nullptr;
  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;  // the form never paints over the bar
  HWND hwnd = CreateWindowExA(0, kFormClass, kCaption, style, 0, 0, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
  if (hwnd) form::SetClientSizeTwips(hwnd, kClientWidth, kClientHeight, true);
  return hwnd;
}

// Lets every window of the thread handle what is pending, so the wizard stays
// live between two items. A quit request is put back for the main loop.
void ProcessPendingEvents() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    // Keyboard navigation in the active window, as the wizard's own loop does.
    HWND active = GetActiveWindow();
    if (active && IsDialogMessageA(active, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

COLORREF GradientColour(int i) {
  const double step = 2.5 * i;
  const auto channel = [](double v) { return static_cast<BYTE>(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  return RGB(channel(255.0 - step), 0, channel(step));
}

int ScaleToColumn(int x, int innerWidth) {
  if (innerWidth <= 0) return -1;
  return std::clamp(x, 0, 100) * (innerWidth - 1) / 100;
}

std::string PercentText(int sPercent) {
  const std::string digits = std::to_string(sPercent);
  return (sPercent < 0 ? digits : " " + digits) + " %";
}

void Show() {
  Unload();
  g_window = LoadForm();
  if (!g_window) return;
  ShowWindow(g_window, SW_SHOWNORMAL);
  UpdateWindow(g_window);
}

void setStatus(int sPercent, const std::string& text) {
  if (!g_window) g_window = LoadForm();  // closed by the user: back, but hidden
  if (FormState* state = g_window ? StateOf(g_window) : nullptr) {
    if (BarImage* image = ImageOf(state->bar); image && image->drawnValue != sPercent) {
      DrawBar(*image, sPercent);
      image->drawnValue = sPercent;
      InvalidateRect(state->bar, nullptr, FALSE);
      UpdateWindow(state->bar);  // the bar shows the new value now, not at the next pass over events
    }
    // The labels draw themselves as their texts change.
    SetTextIfChanged(state->perc, state->percText, PercentText(sPercent));
    SetTextIfChanged(state->label1, state->label1Text, text);
    const auto now = std::chrono::steady_clock::now();
    if (now - state->eventsHandled < kEventInterval) return;
    state->eventsHandled = now;
  }
  ProcessPendingEvents();
}

void Unload() {
  if (g_window) DestroyWindow(g_window);  // WM_DESTROY clears g_window
  g_window = nullptr;
}

HWND Window() { return g_window; }

}  // namespace wiz::statusbar
