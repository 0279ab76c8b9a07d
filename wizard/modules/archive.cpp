// The archive module: every call into dvzip.dll, and the extraction and
// creation walks that report through the progress window.
#include "modules/archive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "modules/MODULE11.h"
#include "modules/paths.h"
#include "file_system.h"
#include "names.h"
#include "path_text.h"
#include "stdcall_check.h"

namespace wiz {
namespace {

// Signatures of the library's operations: stdcall, ANSI strings, int32 results.
using NoArgs = int32_t(__stdcall*)();
using OneText = int32_t(__stdcall*)(const char*);
using TwoTexts = int32_t(__stdcall*)(const char*, const char*);
using TextAndInt = int32_t(__stdcall*)(const char*, int32_t);
using IntAndBuffer = int32_t(__stdcall*)(int32_t, char*);
using IntAndSize = int32_t(__stdcall*)(int32_t, uint64_t*);
using IntAndCrc = int32_t(__stdcall*)(int32_t, uint32_t*);
static_assert(dv::kAllStdcall<NoArgs, OneText, TwoTexts, TextAndInt, IntAndBuffer, IntAndSize, IntAndCrc>);

constexpr const char* kOperationNames[DvzipDll::kOperationCount] = {
    "ZIPTest", "ZIPOpen", "ZIPGetFileCount", "ZIPGetFile", "ZIPExtract",
    "ZIPClose", "ZIPCreate", "ZIPAdd", "ZIPCloseNew", "ZIPGetFileSize", "ZIPGetFileCrc"};

// GetProcAddress answers a generic function pointer; the cast through
// void(*)() is the documented way to reach the real signature.
template <typename Fn>
Fn As(FARPROC proc) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, a.data(),
                                                static_cast<int>(a.size()), b.data(),
                                                static_cast<int>(b.size())) == CSTR_EQUAL;
}

std::string CurrentFolder() {
  return winfile::QueryText([](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); });
}

// The folder's entries as a directory listing gives them: ordinary files and
// folders, no hidden or system entries, without "." and "..".
std::vector<std::string> ListCurrentFolder() {
  std::vector<std::string> names;
  for (const winfile::FolderEntry& entry : winfile::ListFolder("")) {
    if (entry.attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    names.push_back(entry.name);
  }
  return names;
}

// One folder's files and subfolders, in listing order, without the file at
// skipPath.
struct FolderListing {
  std::vector<std::string> files;
  std::vector<std::string> subfolders;
};

FolderListing ListFolder(const std::string& skipPath) {
  FolderListing listing;
  const std::string here = CurrentFolder();
  for (const std::string& name : ListCurrentFolder()) {
    if (!skipPath.empty() && EqualIgnoringCase(pathtext::Join(here, name), skipPath)) continue;
    (IsFolder(name) ? listing.subfolders : listing.files).push_back(name);
  }
  return listing;
}

// Runs `visit` with `subfolder` as the current folder and restores the
// current folder afterwards. A subfolder that cannot be entered is skipped:
// walking on in the parent would visit it again without end.
template <typename Visit>
void InsideSubfolder(const std::string& subfolder, Visit visit) {
  const std::string remembered = CurrentFolder();
  if (!SetCurrentDirectoryA(subfolder.c_str())) return;
  visit();
  SetCurrentDirectoryA(remembered.c_str());
}

}  // namespace

// --- The real library -----------------------------------------------------------

DvzipDll::DvzipDll(std::string fileName) : fileName_(std::move(fileName)) {}

DvzipDll::~DvzipDll() {
  if (module_) FreeLibrary(module_);
}

FARPROC DvzipDll::Lookup(Operation op) {
  if (!operations_[op]) {
    if (!module_) module_ = LoadLibraryA(fileName_.c_str());
    if (module_) operations_[op] = GetProcAddress(module_, kOperationNames[op]);
  }
  return operations_[op];
}

