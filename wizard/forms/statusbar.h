// The progress window `statusbar`: a status line, a red-to-blue bar and a
// percentage, updated once per item of a long archive operation.
#pragma once

#include <windows.h>

#include <string>

namespace wiz::statusbar {

// Child control ids, so that the controls can be found from outside.
constexpr int kLabel1Id = 101;
constexpr int kBarId = 102;
constexpr int kPercId = 103;

// The wizard's icon; windows fall back to the stock application icon in
// programs that carry none.
constexpr int kWizardIconId = 1;

// Gradient colour for bar position i: red falls and blue rises by 2.5 a step,
// a half rounded to the even neighbour.
COLORREF GradientColour(int i);

// Pixel column of bar position x (0..100) on a bar `innerWidth` pixels wide;
// 0 is the first column and 100 the last. A rectangle from a to b covers the
// columns from Column(a) to Column(b), both included.
int ScaleToColumn(int x, int innerWidth);

// The percentage label: " 42 %" (a minus sign instead of the blank when
// negative).
std::string PercentText(int sPercent);

// Loads a fresh window ("0 %", empty text, empty bar) and shows it without
// waiting.
void Show();
// Redraws the bar for sPercent, sets the texts, then processes pending window
// events. Loads the window hidden when the user closed it meanwhile.
void setStatus(int sPercent, const std::string& text);
// Destroys the window if it exists.
void Unload();

// The current window, or nullptr when none is loaded.
HWND Window();

}  // namespace wiz::statusbar
