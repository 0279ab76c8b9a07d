// Reading ZIP archives: the central directory is read once on open into a
// compact table with a hash index by name; entries are then streamed out one
// at a time, checked against their CRC and sizes. Nothing in the file is
// trusted: every count, size and offset is checked against the file itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "read_cache.h"
#include "zlib_stream.h"

namespace dvzip {

struct Entry {
  uint64_t compressed_size = 0;
  uint64_t size = 0;
  uint64_t local_offset = 0;
  uint32_t name_offset = 0;  // into Archive::names
  uint32_t crc = 0;
  uint16_t name_length = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  bool is_folder = false;
};

struct Archive {
  InputFile file;
  std::vector<Entry> entries;
  std::string names;                 // every entry name, back to back, as stored
  std::vector<uint32_t> name_slots;  // open-addressing index: entry number + 1, 0 = free
  uint64_t data_end = 0;             // where the central directory starts
  ReadCache cache;
  Inflater inflater;
  std::vector<unsigned char> out_buffer;
  uint32_t temporary_serial = 0;

  bool IsOpen() const { return file.IsOpen(); }
};

// Receives the bytes of an entry in order; answering false stops the read.
using ByteSink = std::function<bool(const unsigned char* data, size_t n)>;

// Opens path and reads its central directory; on failure archive is left closed.
bool OpenArchive(const std::string& path, Archive& archive);
void CloseArchive(Archive& archive);

std::string_view EntryName(const Archive& archive, const Entry& entry);
// The entry stored under exactly these name bytes (the last one if the name
// occurs twice), or null.
const Entry* FindEntry(const Archive& archive, std::string_view name);

// Streams the entry's contents into sink. True only when the whole entry was
// delivered and its size and CRC-32 match the directory.
bool ReadEntry(Archive& archive, const Entry& entry, const ByteSink& sink);

// Writes the entry called name to output_path: folder entries become folders;
// files are written to a temporary file beside output_path and renamed over it
// only once complete and checked. Creates the folders along output_path.
// Names that would leave the destination folder are refused.
bool ExtractEntry(Archive& archive, std::string_view name, const std::string& output_path);

}  // namespace dvzip
