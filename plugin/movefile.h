// Reading numbers from a special-move file in the engine's special-move folder.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dv {

// Full path: ReadPathSetting(15) + ReadPathSetting(3) + file name.
// Reads the file line by line through a 100-byte buffer (a line longer than
// 99 characters counts as several) and stores in values[i] the integer value
// of line wanted[i], counted from 1. A line the file does not reach, and every
// line of a file that cannot be opened, gives 0. A name that leaves the folder
// or names a device, and anything but a regular file on disk (a pipe, a
// folder), counts as a file that cannot be opened.
void ReadSpecialMoveLines(std::string_view fileName, std::span<const int32_t> wanted,
                          std::span<int32_t> values);

}  // namespace dv
