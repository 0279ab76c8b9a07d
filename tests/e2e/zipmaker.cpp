/*
 * Builds a whole ZIP archive in memory from names and contents. Each entry is compressed and
 * written as a local header followed by its data, while a matching directory record is collected
 * in a second string. After the loop that directory is appended and an end record closes the
 * archive. The order counts, because offsets are read from the archive's length at the moment of
 * writing.
 */
#include "zipmaker.h"

#include <zlib.h>

#include <cstdint>
#include <stdexcept>

namespace e2e {

namespace {

// ZIP fields are little-endian, so the low byte goes first whatever the host's byte order: 0x5A8C
// becomes 8C 5A.
void Put16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xff));
  out.push_back(static_cast<char>(v >> 8));
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Raw deflate, as ZIP method 8 stores it.
std::string Deflate(const std::string& bytes) {
  z_stream z{};
  // Negative window bits make zlib leave out its own header and checksum; the ZIP headers carry
  // the CRC instead.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound gives the worst case for this stream, so a single deflate call with Z_FINISH has
  // room to end it.
  std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate failed");
  return out;
}

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  const uint16_t kDosTime = 0x6000;  // 12:00
  const uint16_t kDosDate = 0x5A8C;  // 2025-04-12
  std::string archive;
  std::string directory;
  for (const ZipEntry& e : entries) {
    const uint32_t crc = crc32(0, reinterpret_cast<const Bytef*>(e.bytes.data()),
                               static_cast<uInt>(e.bytes.size()));
    const std::string packed = Deflate(e.bytes);
    // Taken before the local header is written, so it points at that header's first byte; the
    // first entry gets 0.
    const uint32_t offset = static_cast<uint32_t>(archive.size());
    Put32(archive, 0x04034b50);
    Put16(archive, 20);  // version needed
    Put16(archive, 0);   // flags
    Put16(archive, 8);   // deflate
    Put16(archive, kDosTime);
    Put16(archive, kDosDate);
    Put32(archive, crc);
    Put32(archive, static_cast<uint32_t>(packed.size()));
    Put32(archive, static_cast<uint32_t>(e.bytes.size()));
    Put16(archive, static_cast<uint16_t>(e.name.size()));
    Put16(archive, 0);
    archive += e.name;
    archive += packed;

    Put32(directory, 0x02014b50);
    Put16(directory, 20);  // made by
    Put16(directory, 20);
    Put16(directory, 0);
    Put16(directory, 8);
    Put16(directory, kDosTime);
    Put16(directory, kDosDate);
    Put32(directory, crc);
    Put32(directory, static_cast<uint32_t>(packed.size()));
    Put32(directory, static_cast<uint32_t>(e.bytes.size()));
    Put16(directory, static_cast<uint16_t>(e.name.size()));
    Put16(directory, 0);  // extra
    Put16(directory, 0);  // comment
    Put16(directory, 0);  // disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, 0);  // external attributes
    Put32(directory, offset);
    directory += e.name;
  }
  const uint32_t directoryOffset = static_cast<uint32_t>(archive.size());
  archive += directory;
  Put32(archive, 0x06054b50);
  Put16(archive, 0);
  Put16(archive, 0);
  // The count appears twice: entries on this disk, then entries in the whole archive.
  Put16(archive, static_cast<uint16_t>(entries.size()));
  Put16(archive, static_cast<uint16_t>(entries.size()));
  Put32(archive, static_cast<uint32_t>(directory.size()));
  Put32(archive, directoryOffset);
  Put16(archive, 0);
  return archive;
}

}  // namespace e2e
