#include "modules/path_limit.h"

#include <algorithm>

#include "names.h"
#include "path_text.h"

namespace wiz {

std::optional<PathTooLong> TooLongForEntries(std::string_view destFolder, std::string_view fullDestFolder,
                                             const std::vector<std::string>& entryNames) {
  size_t longestName = 0;
  for (const std::string& name : entryNames) {
    if (!name.empty() && names::IsSafeEntryPath(name)) longestName = std::max(longestName, name.size());
  }
  const size_t folder = std::max(destFolder.size(), fullDestFolder.size());
  if (longestName == 0 || folder + longestName <= pathtext::kAnsiPathLimit) return std::nullopt;
  const size_t room = longestName < pathtext::kAnsiPathLimit ? pathtext::kAnsiPathLimit - longestName : 0;
  return PathTooLong{folder + longestName, room};
}

std::string TooLongMessage(const PathTooLong& tooLong) {
  return "The installation directory is too long for the product's files!\rThe longest of them would have a path of " +
         std::to_string(tooLong.longestPath) + " characters there; Windows takes " +
         std::to_string(pathtext::kAnsiPathLimit) + " at most.\rPlease choose a folder of " +
         std::to_string(tooLong.longestFolder) + " characters or fewer, such as " + "C:\\Program Files\\Dravik2\\.";
}

}  // namespace wiz
