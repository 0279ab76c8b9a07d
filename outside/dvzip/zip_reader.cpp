#include "zip_reader.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <numeric>
#include <optional>

#include "names.h"
#include "write_behind.h"
#include "zip_format.h"
#include "zip_paths.h"

namespace dvzip {
namespace {

// Entries of this size and more are written provisional (see ExtractEntry).
constexpr uint64_t kProvisionalFrom = 256 * 1024;

using namespace format;

constexpr size_t kChunk = 64 * 1024;

// Where the central directory lies, as the end records describe it.
struct Directory {
  uint64_t entries = 0;
  uint64_t offset = 0;
  uint64_t size = 0;
  uint64_t end = 0;  // first byte after the area the directory must fit in
};

// Finds the end-of-central-directory record: the last signature from which
// the record and its comment fit inside the file.
bool FindEnd(const Archive& archive, std::vector<unsigned char>& tail, uint64_t& endOffset) {
  uint64_t fileSize = archive.file.Size();
  if (fileSize < kEndSize) return false;
  size_t tailSize = static_cast<size_t>(std::min<uint64_t>(fileSize, kEndSize + kMaxCommentSize));
  tail.resize(tailSize);
  uint64_t tailStart = fileSize - tailSize;
  if (!archive.file.ReadAt(tailStart, tail.data(), tailSize)) return false;
  for (size_t i = tailSize - kEndSize + 1; i-- > 0;) {
    if (Get32(&tail[i]) == kEndSignature && i + kEndSize + Get16(&tail[i + 20]) <= tailSize) {
      endOffset = tailStart + i;
      tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(i));
      return true;
    }
  }
  return false;
}

bool ReadZip64End(const Archive& archive, uint64_t endOffset, Directory& dir) {
  unsigned char locator[kZip64LocatorSize];
  if (endOffset < kZip64LocatorSize ||
      !archive.file.ReadAt(endOffset - kZip64LocatorSize, locator, sizeof locator) ||
      Get32(locator) != kZip64LocatorSignature) {
    return false;
  }
  uint64_t recordOffset = Get64(locator + 8);
  unsigned char record[kZip64EndSize];
  if (recordOffset > endOffset - kZip64LocatorSize ||
      endOffset - kZip64LocatorSize - recordOffset < kZip64EndSize ||
      !archive.file.ReadAt(recordOffset, record, sizeof record) ||
      Get32(record) != kZip64EndSignature) {
    return false;
  }
  dir.end = recordOffset;
  dir.entries = Get64(record + 32);
  dir.size = Get64(record + 40);
  dir.offset = Get64(record + 48);
  // Archives split over several disks are not supported.
  return Get32(record + 16) == 0 && Get32(record + 20) == 0 && Get64(record + 24) == dir.entries;
}

bool LocateDirectory(Archive& archive, Directory& dir) {
  std::vector<unsigned char> end;
  uint64_t endOffset = 0;
  if (!FindEnd(archive, end, endOffset)) return false;
  const unsigned char* e = end.data();
  bool zip64 = endOffset >= kZip64LocatorSize + kZip64EndSize;
  if (zip64) {
    unsigned char signature[4];
    zip64 = archive.file.ReadAt(endOffset - kZip64LocatorSize, signature, 4) &&
            Get32(signature) == kZip64LocatorSignature;
  }
  if (zip64) {
    if (!ReadZip64End(archive, endOffset, dir)) return false;
  } else {
    if (Get16(e + 4) != 0 || Get16(e + 6) != 0 || Get16(e + 8) != Get16(e + 10)) return false;
    dir.entries = Get16(e + 10);
    dir.size = Get32(e + 12);
    dir.offset = Get32(e + 16);
    dir.end = endOffset;
  }
  if (dir.offset > dir.end || dir.size > dir.end - dir.offset) return false;
  // A directory record takes at least 46 bytes: a count beyond that is a lie.
  return dir.entries <= dir.size / kCentralHeaderSize && dir.entries <= INT32_MAX;
}

// Fills in the 64-bit values that the 32-bit fields hand over to the ZIP64 extra field.
bool ApplyZip64Extra(const std::string& extra, bool needSize, bool needCompressed,
                     bool needOffset, Entry& entry) {
  if (!needSize && !needCompressed && !needOffset) return true;
  const auto* p = reinterpret_cast<const unsigned char*>(extra.data());
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    uint16_t id = Get16(p + pos);
    size_t length = Get16(p + pos + 2);
    pos += 4;
    if (length > extra.size() - pos) return false;
    if (id == kZip64ExtraId) {
      const unsigned char* field = p + pos;
      size_t left = length;
      auto take = [&](uint64_t& value) {
        if (left < 8) return false;
        value = Get64(field);
        field += 8;
        left -= 8;
        return true;
      };
      return (!needSize || take(entry.size)) && (!needCompressed || take(entry.compressedSize)) &&
             (!needOffset || take(entry.localOffset));
    }
    pos += length;
  }
  return false;
}

