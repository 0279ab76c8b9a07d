#include "file_system.h"

#include "open_file_ops.h"
#include "path_text.h"

namespace winfile {

namespace {

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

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
      file = Handle{CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, flags, nullptr)};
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
    if (made() && !placed) DeleteFileA(path.c_str());
  }
};

}  // namespace

std::string FoldAsSystem(const std::string& text) {
  std::string folded = text;
  if (!folded.empty()) CharUpperBuffA(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

PathState WhatIsAt(const std::string& path) {
  PathState state;
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (path.empty() || !GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return state;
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
  Handle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr)};
  return file.valid() && file.Close();
}

bool MakeFolder(const std::string& path) { return CreateDirectoryA(path.c_str(), nullptr) != 0; }

FileSource::FileSource(const std::string& path)
    : file_{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                        nullptr)} {}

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

bool MoveAside(const std::string& from, const std::string& to) { return RenameFile(from, to); }

bool MoveFolderAside(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
}

bool MoveOver(const std::string& from, const std::string& to) {
  return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::vector<FolderEntry> ListFolder(const std::string& folder) {
  std::vector<FolderEntry> entries;
  WIN32_FIND_DATAA found{};
  const std::string pattern = folder.empty() ? std::string("*") : pathtext::WithTrailingSeparator(folder) + "*";
  const FindHandle search{FindFirstFileA(pattern.c_str(), &found)};
  if (!search.valid()) return entries;
  do {
    const std::string name = found.cFileName;
    if (name != "." && name != "..") entries.push_back({name, found.dwFileAttributes});
  } while (FindNextFileA(search.get(), &found));
  return entries;
}

bool RemoveFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

bool RemoveEvenReadOnly(const std::string& path) {
  if (RemoveFile(path)) return true;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  if (SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) && RemoveFile(path)) return true;
  const DWORD error = GetLastError();
  SetFileAttributesA(path.c_str(), attributes);
  SetLastError(error);
  return false;
}

bool RemoveEmptyFolder(const std::string& path) { return RemoveDirectoryA(path.c_str()) != 0; }

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  Handle file{CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!file.valid()) return false;
  const bool ok = WriteAll(file.get(), text);
  return file.Close() && ok;
}

std::string WriteNewFile(const std::string& folder, const std::string& name, const std::string& text) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int n = 1; n <= 99; ++n) {
    const std::string path = folder + (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + extension);
    Handle file{CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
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
