// The bar of the progress window: a picture box that keeps its image in an
// off-screen bitmap, so that it survives being covered and uncovered. This
// unit only paints.
#pragma once

#include <windows.h>

#include <mutex>

namespace wiz::statusbar {

inline constexpr char kBarClass[] = "DravikStatusBar";

bool RegisterBarClass(HINSTANCE inst);

// Gives the bar the lock that its form holds while it keeps and draws new
// values from more than one thread: the bar's own painting then holds it
// too. KeepBarValue and DrawBarIfBehind are called with it held.
void ShareBarLock(HWND bar, std::recursive_mutex& lock);

// Draws sPercent into the image of `bar` unless it shows that value already,
// changing only the columns between the old value and the new one; true
// when the image changed. The window shows it at DrawBarIfBehind or at its
// next WM_PAINT.
bool KeepBarValue(HWND bar, int sPercent);

// Copies the columns of the image that the window may not show yet straight
// onto it, rather than at the next pass over events.
void DrawBarIfBehind(HWND bar);

// Gradient colour for bar position i: red falls and blue rises by 2.5 a step,
// a half rounded to the even neighbour.
COLORREF GradientColour(int i);

// Pixel column of bar position x (0..100) on a bar `innerWidth` pixels wide;
// 0 is the first column and 100 the last. A rectangle from a to b covers the
// columns from Column(a) to Column(b), both included.
int ScaleToColumn(int x, int innerWidth);

}  // namespace wiz::statusbar
