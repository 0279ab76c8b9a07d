#include "interpreter.h"

#include <windows.h>

#include <optional>
#include <vector>

#include "handles.h"
#include "path_text.h"
#include "program_search.h"

namespace launcher {

std::string EnvironmentValue(const char* name) {
  const DWORD size = GetEnvironmentVariableA(name, nullptr, 0);
  if (size == 0) return {};
  std::string value(size, '\0');
  const DWORD n = GetEnvironmentVariableA(name, value.data(), size);
  value.resize(n < size ? n : 0);
  return value;
}

namespace {

// The interpreter's own name goes first on its command line; a path with
// blanks must stay one word there.
std::string CommandLineFor(const std::string& interpreter, const std::string& command) {
  const bool quote = interpreter.find_first_of(" \t") != std::string::npos;
  const std::string program = quote ? "\"" + interpreter + "\"" : interpreter;
  return program + " /c " + command;
}

// Failures after which another interpreter is worth trying: the file is not
// there (under any spelling of "not there") or may not be run.
bool IsMissingOrDenied(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_ACCESS_DENIED:
      return true;
    default:
      return false;
  }
}

struct StartOutcome {
  std::optional<int> exitStatus;  // set when the interpreter started
  DWORD error = 0;                // otherwise why it did not
};

// Starts exactly the file `interpreter` (no search of its own) and waits.
StartOutcome RunWith(const std::string& interpreter, const std::string& command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string line = CommandLineFor(interpreter, command);
  // Nothing the interpreter shows is for the user: with a console window of
  // its own it would stand in front of the wizard for the whole installation.
  if (!CreateProcessA(interpreter.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process))
    return {std::nullopt, GetLastError()};
  const winfile::Handle processHandle{process.hProcess};
  const winfile::Handle threadHandle{process.hThread};
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  if (!GetExitCodeProcess(process.hProcess, &status)) return {kNoExitStatus, 0};
  return {static_cast<int>(status), 0};
}

// "command.com" on the Windows 95 family (platform bit set), "cmd.exe" on NT.
const char* SystemInterpreterName() { return (GetVersion() & 0x80000000u) ? "command.com" : "cmd.exe"; }

std::string InCurrentFolder(const std::string& name) {
  char full[MAX_PATH * 4] = {};
  const DWORD n = GetFullPathNameA(name.c_str(), sizeof full, full, nullptr);
  return n > 0 && n < sizeof full ? std::string(full, n) : name;
}

}  // namespace

int RunThroughInterpreter(const std::string& command) {
  const std::string comspec = EnvironmentValue("COMSPEC");
  if (!comspec.empty()) {
    StartOutcome outcome = RunWith(comspec, command);
    if (outcome.exitStatus) return *outcome.exitStatus;
    if (!IsMissingOrDenied(outcome.error)) return kNoExitStatus;
  }
  const std::string name = SystemInterpreterName();
  if (StartOutcome o = RunWith(InCurrentFolder(name), command); o.exitStatus) return *o.exitStatus;
  for (const std::string& folder : PathFolders(EnvironmentValue("PATH"))) {
    if (StartOutcome o = RunWith(pathtext::Join(folder, name), command); o.exitStatus) return *o.exitStatus;
  }
  return kNoExitStatus;
}

}  // namespace launcher
