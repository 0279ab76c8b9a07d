// The file and folder operations the wizard, the launcher and the plug-in
// share: what is at a path, making folders, copying a file whole, moving a
// file or folder aside, listing and removing. Paths as text are in
// path_text.h, calls through an open handle in open_file_ops.h. On failure
// GetLastError() tells why, as the system call underneath set it. Each call
// takes a path of any length: past what the ANSI calls take, it goes through
// the wide call in the long form (LongPathW in open_file_ops.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "handles.h"

namespace winfile {

// Letters in upper case as the system's code page has them (beyond ASCII
// too): the form in which names the system gave are compared with each
// other. Comparisons that must not depend on the machine use
// pathtext::FoldCase.
std::string FoldAsSystem(const std::string& text);

// What is at a path, from one question to the file system.
enum class PathKind {
  kNothing,
  kFile,
  kFolder,
  kLink,  // a symbolic link or junction, not followed
};
struct PathState {
  PathKind kind = PathKind::kNothing;
  bool linkAsFolder = false;  // kLink: it stands in its folder as a folder
  DWORD attributes = 0;
  std::uint64_t size = 0;       // kFile
  std::uint64_t writeTime = 0;  // kFile, FILETIME units
  bool taken() const { return kind != PathKind::kNothing; }
  // A file, or a link that stands as one (opening it opens a file).
  bool fileLike() const { return kind == PathKind::kFile || (kind == PathKind::kLink && !linkAsFolder); }
};
PathState WhatIsAt(const std::string& path);  // "" is nothing

// True when the file opens for reading now (a folder does not; nor does a
// file another program holds without sharing it).
bool OpensForReading(const std::string& path);

// Makes one folder (its parent must be there). False when it is there already.
bool MakeFolder(const std::string& path);

// Where CopyWhole reads from; tests can fail part way.
struct ByteSource {
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `buffer`; *got 0 at the end. False on a read error.
  virtual bool Read(char* buffer, unsigned long size, unsigned long* got) = 0;
};

// A file read from its start, for CopyWhole.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path);
  bool opened() const { return file_.valid(); }
  bool Read(char* buffer, unsigned long size, unsigned long* got) override;

 private:
  Handle file_;
};

// Writes the source into a temporary file beside `target` and puts it in the
// target's place only once whole and on the disk, so that a failure at any
// point leaves the old target as it was and no temporary behind: the
// temporary is marked for deletion until just before the rename, so even a
// killed process leaves none. True when the target was replaced (or made).
bool CopyWhole(ByteSource& source, const std::string& target);
// The same, reading the file at `sourcePath` (which must not be `target`).
bool CopyWhole(const std::string& sourcePath, const std::string& target);

// True when a new file can be made (and is then removed again) in the folder.
bool FolderWritable(const std::string& folder);

// Moving aside: a rename that never replaces what is at `to`. A file goes
// through a handle of its own (a link is moved itself); a folder
// through the system's move, which moves a link to a folder itself too.
bool MoveAside(const std::string& from, const std::string& to);
bool MoveFolderAside(const std::string& from, const std::string& to);
// A rename over the file at `to`, if one is there.
bool MoveOver(const std::string& from, const std::string& to);

// One entry of a folder.
struct FolderEntry {
  std::string name;
  DWORD attributes = 0;
  bool folder() const { return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
};
// The entries of `folder` ("" for the current one; with or without its final
// separator) in the system's order, without "." and "..". Empty when it cannot
// be listed.
std::vector<FolderEntry> ListFolder(const std::string& folder);

bool RemoveFile(const std::string& path);
// Removes a file even when it is read-only (a rename keeps the attribute);
// when that fails too, the attribute is as it was.
bool RemoveEvenReadOnly(const std::string& path);
// Removes a folder only when it is empty.
bool RemoveEmptyFolder(const std::string& path);
bool SetPathAttributes(const std::string& path, DWORD attributes);

// Opens or makes the file at `path` (CreateFile's access, sharing,
// disposition and flags), a path of any length: the calls here take the
// wizard's own names beside the product's files past what the ANSI calls
// take (LongPathW in open_file_ops.h).
HANDLE OpenPath(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags);

// Writes all of `bytes` to an open file at its current position. A write
// cut short (a full disk) fails with ERROR_DISK_FULL; what it wrote stays.
bool WriteAll(HANDLE file, const std::string& bytes);
// Writes `text` as the whole of the file at `path`, made or replaced.
bool WriteWholeFile(const std::string& path, const std::string& text);
// Writes `text` into a new file in `folder` named `name`, or, when a file of
// that name is there, "<stem> (2)<ext>" and so on: never over a file. The
// path written, "" when none could be.
std::string WriteNewFile(const std::string& folder, const std::string& name, const std::string& text);

// Asks a system routine that writes text into a buffer and answers its
// length, or the size it needs when the buffer is too small: `query(buffer,
// size)`. A longer answer gets a buffer that fits instead of being read past
// the end of the first one. "" when the routine fails.
template <typename Query>
std::string QueryText(Query query) {
  std::string buffer(400, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = query(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return buffer.substr(0, n);
    buffer.assign(n + 1, '\0');
  }
  return {};
}

// Reads an open file from its current position to its end, handing each
// piece to `take`, which answers false to stop there. False on a read error.
bool ReadPieces(HANDLE file, const std::function<bool(std::string_view)>& take);

// The system's text for an error number, without its line end.
std::string SystemReason(DWORD error);

}  // namespace winfile
