/*
 * Gathers facts about the running program from the Windows API and appends lines to a log. The
 * functions share no state, so a caller may ask for the parts in whatever order it likes and join
 * them itself.
 */
#include "run_record.h"

#include <windows.h>

namespace run_record {
namespace {

struct File {
  HANDLE h;
  explicit File(HANDLE handle) : h(handle) {}
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

std::string ModulePath() {
  char path[MAX_PATH * 4] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that does not fit makes the call return the full buffer size, and a failure returns 0;
  // both give an empty text instead of a cut-off path.
  return std::string(path, n < sizeof path ? n : 0);
}

std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/") + 1); }

std::string CurrentFolder() {
  char path[MAX_PATH * 4] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof path, path);
  return std::string(path, n < sizeof path ? n : 0);
}

std::string ArgumentsOf(const char* commandLine) {
  const char* p = commandLine;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
    // Steps over the closing quote, if there is one: "C:\a b\p.exe" /q x gives /q x.
    if (*p) ++p;
  } else {
    while (*p && *p != ' ' && *p != '\t') ++p;
  }
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

std::uint64_t Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

bool AppendLine(const std::string& logPath, const std::string& line) {
  // FILE_APPEND_DATA alone: each write goes to the end, so lines stay whole.
  File log{CreateFileA(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr)};
  DWORD written = 0;
  // A short write counts as failure, just like a log that could not be opened.
  return log.h != INVALID_HANDLE_VALUE &&
         WriteFile(log.h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) && written == line.size();
}

}  // namespace run_record
