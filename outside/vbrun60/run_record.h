// What a quiet stand-in program records about its own run: where it is, what
// it was given, where it was started and when. Shared by the runtime
// installer stand-in and the tests' recording stand-in.
#pragma once

#include <cstdint>
#include <string>

namespace run_record {

// Full path of the running program file.
std::string ModulePath();
// The program file's name, without its folder.
std::string FileNameOf(const std::string& path);
// The folder the program was started in.
std::string CurrentFolder();
// What follows the program token, as Windows splits a command line.
std::string ArgumentsOf(const char* commandLine);
// The time now, in 100 ns since 1601.
std::uint64_t Now();
// Appends one whole line to a log file, creating the file when missing.
// Several programs may append at once: every write lands at the end.
bool AppendLine(const std::string& logPath, const std::string& line);

}  // namespace run_record
