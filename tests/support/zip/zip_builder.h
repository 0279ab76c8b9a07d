// Writes ZIP archives for tests, independent of the archive library
// under test: deflated or stored entries with any entry name, and the ZIP64
// end records once the entry count outgrows 16 bits.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testzip {

struct ZipEntry {
  std::string name;   // exactly as stored, separators included
  std::string bytes;  // the file's contents
};

enum class ZipMethod { Stored, Deflated };

// A written archive and where each entry's headers start, for tests that
// damage it afterwards.
struct ZipFile {
  std::string bytes;
  std::vector<size_t> localHeaderOffsets;    // where each entry's local header starts
  std::vector<size_t> centralRecordOffsets;  // where each entry's directory record starts
};

ZipFile WriteZip(const std::vector<ZipEntry>& entries, ZipMethod method);

// The bytes of a ZIP file holding the entries in order, deflated.
std::string MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace testzip
