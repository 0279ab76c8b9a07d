#include "file_system.h"

#include "open_file_ops.h"
#include "path_text.h"

namespace winfile {

namespace {

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// The system call for `path`: the ANSI one as always, or the wide one with
// the long form where the path is longer than the ANSI calls take.
template <typename Ansi, typename Wide>
auto ForPath(const std::string& path, Ansi ansi, Wide wide) {
  const std::wstring longForm = LongPathW(path);
  return longForm.empty() ? ansi(path.c_str()) : wide(longForm.c_str());
}
// The same for a call on two paths: wide for both when either is long.
template <typename Ansi, typename Wide>
auto ForPaths(const std::string& a, const std::string& b, Ansi ansi, Wide wide) {
  const bool anyLong = !LongPathW(a).empty() || !LongPathW(b).empty();
  return anyLong ? wide(WidePath(a).c_str(), WidePath(b).c_str()) : ansi(a.c_str(), b.c_str());
}

// A new file of a name nobody uses, open for writing, deleted at the end
// unless it was moved into place.
struct Temporary {
  std::string path;
  Handle file;
  bool placed = false;
  bool provisional = false;  // the system removes it if the process ends first

  // GetTempFileName is not used: Wine's answers success even when it could
  // not make the file. A throwaway temporary goes with its handle, even when
  // the process is ended on the way.
  enum Use { kToPlace, kThrowaway };
  Temporary(const std::string& folder, Use use) {
    const std::string within = folder.empty() ? folder : pathtext::WithTrailingSeparator(folder);
    const std::string stem = within + "~dv" + std::to_string(GetCurrentProcessId()) + "_";
    for (unsigned n = 0; n < 1000; ++n) {
      const std::string name = stem + std::to_string(n) + ".tmp";
      const DWORD flags = FILE_ATTRIBUTE_NORMAL | (use == kThrowaway ? FILE_FLAG_DELETE_ON_CLOSE : 0);
      file = Handle{OpenPath(name, GENERIC_WRITE | DELETE, 0, CREATE_NEW, flags)};
      if (file.valid()) {
        path = name;
        // Killed while it is incomplete, the process leaves nothing behind
        // (where the system cannot mark it, the destructor is all there is).
        if (use == kToPlace) provisional = MarkForDeletion(file.get(), true);
        return;
      }
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return;
    }
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  bool made() const { return !path.empty(); }
  // Its data on the disk, and the deletion mark taken back: what a crash
  // after the rename over the target leaves is the whole new file. Called
  // just before that rename.
  bool MakeLasting() {
    if (!FlushFileBuffers(file.get())) return false;
    return !provisional || MarkForDeletion(file.get(), false);
  }
  bool Close() { return file.Close(); }  // a delayed write error shows here
  ~Temporary() {
    file.Close();
    if (made() && !placed) RemoveFile(path);
  }
};

}  // namespace

HANDLE OpenPath(const std::string& path, DWORD access, DWORD share, DWORD disposition, DWORD flags) {
  return ForPath(
      path, [&](const char* p) { return CreateFileA(p, access, share, nullptr, disposition, flags, nullptr); },
      [&](const wchar_t* p) { return CreateFileW(p, access, share, nullptr, disposition, flags, nullptr); });
}

std::string FoldAsSystem(const std::string& text) {
  std::string folded = text;
  if (!folded.empty()) CharUpperBuffA(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

PathState WhatIsAt(const std::string& path) {
  PathState state;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  const bool found = !path.empty() && ForPath(
      path, [&](const char* p) { return GetFileAttributesExA(p, GetFileExInfoStandard, &info); },
      [&](const wchar_t* p) { return GetFileAttributesExW(p, GetFileExInfoStandard, &info); });
  if (!found) return state;
  state.attributes = info.dwFileAttributes;
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    state.kind = PathKind::kLink;
    state.linkAsFolder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    state.kind = PathKind::kFolder;
  } else {
    state.kind = PathKind::kFile;
    state.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    state.writeTime = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  }
  return state;
}

bool OpensForReading(const std::string& path) {
  // Opening a folder without backup semantics fails.
  Handle file{OpenPath(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)};
  return file.valid() && file.Close();
}

bool MakeFolder(const std::string& path) {
  return ForPath(
      path, [](const char* p) { return CreateDirectoryA(p, nullptr); },
      [](const wchar_t* p) { return CreateDirectoryW(p, nullptr); }) != 0;
}

FileSource::FileSource(const std::string& path)
    : file_{OpenPath(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN)} {}

bool FileSource::Read(char* buffer, unsigned long size, unsigned long* got) {
  DWORD n = 0;
  const bool ok = ReadFile(file_.get(), buffer, size, &n, nullptr) != 0;
  *got = n;
  return ok;
}

bool CopyWhole(ByteSource& source, const std::string& target) {
  const std::string folder = pathtext::FolderOf(target);
  Temporary temporary(folder.empty() ? "." : folder, Temporary::kToPlace);
  if (!temporary.made()) return false;
  std::string buffer(64 << 10, '\0');
  for (;;) {
    unsigned long got = 0;
    if (!source.Read(buffer.data(), static_cast<unsigned long>(buffer.size()), &got)) return false;
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(temporary.file.get(), buffer.data(), got, &written, nullptr) || written != got) return false;
  }
  if (!temporary.MakeLasting() || !temporary.Close()) return false;
  // A rename within one folder: the target is either the old file or the new one.
  temporary.placed = MoveOver(temporary.path, target);
  return temporary.placed;
}

bool ReadPieces(HANDLE file, const std::function<bool(std::string_view)>& take) {
  std::string piece(64 << 10, '\0');
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr)) return false;
    if (got == 0 || !take(std::string_view(piece.data(), got))) return true;
  }
}

