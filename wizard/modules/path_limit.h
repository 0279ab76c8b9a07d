// Whether the product's files fit under a destination. The archive library
// writes them through the system's ANSI calls, which take no path longer
// than pathtext::kAnsiPathLimit; the wizard's own names beside them go
// through the long-path routine of common/ and set no limit of their own.
// Windows-free: decided from the names, before anything is written.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wiz {

// Why a destination is too long for the archive's entries.
struct PathTooLong {
  size_t longestPath = 0;    // characters of the longest path the library would be handed
  size_t longestFolder = 0;  // the longest destination (its final "\" included) under which all fit
};

// The paths the installation hands the library are `destFolder` (ending in
// "\", as typed) followed by each entry's name; the system reads each in its
// full form too, `fullDestFolder` followed by the name. Nullopt when every
// one of both fits. Names the installation refuses to unpack (empty, leaving
// the destination, a device) are not handed over and do not count; nor do
// names no destination could take (longer than 256 characters, or with a
// part longer than 255): they fail under any folder, and are named at the
// end like any entry that fails.
std::optional<PathTooLong> TooLongForEntries(std::string_view destFolder, std::string_view fullDestFolder,
                                             const std::vector<std::string>& entryNames);

// The "Cannot install!" text for it.
std::string TooLongMessage(const PathTooLong& tooLong);

}  // namespace wiz
