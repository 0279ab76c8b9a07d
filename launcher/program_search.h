// Where the command interpreter looks for a program named without a folder,
// and what the launcher says when it is in none of those places. Plain text
// rules, so tests can call them directly.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace launcher {

// The folders of a PATH value in order; empty parts are dropped.
std::vector<std::string> PathFolders(std::string_view pathValue);

// The places the interpreter tries for `name`: the current folder, then each
// folder of PATH in order.
std::vector<std::string> InterpreterSearchOrder(std::string_view currentFolder, std::string_view pathValue,
                                                std::string_view name);

// The interpreter would only say, in a window that closes at once, that it
// knows no such command: the launcher says it instead.
std::string ProgramMissingMessage(std::string_view name, std::string_view currentFolder);

// A folder whose name the system's code page cannot spell reaches the wizard
// with "?" in place of the letters it lacks, and nothing there can be found.
std::string FolderNotSpelledMessage(std::string_view folderAsSpelled);

}  // namespace launcher
