// The wizard's calls of the file-system layer, platform folders and running programs.
#include "modules/paths.h"

#include <zlib.h>

#include <windows.h>

#include <string_view>

#include "modules/same_file.h"
#include "names.h"
#include "path_text.h"
#include "win_file_steps.h"

namespace wiz {

using winfile::QueryText;

std::string GetSystemFolder() {
  return QueryText([](char* b, DWORD n) { return GetSystemDirectoryA(b, n); }) + "\\";
}

std::string GetWindowsFolder() {
  return QueryText([](char* b, DWORD n) { return GetWindowsDirectoryA(b, n); }) + "\\";
}

std::string GetTempFolder() {
  return QueryText([](char* b, DWORD n) { return GetTempPathA(n, b); });
}

std::string GetShortPath(const std::string& path) {
  return QueryText([&](char* b, DWORD n) { return GetShortPathNameA(path.c_str(), b, n); });
}

std::string GetLongPath(const std::string& path) {
  return QueryText([&](char* b, DWORD n) { return GetLongPathNameA(path.c_str(), b, n); });
}

bool FileFound(const std::string& path) {
  return winfile::WhatIsAt(path).fileLike() && winfile::OpensForReading(path);
}

bool FilePresent(const std::string& path) { return winfile::WhatIsAt(path).fileLike(); }

bool PathTaken(const std::string& path) { return winfile::WhatIsAt(path).taken(); }

std::optional<WrittenFile> WrittenFileAt(const std::string& path) {
  const winfile::PathState state = winfile::WhatIsAt(path);
  if (state.kind != winfile::PathKind::kFile) return std::nullopt;
  return WrittenFile{state.size, state.writeTime};
}

bool PlainFolderAt(const std::string& path) {
  return winfile::WhatIsAt(GetPathFolderTrimmed(path)).kind == winfile::PathKind::kFolder;
}

std::string FullPath(const std::string& path) {
  // The usual case, a path made from one already resolved and a checked
  // name, costs no call.
  if (names::IsInSystemFullForm(path)) return path;
  // A folder is resolved without its final separator, so that the blanks
  // and dots that end its own name go as they do when it is made.
  std::string bare = path;
  while (bare.size() > 1 && pathtext::IsSeparator(bare.back())) bare.pop_back();
  if (bare.empty()) return path;
  if (bare.size() == 2 && bare[1] == ':') bare += '\\';  // "C:" alone is the drive's current folder
  std::string full = QueryText([&](char* b, DWORD n) { return GetFullPathNameA(bare.c_str(), n, b, nullptr); });
  if (full.empty()) return path;
  if (pathtext::IsSeparator(path.back()) && full.back() != '\\') full += '\\';
  return full;
}

bool IsFullPath(const std::string& path) { return pathtext::IsFullPath(path); }

std::optional<VolumeFacts> VolumeFactsOf(const std::string& volume) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(volume.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  const bool sized = GetDiskFreeSpaceA(volume.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters);
  return VolumeFacts{available.QuadPart, sized ? uint64_t{sectorsPerCluster} * bytesPerSector : 4096};
}

namespace {
FileFacts FactsAbout(const std::string& path) {
  FileFacts facts;
  // No access asked: a file its owner holds open without sharing answers too.
  OwnedHandle file{CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.valid() && GetFileInformationByHandle(file.get(), &info)) {
    facts.identity = FileIdentity{info.dwVolumeSerialNumber,
                                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
  facts.fullPath = QueryText([&](char* b, DWORD n) { return GetFullPathNameA(path.c_str(), n, b, nullptr); });
  // Letters beyond ASCII fold as the system's code page has them.
  facts.fullPath = winfile::FoldAsSystem(facts.fullPath);
  return facts;
}
}  // namespace

bool SameFile(const std::string& a, const std::string& b) { return SameFile(FactsAbout(a), FactsAbout(b)); }

namespace {
// Sums what passes through on its way into the copy: the sum of what was
// written, taken at no extra read.
class SummingSource final : public ByteSource {
 public:
  explicit SummingSource(ByteSource& inner) : inner_(inner) {}
  bool Read(char* buffer, unsigned long size, unsigned long* got) override {
    if (!inner_.Read(buffer, size, got)) return false;
    sum_ = crc32(sum_, reinterpret_cast<const Bytef*>(buffer), static_cast<uInt>(*got));
    return true;
  }
  uint32_t sum() const { return static_cast<uint32_t>(sum_); }

 private:
  ByteSource& inner_;
  uLong sum_ = crc32(0, nullptr, 0);
};
}  // namespace

bool CopyFileWhole(ByteSource& source, const std::string& target, uint32_t* contentSum) {
  SummingSource summing(source);
  if (!winfile::CopyWhole(summing, target)) return false;
  if (contentSum) *contentSum = summing.sum();
  return true;
}

bool CopyFileWhole(const std::string& sourcePath, const std::string& target, uint32_t* contentSum) {
  // A file copied onto itself is in place already; replacing the very file
  // being read would fail.
  if (SameFile(sourcePath, target)) return FilePresent(sourcePath);
  winfile::FileSource source(sourcePath);
  return source.opened() && CopyFileWhole(source, target, contentSum);
}

std::string GetPathFolder(const std::string& path) { return pathtext::FolderOf(path); }
std::string GetPathFolderTrimmed(const std::string& path) { return pathtext::FolderOfTrimmed(path); }
std::string GetPathFileName(const std::string& path) { return pathtext::FileNameOf(path); }
std::string GetPathExtension(const std::string& path) { return pathtext::ExtensionOf(path); }

bool RemoveKeptAside(const std::string& path) { return winfile::RemoveEvenReadOnly(path); }

bool ReachedAsNamed(const std::string& path) {
  const std::string bare = pathtext::IsSeparator(path.back()) ? GetPathFolderTrimmed(path) : path;
  return winfile::WhatIsAt(bare).kind != winfile::PathKind::kLink && winfile::ReachedAsItself(bare);
}

bool MergeKeptFolder(const std::string& aside, const std::string& folder, std::vector<NotDone>& failures,
                     const std::set<std::string>& stay, const std::set<std::string>& replaced, bool madeThisRun) {
  // Never through a link: what is renamed into a link's name lands where it leads.
  const auto reached = [&](const std::string& path) {
    return madeThisRun ? winfile::WhatIsAt(GetPathFolderTrimmed(path)).kind != winfile::PathKind::kLink
                       : ReachedAsNamed(path);
  };
  if (!reached(aside)) {
    failures.push_back({aside, "a link or junction is there now, so nothing is moved from it"});
    return false;
  }
  if (!reached(folder)) {
    failures.push_back({aside, "nothing is moved into " + folder + ": a link or junction is there now"});
    return false;
  }
  // Nothing of the folder is left where it was: it goes back whole.
  if (!PathTaken(folder)) {
    if (winfile::MoveFolderAside(GetPathFolderTrimmed(aside), GetPathFolderTrimmed(folder))) return true;
    failures.push_back({aside, SystemReason(GetLastError())});
    return false;
  }
  const size_t before = failures.size();
  for (const winfile::FolderEntry& entry : winfile::ListFolder(aside)) {
    if (entry.folder()) continue;
    const std::string from = aside + entry.name, to = folder + entry.name;
    if (stay.count(winfile::FoldAsSystem(from))) continue;
    const winfile::PathState there = winfile::WhatIsAt(to);
    // The installation's own file in its place: the kept one is what it replaced.
    if (there.kind == winfile::PathKind::kFile && replaced.count(winfile::FoldAsSystem(to))) {
      if (!RemoveKeptAside(from)) failures.push_back({from, SystemReason(GetLastError())});
      continue;
    }
    if (winfile::MoveAside(from, to)) continue;
    const DWORD error = GetLastError();
    const std::string what = there.kind == winfile::PathKind::kFolder ? "a folder"
                             : there.kind == winfile::PathKind::kLink ? "a link"
                                                                       : "another file";
    failures.push_back({from, there.taken() ? what + " is at " + to + " now: both are kept" : SystemReason(error)});
  }
  if (failures.size() == before && !winfile::RemoveEmptyFolder(aside)) {
    failures.push_back({aside, SystemReason(GetLastError())});
  }
  return failures.size() == before;
}

namespace {
// A log this product's installer wrote before: it may be replaced.
bool IsOurLog(const std::string& path) {
  constexpr std::string_view kStart = "Dravik2 installation";
  OwnedHandle file{winfile::OpenPath(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT)};
  char start[kStart.size()] = {};
  DWORD got = 0;
  return file.valid() && ReadFile(file.get(), start, sizeof start, &got, nullptr) && got == sizeof start &&
         std::string_view(start, got) == kStart;
}
}  // namespace

std::string WriteLogFile(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = folder + name;
  if (IsOurLog(path)) {
    if (WriteWholeFile(path, text)) return path;
    // Cut short (a full disk): an earlier log of ours, already emptied, is
    // no log; it goes rather than stay as an empty file.
    winfile::RemoveFile(path);
  }
  return WriteNewFile(folder, name, text);
}

std::int32_t RunAndWait(const std::string& commandLine) {
  STARTUPINFOA startup{};  // 68 bytes, only the size set
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string line = commandLine;  // CreateProcessA may write into its command line
  // Without a process there is nothing to wait for: answer at once.
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, NORMAL_PRIORITY_CLASS, nullptr, nullptr,
                      &startup, &process))
    return kProgramNotStarted;
  OwnedHandle processHandle{process.hProcess};
  OwnedHandle threadHandle{process.hThread};
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD exitCode = 0;
  if (!GetExitCodeProcess(process.hProcess, &exitCode)) return kProgramNotStarted;
  return static_cast<std::int32_t>(exitCode);
}

}  // namespace wiz
