// Files and folders for the archive tests: a temporary folder that removes
// itself, and small read/write helpers.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace archive_test {

// A fresh folder under the temporary folder, removed with its contents.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  // The folder, ending with a backslash.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

void RemoveTree(const std::string& folder);
// Writes `data` to `path`, creating the folders along it.
bool WriteFile(const std::string& path, const std::string& data);
// Reads the whole file; false when it cannot be opened.
bool ReadFile(const std::string& path, std::string& data);
bool Exists(const std::string& path);
// Every file below `folder`, as paths relative to it with "\" separators.
std::vector<std::string> ListTree(const std::string& folder);

// Makes a folder current for the lifetime of the object.
class CurrentFolderScope {
 public:
  explicit CurrentFolderScope(const std::string& folder);
  ~CurrentFolderScope();

 private:
  std::string previous_;
};

std::string CurrentFolder();

}  // namespace archive_test