bool IsDosFolder(uint16_t madeBy, uint32_t attributes, const Entry& entry) {
  int host = madeBy >> 8;
  bool dosLike = host == 0 || host == 11 || host == 14;  // MS-DOS, NTFS, VFAT
  return dosLike && (attributes & 0x10) && entry.size == 0;
}

bool ReadDirectory(Archive& archive, const Directory& dir) {
  archive.entries.reserve(static_cast<size_t>(dir.entries));
  uint64_t pos = dir.offset;
  const uint64_t end = dir.offset + dir.size;
  std::string extra;
  for (uint64_t i = 0; i < dir.entries; ++i) {
    unsigned char h[kCentralHeaderSize];
    if (end - pos < kCentralHeaderSize || !archive.cache.Read(archive.file, pos, h, sizeof h) ||
        Get32(h) != kCentralHeaderSignature) {
      return false;
    }
    size_t nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
    uint64_t recordSize = kCentralHeaderSize + nameLength + extraLength + commentLength;
    if (end - pos < recordSize) return false;

    Entry entry;
    entry.flags = Get16(h + 8);
    entry.method = Get16(h + 10);
    entry.crc = Get32(h + 16);
    entry.compressedSize = Get32(h + 20);
    entry.size = Get32(h + 24);
    entry.localOffset = Get32(h + 42);
    entry.nameLength = static_cast<uint16_t>(nameLength);
    if (archive.names.size() > UINT32_MAX - nameLength) return false;
    entry.nameOffset = static_cast<uint32_t>(archive.names.size());

    size_t oldSize = archive.names.size();
    archive.names.resize(oldSize + nameLength);
    extra.resize(extraLength);
    if (!archive.cache.Read(archive.file, pos + kCentralHeaderSize, archive.names.data() + oldSize,
                            nameLength) ||
        !archive.cache.Read(archive.file, pos + kCentralHeaderSize + nameLength, extra.data(),
                            extraLength) ||
        !ApplyZip64Extra(extra, entry.size == kMax32, entry.compressedSize == kMax32,
                         entry.localOffset == kMax32, entry)) {
      return false;
    }
    if (entry.localOffset > dir.offset || dir.offset - entry.localOffset < kLocalHeaderSize ||
        entry.compressedSize > dir.offset) {
      return false;
    }
    entry.isFolder = IsFolderName(EntryName(archive, entry)) ||
                      IsDosFolder(Get16(h + 4), Get32(h + 38), entry);
    archive.entries.push_back(entry);
    pos += recordSize;
  }
  return true;
}

// Sorts the local records by offset once and marks every entry whose record
// shares bytes with another's. A record counts here as at least its header,
// its name (the directory's, or it is refused when read) and its compressed
// data; the exact end, which depends on the local extra field, is checked
// against nextOffset when the entry is read.
void MarkOverlaps(Archive& archive) {
  std::vector<Entry>& entries = archive.entries;
  std::vector<uint32_t> order(entries.size());
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return entries[a].localOffset < entries[b].localOffset;
  });
  // The furthest end of the records so far, and whose it is: a record that
  // starts before it overlaps that one (every overlap is caught this way).
  uint64_t reach = 0;
  Entry* reacher = nullptr;
  for (size_t k = 0; k < order.size(); ++k) {
    Entry& entry = entries[order[k]];
    entry.nextOffset = k + 1 < order.size() ? entries[order[k + 1]].localOffset : archive.dataEnd;
    if (reacher && entry.localOffset < reach) {
      entry.overlaps = true;
      reacher->overlaps = true;
    }
    // Each term lies inside the file (ReadDirectory checked), so no overflow.
    const uint64_t end = entry.localOffset + kLocalHeaderSize + entry.nameLength + entry.compressedSize;
    if (end > reach) {
      reach = end;
      reacher = &entry;
    }
  }
}

