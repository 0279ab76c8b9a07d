// Platform folders, the short form of a path, path splitting, an existence
// test and running a program to its end. Kernel routines come from kernel32.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "modules/room.h"

namespace wiz {

// A handle of the wizard's own, closed when it goes (INVALID_HANDLE_VALUE
// and nullptr both mean none).
struct OwnedHandle {
  HANDLE h = INVALID_HANDLE_VALUE;
  OwnedHandle() = default;
  explicit OwnedHandle(HANDLE handle) : h(handle) {}
  OwnedHandle(OwnedHandle&& other) noexcept : h(std::exchange(other.h, INVALID_HANDLE_VALUE)) {}
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      Close();
      h = std::exchange(other.h, INVALID_HANDLE_VALUE);
    }
    return *this;
  }
  ~OwnedHandle() { Close(); }
  bool valid() const { return h && h != INVALID_HANDLE_VALUE; }
  // False when closing failed (a delayed write error shows there).
  bool Close() {
    const HANDLE was = std::exchange(h, INVALID_HANDLE_VALUE);
    return !(was && was != INVALID_HANDLE_VALUE) || CloseHandle(was) != 0;
  }
};

// Writes all of `bytes` to an open file at its current position.
bool WriteAll(HANDLE file, const std::string& bytes);
// Writes `text` as the whole of the file at `path`, made or replaced.
bool WriteWholeFile(const std::string& path, const std::string& text);

std::string GetSystemFolder();   // ends with "\"
std::string GetWindowsFolder();  // ends with "\"
std::string GetTempFolder();     // as the platform reports it (with its "\")
std::string GetShortPath(const std::string& path);  // "" when the platform cannot tell

// True when the path opens for reading (a folder does not).
bool FileFound(const std::string& path);
// True when a file (not a folder) of that name is there, readable or not.
bool FilePresent(const std::string& path);
// True when anything, file or folder, is at the path.
bool PathTaken(const std::string& path);

// True for "X:\..." and "\\server\share\...": paths that do not depend on
// the current folder or the current drive.
bool IsFullPath(const std::string& path);

// The one form of a path that the record and the undo compare: the system's
// full path ("/" read as "\", repeated separators, "." and ".." parts, and
// the dots and blanks that end a part resolved), a folder's final "\" kept.
// The path itself when the system cannot tell.
std::string FullPath(const std::string& path);

// True when the two paths name one file: the same volume and file number
// when the system can tell, or the same full path in any letter case and
// spelling (same_file.h).
bool SameFile(const std::string& a, const std::string& b);

// Free space and cluster size of a volume ("C:\\", "\\\\server\\share\\"); nullopt
// when the system cannot tell.
std::optional<VolumeFacts> VolumeFactsOf(const std::string& volume);

// True when a new file can be made (and is then removed again) in the folder.
bool FolderWritable(const std::string& folder);

// Where CopyFileWhole reads from; tests can fail part way.
struct ByteSource {
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`; *got 0 at the end. False on a read error.
  virtual bool Read(char* buffer, unsigned long size, unsigned long* got) = 0;
};

// Writes the source into a temporary file beside `target` and puts it in the
// target's place only once whole and on the disk, so that a failure at any
// point leaves the old target as it was and no temporary behind: the
// temporary is marked for deletion until just before the rename, so even a
// killed process leaves none. True when the target was replaced (or made).
// `contentSum`, when given, gets the CRC-32 of what was written.
bool CopyFileWhole(ByteSource& source, const std::string& target, uint32_t* contentSum = nullptr);
// A source that is the target itself (SameFile) is no copy: true when it is
// there (and `contentSum` is left as it was).
bool CopyFileWhole(const std::string& sourcePath, const std::string& target, uint32_t* contentSum = nullptr);

// Splitters; "\" and "/" both separate, and a path without a separator has
// neither a folder nor a file-name part.
std::string GetPathFolder(const std::string& path);         // "C:\a\b.txt" -> "C:\a\"
std::string GetPathFolderTrimmed(const std::string& path);  // "C:\a\b.txt" -> "C:\a"
std::string GetPathFileName(const std::string& path);       // "C:\a\b.txt" -> "b.txt"
std::string GetPathExtension(const std::string& path);      // "a.tar.gz" -> "gz"

// Runs a command line with the wizard's environment and folder, blocks until
// the program ends and returns its exit code. A program that cannot be
// started gives kProgramNotStarted at once.
constexpr std::int32_t kProgramNotStarted = -1;
std::int32_t RunAndWait(const std::string& commandLine);

}  // namespace wiz
