/*
 * Builds, reads, lists and deletes real files through the Win32 ANSI calls and standard streams,
 * so a test can work in a folder of its own. A temporary folder gets its unique name on
 * construction and its tree is removed on destruction; a scope object likewise swaps the process's
 * current folder and swaps it back. Folder paths are brought to end in a backslash before names
 * are appended.
 */
#include "test_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace archive_test {

std::string CurrentFolder() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof(buffer), buffer);
  // A result of 0 means failure, and one as large as the buffer is the size needed; both give an
  // empty string.
  return std::string(buffer, n < sizeof(buffer) ? n : 0);
}

TempFolder::TempFolder() {
  char base[MAX_PATH + 1] = {};
  GetTempPathA(sizeof(base), base);
  static int serial = 0;
  for (;;) {
    // The process id keeps parallel runs apart and the serial keeps folders within one run apart;
    // a name already taken just moves on to the next serial.
    path_ = std::string(base) + "dvarch" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++serial) + "\\";
    if (CreateDirectoryA(path_.c_str(), nullptr)) break;
  }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

void RemoveTree(const std::string& folder) {
  std::string base = folder;
  if (!base.empty() && base.back() != '\\') base += '\\';
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = base + name;
      // A read-only file cannot be deleted, so the attributes are cleared first.
      SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  // Only an empty folder can be removed, so this comes after the contents and after the search
  // handle is closed.
  RemoveDirectoryA(base.c_str());
}

bool WriteFile(const std::string& path, const std::string& data) {
  // The search starts at 3 to skip a drive root: "C:\t\a\b.txt" creates "C:\t", then "C:\t\a".
  // Folders that already exist make the call fail harmlessly.
  for (size_t pos = path.find_first_of("\\/", 3); pos != std::string::npos;
       pos = path.find_first_of("\\/", pos + 1)) {
    CreateDirectoryA(path.substr(0, pos).c_str(), nullptr);
  }
  std::ofstream out(path, std::ios::binary);
  out << data;
  return static_cast<bool>(out);
}

bool ReadFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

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
  // The search order depends on the file system, so sorting makes lists comparable.
  std::sort(files.begin(), files.end());
  return files;
}

// The old folder is stored by the initializer, before the body changes it.
CurrentFolderScope::CurrentFolderScope(const std::string& folder) : previous_(CurrentFolder()) {
  SetCurrentDirectoryA(folder.c_str());
}

CurrentFolderScope::~CurrentFolderScope() { SetCurrentDirectoryA(previous_.c_str()); }

}  // namespace archive_test
