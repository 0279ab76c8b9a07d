// The start screen `setup`: maximised, black, the product title over a blue
// gradient, "Setup" and "Cancel". Starting the wizard is loading this window.
#pragma once

#include <windows.h>

namespace wiz::setup {

inline constexpr char kClassName[] = "DravikSetup";
inline constexpr char kCaption[] = "Dravik Development System, 2.1 Setup";
inline constexpr char kDefaultTitle[] = "Dravik Development System, Version 2.1";

enum ControlId { kLabel1 = 101, kCommand1 = 102, kCommand2 = 103 };

// Size of the gradient block: columns 0..2000, rows 0..768.
inline constexpr int kGradientWidth = 2001;
inline constexpr int kGradientHeight = 769;

// Loads the start screen (the medium's folder and setup.inf, title, gradient,
// archive library probe) and shows it maximised. A failing load ends the
// wizard. The window keeps what it read and hands it to the licence window.
HWND Start(HINSTANCE inst);

// The start screen of this wizard, or nullptr once it has closed.
HWND Window();

// Band i of the gradient (0 at the top): blue 255 - i.
COLORREF GradientBandColour(int i);

// Draws the 256 bands, each three rows and overlapping the next by one.
void DrawGradient(HDC dc);

}  // namespace wiz::setup
