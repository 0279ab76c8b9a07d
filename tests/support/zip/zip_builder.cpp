/*
 * Builds a ZIP archive in memory in one pass over the entries. Each entry's local header, name and
 * data go straight to the output, while its directory record is collected in a second string that
 * is appended after the last entry and followed by the end records. Record positions are kept
 * relative to that second string until its place in the file is known. Integers go out byte by
 * byte, lowest first.
 */
#include "zip_builder.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace testzip {

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint16_t kDosTime = 0x6000;  // 12:00
// A DOS date packs the years since 1980 into the top 7 bits, then 4 bits of month and 5 of day:
// 0x5A8C gives 45, 4 and 12. The fixed stamp keeps the clock out of the output.
constexpr uint16_t kDosDate = 0x5A8C;  // 2025-04-12

// Writes the low 16 bits, lowest byte first, and drops the rest: 0x0304 goes out as 04 03.
void Put16(std::string& out, uint64_t v) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put32(std::string& out, uint64_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}
void Put64(std::string& out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Raw deflate, as ZIP method 8 stores it.
std::string Deflate(const std::string& bytes) {
  z_stream z{};
  // Negative window bits make zlib write bare deflate data without its own header and checksum;
  // ZIP keeps the CRC in its headers instead.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the worst-case size, so one Z_FINISH call can finish the stream; the string
  // is cut to the real length afterwards.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // Freed before the result is checked, so the throw below leaves no zlib state behind.
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

// The fields that a local header and a directory record share, from
// "version needed" to the name length.
void PutCommonFields(std::string& out, uint16_t method, uint32_t crc, uint64_t packedSize, uint64_t size,
                     uint64_t nameLength) {
  Put16(out, 20);  // version needed
  Put16(out, 0);   // flags
  Put16(out, method);
  Put16(out, kDosTime);
  Put16(out, kDosDate);
  Put32(out, crc);
  Put32(out, packedSize);
  Put32(out, size);
  Put16(out, nameLength);
}

void PutEndRecords(ZipFile& zip, uint64_t count, uint64_t directorySize, uint64_t directoryOffset) {
  // 0xffff in the 16-bit count fields sends readers to the ZIP64 record, so 65534 is the largest
  // count written there directly.
  const bool zip64 = count >= 0xffff;
  if (zip64) {
    const uint64_t recordOffset = zip.bytes.size();
    Put32(zip.bytes, kZip64EndSignature);
    // 44 counts the bytes after this field: 2 + 2 + 4 + 4, then four 8-byte values.
    Put64(zip.bytes, 44);  // size of the rest of the record
    Put16(zip.bytes, 45);
    Put16(zip.bytes, 45);
    Put32(zip.bytes, 0);
    Put32(zip.bytes, 0);
    Put64(zip.bytes, count);
    Put64(zip.bytes, count);
    Put64(zip.bytes, directorySize);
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
  Put32(zip.bytes, directorySize);
  Put32(zip.bytes, directoryOffset);
  Put16(zip.bytes, 0);
}

}  // namespace

ZipFile WriteZip(const std::vector<ZipEntry>& entries, ZipMethod method) {
  const uint16_t methodCode = method == ZipMethod::Deflated ? 8 : 0;
  ZipFile zip;
  std::string directory;
  std::vector<size_t> inDirectory;  // record offsets within the directory
  for (const ZipEntry& e : entries) {
    if (e.name.size() > 0xffff) throw std::length_error("entry name too long for ZIP");
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()), static_cast<uInt>(e.bytes.size()));
    const std::string packed = method == ZipMethod::Deflated ? Deflate(e.bytes) : e.bytes;
    // A local header takes 30 bytes plus the name, so after a first stored entry "a.txt" of 4
    // bytes the next one starts at 30 + 5 + 4 = 39.
    const size_t offset = zip.bytes.size();
    zip.localHeaderOffsets.push_back(offset);
    Put32(zip.bytes, kLocalSignature);
    PutCommonFields(zip.bytes, methodCode, crc, packed.size(), e.bytes.size(), e.name.size());
    Put16(zip.bytes, 0);  // extra
    zip.bytes += e.name;
    zip.bytes += packed;

    inDirectory.push_back(directory.size());
    Put32(directory, kCentralSignature);
    Put16(directory, 20);  // made by
    PutCommonFields(directory, methodCode, crc, packed.size(), e.bytes.size(), e.name.size());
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
  PutEndRecords(zip, entries.size(), directory.size(), directoryOffset);
  return zip;
}

std::string MakeZip(const std::vector<ZipEntry>& entries) { return WriteZip(entries, ZipMethod::Deflated).bytes; }

}  // namespace testzip
