// The progress window's bar: its image, how a value is drawn into it and the
// window procedure that copies it to the screen.
#include "forms/statusbar_bar.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>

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
  std::optional<int> drawnValue;  // value the image shows; none while empty
  // Columns that may differ between the image and the window: from
  // behindFirst to behindLast, both included (none when first > last).
  int behindFirst = 0;
  int behindLast = -1;
  std::recursive_mutex* lock = nullptr;  // the form's, once shared: held around every use of the image

  HDC dc() const { return bitmap.get() ? memory.dc : nullptr; }

  void MarkBehind(int first, int last) {
    if (last < first) return;
    if (behindLast < behindFirst) {
      behindFirst = first;
      behindLast = last;
      return;
    }
    behindFirst = std::min(behindFirst, first);
    behindLast = std::max(behindLast, last);
  }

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
  image.MarkBehind(std::min(fromEdge, toEdge) + 1, std::max(fromEdge, toEdge));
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
    // A memory DC serves one thread at a time.
    std::unique_lock<std::recursive_mutex> hold;
    if (image->lock) hold = std::unique_lock<std::recursive_mutex>(*image->lock);
    // Only the update region reaches the window: what is behind stays marked.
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

void ShareBarLock(HWND bar, std::recursive_mutex& lock) {
  if (BarImage* image = form::StateOf<BarImage>(bar)) image->lock = &lock;
}

bool KeepBarValue(HWND bar, int sPercent) {
  BarImage* image = form::StateOf<BarImage>(bar);
  if (!image || image->drawnValue == sPercent) return false;
  if (image->drawnValue) {
    RedrawBetween(*image, *image->drawnValue, sPercent);
  } else {
    DrawBar(*image, sPercent);
    image->MarkBehind(0, image->width - 1);
  }
  image->drawnValue = sPercent;
  return true;
}

void DrawBarIfBehind(HWND bar) {
  BarImage* image = form::StateOf<BarImage>(bar);
  if (!image || !image->dc() || image->behindLast < image->behindFirst) return;
  if (IsWindowVisible(bar)) {
    form::WindowDC dc(bar);
    if (!dc.dc) return;
    const int first = image->behindFirst, count = image->behindLast - first + 1;
    BitBlt(dc.dc, first, 0, count, image->height, image->dc(), first, 0, SRCCOPY);
  }
  image->behindFirst = 0;
  image->behindLast = -1;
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
