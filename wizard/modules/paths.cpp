// Platform folders, path splitting and running programs for the wizard.
#include "modules/paths.h"

#include <zlib.h>

#include <windows.h>

#include <string_view>

#include "modules/same_file.h"
#include "open_file_ops.h"

namespace wiz {

namespace {

constexpr DWORD kFolderBufferChars = 400;

// Asks a kernel routine that writes text into a buffer and answers its length,
// or the size it needs when the buffer is too small. A longer answer gets a
// buffer that fits instead of being read past the end of the first one.
template <typename Query>
std::string QueryText(Query query) {
  std::string buffer(kFolderBufferChars, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = query(buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return buffer.substr(0, n);
    buffer.assign(n + 1, '\0');
  }
  return {};
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Position of the last separator, or npos.
size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

class FileSource final : public ByteSource {
 public:
  explicit FileSource(const std::string& path)
      : file_{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr)} {}
  bool opened() const { return file_.h != INVALID_HANDLE_VALUE; }
  bool Read(char* buffer, unsigned long size, unsigned long* got) override {
    DWORD n = 0;
    const bool ok = ReadFile(file_.h, buffer, size, &n, nullptr) != 0;
    *got = n;
    return ok;
  }

 private:
  OwnedHandle file_;
};


// A new file of a name nobody uses, open for writing, deleted at the end
// unless it was moved into place.
struct Temporary {
  std::string path;
  OwnedHandle file{INVALID_HANDLE_VALUE};
  bool placed = false;
  bool provisional = false;  // the system removes it if the process ends first

  // GetTempFileName is not used: Wine's answers success even when it could
  // not make the file. A throwaway temporary goes with its handle, even when
  // the process is ended on the way.
  enum Use { kToPlace, kThrowaway };
  Temporary(std::string folder, Use use) {
    if (!folder.empty() && !IsSeparator(folder.back())) folder += '\\';
    const std::string stem = folder + "~dv" + std::to_string(GetCurrentProcessId()) + "_";
    for (unsigned n = 0; n < 1000; ++n) {
      const std::string name = stem + std::to_string(n) + ".tmp";
      const DWORD flags = FILE_ATTRIBUTE_NORMAL | (use == kThrowaway ? FILE_FLAG_DELETE_ON_CLOSE : 0);
      file.h = CreateFileA(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, flags, nullptr);
      if (file.h != INVALID_HANDLE_VALUE) {
        path = name;
        // Killed while it is incomplete, the process leaves nothing behind
        // (where the system cannot mark it, the destructor is all there is).
        if (use == kToPlace) provisional = winfile::MarkForDeletion(file.h, true);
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
    if (!FlushFileBuffers(file.h)) return false;
    return !provisional || winfile::MarkForDeletion(file.h, false);
  }
  bool Close() { return file.Close(); }  // a delayed write error shows here
  ~Temporary() {
    file.Close();
    if (made() && !placed) DeleteFileA(path.c_str());
  }
};

}  // namespace

bool WriteAll(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) && written == bytes.size();
}

bool WriteWholeFile(const std::string& path, const std::string& text) {
  OwnedHandle file{CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!file.valid()) return false;
  const bool ok = WriteAll(file.h, text);
  return file.Close() && ok;
}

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

bool FileFound(const std::string& path) {
  // Opening a folder without backup semantics fails, so a folder is "not there".
  OwnedHandle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  return file.valid() && file.Close();
}

bool FilePresent(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool PathTaken(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FullPath(const std::string& path) {
  // A folder is resolved without its final separator, so that the blanks
  // and dots that end its own name go as they do when it is made.
  std::string bare = path;
  while (bare.size() > 1 && IsSeparator(bare.back())) bare.pop_back();
  if (bare.empty()) return path;
  if (bare.size() == 2 && bare[1] == ':') bare += '\\';  // "C:" alone is the drive's current folder
  std::string full = QueryText([&](char* b, DWORD n) { return GetFullPathNameA(bare.c_str(), n, b, nullptr); });
  if (full.empty()) return path;
  if (IsSeparator(path.back()) && full.back() != '\\') full += '\\';
  return full;
}

bool IsFullPath(const std::string& path) {
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && IsSeparator(path[2]);
  const bool network = path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
  return drive || network;
}

std::optional<VolumeFacts> VolumeFactsOf(const std::string& volume) {
  ULARGE_INTEGER available{};
  if (!GetDiskFreeSpaceExA(volume.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  const bool sized = GetDiskFreeSpaceA(volume.c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters);
  return VolumeFacts{available.QuadPart, sized ? uint64_t{sectorsPerCluster} * bytesPerSector : 4096};
}

bool FolderWritable(const std::string& folder) {
  Temporary probe(folder, Temporary::kThrowaway);
  return probe.made() && probe.Close();
}

namespace {
FileFacts FactsAbout(const std::string& path) {
  FileFacts facts;
  // No access asked: a file its owner holds open without sharing answers too.
  OwnedHandle file{CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file.h, &info)) {
    facts.identity = FileIdentity{info.dwVolumeSerialNumber,
                                  (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  }
  facts.fullPath = QueryText([&](char* b, DWORD n) { return GetFullPathNameA(path.c_str(), n, b, nullptr); });
  // Letters beyond ASCII fold as the system's code page has them.
  if (!facts.fullPath.empty()) CharUpperBuffA(facts.fullPath.data(), static_cast<DWORD>(facts.fullPath.size()));
  return facts;
}
}  // namespace

bool SameFile(const std::string& a, const std::string& b) { return SameFile(FactsAbout(a), FactsAbout(b)); }

bool CopyFileWhole(ByteSource& source, const std::string& target, uint32_t* contentSum) {
  const std::string folder = GetPathFolder(target);
  Temporary temporary(folder.empty() ? "." : folder, Temporary::kToPlace);
  if (!temporary.made()) return false;
  std::string buffer(64 << 10, '\0');
  uLong sum = crc32(0, nullptr, 0);
  for (;;) {
    unsigned long got = 0;
    if (!source.Read(buffer.data(), static_cast<unsigned long>(buffer.size()), &got)) return false;
    if (got == 0) break;
    DWORD written = 0;
    if (!WriteFile(temporary.file.h, buffer.data(), got, &written, nullptr) || written != got) return false;
    sum = crc32(sum, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(got));
  }
  if (contentSum) *contentSum = static_cast<uint32_t>(sum);
  if (!temporary.MakeLasting() || !temporary.Close()) return false;
  // A rename within one folder: the target is either the old file or the new one.
  temporary.placed = MoveFileExA(temporary.path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  return temporary.placed;
}

bool CopyFileWhole(const std::string& sourcePath, const std::string& target, uint32_t* contentSum) {
  // A file copied onto itself is in place already; replacing the very file
  // being read would fail.
  if (SameFile(sourcePath, target)) return FilePresent(sourcePath);
  FileSource source(sourcePath);
  return source.opened() && CopyFileWhole(source, target, contentSum);
}

std::string GetPathFolder(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

std::string GetPathFolderTrimmed(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p);
}

std::string GetPathFileName(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(p + 1);
}

std::string GetPathExtension(const std::string& path) {
  for (size_t i = path.size(); i-- > 0;) {
    if (IsSeparator(path[i])) return {};
    if (path[i] == '.') return path.substr(i + 1);
  }
  return {};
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
