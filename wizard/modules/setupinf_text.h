// The line rule of the wizard's setup.inf reader, over the file's bytes.
// Windows-free, so that native tests and fuzz targets can run it directly.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace wiz {

constexpr int kSystemFileSlots = 51;

// The most of setup.inf the wizard takes in. A real file holds a few
// hundred bytes; a larger one is refused instead of being held in memory.
constexpr size_t kSetupReadLimit = size_t{16} << 20;

struct SetupInformation {
  std::string title;
  std::string defaultDestFolder;
  std::array<std::string, kSystemFileSlots> systemFiles;
  int lastIndex = -1;
};

// Hands out the file's next bytes: fills at most `room` bytes of `into` and
// answers how many (0 at the end), or nullopt when reading failed.
using SetupByteSource = std::function<std::optional<size_t>(char* into, size_t room)>;

// Reads setup.inf from `source` and stops as soon as the answer is known:
// after the last line the file may hold, or at the start of one line too
// many. Lines end at a carriage return, and a line feed right after it
// belongs to the line end; a bare line feed is an ordinary character.
// nullopt when the file has fewer than two lines, more than 51 names after
// them, is longer than `limit` bytes, or cannot be read. Never asks the
// source for more than limit + 1 bytes in all.
std::optional<SetupInformation> ReadSetupText(const SetupByteSource& source, size_t limit = kSetupReadLimit);

// The same rule over bytes already in memory, without a size limit.
std::optional<SetupInformation> ParseSetupText(const std::string& content);

}  // namespace wiz
