// Starting programs under test and waiting for them.
#include <cctype>
#include <map>

#include "driver.h"

namespace drv {

OwnedHandle& OwnedHandle::operator=(OwnedHandle&& o) noexcept {
  if (this != &o) {
    // The handle held so far is closed before the new one is taken over, so assigning leaks
    // nothing. Without the self check an object would close the handle it is about to keep.
    if (h_) CloseHandle(h_);
    h_ = o.Release();
  }
  return *this;
}

OwnedHandle::~OwnedHandle() {
  if (h_) CloseHandle(h_);
}

// Ownership passes to the caller: h_ is null afterwards, so the destructor closes nothing.
HANDLE OwnedHandle::Release() {
  HANDLE h = h_;
  h_ = nullptr;
  return h;
}

ChildProcess ChildProcess::Failed(DWORD error) {
  ChildProcess p;
  p.start_error_ = error;
  return p;
}

// A program still running ends with its ChildProcess, so a caller must keep the object for as long
// as it needs the program.
ChildProcess::~ChildProcess() {
  if (Running()) Terminate();
}

// False means no process, a timeout or a failed wait. A timeout of 0 only looks.
bool ChildProcess::WaitForExit(DWORD timeoutMs) {
  if (!process_) return false;
  return WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

bool ChildProcess::Running() const {
  return process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

std::optional<DWORD> ChildProcess::ExitCode() const {
  DWORD code = 0;
  // A live process is ruled out first, because GetExitCodeProcess answers STILL_ACTIVE (259) for
  // it, which would pass for a real exit code.
  if (!process_ || Running() || !GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
  return code;
}

void ChildProcess::Terminate() {
  if (!process_) return;
  TerminateProcess(process_.get(), 1);
  // TerminateProcess returns before the process is gone; the wait lets ExitCode answer right
  // afterwards.
  WaitForSingleObject(process_.get(), 5000);
}

namespace {

std::string UpperName(const std::string& name) {
  std::string u = name;
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The caller's environment with the changes applied, as a block of
// "NAME=value\0" entries ending in an extra NUL. Names compare without case,
// as Windows compares them.
std::string BuildEnvironmentBlock(const std::vector<EnvChange>& changes) {
  std::vector<std::string> entries;
  if (char* block = GetEnvironmentStringsA()) {
    for (const char* p = block; *p; p += std::char_traits<char>::length(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsA(block);
  }
  for (const EnvChange& change : changes) {
    const std::string key = UpperName(change.name) + "=";
    // The key includes the "=", so a change to Path drops "PATH=..." but leaves "PATHEXT=...". The
    // old entry goes even when the change has no value, which is how a variable is unset.
    std::erase_if(entries, [&](const std::string& e) { return UpperName(e.substr(0, key.size())) == key; });
    if (change.value) entries.push_back(change.name + "=" + *change.value);
  }
  std::string result;
  for (const std::string& e : entries) {
    result += e;
    result.push_back('\0');
  }
  result.push_back('\0');
  return result;
}

ChildProcess Start(const std::string& commandLine, const std::string& folder, const std::vector<EnvChange>& env,
                   DWORD flags) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string mutableLine = commandLine;  // CreateProcessA may write into it
  std::string block;
  // Without changes a null block is passed and the child inherits the caller's environment as it
  // is.
  if (!env.empty()) block = BuildEnvironmentBlock(env);
  if (!CreateProcessA(nullptr, mutableLine.data(), nullptr, nullptr, FALSE, flags,
                      env.empty() ? nullptr : block.data(), folder.empty() ? nullptr : folder.c_str(), &si,
                      &pi)) {
    return ChildProcess::Failed(GetLastError());
  }
  return ChildProcess(OwnedHandle(pi.hProcess), OwnedHandle(pi.hThread), pi.dwProcessId);
}

}  // namespace

ChildProcess StartProcess(const std::string& commandLine, const std::string& folder,
                          const std::vector<EnvChange>& env) {
  return Start(commandLine, folder, env, 0);
}

ChildProcess StartAsFromDesktop(const std::string& commandLine, const std::string& folder,
                                const std::vector<EnvChange>& env) {
  return Start(commandLine, folder, env, DETACHED_PROCESS);
}

std::optional<DWORD> RunToEnd(const std::string& commandLine, const std::string& folder,
                              const std::vector<EnvChange>& env, DWORD timeoutMs) {
  ChildProcess p = StartProcess(commandLine, folder, env);
  // On a timeout p goes out of scope here, and its destructor terminates the program.
  if (!p.started() || !p.WaitForExit(timeoutMs)) return std::nullopt;
  return p.ExitCode();
}

std::string Quote(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t") == std::string::npos) return arg;
  return "\"" + arg + "\"";
}

std::string EnvironmentValue(const std::string& name) {
  // The first call gives the size with the NUL, the second the length without it: 4, then 3 for
  // "abc". An unset variable gives an empty string.
  DWORD n = GetEnvironmentVariableA(name.c_str(), nullptr, 0);
  if (n == 0) return {};
  std::string value(n, '\0');
  n = GetEnvironmentVariableA(name.c_str(), value.data(), n);
  value.resize(n);
  return value;
}

}  // namespace drv
