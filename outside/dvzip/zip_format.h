// Record layouts of the ZIP format that the reader and writer share, and
// little-endian field access. Offsets are byte offsets inside each record.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace dvzip::format {

// Values as Get32 reads them: 0x04034b50 stands in the file as the bytes 50 4B 03 04, so each
// record begins with "PK".
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDataDescriptorSignature = 0x08074b50;

// Sizes of the fixed parts only; names, extra fields and comments of variable length follow them.
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kZip64LocatorSize = 20;
// The comment's length is a 16-bit field, so the end record starts at most 22 + 65535 = 65557
// bytes before the end of the archive.
constexpr size_t kMaxCommentSize = 0xFFFF;

constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDataDescriptor = 0x0008;

// In a classic header field, all ones means that the real value stands in the ZIP64 data, so an
// actual value this large needs ZIP64 as well.
constexpr uint32_t kMax32 = 0xFFFFFFFF;
constexpr uint16_t kMax16 = 0xFFFF;

// "Version needed to extract": 1.0 stored, 2.0 deflated or folders, 4.5 ZIP64.
constexpr uint16_t kVersionStored = 10;
constexpr uint16_t kVersionDeflated = 20;
constexpr uint16_t kVersionZip64 = 45;

inline uint16_t Get16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t Get32(const unsigned char* p) {
  // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
  // would be shifted into the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t Get64(const unsigned char* p) {
  return static_cast<uint64_t>(Get32(p)) | (static_cast<uint64_t>(Get32(p + 4)) << 32);
}

// Stores byte by byte, so neither the host's byte order nor the alignment of p matters: 0x1234
// becomes 34 12.
inline void Put16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void Put32(unsigned char* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}
inline void Put64(unsigned char* p, uint64_t v) {
  Put32(p, static_cast<uint32_t>(v));
  Put32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Appends little-endian fields to a byte string while records are built.
struct RecordBuilder {
  // Fields are added in record order, since nothing here goes back to fill one in.
  std::string bytes;
  void Add16(uint16_t v) { unsigned char b[2]; Put16(b, v); bytes.append(reinterpret_cast<char*>(b), 2); }
  void Add32(uint32_t v) { unsigned char b[4]; Put32(b, v); bytes.append(reinterpret_cast<char*>(b), 4); }
  void Add64(uint64_t v) { unsigned char b[8]; Put64(b, v); bytes.append(reinterpret_cast<char*>(b), 8); }
  void AddBytes(const std::string& s) { bytes += s; }
};

}  // namespace dvzip::format
