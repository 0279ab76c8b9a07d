// The modal "File Exists" window: asks whether a shared file may overwrite
// its namesake in the system folder.
#pragma once

#include <windows.h>

#include <string>

#include "modules/MODULE11_install.h"

namespace wiz::fileexists {

inline constexpr char kClassName[] = "DravikFileExists";
inline constexpr char kCaption[] = "File Exists";
inline constexpr char kQuestion[] = "Do you wish to overwrite it?";

enum ControlId {
  kLabel1 = 401,
  kLabel2 = 402,
  kCommand1 = 403,  // "Yes"
  kCommand2 = 404,  // "Yes to All"
  kCommand3 = 405,  // "No"
  kCommand4 = 406,  // "No to All"
};

// Loads the window with the prompt text in Label1, shows it modally over the
// wizard's other windows and returns the button pressed; Closed when the
// window was closed from its title bar.
OverwriteAnswer AskModal(HINSTANCE inst, const std::string& promptText);

// The user's answer through the window.
struct WindowQuestion : OverwriteQuestion {
  OverwriteAnswer Ask(const std::string& promptText) override;
};

}  // namespace wiz::fileexists
