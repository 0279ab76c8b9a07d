// File helpers of the archive tests beyond the test driver's.
#pragma once

#include <string>
#include <vector>

#include "driver.h"

namespace archive_test {

// Writes `data` to `path`, creating the folders along it.
bool WriteFileAndFolders(const std::string& path, const std::string& data);
// Every file below `folder`, as sorted paths relative to it with "\" separators.
std::vector<std::string> ListTree(const std::string& folder);

// Makes a folder current for the lifetime of the object.
class CurrentFolderScope {
 public:
  explicit CurrentFolderScope(const std::string& folder);
  ~CurrentFolderScope();
  CurrentFolderScope(const CurrentFolderScope&) = delete;
  CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

 private:
  std::string previous_;
};

}  // namespace archive_test
