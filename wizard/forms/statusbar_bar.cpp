// The progress window's bar: its image, how a value is drawn into it and the
// window procedure that copies it to the screen.
#include "forms/statusbar_bar.h"

#include <algorithm>
#include <cmath>

namespace wiz::statusbar {
namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);

void MarkBehind(BarImage& image, int first, int last) {
  if (last < first) return;
  if (image.behindLast < image.behindFirst) {
    image.behindFirst = first;
    image.behindLast = last;
    return;
  }
  image.behindFirst = std::min(image.behindFirst, first);
  image.behindLast = std::max(image.behindLast, last);
}

HBITMAP MakeDib(int w, int h) {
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

// Fills the pixel columns first..last (both included) over the full height.
void FillColumns(BarImage& image, int first, int last, COLORREF colour) {
  if (!image.dc() || last < first) return;
  RECT r{first, 0, last + 1, image.height};
  SetDCBrushColor(image.dc(), colour);
  FillRect(image.dc(), &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
}

// The last column that carries a colour for sPercent; -1 when none does.
int LastColouredColumn(int sPercent, int width) { return sPercent < 0 ? -1 : ScaleToColumn(sPercent, width); }

// White from sPercent to 100, then ever narrower gradient rectangles from 0
// to i for i = sPercent down to 0, each over the one before.
void DrawBar(BarImage& image, int sPercent) {
  const int w = image.width;
  FillColumns(image, ScaleToColumn(sPercent, w), ScaleToColumn(100, w), kWhite);
  for (int i = sPercent; i >= 0; --i) FillColumns(image, 0, ScaleToColumn(i, w), GradientColour(i));
}

// Turns an image of value `from` into the image of value `to` with the same
// pixels that DrawBar(to) gives, touching only the columns between the two
// values: a column left of both keeps the colour of the narrowest rectangle
// over it, which both values draw alike.
void RedrawBetween(BarImage& image, int from, int to) {
  const int w = image.width;
  const int fromEdge = LastColouredColumn(from, w), toEdge = LastColouredColumn(to, w);
  if (to < from) {
    FillColumns(image, toEdge + 1, fromEdge, kWhite);
  } else {
    for (int i = to; i >= std::max(from + 1, 0); --i) {
      FillColumns(image, fromEdge + 1, ScaleToColumn(i, w), GradientColour(i));
    }
  }
  MarkBehind(image, std::min(fromEdge, toEdge) + 1, std::max(fromEdge, toEdge));
}

// The image takes the bar's inner size; an empty picture box shows its
// background colour until the first update.
LRESULT OnCreate(BarImage& image, HWND bar) {
  RECT inner{};
  GetClientRect(bar, &inner);
  image.width = inner.right;
  image.height = inner.bottom;
  image.bitmap = form::Bitmap(MakeDib(image.width, image.height));
  if (image.bitmap.get()) image.selection.emplace(image.memory.dc, image.bitmap.get());
  FillColumns(image, 0, image.width - 1, GetSysColor(COLOR_BTNFACE));
  return 0;
}

// Only the update region reaches the window: what is behind stays marked.
void OnPaint(const BarImage& image, HWND bar) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(bar, &ps);
  if (image.dc()) BitBlt(dc, 0, 0, image.width, image.height, image.dc(), 0, 0, SRCCOPY);
  EndPaint(bar, &ps);
}

LRESULT Handle(BarImage& image, HWND bar, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE: return OnCreate(image, bar);
    case WM_ERASEBKGND: return 1;  // the image covers every pixel
    case WM_PAINT: OnPaint(image, bar); return 0;
  }
  return DefWindowProcA(bar, msg, wp, lp);
}

using BarWindow = form::Window<BarImage, Handle, form::Holds::kBorrowed>;

}  // namespace

bool RegisterBarClass(HINSTANCE inst) { return form::RegisterControlClass(inst, kBarClass, BarWindow::Proc); }

bool KeepBarValue(BarImage& image, int sPercent) {
  if (image.drawnValue == sPercent) return false;
  if (image.drawnValue) {
    RedrawBetween(image, *image.drawnValue, sPercent);
  } else {
    DrawBar(image, sPercent);
    MarkBehind(image, 0, image.width - 1);
  }
  image.drawnValue = sPercent;
  return true;
}

void DrawBarIfBehind(HWND bar, BarImage& image) {
  if (!image.dc() || image.behindLast < image.behindFirst) return;
  if (IsWindowVisible(bar)) {
    form::WindowDC dc(bar);
    if (!dc.dc) return;
    const int first = image.behindFirst, count = image.behindLast - first + 1;
    BitBlt(dc.dc, first, 0, count, image.height, image.dc(), first, 0, SRCCOPY);
  }
  image.behindFirst = 0;
  image.behindLast = -1;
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
