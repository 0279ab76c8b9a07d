// The bar of the progress window: a picture box whose image, a BarImage that
// its form owns and hands to it at creation, is kept off screen so that it
// survives being covered and uncovered. The form draws new values into the
// image and says when they reach the screen. This unit only paints, on the
// window's thread.
#pragma once

#include <windows.h>

#include <optional>

#include "forms/formkit.h"

namespace wiz::statusbar {

inline constexpr char kBarClass[] = "DravikStatusBar";

// The bar's image, one pixel per pixel of the bar's inner area; made when
// the bar is created. Member order matters: the selection is undone first,
// the DC deleted last.
struct BarImage {
  int width = 0;
  int height = 0;
  form::MemoryDC memory{nullptr};  // compatible with the screen
  form::Bitmap bitmap;
  std::optional<form::ScopedSelect> selection;
  std::optional<int> drawnValue;  // value the image shows; none while empty
  // Columns that may differ between the image and the window: from
  // behindFirst to behindLast, both included (none when first > last).
  int behindFirst = 0;
  int behindLast = -1;

  HDC dc() const { return bitmap.get() ? memory.dc : nullptr; }
};

bool RegisterBarClass(HINSTANCE inst);

// Draws sPercent into the image unless it shows that value already,
// changing only the columns between the old value and the new one; true
// when the image changed. The window shows it at DrawBarIfBehind or at its
// next WM_PAINT.
bool KeepBarValue(BarImage& image, int sPercent);

// Copies the columns of the image that the window may not show yet straight
// onto the bar, rather than at the next pass over events.
void DrawBarIfBehind(HWND bar, BarImage& image);

// Gradient colour for bar position i: red falls and blue rises by 2.5 a step,
// a half rounded to the even neighbour.
COLORREF GradientColour(int i);

// Pixel column of bar position x (0..100) on a bar `innerWidth` pixels wide;
// 0 is the first column and 100 the last. A rectangle from a to b covers the
// columns from Column(a) to Column(b), both included.
int ScaleToColumn(int x, int innerWidth);

}  // namespace wiz::statusbar
