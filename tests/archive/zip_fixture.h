// Writes small ZIP archives with stored entries and names exactly as given,
// including names no ordinary archiver would write.
#pragma once

#include <string>
#include <vector>

namespace archive_test {

struct ZipEntry {
  std::string name;
  std::string data;
};

bool WriteStoredZip(const std::string& path, const std::vector<ZipEntry>& entries);

}  // namespace archive_test
