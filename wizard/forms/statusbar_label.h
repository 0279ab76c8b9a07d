// The progress window's labels: a text label that keeps its text away from
// the window manager and draws it straight onto the window. A STATIC control
// stores every new text with the window manager and repaints through the
// update region, which costs far more than the drawing once per item of a
// large archive. The label's text and font are a LabelText that its form
// owns and hands to it at creation; the form changes the text and says when
// it is drawn. WM_SETTEXT draws at once and WM_GETTEXT answers the newest
// text, as for a STATIC. This unit only paints; it runs on the window's
// thread, except DrawLabelNow, which draws only what it is handed.
#pragma once

#include <windows.h>

#include <string>

namespace wiz::statusbar {

inline constexpr char kLabelClass[] = "DravikStatusLabel";

// What a label shows.
struct LabelText {
  std::string text;
  HFONT font = nullptr;
};

bool RegisterLabelClass(HINSTANCE inst);

// Draws `text` in `font` onto the label now, through a DC of its own, the
// way a left-aligned STATIC does (tabs expanded, words wrapped, the colours
// a form that leaves WM_CTLCOLORSTATIC to the default gives it). Nothing
// while the label is hidden.
void DrawLabelNow(HWND label, const std::string& text, HFONT font);

}  // namespace wiz::statusbar
