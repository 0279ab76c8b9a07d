// Stand-in for the runtime installer "VBRun60.exe": installs nothing, shows
// nothing, and leaves a trace of each run in "VBRun60.log" beside itself,
// one line per run:
//   program file name TAB arguments TAB current folder TAB time TAB time
//   TAB full path of the program file
// (times in 100 ns since 1601), then ends with exit code 0.
#include <windows.h>

#include <cstdint>
#include <string>

namespace {

std::string ModulePath() {
  char path[MAX_PATH * 4] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n < sizeof path ? n : 0);
}

std::string CurrentFolder() {
  char path[MAX_PATH * 4] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof path, path);
  return std::string(path, n < sizeof path ? n : 0);
}

// What follows the program token, as Windows splits a command line.
std::string ArgumentsOf(const char* line) {
  const char* p = line;
  if (*p == '"') {
    ++p;
    while (*p && *p != '"') ++p;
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

struct File {
  HANDLE h;
  ~File() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string self = ModulePath();
  const size_t cut = self.find_last_of("\\/") + 1;
  const std::string time = std::to_string(Now());
  const std::string line = self.substr(cut) + "\t" + ArgumentsOf(GetCommandLineA()) + "\t" + CurrentFolder() + "\t" +
                           time + "\t" + time + "\t" + self + "\r\n";
  File log{CreateFileA((self.substr(0, cut) + "VBRun60.log").c_str(), FILE_APPEND_DATA,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  DWORD written = 0;
  if (log.h != INVALID_HANDLE_VALUE) WriteFile(log.h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  return 0;
}