std::optional<int32_t> DvzipDll::Test() {
  if (FARPROC p = Lookup(kTest)) return As<NoArgs>(p)();
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::Open(const std::string& archivePath) {
  if (FARPROC p = Lookup(kOpen)) return As<OneText>(p)(archivePath.c_str());
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::GetFileCount() {
  if (FARPROC p = Lookup(kGetFileCount)) return As<NoArgs>(p)();
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::GetFile(int32_t index, char* buffer) {
  if (FARPROC p = Lookup(kGetFile)) return As<IntAndBuffer>(p)(index, buffer);
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::Extract(const std::string& entryName, const std::string& outputPath) {
  if (FARPROC p = Lookup(kExtract)) return As<TwoTexts>(p)(entryName.c_str(), outputPath.c_str());
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::Close() {
  if (FARPROC p = Lookup(kClose)) return As<NoArgs>(p)();
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::Create(const std::string& archivePath, int32_t mode) {
  if (FARPROC p = Lookup(kCreate)) return As<TextAndInt>(p)(archivePath.c_str(), mode);
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::Add(const std::string& filePath, const std::string& entryName) {
  if (FARPROC p = Lookup(kAdd)) return As<TwoTexts>(p)(filePath.c_str(), entryName.c_str());
  return std::nullopt;
}
std::optional<int32_t> DvzipDll::CloseNew() {
  if (FARPROC p = Lookup(kCloseNew)) return As<NoArgs>(p)();
  return std::nullopt;
}

std::optional<uint64_t> DvzipDll::GetFileSize(int32_t index) {
  uint64_t size = 0;
  const FARPROC p = Lookup(kGetFileSize);
  if (!p || As<IntAndSize>(p)(index, &size) != 1) return std::nullopt;
  return size;
}

std::optional<uint32_t> DvzipDll::GetFileCrc(int32_t index) {
  uint32_t crc = 0;
  const FARPROC p = Lookup(kGetFileCrc);
  if (!p || As<IntAndCrc>(p)(index, &crc) != 1) return std::nullopt;
  return crc;
}

ArchiveLibrary& DvzipLibrary() {
  static DvzipDll library;
  return library;
}

// Whatever ZIPTest answers, a library that loads and answers it is usable.
void CheckArchiveLibrary() {
  if (DvzipLibrary().Test()) return;
  MsgBox("Could not initialise dvzip.dll.  Try opening zip.zip and install manually", MB_OK);
  EndAtOnce();
}

// --- Decisions ----------------------------------------------------------------------

int ProgressPercent(int done, int total) {
  if (total <= 0) return 0;
  // Kept in double variables: the quotient must be rounded to double before
  // the multiplication, or 29/100 would show 29 instead of 28.
  const double share = static_cast<double>(done) / total;
  const double percent = share * 100.0;
  return std::clamp(static_cast<int>(std::floor(std::clamp(percent, 0.0, 100.0))), 0, 100);
}

std::string EntryNameFromBuffer(const char* buffer, std::optional<int32_t> length) {
  if (!length || *length < 0) return {};
  const size_t n = std::min<size_t>(static_cast<size_t>(*length), kEntryNameBuffer);
  const char* end = static_cast<const char*>(std::memchr(buffer, '\0', n));
  return std::string(buffer, end ? static_cast<size_t>(end - buffer) : n);
}

// --- Operations -----------------------------------------------------------------------

std::string GetArchiveEntryName(ArchiveLibrary& library, int32_t index) {
  // Room for a name of the full 400 characters and a terminator after it.
  std::vector<char> buffer(kEntryNameBuffer + 1, '\0');
  const std::optional<int32_t> length = library.GetFile(index, buffer.data());
  return EntryNameFromBuffer(buffer.data(), length);
}

std::string GetArchiveEntryName(int32_t index) { return GetArchiveEntryName(DvzipLibrary(), index); }

void ExtractArchive(ArchiveLibrary& library, ProgressDisplay& progress, const std::string& archivePath,
                    const std::string& destFolder, InstallFailures& failures, FileChanges* changes,
                    const std::function<bool()>& stopRequested) {
  UnrecordedChanges unrecorded;
  FileChanges& record = changes ? *changes : unrecorded;
  // The library answers 1 for done; anything else, or no answer, failed.
  const bool opened = library.Open(archivePath) == 1;
  const std::optional<int32_t> listed = library.GetFileCount();
  if (!opened || !listed) failures.ArchiveUnreadable(archivePath);
  const int count = listed.value_or(0);
  progress.Show();
  for (int i = 0; i < count; ++i) {
    const int percentage = ProgressPercent(i + 1, count);
    const std::string name = GetArchiveEntryName(library, i);
    progress.setStatus(percentage, "Extracting " + name);
    if (stopRequested && stopRequested()) break;
    // An entry whose name cannot be read is handed over as the empty name (the
    // library finds no such entry); one that would leave destFolder or open a
    // device is not.
    if (!name.empty() && !names::IsSafeEntryPath(name)) {
      record.Refused(name, "its name would leave the destination or is not allowed");
      failures.NotInstalled(name);
      continue;
    }
    // The record names the file with "\\" only, as the system shows it.
    std::string target = destFolder + name;
    for (char& c : target) c = c == '/' ? '\\' : c;
    const bool announced = record.BeforeWrite(target);
    const bool unpacked = announced && library.Extract(name, destFolder + name) == 1;
    // An entry whose name cannot be read names no file, whatever the library says.
    if (unpacked && !name.empty()) {
      // The archive's own sum of the entry, which the library checked as it wrote it.
      record.Written(target, library.GetFileCrc(i));
      continue;
    }
    const std::string shown = name.empty() ? "entry " + std::to_string(i + 1) + " of " + archivePath : name;
    if (name.empty()) {
      record.Refused(shown, "its name cannot be read");
    } else {
      record.NotWritten(target, announced ? "the archive library could not unpack it" : record.RefusalReason());
    }
    failures.NotInstalled(shown);
  }
  library.Close();
  progress.Unload();
}

void ExtractArchive(ArchiveLibrary& library, ProgressDisplay& progress, const std::string& archivePath,
                    const std::string& destFolder) {
  InstallFailures unreported;
  ExtractArchive(library, progress, archivePath, destFolder, unreported);
}

bool IsFolder(const std::string& name) {
  const std::string remembered = CurrentFolder();
  const bool entered = SetCurrentDirectoryA(name.c_str()) != 0;
  SetCurrentDirectoryA(remembered.c_str());
  return entered;
}

int CountFolderFiles(bool recurse, const std::string& skipPath) {
  const FolderListing listing = ListFolder(skipPath);
  int count = static_cast<int>(listing.files.size());
  if (recurse) {
    for (const std::string& subfolder : listing.subfolders) {
      InsideSubfolder(subfolder, [&] { count += CountFolderFiles(recurse, skipPath); });
    }
  }
  return count;
}

void AddFolderFiles(ArchiveLibrary& library, ProgressDisplay& progress, const std::string& skipPath,
                    const std::string& prefix, bool recurse, int total, int& runningCount) {
  const FolderListing listing = ListFolder(skipPath);
  for (const std::string& file : listing.files) {
    ++runningCount;
    progress.setStatus(ProgressPercent(runningCount, total), "Adding " + prefix + file);
    library.Add(file, prefix + file);
  }
  if (!recurse) return;
  for (const std::string& subfolder : listing.subfolders) {
    InsideSubfolder(subfolder, [&] {
      AddFolderFiles(library, progress, skipPath, prefix + subfolder + "\\", recurse, total, runningCount);
    });
  }
}

void CreateArchive(ArchiveLibrary& library, ProgressDisplay& progress, const std::string& archivePath,
                   bool recurse, bool mode) {
  // The archive may lie inside the folder being packed; it must not pack itself.
  const std::string skipPath = FullPath(archivePath);
  library.Create(archivePath, mode ? 1 : 0);
  progress.Show();
  progress.setStatus(0, "");
  const int total = CountFolderFiles(recurse, skipPath);
  int runningCount = 0;
  AddFolderFiles(library, progress, skipPath, "", recurse, total, runningCount);
  progress.Unload();
  library.CloseNew();
}

}  // namespace wiz
