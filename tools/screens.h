// The main job's screenshots: one BMP per screen, numbered in the order
// taken, each only once the window it shows is the one in front (another
// program's window in front fails the run).
#pragma once

#include <windows.h>

#include <string>

namespace shots {

// Where the screenshots go (made when missing), the program's name for its
// messages ("autoinstall"), and what their names start with before their
// number ("" or "remove-", so that two programs' screenshots lie side by side).
void Start(const std::string& folder, const std::string& program, const std::string& prefix = {});
// `settleMs` lets the screen settle first; a window caught while it works
// gets only a moment.
void Shot(const std::string& name, HWND expected, DWORD settleMs = 400);
// Some screenshot showed another window in front of the one it was about.
bool OtherWasInFront();
// Says what failed, takes a last screenshot, answers 1.
int Fail(const char* what);

std::string WithBackslash(std::string folder);

}  // namespace shots
