// Writes ZIP archives for test media, independent of the archive library
// under test: deflated entries, or stored ones, with any entry name.
#pragma once

#include <string>
#include <vector>

namespace e2e {

struct ZipEntry {
  std::string name;   // exactly as stored, separators included
  std::string bytes;  // the file's contents
};

// The bytes of a ZIP file holding the entries in order.
std::string MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace e2e
