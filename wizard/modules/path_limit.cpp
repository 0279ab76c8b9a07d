#include "modules/path_limit.h"

#include <algorithm>

#include "names.h"
#include "path_text.h"

namespace wiz {

namespace {

// The longest name a file system gives one part of a path.
constexpr size_t kLongestPart = 255;

// Whether some destination could take the name: a name longer than any
// folder leaves room for ("C:\\" and it), or with a part no file system
// takes, fails under every one; it is not the destination that is too long.
bool FitsSomewhere(std::string_view name) {
  if (name.size() + 3 > pathtext::kAnsiPathLimit) return false;
  size_t part = 0;
  for (char c : name) {
    part = pathtext::IsSeparator(c) ? 0 : part + 1;
    if (part > kLongestPart) return false;
  }
  return true;
}

}  // namespace

std::optional<PathTooLong> TooLongForEntries(std::string_view destFolder, std::string_view fullDestFolder,
                                             const std::vector<std::string>& entryNames) {
  size_t longestName = 0;
  for (const std::string& name : entryNames) {
    if (!name.empty() && names::IsSafeEntryPath(name) && FitsSomewhere(name)) {
      longestName = std::max(longestName, name.size());
    }
  }
  const size_t folder = std::max(destFolder.size(), fullDestFolder.size());
  if (longestName == 0 || folder + longestName <= pathtext::kAnsiPathLimit) return std::nullopt;
  return PathTooLong{folder + longestName, pathtext::kAnsiPathLimit - longestName};
}

std::string TooLongMessage(const PathTooLong& tooLong) {
  return "The installation directory is too long for the product's files!\rThe longest of them would have a path of " +
         std::to_string(tooLong.longestPath) + " characters there; Windows takes " +
         std::to_string(pathtext::kAnsiPathLimit) + " at most.\rPlease choose a folder of " +
         std::to_string(tooLong.longestFolder) + " characters or fewer, such as " + "C:\\Program Files\\Dravik2\\.";
}

}  // namespace wiz
