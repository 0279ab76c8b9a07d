/*
 * Builds a ZIP archive in a temporary file beside its destination and renames it into place at the
 * end. CreateArchive opens the temporary; AddFile appends a local header with blank CRC and sizes,
 * streams the data after it and then patches the header; FinishArchive writes the central
 * directory from the entries noted in the writer. Output passes through BufferedOutput, where the
 * pending bytes continue at file.position, so patches and cuts near the end touch only memory.
 * Until the final rename, a file already at the destination stays as it was.
 */
#include "zip_writer.h"

#include <algorithm>
#include <cstring>

#include "zip_format.h"
#include "zip_paths.h"

namespace dvzip {
namespace {

using namespace format;

constexpr size_t kChunk = 64 * 1024;
// Files this large get a ZIP64 local header up front: deflate may grow them
// a little, and the header cannot grow once the data follows it.
constexpr uint64_t kZip64LocalThreshold = 0xFF000000u;
constexpr uint16_t kMadeBy = kVersionZip64;  // host 0: MS-DOS attributes

// kMax32 itself counts as too large: in a 32-bit field it is the mark that sends a reader to the
// ZIP64 extra field.
bool NeedsZip64(const WrittenEntry& e) {
  return e.size >= kMax32 || e.compressedSize >= kMax32 || e.localOffset >= kMax32;
}

uint32_t Clamp32(uint64_t v) { return v >= kMax32 ? kMax32 : static_cast<uint32_t>(v); }

// Copies or deflates the whole input file into the archive.
bool WriteData(ArchiveWriter& w, const InputFile& in, WrittenEntry& e) {
  w.inBuffer.resize(kChunk);
  w.outBuffer.resize(kChunk);
  uint32_t crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
  z_stream* z = nullptr;
  if (e.method == kMethodDeflated) {
    if (!w.deflater.Reset()) return false;
    z = &w.deflater.stream;
  }
  uint64_t offset = 0;
  for (;;) {
    long long got = in.ReadSomeAt(offset, w.inBuffer.data(), w.inBuffer.size());
    if (got < 0) return false;
    offset += static_cast<uint64_t>(got);
    crc = static_cast<uint32_t>(crc32(crc, w.inBuffer.data(), static_cast<uInt>(got)));
    if (!z) {
      if (got == 0) break;
      if (!w.out.Append(w.inBuffer.data(), static_cast<size_t>(got))) return false;
      e.compressedSize += static_cast<uint64_t>(got);
      continue;
    }
    // An empty read is the end of the input; deflate is then called without input to write out
    // what it still holds.
    const int flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    z->next_in = w.inBuffer.data();
    z->avail_in = static_cast<uInt>(got);
    int status;
    // A completely filled output buffer may mean that deflate has more to give, so it is called
    // again. If nothing was left, that call can answer Z_BUF_ERROR with no output, which is
    // harmless and ends the loop; only Z_STREAM_ERROR is a failure.
    do {
      z->next_out = w.outBuffer.data();
      z->avail_out = static_cast<uInt>(w.outBuffer.size());
      status = deflate(z, flush);
      if (status == Z_STREAM_ERROR) return false;
      size_t produced = w.outBuffer.size() - z->avail_out;
      if (!w.out.Append(w.outBuffer.data(), produced)) return false;
      e.compressedSize += produced;
    } while (z->avail_out == 0);
    if (status == Z_STREAM_END) break;
  }
  // The size is what was really read, not what in.Size() said, so it matches the CRC and data even
  // if the file changed meanwhile.
  e.size = offset;
  e.crc = crc;
  return true;
}

std::string LocalHeader(const WrittenEntry& e, bool zip64) {
  RecordBuilder r;
  r.Add32(kLocalHeaderSignature);
  r.Add16(e.versionNeeded);
  r.Add16(0);  // flags
  r.Add16(e.method);
  r.Add16(e.time.time);
  r.Add16(e.time.date);
  r.Add32(0);  // CRC and sizes are filled in once the data is written
  r.Add32(zip64 ? kMax32 : 0);
  r.Add32(zip64 ? kMax32 : 0);
  r.Add16(static_cast<uint16_t>(e.name.size()));
  // Id and length take 4 bytes, the two 64-bit sizes 16. The header's length is final here, since
  // the data follows at once.
  r.Add16(zip64 ? 20 : 0);
  r.AddBytes(e.name);
  if (zip64) {
    r.Add16(kZip64ExtraId);
    r.Add16(16);
    r.Add64(0);
    r.Add64(0);
  }
  return r.bytes;
}

bool PatchLocalHeader(ArchiveWriter& w, const WrittenEntry& e, bool zip64) {
  unsigned char fields[12];
  Put32(fields, e.crc);
  Put32(fields + 4, zip64 ? kMax32 : static_cast<uint32_t>(e.compressedSize));
  Put32(fields + 8, zip64 ? kMax32 : static_cast<uint32_t>(e.size));
  // The CRC sits behind the 4-byte signature and five 16-bit fields, at 4 + 10 = 14; both sizes
  // follow it directly.
  if (!w.out.Patch(e.localOffset + 14, fields, sizeof fields)) return false;
  if (!zip64) return true;
  // The extra field holds the plain size first, the reverse of the 32-bit fields above. The 4
  // added to its offset skips id and length.
  unsigned char sizes[16];
  Put64(sizes, e.size);
  Put64(sizes + 8, e.compressedSize);
  return w.out.Patch(e.localOffset + kLocalHeaderSize + e.name.size() + 4, sizes, sizeof sizes);
}

// Only values that do not fit go into the extra field, in the fixed order size, compressed size,
// offset, as ApplyZip64Extra takes them. A small file that starts beyond 4 GiB gets just its
// offset: length 8, 12 bytes in all.
std::string CentralHeader(const WrittenEntry& e) {
  RecordBuilder extra;
  if (NeedsZip64(e)) {
    extra.Add16(kZip64ExtraId);
    extra.Add16(0);  // length, set below
    if (e.size >= kMax32) extra.Add64(e.size);
    if (e.compressedSize >= kMax32) extra.Add64(e.compressedSize);
    if (e.localOffset >= kMax32) extra.Add64(e.localOffset);
    Put16(reinterpret_cast<unsigned char*>(extra.bytes.data()) + 2,
          static_cast<uint16_t>(extra.bytes.size() - 4));
  }
  RecordBuilder r;
  r.Add32(kCentralHeaderSignature);
  r.Add16(kMadeBy);
  // The offset alone can call for ZIP64 here, even when the local header did without it.
  r.Add16(NeedsZip64(e) ? kVersionZip64 : e.versionNeeded);
  r.Add16(0);
  r.Add16(e.method);
  r.Add16(e.time.time);
  r.Add16(e.time.date);
  r.Add32(e.crc);
  r.Add32(Clamp32(e.compressedSize));
  r.Add32(Clamp32(e.size));
  r.Add16(static_cast<uint16_t>(e.name.size()));
  r.Add16(static_cast<uint16_t>(extra.bytes.size()));
  r.Add16(0);  // comment
  r.Add16(0);  // disk
  r.Add16(0);  // internal attributes
  r.Add32(0);  // external attributes
  r.Add32(Clamp32(e.localOffset));
  r.AddBytes(e.name);
  r.AddBytes(extra.bytes);
  return r.bytes;
}

std::string EndRecords(uint64_t count, uint64_t directoryOffset, uint64_t directorySize) {
  RecordBuilder r;
  if (count >= kMax16 || directoryOffset >= kMax32 || directorySize >= kMax32) {
    // The ZIP64 record directly follows the directory, so its offset is the directory's end; the
    // locator passes it on to readers.
    uint64_t zip64End = directoryOffset + directorySize;
    r.Add32(kZip64EndSignature);
    // Signature and this size field, 4 + 8 bytes, are not counted.
    r.Add64(kZip64EndSize - 12);  // size of the rest of the record
    r.Add16(kMadeBy);
    r.Add16(kVersionZip64);
    r.Add32(0);  // this disk
    r.Add32(0);  // directory's disk
    r.Add64(count);
    r.Add64(count);
    r.Add64(directorySize);
    r.Add64(directoryOffset);
    r.Add32(kZip64LocatorSignature);
    r.Add32(0);
    r.Add64(zip64End);
    r.Add32(1);  // disks in all
  }
  r.Add32(kEndSignature);
  r.Add16(0);
  r.Add16(0);
  r.Add16(static_cast<uint16_t>(std::min<uint64_t>(count, kMax16)));
  r.Add16(static_cast<uint16_t>(std::min<uint64_t>(count, kMax16)));
  r.Add32(Clamp32(directorySize));
  r.Add32(Clamp32(directoryOffset));
  r.Add16(0);  // comment
  return r.bytes;
}

bool AppendString(BufferedOutput& out, const std::string& bytes) {
  return out.Append(bytes.data(), bytes.size());
}

}  // namespace

bool BufferedOutput::Append(const void* data, size_t n) {
  if (pending.size() + n > kCapacity && !Flush()) return false;
  // Anything pending was flushed above, as even one byte plus n exceeds kCapacity, so the direct
  // write keeps the order of the bytes.
  if (n >= kCapacity) return file.Write(data, n);
  auto* p = static_cast<const unsigned char*>(data);
  pending.insert(pending.end(), p, p + n);
  return true;
}

// Overwrites bytes already appended. With file.position 1000 and 200 bytes pending, 12 bytes at
// 1014 are changed in memory at index 14; a range that starts before 1000 is written to the file,
// after a flush in case it reaches into the pending bytes.
bool BufferedOutput::Patch(uint64_t offset, const void* data, size_t n) {
  if (offset >= file.position && offset - file.position + n <= pending.size()) {
    std::memcpy(pending.data() + (offset - file.position), data, n);
    return true;
  }
  return Flush() && file.WriteAt(offset, data, n);
}

bool BufferedOutput::Flush() {
  if (pending.empty()) return true;
  bool ok = file.Write(pending.data(), pending.size());
  pending.clear();
  return ok;
}

bool BufferedOutput::Truncate(uint64_t length) {
  if (length >= file.position && length - file.position <= pending.size()) {
    pending.resize(static_cast<size_t>(length - file.position));
    return true;
  }
  // The cut lies in the part already written, so everything pending is beyond it.
  pending.clear();
  return file.Truncate(length);
}

bool CreateArchive(const std::string& path, Compression compression, ArchiveWriter& writer) {
  AbandonArchive(writer);
  if (path.empty() || IsSeparator(path.back()) || IsFolder(path)) return false;
  const std::string folder = FolderOf(path);
  for (uint32_t serial = 0; serial < 100; ++serial) {
    // Serials from 0x80000000 up keep clear of those ExtractEntry uses in the same process, which
    // count from 0.
    std::string temporary = TemporaryName(folder, ProcessNumber(), 0x80000000u + serial);
    if (writer.out.file.CreateAt(temporary, false) == OutputFile::Made::kCreated) {
      writer.path = path;
      writer.temporaryPath = temporary;
      writer.compression = compression;
      return true;
    }
    // Only a name already taken is worth another try; other failures, such as a missing folder,
    // would repeat.
    if (!PathExists(temporary)) return false;
  }
  return false;
}

bool AddFile(ArchiveWriter& writer, const std::string& filePath, std::string_view entryName) {
  // Both headers store the name's length in 16 bits.
  if (!writer.IsOpen() || entryName.empty() || entryName.size() > kMax16) return false;
  InputFile in;
  if (!in.Open(filePath)) return false;

  WrittenEntry e;
  e.name.assign(entryName);
  std::replace(e.name.begin(), e.name.end(), '\\', '/');
  ReadDosTime(filePath, e.time);
  // An empty file is stored, which leaves it with no data at all instead of an empty deflate
  // stream.
  e.method = writer.compression == Compression::kDeflate && in.Size() > 0 ? kMethodDeflated
                                                                           : kMethodStored;
  const bool zip64 = in.Size() >= kZip64LocalThreshold;
  e.versionNeeded = zip64 ? kVersionZip64
                     : e.method == kMethodDeflated ? kVersionDeflated : kVersionStored;
  e.localOffset = writer.out.Position();

  // The size check catches a file that grew while it was read: without the ZIP64 extra field, its
  // header has no room for such sizes.
  bool ok = AppendString(writer.out, LocalHeader(e, zip64)) && WriteData(writer, in, e) &&
            (zip64 || (e.size < kMax32 && e.compressedSize < kMax32)) &&
            PatchLocalHeader(writer, e, zip64);
  if (!ok) {
    // The entry joins the list only on success, so after this cut the directory will not mention
    // it.
    writer.out.Truncate(e.localOffset);
    return false;
  }
  writer.entries.push_back(std::move(e));
  return true;
}

bool FinishArchive(ArchiveWriter& writer) {
  if (!writer.IsOpen()) return false;
  const uint64_t directoryOffset = writer.out.Position();
  bool ok = true;
  for (const WrittenEntry& e : writer.entries) {
    if (!(ok = AppendString(writer.out, CentralHeader(e)))) break;
  }
  const uint64_t directorySize = writer.out.Position() - directoryOffset;
  ok = ok &&
       AppendString(writer.out, EndRecords(writer.entries.size(), directoryOffset, directorySize)) &&
       writer.out.Flush();
  // Close comes first so that it runs even after a failure, and because Windows may refuse to
  // rename an open file. The destination is replaced only if every write and the close succeeded.
  ok = writer.out.file.Close() && ok && RenameOver(writer.temporaryPath, writer.path);
  if (!ok) {
    AbandonArchive(writer);
    return false;
  }
  writer.path.clear();
  // With the name cleared, a later AbandonArchive has no temporary to remove.
  writer.temporaryPath.clear();
  std::vector<WrittenEntry>().swap(writer.entries);
  return true;
}

// Also serves a writer with no archive under way, as CreateArchive calls it first. The file is
// closed before its removal, which an open handle could block on Windows.
void AbandonArchive(ArchiveWriter& writer) {
  writer.out.pending.clear();
  writer.out.file.Close();
  if (!writer.temporaryPath.empty()) RemoveFile(writer.temporaryPath);
  writer.path.clear();
  writer.temporaryPath.clear();
  std::vector<WrittenEntry>().swap(writer.entries);
}

}  // namespace dvzip