// What the directory alone tells against an entry; refused ones are not read.
bool Plausible(const Entry& entry) {
  if ((entry.flags & kFlagEncrypted) || entry.overlaps) return false;
  if (entry.size == 0 && entry.compressedSize == 0) return true;  // no stream at all
  if (entry.method == kMethodStored) return entry.size == entry.compressedSize;
  // size <= compressedSize * kMaxDeflateRatio, without overflowing.
  if (entry.method == kMethodDeflated) {
    return entry.size == 0 || (entry.size - 1) / kMaxDeflateRatio < entry.compressedSize;
  }
  return false;
}

// True when the file holds exactly these bytes at offset; compared inside the
// read cache, without a copy.
bool HoldsBytesAt(Archive& archive, uint64_t offset, std::string_view bytes) {
  while (!bytes.empty()) {
    size_t got = 0;
    const unsigned char* p = archive.cache.Peek(archive.file, offset, bytes.size(), got);
    if (!p || std::memcmp(p, bytes.data(), got) != 0) return false;
    bytes.remove_prefix(got);
    offset += got;
  }
  return true;
}

uint32_t HashName(std::string_view name) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (unsigned char c : name) h = (h ^ c) * 16777619u;
  return h;
}

void BuildNameIndex(Archive& archive) {
  size_t slots = 16;
  while (slots < archive.entries.size() * 2) slots *= 2;
  archive.nameSlots.assign(slots, 0);
  const size_t mask = slots - 1;
  for (uint32_t i = 0; i < archive.entries.size(); ++i) {
    std::string_view name = EntryName(archive, archive.entries[i]);
    for (size_t s = HashName(name) & mask;; s = (s + 1) & mask) {
      uint32_t& slot = archive.nameSlots[s];
      if (slot == 0 || EntryName(archive, archive.entries[slot - 1]) == name) {
        slot = i + 1;
        break;
      }
    }
  }
}

bool CopyStored(Archive& archive, const Entry& entry, uint64_t data, EntryTarget& target) {
  uint64_t left = entry.size;
  while (left > 0) {
    size_t room = 0;
    unsigned char* into = target.Room(room);
    size_t got = 0;
    const unsigned char* p = archive.cache.Peek(
        archive.file, data, static_cast<size_t>(std::min<uint64_t>(left, std::min(room, kChunk))), got);
    if (!p) return false;
    std::memcpy(into, p, got);
    if (!target.Filled(got)) return false;
    data += got;
    left -= got;
  }
  return true;
}

bool Inflate(Archive& archive, const Entry& entry, uint64_t data, EntryTarget& target) {
  if (!archive.inflater.Reset()) return false;
  z_stream& z = archive.inflater.stream;
  uint64_t inputLeft = entry.compressedSize;
  uint64_t produced = 0;
  z.avail_in = 0;
  for (;;) {
    if (z.avail_in == 0 && inputLeft > 0) {
      size_t got = 0;
      const unsigned char* p = archive.cache.Peek(
          archive.file, data, static_cast<size_t>(std::min<uint64_t>(inputLeft, kChunk)), got);
      if (!p) return false;
      z.next_in = const_cast<Bytef*>(p);
      z.avail_in = static_cast<uInt>(got);
      data += got;
      inputLeft -= got;
    }
    size_t room = 0;
    z.next_out = target.Room(room);
    z.avail_out = static_cast<uInt>(std::min<size_t>(room, UINT_MAX));
    const uInt offered = z.avail_out;
    int status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END) return false;
    size_t got = offered - z.avail_out;
    // More output than the directory promises means a damaged entry; stop early.
    if (got > entry.size - produced) return false;
    produced += got;
    if (got > 0 && !target.Filled(got)) return false;
    if (status == Z_STREAM_END) return produced == entry.size;
  }
}

// A ByteSink behind the archive's own buffer, summing what passes.
class SinkTarget final : public EntryTarget {
 public:
  SinkTarget(std::vector<unsigned char>& buffer, const ByteSink& sink) : buffer_(buffer), sink_(sink) {
    buffer_.resize(kChunk);
  }
  unsigned char* Room(size_t& size) override {
    size = buffer_.size();
    return buffer_.data();
  }
  bool Filled(size_t n) override {
    crc = static_cast<uint32_t>(crc32(crc, buffer_.data(), static_cast<uInt>(n)));
    return sink_(buffer_.data(), n);
  }
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));

 private:
  std::vector<unsigned char>& buffer_;
  const ByteSink& sink_;
};

