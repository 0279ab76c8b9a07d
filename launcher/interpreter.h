// Running one command through the command interpreter and waiting for it.
#pragma once

#include <string>

namespace launcher {

constexpr int kNoExitStatus = -1;

// An environment variable's value; "" when it is not set.
std::string EnvironmentValue(const char* name);

// Runs `command` as "<interpreter> /c <command>" with the launcher's
// environment and current folder, waits until the interpreter has ended and
// returns its exit status, or kNoExitStatus when no interpreter could be
// started or its exit status could not be read.
//
// The interpreter is the one named by COMSPEC. When COMSPEC is unset, or its
// file is missing or may not be run, the system's own interpreter is used:
// "command.com" on the Windows 95 family, "cmd.exe" on the NT family, first
// from the current folder, then from each folder of PATH in order.
int RunThroughInterpreter(const std::string& command);

}  // namespace launcher
