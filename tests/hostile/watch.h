// What an installation may change on the machine, and a way to see what it
// did change: listings of folders taken before and after a run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace hostile {

struct FileState {
  bool folder = false;
  uint64_t size = 0;
  FILETIME written{};
};

// Everything below `folder` (ending with a backslash), by path relative to
// it, down to `depth` levels (1: the folder's own entries).
using Listing = std::map<std::string, FileState>;
Listing ListTree(const std::string& folder, int depth);

// Entries added, removed or changed (size or write time of a file) between
// two listings, as "added x", "removed x", "changed x"; paths for which
// `allowed` answers true are left out.
template <typename Allowed>
std::vector<std::string> Changes(const Listing& before, const Listing& after, Allowed allowed);

// Places outside the destination that an installation must leave alone, or
// change only in the names it is allowed to.
class Watch {
 public:
  // `tree`: the test's own folders (medium and scratch), all levels, where
  // only `dest` (a folder below it) and the paths in `treeAllowed`
  // (relative to the tree) may change. `sharedNames`: files that may appear
  // or change in the system folder.
  Watch(std::string tree, std::string dest, std::set<std::string> treeAllowed, std::set<std::string> sharedNames);
  // Every change found outside what was allowed.
  std::vector<std::string> Violations() const;

 private:
  struct Place {
    std::string folder;
    int depth;
    std::set<std::string> allowed;  // lower-case names
    bool namesOnly;                 // the system keeps these files up to date itself
    Listing before;
  };
  std::vector<Place> places_;
  std::string destRelative_;  // dest relative to the tree, lower case
};

template <typename Allowed>
std::vector<std::string> Changes(const Listing& before, const Listing& after, Allowed allowed) {
  std::vector<std::string> changes;
  for (const auto& [path, state] : after) {
    if (allowed(path)) continue;
    const auto old = before.find(path);
    if (old == before.end()) {
      changes.push_back("added " + path);
    } else if (!state.folder && (state.size != old->second.size ||
                                 CompareFileTime(&state.written, &old->second.written) != 0)) {
      changes.push_back("changed " + path);
    }
  }
  for (const auto& [path, state] : before) {
    if (!allowed(path) && after.find(path) == after.end()) changes.push_back("removed " + path);
  }
  return changes;
}

}  // namespace hostile
