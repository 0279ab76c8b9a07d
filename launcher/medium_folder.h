// What the launcher checks about the medium's folder before it asks or runs
// anything: that the wizard's files can be found there.
#pragma once

#include <optional>
#include <string>

namespace launcher {

// The current folder as the system's code page spells it, ending with "\".
std::string CurrentFolder();

// The message that refuses a current folder whose name the system's code
// page cannot spell; nothing when it can.
std::optional<std::string> UnspelledFolderRefusal();

// True when the interpreter would find a file `name` (no folder) in the
// current folder or along PATH.
bool InterpreterFinds(const std::string& name);

}  // namespace launcher
