/*
 * Builds stored archives and returns damaged copies of their bytes, finding the headers through
 * the offsets kept in the Zip, which itself stays unchanged.
 */
#include "hostile_zip.h"

#include <stdexcept>

namespace hostile {
namespace {

constexpr size_t kCrcOffsetInLocal = 14;
constexpr size_t kCrcOffsetInCentral = 16;

void FlipCrcAt(std::string& bytes, size_t offset) {
  if (offset + 4 > bytes.size()) throw std::out_of_range("no CRC there");
  bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5a);
}

}  // namespace

Zip MakeStoredZip(const std::vector<Entry>& entries) { return testzip::WriteZip(entries, testzip::ZipMethod::Stored); }

std::string Truncated(const Zip& zip, size_t count) {
  // A count of the whole size or more gives an empty string instead of wrapping below zero.
  return zip.bytes.substr(0, zip.bytes.size() > count ? zip.bytes.size() - count : 0);
}

std::string WithWrongCrc(const Zip& zip, size_t index) {
  std::string bytes = zip.bytes;
  FlipCrcAt(bytes, zip.localHeaderOffsets.at(index) + kCrcOffsetInLocal);
  FlipCrcAt(bytes, zip.centralRecordOffsets.at(index) + kCrcOffsetInCentral);
  return bytes;
}

}  // namespace hostile
