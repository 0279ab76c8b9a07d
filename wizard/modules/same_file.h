// Whether two paths name one file. The rule is free of Windows so that it can
// be tested on any machine; paths.cpp gathers what the system says.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wiz {

// What the file system says a file is: its volume and its number there.
struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What could be learnt about one path.
struct FileFacts {
  std::optional<FileIdentity> identity;  // when a file is there and answers
  std::string fullPath;                  // the system's full form of the path; "" when unknown
};

// The form in which two full paths are compared: "/" read as "\", repeated
// separators, "." and ".." parts, the dots and blanks that end a part and a
// final separator dropped, ASCII letters in upper case ("c:/Windows/./x. "
// and "C:\WINDOWS\X" give one key). Letters beyond ASCII are the caller's to
// fold, as the system's code page has them.
std::string PathKey(std::string_view fullPath);

// True when both name one file: the same identity (which sees through other
// spellings, short names and links), or the same full path (which decides
// when a file cannot be asked or is not there).
bool SameFile(const FileFacts& a, const FileFacts& b);

}  // namespace wiz
