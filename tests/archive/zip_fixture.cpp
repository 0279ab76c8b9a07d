/*
 * Builds a whole ZIP archive in memory and writes it in one go. Each entry adds a local header
 * with its data to one string and a central directory record to another; the end record then gives
 * the sizes of both. All numbers go through the little-endian helpers, and names are copied byte
 * for byte.
 */
#include "zip_fixture.h"

#include <zlib.h>

#include <cstdint>
#include <fstream>

namespace archive_test {
namespace {

void Put16(std::string& out, uint32_t v) {
  // Low byte first, as ZIP requires: 0x4b50 becomes 50 4B, the letters "PK".
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

void Put32(std::string& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

constexpr uint32_t kDosDate = (0u << 9) | (1u << 5) | 1u;  // 1980-01-01

// The fields local and central headers share, from "version needed" on.
void PutCommon(std::string& out, const ZipEntry& e, uint32_t crc) {
  Put16(out, 20);  // version needed
  Put16(out, 0);   // flags
  Put16(out, 0);   // stored
  Put16(out, 0);   // time
  Put16(out, kDosDate);
  Put32(out, crc);
  // Compressed and uncompressed size are equal because the data is stored as it is.
  Put32(out, static_cast<uint32_t>(e.data.size()));
  Put32(out, static_cast<uint32_t>(e.data.size()));
  Put16(out, static_cast<uint32_t>(e.name.size()));
  Put16(out, 0);  // extra length
}

}  // namespace

bool WriteStoredZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  std::string body, central;
  for (const ZipEntry& e : entries) {
    const uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
    // Taken before the local header is appended. An entry "a.txt" holding "hi" takes 30 + 5 + 2
    // bytes, so the next offset is 37.
    const uint32_t offset = static_cast<uint32_t>(body.size());
    Put32(body, 0x04034b50);
    PutCommon(body, e, crc);
    body += e.name;
    body += e.data;

    Put32(central, 0x02014b50);
    Put16(central, 20);  // made by
    PutCommon(central, e, crc);
    Put16(central, 0);  // comment length
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    Put32(central, 0);  // external attributes
    Put32(central, offset);
    central += e.name;
  }
  std::string end;
  Put32(end, 0x06054b50);
  Put16(end, 0);
  Put16(end, 0);
  Put16(end, static_cast<uint32_t>(entries.size()));
  Put16(end, static_cast<uint32_t>(entries.size()));
  Put32(end, static_cast<uint32_t>(central.size()));
  // The central directory starts where the body ends, which holds only because the body is written
  // first.
  Put32(end, static_cast<uint32_t>(body.size()));
  Put16(end, 0);
  std::ofstream out(path, std::ios::binary);
  out << body << central << end;
  return static_cast<bool>(out);
}

}  // namespace archive_test
