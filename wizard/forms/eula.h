// The licence window `eula`: the agreement from "eula.txt", "I Agree" and
// "Cancel".
#pragma once

#include <windows.h>

#include "modules/installation.h"

namespace wiz::eula {

inline constexpr char kClassName[] = "DravikEula";
inline constexpr char kCaption[] = "Software Agreement";
inline constexpr char kMissingMessage[] = "License Agreement File: EULA.txt Not Found.  Quitting...";
inline constexpr char kMissingCaption[] = "File Not Found";

enum ControlId { kAgreement = 201, kCommand1 = 202, kCommand2 = 203 };

// Loads the window (a missing "eula.txt" ends the wizard after its message)
// and shows it centred, in front; "I Agree" hands `medium` to the
// destination window.
HWND Show(HINSTANCE inst, const SetupMedium& medium);

// The licence window of this wizard, or nullptr.
HWND Window();

}  // namespace wiz::eula
