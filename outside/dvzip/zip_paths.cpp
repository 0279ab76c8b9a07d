#include "zip_paths.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "file_io.h"

namespace dvzip {
namespace {

bool HasDrive(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
}

// Length of the part of path that is not a folder to create: "C:\", "\\server\share\", "/".
size_t RootLength(std::string_view path) {
  if (HasDrive(path)) return path.size() > 2 && IsSeparator(path[2]) ? 3 : 2;
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // UNC: skip the server and share components.
    size_t i = 2;
    for (int component = 0; component < 2; ++component) {
      while (i < path.size() && !IsSeparator(path[i])) ++i;
      if (i < path.size()) ++i;
    }
    return i;
  }
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

bool IsFolderName(std::string_view name) { return !name.empty() && IsSeparator(name.back()); }

std::string FolderOf(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i) {
    if (IsSeparator(path[i - 1])) return path.substr(0, i);
  }
  return {};
}

bool MakeFolders(const std::string& path, std::vector<std::string>* made) {
  std::string trimmed = path;
  const size_t root = RootLength(trimmed);
  while (trimmed.size() > root && IsSeparator(trimmed.back())) trimmed.pop_back();
  // Deepest first: where the parent is there (by far the most common case
  // while unpacking) one call makes the folder. Only when the system says a
  // parent is missing does the walk go up; then it comes back down making
  // each missing level once.
  const auto make = [&](size_t end) {
    if (!made) return MakeFolder(trimmed.substr(0, end));
    // Noted before it exists, so that no failed allocation after the system
    // made it can lose it; taken off again when this call did not make it.
    made->push_back(trimmed.substr(0, end));
    const FolderMade answer = MakeFolder(made->back());
    if (answer != FolderMade::kMade) made->pop_back();
    return answer;
  };
  std::vector<size_t> missing;  // ends of the levels still to make, deepest first
  for (size_t end = trimmed.size(); end > root;) {
    const FolderMade answer = make(end);
    if (answer == FolderMade::kMade || answer == FolderMade::kAlreadyThere) break;
    if (answer != FolderMade::kMissingParent) return false;
    missing.push_back(end);
    while (end > root && !IsSeparator(trimmed[end - 1])) --end;  // to the start of this level
    while (end > root && IsSeparator(trimmed[end - 1])) --end;   // past its separators
    if (end <= root) return false;  // the system finds a parent missing that is not there to make
  }
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    const FolderMade answer = make(*level);
    if (answer != FolderMade::kMade && answer != FolderMade::kAlreadyThere) return false;
  }
  return true;
}

std::string TemporaryName(const std::string& folder, uint32_t process, uint32_t serial) {
  char tail[40];
  std::snprintf(tail, sizeof tail, ".dvzip-%x-%x.tmp", static_cast<unsigned>(process),
                static_cast<unsigned>(serial));
  return folder + tail;
}

}  // namespace dvzip
