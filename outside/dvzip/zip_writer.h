// Writing ZIP archives: entries are streamed into a temporary file beside the
// archive, which takes the archive's name only when the central directory is
// complete. ZIP64 records are written where sizes, offsets or the entry count
// need them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "zlib_stream.h"

namespace dvzip {

// How ZIPCreate's mode flag selects the entries' compression.
enum class Compression { kStore, kDeflate };

struct WrittenEntry {
  std::string name;
  uint64_t localOffset = 0;
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint32_t crc = 0;
  uint16_t method = 0;
  uint16_t versionNeeded = 0;
  DosTime time;
};

// An output file with a write buffer; earlier bytes can still be patched
// (in the buffer if they are there, else in the file).
struct BufferedOutput {
  static constexpr size_t kCapacity = 256 * 1024;

  uint64_t Position() const { return file.position + pending.size(); }
  bool Append(const void* data, size_t n);
  bool Patch(uint64_t offset, const void* data, size_t n);
  bool Flush();
  // Drops everything from length on.
  bool Truncate(uint64_t length);

  OutputFile file;
  std::vector<unsigned char> pending;
};

struct ArchiveWriter {
  std::string path;
  std::string temporaryPath;
  Compression compression = Compression::kDeflate;
  BufferedOutput out;
  std::vector<WrittenEntry> entries;
  Deflater deflater;
  std::vector<unsigned char> inBuffer;
  std::vector<unsigned char> outBuffer;

  bool IsOpen() const { return out.file.IsOpen(); }
};

// Starts a new archive that will be called path once finished.
bool CreateArchive(const std::string& path, Compression compression, ArchiveWriter& writer);
// Adds the file at filePath under entryName ("\" becomes "/", as ZIP wants).
// A failed add leaves the archive as it was before.
bool AddFile(ArchiveWriter& writer, const std::string& filePath, std::string_view entryName);
// Writes the central directory and gives the archive its name.
bool FinishArchive(ArchiveWriter& writer);
// Throws away an unfinished archive.
void AbandonArchive(ArchiveWriter& writer);

}  // namespace dvzip
