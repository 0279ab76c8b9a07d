// Recording stand-in for a program that another program runs (the wizard,
// the runtime installer, even the command interpreter). It appends one line
// to "runs.log" in its current folder:
//   program file name TAB arguments TAB current folder TAB start TAB end
//   TAB full path of the program file TAB process id TAB main thread id
// (times in 100 ns since 1601), so a test sees what ran, in which order, with
// which arguments and where. Environment knobs for tests:
//   FAKE_RUN_DELAY_MS  stay this long before recording the end and leaving
//   FAKE_EXIT_CODE     exit code (default 0)
#include <windows.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

std::uint64_t Now() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return (static_cast<std::uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

std::string Variable(const char* name) {
  char value[64] = {};
  const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
  return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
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

std::string OwnPath() {
  char path[MAX_PATH * 4] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, n < sizeof path ? n : 0);
}

std::string CurrentFolder() {
  char path[MAX_PATH * 4] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof path, path);
  return std::string(path, n < sizeof path ? n : 0);
}

struct File {
  HANDLE h;
  ~File() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::uint64_t start = Now();
  const std::string delay = Variable("FAKE_RUN_DELAY_MS");
  if (!delay.empty()) Sleep(static_cast<DWORD>(std::strtoul(delay.c_str(), nullptr, 10)));
  const std::string self = OwnPath();
  const std::string line = self.substr(self.find_last_of("\\/") + 1) + "\t" + ArgumentsOf(GetCommandLineA()) + "\t" +
                           CurrentFolder() + "\t" + std::to_string(start) + "\t" + std::to_string(Now()) + "\t" + self +
                           "\t" + std::to_string(GetCurrentProcessId()) + "\t" +
                           std::to_string(GetCurrentThreadId()) + "\r\n";
  {
    // Several runs may end close together; FILE_APPEND_DATA keeps whole lines.
    File log{CreateFileA("runs.log", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD written = 0;
    if (log.h != INVALID_HANDLE_VALUE) WriteFile(log.h, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  }
  const std::string code = Variable("FAKE_EXIT_CODE");
  return code.empty() ? 0 : static_cast<int>(std::strtol(code.c_str(), nullptr, 10));
}