bool CopyWhole(const std::string& sourcePath, const std::string& target) {
  FileSource source(sourcePath);
  return source.opened() && CopyWhole(source, target);
}

bool FolderWritable(const std::string& folder) {
  Temporary probe(folder, Temporary::kThrowaway);
  return probe.made() && probe.Close();
}

// Through a handle of its own, opened at the name itself: a link is renamed,
// not what it leads to.
bool MoveAside(const std::string& from, const std::string& to) {
  constexpr DWORD kShare = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  Handle file{OpenPath(from, DELETE, kShare, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT)};
  if (!file.valid()) return false;
  const bool renamed = RenameOpenFile(file.get(), to, false);
  const DWORD error = GetLastError();
  file.Close();
  // Where the call is missing (XP, which takes no long names here either),
  // the rename the system has always had.
  if (!renamed && error == ERROR_CALL_NOT_IMPLEMENTED) return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
  SetLastError(error);
  return renamed;
}

bool MoveFolderAside(const std::string& from, const std::string& to) {
  return ForPaths(
      from, to, [](const char* a, const char* b) { return MoveFileExA(a, b, 0); },
      [](const wchar_t* a, const wchar_t* b) { return MoveFileExW(a, b, 0); }) != 0;
}

bool MoveOver(const std::string& from, const std::string& to) {
  return ForPaths(
      from, to, [](const char* a, const char* b) { return MoveFileExA(a, b, MOVEFILE_REPLACE_EXISTING); },
      [](const wchar_t* a, const wchar_t* b) { return MoveFileExW(a, b, MOVEFILE_REPLACE_EXISTING); }) != 0;
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  const std::string pattern = folder.empty() ? std::string("*") : pathtext::WithTrailingSeparator(folder) + "*";
  const auto add = [&entries](std::string name, DWORD attributes) {
    if (name != "." && name != "..") entries.push_back({std::move(name), attributes});
  };
  if (const std::wstring longPattern = LongPathW(pattern); !longPattern.empty()) {
    WIN32_FIND_DATAW found{};
    const FindHandle search{FindFirstFileW(longPattern.c_str(), &found)};
    if (!search.valid()) return entries;
    do {
      add(NarrowName(found.cFileName), found.dwFileAttributes);
    } while (FindNextFileW(search.get(), &found));
    return entries;
  }
  WIN32_FIND_DATAA found{};
  const FindHandle search{FindFirstFileA(pattern.c_str(), &found)};
  if (!search.valid()) return entries;
  do {
    add(found.cFileName, found.dwFileAttributes);
  } while (FindNextFileA(search.get(), &found));
  return entries;
}

bool RemoveFile(const std::string& path) {
  return ForPath(path, [](const char* p) { return DeleteFileA(p); }, [](const wchar_t* p) { return DeleteFileW(p); }) != 0;
}

namespace {
DWORD AttributesOf(const std::string& path) {
  return ForPath(
      path, [](const char* p) { return GetFileAttributesA(p); }, [](const wchar_t* p) { return GetFileAttributesW(p); });
}
bool SetAttributes(const std::string& path, DWORD attributes) {
  return ForPath(
      path, [&](const char* p) { return SetFileAttributesA(p, attributes); },
      [&](const wchar_t* p) { return SetFileAttributesW(p, attributes); }) != 0;
}
}  // namespace

bool RemoveEvenReadOnly(const std::string& path) {
  if (RemoveFile(path)) return true;
  const DWORD attributes = AttributesOf(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  if (SetAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY) && RemoveFile(path)) return true;
  const DWORD error = GetLastError();
  SetAttributes(path, attributes);
  SetLastError(error);
  return false;
}

bool RemoveEmptyFolder(const std::string& path) {
  return ForPath(
      path, [](const char* p) { return RemoveDirectoryA(p); }, [](const wchar_t* p) { return RemoveDirectoryW(p); }) != 0;
}

bool SetPathAttributes(const std::string& path, DWORD attributes) { return SetAttributes(path, attributes); }

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  if (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) return false;
  if (written == bytes.size()) return true;
  // Wine answers a write that filled the disk with success and fewer bytes.
  SetLastError(ERROR_DISK_FULL);
  return false;
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  Handle file{OpenPath(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL)};
  if (!file.valid()) return false;
  const bool ok = WriteAll(file.get(), text);
  return file.Close() && ok;
}

std::string WriteNewFile(const std::string& folder, const std::string& name, const std::string& text) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int n = 1; n <= 99; ++n) {
    const std::string path = folder + (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + extension);
    Handle file{OpenPath(path, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL)};
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return {};
    }
    if (WriteAll(file.get(), text) && file.Close()) return path;
    // Closed first: the handle shares nothing, so while it is open the file
    // cannot go, and a full disk would leave an empty log behind.
    file.Close();
    RemoveFile(path);
    return {};
  }
  return {};
}

std::string SystemReason(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n && text ? std::string(text, n) : "system error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  return reason;
}

}  // namespace winfile
