#include "hostile_zip.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace hostile {
namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kCrcOffsetInLocal = 14;
constexpr size_t kCrcOffsetInCentral = 16;
constexpr uint16_t kDosTime = 0x6000;
constexpr uint16_t kDosDate = 0x5A8C;

void Put16(std::string& out, uint64_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put32(std::string& out, uint64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

uint32_t Crc(const std::string& bytes) {
  return crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

void FlipCrcAt(std::string& bytes, size_t offset) {
  if (offset + 4 > bytes.size()) throw std::out_of_range("no CRC there");
  bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5a);
}

}  // namespace

Zip MakeZip(const std::vector<Entry>& entries) {
  Zip zip;
  std::string directory;
  std::vector<size_t> inDirectory;  // record offsets within the directory
  for (const Entry& e : entries) {
    if (e.name.size() > 0xffff) throw std::length_error("entry name too long for ZIP");
    const uint32_t crc = Crc(e.bytes);
    const size_t offset = zip.bytes.size();
    zip.localHeaderOffsets.push_back(offset);
    Put32(zip.bytes, kLocalSignature);
    Put16(zip.bytes, 20);  // version needed
    Put16(zip.bytes, 0);   // flags
    Put16(zip.bytes, 0);   // stored
    Put16(zip.bytes, kDosTime);
    Put16(zip.bytes, kDosDate);
    Put32(zip.bytes, crc);
    Put32(zip.bytes, e.bytes.size());
    Put32(zip.bytes, e.bytes.size());
    Put16(zip.bytes, e.name.size());
    Put16(zip.bytes, 0);
    zip.bytes += e.name;
    zip.bytes += e.bytes;

    inDirectory.push_back(directory.size());
    Put32(directory, kCentralSignature);
    Put16(directory, 20);  // made by
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, 0);
    Put16(directory, kDosTime);
    Put16(directory, kDosDate);
    Put32(directory, crc);
    Put32(directory, e.bytes.size());
    Put32(directory, e.bytes.size());
    Put16(directory, e.name.size());
    Put16(directory, 0);  // extra
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += e.name;
  }
  const uint64_t directoryOffset = zip.bytes.size();
  zip.bytes += directory;
  for (size_t at : inDirectory) zip.centralRecordOffsets.push_back(directoryOffset + at);
  const uint64_t count = entries.size();
  const bool zip64 = count >= 0xffff;
  if (zip64) {
    const uint64_t recordOffset = zip.bytes.size();
    Put32(zip.bytes, kZip64EndSignature);
    Put64(zip.bytes, 44);  // size of the rest of the record
    Put16(zip.bytes, 45);
    Put16(zip.bytes, 45);
    Put32(zip.bytes, 0);
    Put32(zip.bytes, 0);
    Put64(zip.bytes, count);
    Put64(zip.bytes, count);
    Put64(zip.bytes, directory.size());
    Put64(zip.bytes, directoryOffset);
    Put32(zip.bytes, kZip64LocatorSignature);
    Put32(zip.bytes, 0);
    Put64(zip.bytes, recordOffset);
    Put32(zip.bytes, 1);
  }
  Put32(zip.bytes, kEndSignature);
  Put16(zip.bytes, 0);
  Put16(zip.bytes, 0);
  Put16(zip.bytes, zip64 ? 0xffff : count);
  Put16(zip.bytes, zip64 ? 0xffff : count);
  Put32(zip.bytes, directory.size());
  Put32(zip.bytes, directoryOffset);
  Put16(zip.bytes, 0);
  return zip;
}

std::string Truncated(const Zip& zip, size_t count) {
  return zip.bytes.substr(0, zip.bytes.size() > count ? zip.bytes.size() - count : 0);
}

std::string WithWrongCrc(const Zip& zip, size_t index) {
  std::string bytes = zip.bytes;
  FlipCrcAt(bytes, zip.localHeaderOffsets.at(index) + kCrcOffsetInLocal);
  FlipCrcAt(bytes, zip.centralRecordOffsets.at(index) + kCrcOffsetInCentral);
  return bytes;
}

}  // namespace hostile
