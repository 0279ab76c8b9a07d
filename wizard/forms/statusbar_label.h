// The progress window's labels: a text label that keeps its text to itself
// and draws it the moment it changes. A STATIC control stores every new text
// with the window manager and repaints through the update region, which
// costs far more than the drawing once per item of a large archive.
// WM_GETTEXT answers the text as usual. This unit only paints.
#pragma once

#include <windows.h>

namespace wiz::statusbar {

inline constexpr char kLabelClass[] = "DravikStatusLabel";

bool RegisterLabelClass(HINSTANCE inst);

}  // namespace wiz::statusbar
