// Platform folders, path splitting and running programs for the wizard.
#include "paths.h"

#include <windows.h>

#include <string_view>

namespace wiz {

namespace {

constexpr DWORD kFolderBufferChars = 400;

// Asks a kernel routine that writes text into a buffer and answers its length,
// or the size it needs when the buffer is too small. A longer answer gets a
// buffer that fits instead of being read past the end of the first one.
template <typename Query>
std::string QueryText(Query query) {
  std::string buffer(kFolderBufferChars, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = query(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return buffer.substr(0, n);
    buffer.assign(n + 1, '\0');
  }
  return {};
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Position of the last separator, or npos.
size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

struct OwnedHandle {
  HANDLE h;
  ~OwnedHandle() {
    if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

}  // namespace

std::string GetSystemFolder() {
  return QueryText([](char* b, DWORD n) { return GetSystemDirectoryA(b, n); }) + "\\";
}

std::string GetWindowsFolder() {
  return QueryText([](char* b, DWORD n) { return GetWindowsDirectoryA(b, n); }) + "\\";
}

std::string GetTempFolder() {
  return QueryText([](char* b, DWORD n) { return GetTempPathA(n, b); });
}

std::string GetShortPath(const std::string& path) {
  return QueryText([&](char* b, DWORD n) { return GetShortPathNameA(path.c_str(), b, n); });
}

bool FileFound(const std::string& path) {
  // Opening a folder without backup semantics fails, so a folder is "not there".
  OwnedHandle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return false;
  const HANDLE h = file.h;
  file.h = nullptr;
  return CloseHandle(h) != 0;
}

std::string GetPathFolder(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string GetPathFolderTrimmed(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string GetPathFileName(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(p + 1);
}

std::string GetPathExtension(const std::string& path) {
  for (size_t i = path.size(); i-- > 0;) {
    if (IsSeparator(path[i])) return {};
    if (path[i] == '.') return path.substr(i + 1);
  }
  return {};
}

std::int32_t RunAndWait(const std::string& commandLine) {
  STARTUPINFOA startup{};  // 68 bytes, only the size set
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;  // CreateProcessA may write into its command line
  // Without a process there is nothing to wait for: answer at once.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &startup, &process))
    return kRunFailed;
  OwnedHandle processHandle{process.hProcess};
  OwnedHandle threadHandle{process.hThread};
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.hProcess, &exitCode)) return kRunFailed;
  return static_cast<std::int32_t>(exitCode);
}

}  // namespace wiz
