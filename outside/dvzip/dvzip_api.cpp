// The library's exported functions around its one reader and one writer.
#include "dvzip.h"

#include <cstring>
#include <new>

#include <zlib.h>

#include "zip_reader.h"
#include "zip_writer.h"

namespace {

struct LibraryState {
  dvzip::Archive reading;
  dvzip::ArchiveWriter writing;
  // This body runs before the members are destroyed, so an unfinished archive is abandoned while
  // the writer still exists.
  ~LibraryState() { dvzip::AbandonArchive(writing); }
};

// One instance, built on the first call, serves all the exported functions: the archive ZIPOpen
// reads is the one ZIPGetFile and ZIPExtract work on later.
LibraryState& State() {
  static LibraryState state;
  return state;
}

// Nothing may escape into the caller, which is not C++.
template <typename F>
int32_t Guarded(int32_t failure, F f) {
  try {
    return f();
  } catch (...) {
    return failure;
  }
}

}  // namespace

extern "C" {

int32_t DVZIP_CALL ZIPTest() {
  // zlib versions agree when their first characters do: a library "1.3" suits a header "1.2.11", a
  // "2.0" would not.
  return Guarded(0, [] { return zlibVersion()[0] == ZLIB_VERSION[0] ? 1 : 0; });
}

int32_t DVZIP_CALL ZIPOpen(const char* path) {
  return Guarded(0, [&] {
    // A null path still closes the archive that was open, so that a failed open leaves none
    // behind.
    if (!path) {
      dvzip::CloseArchive(State().reading);
      return 0;
    }
    return dvzip::OpenArchive(path, State().reading) ? 1 : 0;
  });
}

int32_t DVZIP_CALL ZIPGetFileCount() {
  return static_cast<int32_t>(State().reading.entries.size());
}

int32_t DVZIP_CALL ZIPGetFile(int32_t index, char* buffer) {
  const dvzip::Archive& archive = State().reading;
  if (!buffer) return -1;
  if (index < 0 || static_cast<size_t>(index) >= archive.entries.size()) {
    // Emptied so that a caller who overlooks the -1 reads "" and not the name from an earlier
    // call.
    buffer[0] = '\0';
    return -1;
  }
  std::string_view name = dvzip::EntryName(archive, archive.entries[static_cast<size_t>(index)]);
  if (name.size() > static_cast<size_t>(kDvzipNameBuffer)) {
    buffer[0] = '\0';
    return -1;
  }
  std::memcpy(buffer, name.data(), name.size());
  // A name of exactly 400 bytes fills the buffer and gets no NUL, so callers must go by the
  // returned length; 399 bytes leave room for it, and 401 were refused above.
  if (name.size() < static_cast<size_t>(kDvzipNameBuffer)) buffer[name.size()] = '\0';
  return static_cast<int32_t>(name.size());
}

int32_t DVZIP_CALL ZIPGetFileSize(int32_t index, uint64_t* size) {
  const dvzip::Archive& archive = State().reading;
  // On a 0 the caller's *size keeps its old value.
  if (!size || index < 0 || static_cast<size_t>(index) >= archive.entries.size()) return 0;
  *size = archive.entries[static_cast<size_t>(index)].size;
  return 1;
}

int32_t DVZIP_CALL ZIPGetFileCrc(int32_t index, uint32_t* crc) {
  const dvzip::Archive& archive = State().reading;
  if (!crc || index < 0 || static_cast<size_t>(index) >= archive.entries.size()) return 0;
  *crc = archive.entries[static_cast<size_t>(index)].crc;
  return 1;
}

int32_t DVZIP_CALL ZIPExtract(const char* entryName, const char* outputPath) {
  return Guarded(0, [&] {
    if (!entryName || !outputPath) return 0;
    return dvzip::ExtractEntry(State().reading, entryName, outputPath) ? 1 : 0;
  });
}

int32_t DVZIP_CALL ZIPClose() {
  // Noted before closing, because the result tells whether there was an archive to close.
  bool wasOpen = State().reading.IsOpen();
  dvzip::CloseArchive(State().reading);
  return wasOpen ? 1 : 0;
}

int32_t DVZIP_CALL ZIPCreate(const char* path, int32_t mode) {
  return Guarded(0, [&] {
    // Comes before the path check, so a null path also finishes the archive in progress, though
    // the call returns 0. Whether that finishing succeeded is not reported; a caller who needs to
    // know calls ZIPCloseNew first.
    if (State().writing.IsOpen()) dvzip::FinishArchive(State().writing);
    if (!path) return 0;
    auto compression = mode == 0 ? dvzip::Compression::kStore : dvzip::Compression::kDeflate;
    return dvzip::CreateArchive(path, compression, State().writing) ? 1 : 0;
  });
}

int32_t DVZIP_CALL ZIPAdd(const char* filePath, const char* entryName) {
  return Guarded(0, [&] {
    if (!filePath || !entryName) return 0;
    return dvzip::AddFile(State().writing, filePath, entryName) ? 1 : 0;
  });
}

int32_t DVZIP_CALL ZIPCloseNew() {
  return Guarded(0, [] { return dvzip::FinishArchive(State().writing) ? 1 : 0; });
}

}  // extern "C"
