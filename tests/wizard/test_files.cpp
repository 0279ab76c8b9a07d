/*
 * Gives tests nested files, sorted listings to compare and a temporary current folder, by building
 * on the driver's own helpers.
 */
#include "test_files.h"

#include <windows.h>

#include <algorithm>

namespace archive_test {

bool WriteFileAndFolders(const std::string& path, const std::string& data) {
  const size_t slash = path.find_last_of("\\/");
  // A bare file name has no separator, so no folder is made for it.
  if (slash != std::string::npos) drv::MakeFolders(path.substr(0, slash));
  return drv::WriteFile(path, data);
}

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> files;
  drv::WalkTree(folder, [&](const std::string& path, const WIN32_FIND_DATAA& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) files.push_back(path);
  });
  std::sort(files.begin(), files.end());
  return files;
}

// The old folder is read before the change, for the destructor to restore.
CurrentFolderScope::CurrentFolderScope(const std::string& folder) : previous_(drv::CurrentFolder()) {
  SetCurrentDirectoryA(folder.c_str());
}

CurrentFolderScope::~CurrentFolderScope() { SetCurrentDirectoryA(previous_.c_str()); }

}  // namespace archive_test
