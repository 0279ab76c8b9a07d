// The progress window's labels: a text label that keeps its text to itself
// and draws it straight onto the window. A STATIC control stores every new
// text with the window manager and repaints through the update region, which
// costs far more than the drawing once per item of a large archive.
// WM_SETTEXT draws at once; the progress window instead keeps each new text
// and draws the newest one when the screen should catch up. WM_GETTEXT
// answers the newest text either way. This unit only paints.
#pragma once

#include <windows.h>

#include <mutex>
#include <string>

namespace wiz::statusbar {

inline constexpr char kLabelClass[] = "DravikStatusLabel";

bool RegisterLabelClass(HINSTANCE inst);

// Gives the label the lock that its form holds while it keeps and draws new
// texts from more than one thread: the label's own messages then hold it too.
// KeepLabelText and DrawLabelIfBehind are called with it held.
void ShareLabelLock(HWND label, std::recursive_mutex& lock);

// Makes `text` the label's text without drawing it; false when it was the
// text already (or `label` is not one of these labels).
bool KeepLabelText(HWND label, const std::string& text);

// Draws the label's text onto the window if the screen may show an older one.
void DrawLabelIfBehind(HWND label);

}  // namespace wiz::statusbar
