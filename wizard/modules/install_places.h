// Where an installation reads and writes besides the folders the user
// chose: read by the driver, and by the undo at the next start, which finds
// the record where the installation kept it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "modules/room.h"

namespace wiz {

inline constexpr char kShortcutFolder[] = "c:\\windows\\desktop\\";

// Where an installation reads and writes besides the folders the user chose.
struct InstallPlaces {
  std::string archive = "zip.zip";                // on the medium, the current folder
  std::string desktop = kShortcutFolder;          // where the shortcuts go
  std::string systemFolder;                       // "" for the system's own
  std::string temporary;  // the record, and the log of an undone installation; "" for the user's temporary folder
  // Free space of a volume; empty for the system's answer.
  std::function<std::optional<VolumeFacts>(const std::string& volume)> volumeFacts;
};

}  // namespace wiz
