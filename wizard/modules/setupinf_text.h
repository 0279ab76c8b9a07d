// The line rule of the wizard's setup.inf reader, over the file's bytes.
// Windows-free, so that native tests and fuzz targets can run it directly.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace wiz {

constexpr int kSystemFileSlots = 51;

struct SetupInformation {
  std::string title;
  std::string defaultDestFolder;
  std::array<std::string, kSystemFileSlots> systemFiles;
  int lastIndex = -1;
};

// Lines end at a carriage return, and a line feed right after it belongs to
// the line end; a bare line feed is an ordinary character. nullopt when the
// text has fewer than two lines or more than 51 names after them.
std::optional<SetupInformation> ParseSetupText(const std::string& content);

}  // namespace wiz