// What one entry made on the way to its file: the folders along its path
// and a temporary beside the target. Unless the entry is written, they go
// again when this ends, however it ends (a failed step, a failed
// allocation): the temporary first, then each folder while it is empty,
// deepest first. Declared before the entry's OutputFile, so that the file is
// closed before they are removed.
struct EntryLeftovers {
  std::vector<std::string> folders;  // in the order they were made
  const std::string* created = nullptr;  // a file made under its final name, not provisional
  std::string temporary;
  bool temporaryMade = false;  // false again once it took the target's place
  bool written = false;

  EntryLeftovers() = default;
  EntryLeftovers(const EntryLeftovers&) = delete;
  EntryLeftovers& operator=(const EntryLeftovers&) = delete;
  ~EntryLeftovers() {
    if (temporaryMade) RemoveFile(temporary);
    if (written) return;
    if (created) RemoveFile(*created);
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) RemoveEmptyFolder(*folder);
  }
};

// Temporary file beside the target; creates the target's folders on the way
// when the first try finds them missing.
bool CreateTemporary(Archive& archive, const std::string& folder, OutputFile& out, EntryLeftovers& made) {
  bool madeFolders = false;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Named where the leftovers are noted, so that nothing needs to be
    // allocated between making the file and noting it.
    made.temporary = TemporaryName(folder, ProcessNumber(), archive.temporarySerial++);
    made.temporaryMade = out.CreateAt(made.temporary, false) == OutputFile::Made::kCreated;
    if (made.temporaryMade) return true;
    if (PathExists(made.temporary)) continue;  // a leftover of an earlier run: pick another name
    if (madeFolders || folder.empty() || !MakeFolders(folder, &made.folders)) return false;
    madeFolders = true;
  }
  return false;
}

// The entry's bytes into out, within the free space of the folder; true when
// all of them arrived and checked out.
bool WriteEntry(Archive& archive, const Entry& entry, const std::string& folder, OutputFile& out) {
  // Asked once the file (and so its folders) exists, before the first byte.
  if (!archive.space.Fits(folder, out, entry.size)) return false;
  bool ok;
  if (entry.size >= kWriteBehindFrom) {
    WriteBehind behind(out, archive.pieces);
    ok = StreamEntry(archive, entry, behind) && behind.Finish() && behind.Crc() == entry.crc;
  } else {
    uint64_t written = 0;
    ok = ReadEntry(archive, entry, [&](const unsigned char* data, size_t n) {
      written += n;
      return out.Write(data, n);
    }) && written == entry.size;
  }
  if (ok) archive.space.Use(entry.size);
  return ok;
}

}  // namespace

bool OpenArchive(const std::string& path, Archive& archive) {
  CloseArchive(archive);
  if (!archive.file.Open(path)) return false;
  Directory dir;
  if (!LocateDirectory(archive, dir) || !ReadDirectory(archive, dir)) {
    CloseArchive(archive);
    return false;
  }
  archive.dataEnd = dir.offset;
  MarkOverlaps(archive);
  BuildNameIndex(archive);
  return true;
}

void CloseArchive(Archive& archive) {
  archive.file.Close();
  std::vector<Entry>().swap(archive.entries);
  std::string().swap(archive.names);
  std::vector<uint32_t>().swap(archive.nameSlots);
  archive.dataEnd = 0;
  archive.cache.Clear();
  archive.pieces = PieceBuffers();
  archive.space.Forget();
}

bool SpaceCheck::Fits(const std::string& into, const OutputFile& file, uint64_t size) {
  if (!known || into != folder) {
    folder = into;
    known = query(file, free);
  }
  return !known || (free >= kFreeSpaceMargin && free - kFreeSpaceMargin >= size);
}

std::string_view EntryName(const Archive& archive, const Entry& entry) {
  return std::string_view(archive.names).substr(entry.nameOffset, entry.nameLength);
}

const Entry* FindEntry(const Archive& archive, std::string_view name) {
  if (archive.nameSlots.empty()) return nullptr;
  const size_t mask = archive.nameSlots.size() - 1;
  for (size_t s = HashName(name) & mask;; s = (s + 1) & mask) {
    uint32_t slot = archive.nameSlots[s];
    if (slot == 0) return nullptr;
    const Entry& entry = archive.entries[slot - 1];
    if (EntryName(archive, entry) == name) return &entry;
  }
}

