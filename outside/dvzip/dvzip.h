// dvzip.dll, the archive library: ten stdcall functions exported by their
// plain names. Strings are zero-terminated ANSI bytes; results are 32-bit.
//
// The library keeps one archive open for reading (ZIPOpen .. ZIPClose) and one
// being written (ZIPCreate .. ZIPCloseNew). Opening or creating another one
// first closes the previous one (a new archive being written is finished, not
// thrown away); one still unfinished when the library is unloaded is dropped.
//
// Results: 1 = success, 0 = failure, except ZIPGetFileCount (the number of
// entries, 0 when no archive is open) and ZIPGetFile (the name's length, or
// -1 when there is no such entry or the name is longer than the buffer).
// No function throws or crashes on a damaged archive; it fails.
#pragma once

#include <cstdint>

#include "stdcall_check.h"

#if defined(_WIN32)
#define DVZIP_CALL __stdcall
#else
#define DVZIP_CALL
#endif

// Size of the name buffer ZIPGetFile writes into.
constexpr int32_t kDvzipNameBuffer = 400;

extern "C" {

// 1 when the library (and its zlib) is usable.
int32_t DVZIP_CALL ZIPTest();
// Opens an archive for reading; a failure leaves no archive open. Hostile
// entries do not fail the open: ZIPExtract refuses them one by one.
int32_t DVZIP_CALL ZIPOpen(const char* path);
int32_t DVZIP_CALL ZIPGetFileCount();
// Writes entry index's name, as stored in the archive, into buffer (400
// bytes), zero-terminated when shorter than 400; answers its length or -1.
int32_t DVZIP_CALL ZIPGetFile(int32_t index, char* buffer);
// Writes the size entry index unpacks to (as its directory record declares)
// into *size; 1, or 0 when there is no such entry.
int32_t DVZIP_CALL ZIPGetFileSize(int32_t index, uint64_t* size);
// Writes the CRC-32 of entry index's content (as its directory record
// declares; ZIPExtract checks what it writes against it) into *crc; 1, or 0
// when there is no such entry.
int32_t DVZIP_CALL ZIPGetFileCrc(int32_t index, uint32_t* crc);
// Writes the entry called entryName to outputPath ("\" or "/" separators),
// creating the folders on the way. The file appears (replacing an existing
// one) only once the entry has been read whole and its CRC checked; on any
// failure nothing is left behind. A folder entry creates the folder. Names
// that would leave the destination ("..", rooted names, ":") or name a device
// in any part ("COM1", "data/nul.txt", "LPT\xB2") are refused. So are,
// creating nothing: an entry whose local record shares bytes with another
// entry's, one whose local name differs from its directory name, one claiming
// more than deflate can make of its compressed size (1032:1), and one whose
// size (plus 1 MiB) exceeds the free space of the volume it goes to. Output
// stops at the declared size. The archive's other entries still unpack.
int32_t DVZIP_CALL ZIPExtract(const char* entryName, const char* outputPath);
int32_t DVZIP_CALL ZIPClose();
// Starts a new archive at path: mode 0 stores the entries, any other value
// (the wizard passes 1) deflates them.
// The file appears at path only when ZIPCloseNew finishes it.
int32_t DVZIP_CALL ZIPCreate(const char* path, int32_t mode);
// Adds the file at filePath as entryName ("\" is stored as "/").
int32_t DVZIP_CALL ZIPAdd(const char* filePath, const char* entryName);
int32_t DVZIP_CALL ZIPCloseNew();

}  // extern "C"

static_assert(dv::kAllStdcall<decltype(&ZIPTest), decltype(&ZIPOpen), decltype(&ZIPGetFileCount),
                              decltype(&ZIPGetFile), decltype(&ZIPGetFileSize), decltype(&ZIPGetFileCrc), decltype(&ZIPExtract), decltype(&ZIPClose),
                              decltype(&ZIPCreate), decltype(&ZIPAdd), decltype(&ZIPCloseNew)>,
              "callers reach every operation with the stdcall convention");
