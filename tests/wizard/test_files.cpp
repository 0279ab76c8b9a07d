#include "test_files.h"

#include <windows.h>

#include <algorithm>

namespace archive_test {

bool WriteFileAndFolders(const std::string& path, const std::string& data) {
  const size_t slash = path.find_last_of("\\/");
  if (slash != std::string::npos) drv::MakeFolders(path.substr(0, slash));
  return drv::WriteFile(path, data);
}

namespace {
void ListInto(const std::string& base, const std::string& relative, std::vector<std::string>& out) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + relative + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      ListInto(base, relative + name + "\\", out);
    } else {
      out.push_back(relative + name);
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
}
}  // namespace

std::vector<std::string> ListTree(const std::string& folder) {
  std::vector<std::string> files;
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  ListInto(base, "", files);
  std::sort(files.begin(), files.end());
  return files;
}

CurrentFolderScope::CurrentFolderScope(const std::string& folder) : previous_(drv::CurrentFolder()) {
  SetCurrentDirectoryA(folder.c_str());
}

CurrentFolderScope::~CurrentFolderScope() { SetCurrentDirectoryA(previous_.c_str()); }

}  // namespace archive_test
