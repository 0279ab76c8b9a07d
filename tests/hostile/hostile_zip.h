// ZIP files for hostile media, written by the tests' own ZIP writer rather
// than by the archive library under test: stored entries with any name, the
// ZIP64 end records once the entry count outgrows 16 bits, and the damage a
// test asks for.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "zip_builder.h"

namespace hostile {

using Entry = testzip::ZipEntry;
using Zip = testzip::ZipFile;

// Stored entries, so that damage lands on known bytes.
Zip MakeStoredZip(const std::vector<Entry>& entries);

// The archive with its last `count` bytes cut off.
std::string Truncated(const Zip& zip, size_t count);
// The archive with the CRC of entry `index` changed in both of its headers.
std::string WithWrongCrc(const Zip& zip, size_t index);

}  // namespace hostile
