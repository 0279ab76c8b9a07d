// Platform folders, the short form of a path, path splitting, an existence
// test and running a program to its end. Kernel routines come from kernel32.
#pragma once

#include <cstdint>
#include <string>

namespace wiz {

std::string GetSystemFolder();   // ends with "\"
std::string GetWindowsFolder();  // ends with "\"
std::string GetTempFolder();     // as the platform reports it (with its "\")
std::string GetShortPath(const std::string& path);  // "" when the platform cannot tell

// True when the path opens for reading (a folder does not).
bool FileFound(const std::string& path);

// Splitters; "\" and "/" both separate, and a path without a separator has
// neither a folder nor a file-name part.
std::string GetPathFolder(const std::string& path);         // "C:\a\b.txt" -> "C:\a\"
std::string GetPathFolderTrimmed(const std::string& path);  // "C:\a\b.txt" -> "C:\a"
std::string GetPathFileName(const std::string& path);       // "C:\a\b.txt" -> "b.txt"
std::string GetPathExtension(const std::string& path);      // "a.tar.gz" -> "gz"

// Runs a command line with the wizard's environment and folder, blocks until
// the program ends and returns its exit code. A program that cannot be
// started gives kRunFailed at once.
constexpr std::int32_t kRunFailed = -1;
std::int32_t RunAndWait(const std::string& commandLine);

}  // namespace wiz
