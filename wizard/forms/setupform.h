// The destination window `setupform`: the folder box `dest`, "Default",
// "Cancel" and "Install!", which hands the typed folder to the installation
// driver (modules/install_driver.h).
#pragma once

#include <windows.h>

#include "modules/installation.h"

namespace wiz::setupform {

inline constexpr char kClassName[] = "DravikSetupForm";
inline constexpr char kCaption[] = "Browse";
inline constexpr char kInitialDest[] = "C:\\Dravik2\\";
inline constexpr char kNote[] =
    "Please Note:  If you do not use the default directory, icons will not be placed on your "
    "desktop!";

enum ControlId {
  kLabel2 = 301,
  kLabel1 = 302,
  kDest = 303,
  kCommand3 = 304,  // "Default"
  kLabel4 = 305,
  kCommand2 = 306,  // "Cancel"
  kCommand1 = 307,  // "Install!"
};

// Loads the window (front of the window order, the medium's default
// destination in `dest`) and shows it centred. "Install!" hands `medium`,
// the typed folder and whether the box was changed to the installation.
HWND Show(HINSTANCE inst, const SetupMedium& medium);

// The destination window of this wizard, or nullptr.
HWND Window();

}  // namespace wiz::setupform
