// The progress window's bar: its image, how a value is drawn into it and the
// window procedure that copies it to the screen.
#include "forms/statusbar_bar.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "forms/formkit.h"

namespace wiz::statusbar {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

// The bar's persistent image, one pixel per pixel of the bar's inner area.
// Member order matters: the selection is undone first, the DC deleted last.
struct BarImage {
  BarImage(int w, int h) : width(w), height(h), bitmap(MakeDib(w, h)), selection(memory.dc, bitmap.get()) {}
  bool ownedByWindow = false;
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

LRESULT OnCreate(HWND bar) {
  RECT inner{};
  GetClientRect(bar, &inner);
  auto image = std::make_unique<BarImage>(inner.right, inner.bottom);
  // An empty picture box shows its background colour until the first update.
  FillColumns(*image, 0, image->width - 1, GetSysColor(COLOR_BTNFACE));
  form::GiveState(bar, std::move(image));
  return 0;
}

void OnPaint(HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (BarImage* image = form::StateOf<BarImage>(bar); image && image->dc()) {
    BitBlt(dc, 0, 0, image->width, image->height, image->dc(), 0, 0, SRCCOPY);
  }
  EndPaint(bar, &ps);
}

LRESULT CALLBACK BarProc(HWND bar, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: return OnCreate(bar);
    case WM_ERASEBKGND: return 1;  // the image covers every pixel
    case WM_PAINT: OnPaint(bar); return 0;
    case WM_NCDESTROY: form::DeleteState<BarImage>(bar); break;
  }
  return DefWindowProcA(bar, msg, wParam, lParam);
}

}  // namespace

bool RegisterBarClass(HINSTANCE inst) { return form::RegisterControlClass(inst, kBarClass, form::Guarded<BarProc>); }

void ShowBarValue(HWND bar, int sPercent) {
  BarImage* image = form::StateOf<BarImage>(bar);
  if (!image || image->drawnValue == sPercent) return;
  DrawBar(*image, sPercent);
  image->drawnValue = sPercent;
  InvalidateRect(bar, nullptr, FALSE);
  UpdateWindow(bar);
}

COLORREF GradientColour(int i) {
  const double step = 2.5 * i;
  const auto channel = [](double v) { return static_cast<BYTE>(std::clamp(std::nearbyint(v), 0.0, 255.0)); };
  return RGB(channel(255.0 - step), 0, channel(step));
}

int ScaleToColumn(int x, int innerWidth) {
  if (innerWidth <= 0) return -1;
  return std::clamp(x, 0, 100) * (innerWidth - 1) / 100;
}

}  // namespace wiz::statusbar
