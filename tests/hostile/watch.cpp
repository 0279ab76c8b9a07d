/*
 * Finds what a run changed on disk by comparing two listings of each watched folder. The Watch
 * constructor takes the first, so a Watch must be built before the run it judges; Violations takes
 * a fresh second one at each call. Listings keep the letter case found on disk, while allowed
 * names are held in lower case.
 */
#include "watch.h"

#include <algorithm>
#include <cctype>

#include "medium.h"

namespace hostile {
namespace {

std::string Lower(std::string s) {
  // tolower is undefined for negative values other than EOF, hence the unsigned parameter.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

bool IsBelow(const std::string& path, const std::string& folder) {
  return path.size() >= folder.size() && path.compare(0, folder.size(), folder) == 0;
}

}  // namespace

Listing ListTree(const std::string& folder, int depth) {
  Listing listing;
  drv::WalkTree(folder, [&](const std::string& path, const WIN32_FIND_DATAA& found) {
    FileState& state = listing[path];
    state.folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    state.size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    state.written = found.ftLastWriteTime;
  }, depth);
  return listing;
}

Watch::Watch(std::string tree, std::string dest, std::set<std::string> treeAllowed,
             std::set<std::string> sharedNames) {
  // With tree "C:\T\" and dest "C:\T\Out\App\" this holds "out\app\".
  destRelative_ = IsBelow(Lower(dest), Lower(tree)) ? Lower(dest.substr(tree.size())) : std::string();
  std::set<std::string> shared;
  for (const std::string& name : sharedNames) shared.insert(Lower(name));
  const int kAllLevels = 64;
  std::set<std::string> inTree;
  for (const std::string& path : treeAllowed) inTree.insert(Lower(path));
  // The tree must stay first: Violations recognizes it by its position.
  places_.push_back({tree, kAllLevels, inTree, false, {}});
  places_.push_back({e2e::SystemFolder(), 1, shared, false, {}});
  places_.push_back({e2e::DesktopFolder(), 1, {"dravik2.lnk", "ambrel2.lnk"}, false, {}});
  places_.push_back({"C:\\", 1, {}, true, {}});
  places_.push_back({"C:\\windows\\", 1, {}, true, {}});
  for (Place& p : places_) p.before = ListTree(p.folder, p.depth);
}

std::vector<std::string> Watch::Violations() const {
  std::vector<std::string> all;
  for (const Place& p : places_) {
    const bool isTree = &p == &places_.front();
    const auto allowed = [&](const std::string& path) {
      const std::string lower = Lower(path);
      // An empty destRelative_ is a prefix of every path, so without this check the whole tree
      // would be allowed.
      if (isTree && !destRelative_.empty()) {
        // The destination itself and everything below it.
        if (lower + "\\" == destRelative_ || IsBelow(lower, destRelative_)) return true;
      }
      return p.allowed.count(lower) > 0;
    };
    Listing after = ListTree(p.folder, p.depth);
    std::vector<std::string> changes = Changes(p.before, after, allowed);
    for (std::string& c : changes) {
      // Additions and removals still count here; only new sizes and write times are passed over.
      if (p.namesOnly && c.rfind("changed ", 0) == 0) continue;
      all.push_back(c + " in " + p.folder);
    }
  }
  return all;
}

}  // namespace hostile
