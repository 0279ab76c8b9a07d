// The archive module, the wizard's `dvzip` module: the only code that calls
// the outside archive library "dvzip.dll" (archive.cpp; the library's own
// header is outside/dvzip/dvzip.h). Extraction and archive creation report
// progress through a ProgressDisplay, which the statusbar window supplies.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "modules/file_changes.h"
#include "modules/install_failures.h"

namespace wiz {

// The library's nine operations, and the size query, as the module calls them. A call that cannot
// be made (library or operation missing) answers nullopt; otherwise the
// operation's own 32-bit result.
struct ArchiveLibrary {
  virtual ~ArchiveLibrary() = default;
  virtual std::optional<int32_t> Test() = 0;
  virtual std::optional<int32_t> Open(const std::string& archivePath) = 0;
  virtual std::optional<int32_t> GetFileCount() = 0;
  // `buffer` holds kEntryNameBuffer characters (and one more for a terminator).
  virtual std::optional<int32_t> GetFile(int32_t index, char* buffer) = 0;
  virtual std::optional<int32_t> Extract(const std::string& entryName, const std::string& outputPath) = 0;
  virtual std::optional<int32_t> Close() = 0;
  virtual std::optional<int32_t> Create(const std::string& archivePath, int32_t mode) = 0;
  virtual std::optional<int32_t> Add(const std::string& filePath, const std::string& entryName) = 0;
  virtual std::optional<int32_t> CloseNew() = 0;
  // The size entry `index` declares, for the room check before an
  // installation; nullopt where the library cannot tell.
  virtual std::optional<uint64_t> GetFileSize(int32_t) { return std::nullopt; }
  // The CRC-32 entry `index` unpacks to, as the archive declares; nullopt
  // when the library cannot tell.
  virtual std::optional<uint32_t> GetFileCrc(int32_t) { return std::nullopt; }
};

constexpr int kEntryNameBuffer = 400;

// The real library, loaded by file name through the ordinary DLL search on the
// first call of any operation and kept loaded; each operation is looked up by
// its plain name on its first call.
class DvzipDll final : public ArchiveLibrary {
 public:
  explicit DvzipDll(std::string fileName = "dvzip.dll");
  ~DvzipDll() override;
  DvzipDll(const DvzipDll&) = delete;
  DvzipDll& operator=(const DvzipDll&) = delete;

  std::optional<int32_t> Test() override;
  std::optional<int32_t> Open(const std::string& archivePath) override;
  std::optional<int32_t> GetFileCount() override;
  std::optional<int32_t> GetFile(int32_t index, char* buffer) override;
  std::optional<int32_t> Extract(const std::string& entryName, const std::string& outputPath) override;
  std::optional<int32_t> Close() override;
  std::optional<int32_t> Create(const std::string& archivePath, int32_t mode) override;
  std::optional<int32_t> Add(const std::string& filePath, const std::string& entryName) override;
  std::optional<int32_t> CloseNew() override;
  std::optional<uint64_t> GetFileSize(int32_t index) override;
  std::optional<uint32_t> GetFileCrc(int32_t index) override;

  enum Operation { kTest, kOpen, kGetFileCount, kGetFile, kExtract, kClose, kCreate, kAdd, kCloseNew, kGetFileSize,
                   kGetFileCrc, kOperationCount };

 private:
  // nullptr when the library cannot be loaded or lacks the operation.
  FARPROC Lookup(Operation op);

  std::string fileName_;
  HMODULE module_ = nullptr;
  std::array<FARPROC, kOperationCount> operations_{};
};

// The wizard's one instance of the library, alive for the rest of the run.
ArchiveLibrary& DvzipLibrary();

// The start-up probe: calls ZIPTest; on failure shows the library message
// and ends the wizard.
void CheckArchiveLibrary();

// Where an archive operation shows its progress. The statusbar window is the
// wizard's display; tests can record instead.
struct ProgressDisplay {
  virtual ~ProgressDisplay() = default;
  virtual void Show() = 0;  // a fresh window, shown without waiting
  virtual void setStatus(int percent, const std::string& text) = 0;
  virtual void Unload() = 0;
};

// --- Decisions --------------------------------------------------------------

// Share of work done once `done` of `total` items are finished, in whole
// percent rounded down; the quotient is formed first in double precision.
// Clamped to 0..100 (and 0 for an empty total) so a folder that changes
// between counting and adding cannot push the bar outside its scale.
int ProgressPercent(int done, int total);

// The entry name in the library's buffer after ZIPGetFile answered `length`:
// empty on failure or a negative length, the whole buffer past its size, and
// never past a NUL (the library and the file system stop there too).
std::string EntryNameFromBuffer(const char* buffer, std::optional<int32_t> length);


// --- Operations --------------------------------------------------------------

// Name of entry `index` of the archive open in `library` ("" when unreadable).
std::string GetArchiveEntryName(ArchiveLibrary& library, int32_t index);
std::string GetArchiveEntryName(int32_t index);

// Unpacks every entry of the archive into destFolder (ending in a backslash)
// under a progress display. Entries whose names would leave destFolder or
// name a device are shown but not unpacked. Failing steps are skipped; an archive that cannot
// be opened or listed, and every entry not unpacked, go into `failures`.
// With `changes`, each file is announced before it is written and reported after.
// `stopRequested`, asked once the progress display has shown an entry (and
// let the user's events through) and before it is unpacked, ends the
// extraction there when it answers true: the entries after it are not unpacked.
void ExtractArchive(ArchiveLibrary& library, ProgressDisplay& progress, const std::string& archivePath,
                    const std::string& destFolder, InstallFailures& failures, FileChanges* changes = nullptr,
                    const std::function<bool()>& stopRequested = {});
void ExtractArchive(ArchiveLibrary& library, ProgressDisplay& progress,
                    const std::string& archivePath, const std::string& destFolder);

// Packs the current folder (and its subfolders when `recurse`) into a new
// archive; entries are named with their folder path below the current folder.
void CreateArchive(ArchiveLibrary& library, ProgressDisplay& progress,
                   const std::string& archivePath, bool recurse, bool mode);

// Files below the current folder that AddFolderFiles would add; the file at
// `skipPath` (a full path, compared without regard to case) is left out.
int CountFolderFiles(bool recurse, const std::string& skipPath = "");
void AddFolderFiles(ArchiveLibrary& library, ProgressDisplay& progress, const std::string& skipPath,
                    const std::string& prefix, bool recurse, int total, int& runningCount);

// True when `name` (relative to the current folder) can be made the current
// folder; the current folder is the same afterwards in either case.
bool IsFolder(const std::string& name);

}  // namespace wiz
