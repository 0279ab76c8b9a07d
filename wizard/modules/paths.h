// The wizard's calls of the file-system layer: platform folders, the short
// and full forms of a path, path splitting, the existence tests, copying a
// file whole and running a program to its end.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "file_system.h"
#include "modules/room.h"
#include "modules/undo_plan.h"

namespace wiz {

// The file-system layer (file_system.h) under the wizard's names.
using OwnedHandle = winfile::Handle;
using winfile::ByteSource;
using winfile::SystemReason;
using winfile::WriteAll;
using winfile::WriteNewFile;
using winfile::WriteWholeFile;

std::string GetSystemFolder();   // ends with "\"
std::string GetWindowsFolder();  // ends with "\"
std::string GetTempFolder();     // as the platform reports it (with its "\")
std::string GetShortPath(const std::string& path);  // "" when the platform cannot tell
std::string GetLongPath(const std::string& path);   // short names spelt out; "" when it cannot tell

// What is at a path, each from winfile::WhatIsAt:
// true when a file is there and opens for reading (a folder does not);
bool FileFound(const std::string& path);
// true when a file (not a folder) of that name is there, readable or not;
bool FilePresent(const std::string& path);
// true when anything, file, folder or link, is at the path;
bool PathTaken(const std::string& path);
// what a file at `path` is now: nullopt when no file is there (or a link is);
std::optional<WrittenFile> WrittenFileAt(const std::string& path);
// a folder, not a link to one, at `path` (ending in "\").
bool PlainFolderAt(const std::string& path);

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

using winfile::FolderWritable;

// Copies a file whole (winfile::CopyWhole): a failure at any point leaves
// the old target as it was and no temporary behind. `contentSum`, when
// given, gets the CRC-32 of what was written.
bool CopyFileWhole(ByteSource& source, const std::string& target, uint32_t* contentSum = nullptr);
// A source that is the target itself (SameFile) is no copy: true when it is
// there (and `contentSum` is left as it was).
bool CopyFileWhole(const std::string& sourcePath, const std::string& target, uint32_t* contentSum = nullptr);

// Splitters (path_text.h); "\" and "/" both separate, and a path without a
// separator has neither a folder nor a file-name part.
std::string GetPathFolder(const std::string& path);         // "C:\a\b.txt" -> "C:\a\"
std::string GetPathFolderTrimmed(const std::string& path);  // "C:\a\b.txt" -> "C:\a"
std::string GetPathFileName(const std::string& path);       // "C:\a\b.txt" -> "b.txt"
std::string GetPathExtension(const std::string& path);      // "a.tar.gz" -> "gz"

// Removes a kept-aside file, read-only or not (a rename keeps the attribute).
bool RemoveKeptAside(const std::string& path);
// Whether a folder or file is reached by its name as itself: no link or
// junction there (asked by name, where Wine shows its links, and through a
// handle, win_file_steps.h). The one rule for every step that acts in a
// folder it names.
bool ReachedAsNamed(const std::string& path);
// Ends a folder moved aside whole (both ending in "\"): a file kept in
// `aside` goes only when the installation wrote over it (its path in
// `replaced`) and a plain file stands there now; every other file goes back
// into `folder` by a rename that never replaces; then `aside` goes. Files in
// `stay` are left where they are. `stay` and `replaced` hold full paths in
// the system's upper case. Nothing is moved when `folder` or `aside` is a
// link. A name taken by what the installation did not write in its place
// (a folder it made, another program's file) keeps both: the kept file
// stays in `aside`, and `failures` names it. False when something stayed;
// `failures` then names it, with the reason. `madeThisRun`: both folders are
// the ones this installation renamed and made moments ago (its normal end);
// a link is then asked of their names only, which costs one call where the
// whole rule costs six: the end merges every folder it set aside.
struct NotDone {
  std::string path, reason;
};
bool MergeKeptFolder(const std::string& aside, const std::string& folder, std::vector<NotDone>& failures,
                     const std::set<std::string>& stay = {}, const std::set<std::string>& replaced = {},
                     bool madeThisRun = false);
// A log: over an earlier log of this product's installer of that name, else
// as WriteNewFile, so that it never takes the place of a file of the user's.
std::string WriteLogFile(const std::string& folder, const std::string& name, const std::string& text);

// Runs a command line with the wizard's environment and folder, blocks until
// the program ends and returns its exit code. A program that cannot be
// started gives kProgramNotStarted at once.
constexpr std::int32_t kProgramNotStarted = -1;
std::int32_t RunAndWait(const std::string& commandLine);

}  // namespace wiz