bool StreamEntry(Archive& archive, const Entry& entry, EntryTarget& target) {
  if (!archive.IsOpen() || !Plausible(entry)) return false;
  unsigned char h[kLocalHeaderSize];
  if (!archive.cache.Read(archive.file, entry.localOffset, h, sizeof h) ||
      Get32(h) != kLocalHeaderSignature) {
    return false;
  }
  // Readers that trust only one of the two names can be shown one file and
  // unpack another: both must say the same.
  const std::string_view name = EntryName(archive, entry);
  if (Get16(h + 26) != name.size() || !HoldsBytesAt(archive, entry.localOffset + kLocalHeaderSize, name)) {
    return false;
  }
  // Header, name, extra field and data end before the next record begins.
  const uint64_t data = entry.localOffset + kLocalHeaderSize + name.size() + Get16(h + 28);
  if (data > entry.nextOffset || entry.compressedSize > entry.nextOffset - data) return false;

  // Some writers store empty files with no deflate stream at all.
  if (entry.size == 0 && entry.compressedSize == 0) return true;
  if (entry.method == kMethodStored) return CopyStored(archive, entry, data, target);
  return Inflate(archive, entry, data, target);  // the only other plausible method
}

bool ReadEntry(Archive& archive, const Entry& entry, const ByteSink& sink) {
  SinkTarget target(archive.outBuffer, sink);
  return StreamEntry(archive, entry, target) && target.crc == entry.crc;
}

bool ExtractEntry(Archive& archive, std::string_view name, const std::string& outputPath) {
  const Entry* entry = FindEntry(archive, name);
  if (!entry || !names::IsSafeEntryPath(name) || outputPath.empty()) return false;
  if (entry->isFolder) return MakeFolders(outputPath);
  // A refused entry creates nothing, not even its folders: those made on the
  // way for an entry that then fails (no room on the volume, a bad checksum)
  // go again.
  if (IsSeparator(outputPath.back()) || !Plausible(*entry)) return false;

  const std::string folder = FolderOf(outputPath);
  EntryLeftovers made;
  OutputFile out;
  // A new file is written under its own name, which saves a temporary name
  // and a rename for each of thousands of small files. One of some size is
  // provisional, kept only once whole and checked: whatever fails, or if the
  // process is ended on the way, the system removes it. (Ended between the
  // create call and the marking, the process would leave an empty file: no
  // byte is written before the mark.) A small one is not: marking it and
  // taking the mark back cost two trips to the file system's server, as much
  // as a third of writing it under Wine; one that fails is removed here, and
  // a process ended while it writes one can leave it cut short.
  const bool provisional = entry->size >= kProvisionalFrom;
  OutputFile::Made created = out.CreateAt(outputPath, provisional);
  if (created == OutputFile::Made::kNoFolder && !folder.empty() && MakeFolders(folder, &made.folders)) {
    created = out.CreateAt(outputPath, provisional);
  }
  if (created == OutputFile::Made::kCreated) {
    if (!provisional) made.created = &outputPath;
    const bool ok = WriteEntry(archive, *entry, folder, out) && (!provisional || out.Keep());
    made.written = out.Close() && ok;
    return made.written;
  }
  if (created != OutputFile::Made::kExists && created != OutputFile::Made::kUnsupported) return false;

  // A file already there is replaced only by a whole one: written beside it
  // (provisional too, where the system can) and renamed over it once whole
  // and checked, so that no failure or interruption leaves a torn file or a
  // stray temporary behind. Its data is not flushed before the rename: one
  // flush a file took a reinstall of 20,000 small files under Wine from 16 s
  // to 249 s (NSIS: 20 s), so after a power cut a replaced entry can read
  // back cut short, as a file overwritten in place would.
  if (!CreateTemporary(archive, folder, out, made)) return false;
  const bool besideProvisional = out.MakeProvisional();
  bool ok = WriteEntry(archive, *entry, folder, out) && (!besideProvisional || out.Keep());
  if (ok && out.RenameTo(outputPath)) {
    made.temporaryMade = false;
    made.written = true;
    return out.Close();
  }
  ok = out.Close() && ok;
  if (ok && RenameOver(made.temporary, outputPath)) {
    made.temporaryMade = false;
    made.written = true;
  }
  return made.written;
}

}  // namespace dvzip
