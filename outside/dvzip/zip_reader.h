// Reading ZIP archives: the central directory is read once on open into a
// compact table with a hash index by name; entries are then streamed out one
// at a time, checked against their CRC and sizes. Nothing in the file is
// trusted: every count, size and offset is checked against the file itself.
//
// Hostile archives are refused entry by entry, so that the good entries of an
// archive still unpack and a caller can name the refused ones: an entry whose
// local record shares bytes with another entry's (the overlapping-record
// bomb, where many directory records reuse one compressed stream), an entry
// whose local name differs from its directory name, an entry that claims more
// than deflate can produce from its compressed size, and, when extracting, an
// entry that does not fit into the free space of the destination volume.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "entry_target.h"
#include "file_io.h"
#include "read_cache.h"
#include "write_behind.h"
#include "zlib_stream.h"

namespace dvzip {

struct Entry {
  uint64_t compressedSize = 0;
  uint64_t size = 0;
  uint64_t localOffset = 0;
  uint64_t nextOffset = 0;  // the next local record by offset, or the directory
  bool overlaps = false;     // its local record shares bytes with another entry's
  uint32_t nameOffset = 0;  // into Archive::names
  uint32_t crc = 0;
  uint16_t nameLength = 0;
  uint16_t method = 0;
  uint16_t flags = 0;
  bool isFolder = false;
};

// Deflate's most extreme expansion: a 258-byte match coded in two bits gives
// 1032 bytes per compressed byte, and no valid stream does better. An entry
// that claims more has a lying header; anything at or below the bound may be
// real (70,000 zero bytes pack at about 1000:1), so nothing tighter is safe.
constexpr uint64_t kMaxDeflateRatio = 1032;

// Room an extracted file needs beyond its own size: its last cluster (up to
// 64 KiB on FAT32 and NTFS), the folder and file records, and some space left
// for the system and for the rest of the installation, so that extracting
// never fills a volume to its last byte. A refusal this early only spares a
// write that would otherwise fail at its very end.
constexpr uint64_t kFreeSpaceMargin = 1024 * 1024;

// The free space where extracted files go. Asked once for a folder while the
// entries written there follow each other, and then reduced by what they take,
// so that a run of entries is checked against the space as a whole. The
// question goes through the first file opened there.
struct SpaceCheck {
  using Query = std::function<bool(const OutputFile& file, uint64_t& bytes)>;
  // Tests answer for a small volume through this.
  Query query = [](const OutputFile& file, uint64_t& bytes) { return file.FreeSpace(bytes); };
  std::string folder;  // last folder asked about
  uint64_t free = 0;   // its answer, less what was written there since
  bool known = false;

  // False only when size bytes and the margin are known not to fit into
  // folder, where file has just been opened; when the system cannot tell,
  // the write itself will.
  bool Fits(const std::string& into, const OutputFile& file, uint64_t size);
  // Takes size bytes off what is left in the folder last asked about.
  void Use(uint64_t size) { free -= size < free ? size : free; }
  void Forget() { known = false; folder.clear(); }
};

struct Archive {
  InputFile file;
  std::vector<Entry> entries;
  std::string names;                 // every entry name, back to back, as stored
  std::vector<uint32_t> nameSlots;  // open-addressing index: entry number + 1, 0 = free
  uint64_t dataEnd = 0;             // where the central directory starts
  ReadCache cache;
  Inflater inflater;
  std::vector<unsigned char> outBuffer;
  PieceBuffers pieces;  // for entries written on a second thread
  uint32_t temporarySerial = 0;
  SpaceCheck space;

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
// delivered and its size and CRC-32 match the directory. Overlapping records,
// a local name other than the directory's and sizes beyond deflate's bound
// are refused before the first byte; inflating stops at the first byte past
// the declared size, so the sink never receives more than it.
bool ReadEntry(Archive& archive, const Entry& entry, const ByteSink& sink);

// ReadEntry, but into target's buffer and without the CRC-32, which the
// receiver sums itself (on another thread, say) and compares with
// entry.crc. True when the whole entry was delivered with its size.
bool StreamEntry(Archive& archive, const Entry& entry, EntryTarget& target);

// Writes the entry called name to outputPath: folder entries become folders.
// A file appears only whole and checked: a new one is written under its own
// name but marked for deletion until then, and one already there is replaced
// by a temporary written beside it. Creates the folders along outputPath.
// Names that would leave the destination folder or name a device are
// refused, and so is an entry whose size (with kFreeSpaceMargin) the
// destination volume cannot hold.
bool ExtractEntry(Archive& archive, std::string_view name, const std::string& outputPath);

}  // namespace dvzip
