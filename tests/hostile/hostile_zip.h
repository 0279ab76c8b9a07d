// ZIP files for hostile media, written here rather than by the archive library
// under test: stored entries with any name, the ZIP64 end records once the
// entry count outgrows 16 bits, and the damage a test asks for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace hostile {

struct Entry {
  std::string name;   // exactly as stored
  std::string bytes;  // the file's contents
};

struct Zip {
  std::string bytes;
  std::vector<size_t> localHeaderOffsets;    // where each entry's local header starts
  std::vector<size_t> centralRecordOffsets;  // where each entry's directory record starts
};

Zip MakeZip(const std::vector<Entry>& entries);

// The archive with its last `count` bytes cut off.
std::string Truncated(const Zip& zip, size_t count);
// The archive with the CRC of entry `index` changed in both of its headers.
std::string WithWrongCrc(const Zip& zip, size_t index);

}  // namespace hostile
