// Win32 side of file_io.h, for dvzip.dll. ANSI paths, explicit 64-bit offsets
// on every read and write so that no file pointer state is shared.
#include "file_io.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <utility>
#include <vector>

namespace dvzip {
namespace {

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
constexpr intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE

OVERLAPPED At(uint64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(offset);
  o.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return o;
}

// Renaming through an open handle came with Vista; the library still loads
// on XP, so the function is looked up and its record declared here.
struct RenameInformation {
  BOOL ReplaceIfExists;
  HANDLE RootDirectory;
  DWORD FileNameLength;  // in bytes
  WCHAR FileName[1];
};
constexpr int kFileRenameInfo = 3;  // FILE_INFO_BY_HANDLE_CLASS
struct DispositionInformation {
  BOOLEAN DeleteFile;
};
constexpr int kFileDispositionInfo = 4;
using SetInformationByHandle = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

SetInformationByHandle SetInformation() {
  static const auto found = reinterpret_cast<SetInformationByHandle>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  return found;
}

// The volume's sizes, asked through a file on it (FILE_FS_FULL_SIZE_INFORMATION).
struct FullSizeInformation {
  LARGE_INTEGER totalUnits;
  LARGE_INTEGER callerAvailableUnits;
  LARGE_INTEGER actualAvailableUnits;
  ULONG sectorsPerUnit;
  ULONG bytesPerSector;
};
constexpr int kFileFsFullSizeInformation = 7;  // FS_INFORMATION_CLASS
using QueryVolumeInformation = LONG(WINAPI*)(HANDLE, IO_STATUS_BLOCK*, void*, ULONG, int);

QueryVolumeInformation QueryVolume() {
  static const auto found = reinterpret_cast<QueryVolumeInformation>(reinterpret_cast<void (*)()>(
      ::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryVolumeInformationFile")));
  return found;
}

bool MarkForDeletion(HANDLE h, bool remove) {
  const SetInformationByHandle setInformation = SetInformation();
  DispositionInformation disposition{static_cast<BOOLEAN>(remove)};
  return setInformation && setInformation(h, kFileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// ReadFile/WriteFile take 32-bit counts; big requests go in slices.
constexpr size_t kMaxSlice = 1u << 30;

bool WriteAllAt(HANDLE h, uint64_t offset, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    DWORD slice = static_cast<DWORD>(n < kMaxSlice ? n : kMaxSlice);
    OVERLAPPED o = At(offset);
    DWORD done = 0;
    if (!::WriteFile(h, p, slice, &done, &o) || done == 0) return false;
    p += done;
    n -= done;
    offset += done;
  }
  return true;
}

}  // namespace

InputFile::InputFile(InputFile&& other) noexcept
    : handle(std::exchange(other.handle, kNoHandle)), size(std::exchange(other.size, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle = std::exchange(other.handle, kNoHandle);
    size = std::exchange(other.size, 0);
  }
  return *this;
}

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path) {
  Close();
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER length{};
  if (::GetFileType(h) != FILE_TYPE_DISK || !::GetFileSizeEx(h, &length)) {
    ::CloseHandle(h);
    return false;
  }
  handle = reinterpret_cast<intptr_t>(h);
  size = static_cast<uint64_t>(length.QuadPart);
  return true;
}

bool InputFile::IsOpen() const { return handle != kNoHandle; }

long long InputFile::ReadSomeAt(uint64_t offset, void* buffer, size_t n) const {
  DWORD slice = static_cast<DWORD>(n < kMaxSlice ? n : kMaxSlice);
  OVERLAPPED o = At(offset);
  DWORD got = 0;
  if (!::ReadFile(H(handle), buffer, slice, &got, &o)) {
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

void InputFile::Close() {
  if (handle != kNoHandle) ::CloseHandle(H(handle));
  handle = kNoHandle;
  size = 0;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle(std::exchange(other.handle, kNoHandle)), position(std::exchange(other.position, 0)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle = std::exchange(other.handle, kNoHandle);
    position = std::exchange(other.position, 0);
  }
  return *this;
}

OutputFile::~OutputFile() { Close(); }

bool OutputFile::CreateNew(const std::string& path) {
  Close();
  // DELETE access lets RenameTo rename the file through this handle.
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  // A name such as "COM1" or "NUL" opens a device wherever it stands; only a
  // file on disk is written.
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return false;
  }
  handle = reinterpret_cast<intptr_t>(h);
  position = 0;
  return true;
}

OutputFile::Made OutputFile::CreateProvisional(const std::string& path) {
  Close();
  if (!SetInformation()) return Made::kUnsupported;
  // DELETE access lets the handle mark the file for deletion and take it back.
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    switch (::GetLastError()) {
      case ERROR_FILE_EXISTS:
      case ERROR_ALREADY_EXISTS: return Made::kExists;
      case ERROR_PATH_NOT_FOUND: return Made::kNoFolder;
      default: return Made::kFailed;
    }
  }
  // Only a file on disk is written ("COM1" opens a device wherever it stands).
  if (::GetFileType(h) != FILE_TYPE_DISK) {
    ::CloseHandle(h);
    return Made::kFailed;
  }
  // The file was made by this call: one that cannot be made provisional
  // goes again rather than stay behind empty.
  if (!MarkForDeletion(h, true)) {
    ::CloseHandle(h);
    ::DeleteFileA(path.c_str());
    return Made::kFailed;
  }
  handle = reinterpret_cast<intptr_t>(h);
  position = 0;
  return Made::kCreated;
}

bool OutputFile::MakeProvisional() { return handle != kNoHandle && MarkForDeletion(H(handle), true); }

bool OutputFile::Keep() { return handle != kNoHandle && MarkForDeletion(H(handle), false); }

bool OutputFile::IsOpen() const { return handle != kNoHandle; }

bool OutputFile::Write(const void* data, size_t n) {
  if (!WriteAllAt(H(handle), position, data, n)) return false;
  position += n;
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  return WriteAllAt(H(handle), offset, data, n);
}

bool OutputFile::Truncate(uint64_t length) {
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(length);
  if (!::SetFilePointerEx(H(handle), to, nullptr, FILE_BEGIN) || !::SetEndOfFile(H(handle))) {
    return false;
  }
  position = length;
  return true;
}

bool OutputFile::RenameTo(const std::string& path) {
  const SetInformationByHandle setInformation = SetInformation();
  if (!setInformation || handle == kNoHandle || path.empty()) return false;
  // The name goes wide through the code page the ANSI file functions use.
  const UINT codePage = ::AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  const int chars = ::MultiByteToWideChar(codePage, 0, path.c_str(), -1, nullptr, 0);
  if (chars <= 0) return false;
  const size_t nameBytes = static_cast<size_t>(chars) * sizeof(WCHAR);
  std::vector<unsigned char> buffer(offsetof(RenameInformation, FileName) + nameBytes);
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  if (::MultiByteToWideChar(codePage, 0, path.c_str(), -1, info->FileName, chars) != chars) return false;
  info->ReplaceIfExists = TRUE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes - sizeof(WCHAR));  // without the terminator
  return setInformation(H(handle), kFileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool OutputFile::Close() {
  if (handle == kNoHandle) return true;
  bool ok = ::CloseHandle(H(handle)) != 0;
  handle = kNoHandle;
  position = 0;
  return ok;
}

bool ReadDosTime(const std::string& path, DosTime& out) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  FILETIME local{};
  WORD date = 0, time = 0;
  if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info) ||
      !::FileTimeToLocalFileTime(&info.ftLastWriteTime, &local) ||
      !::FileTimeToDosDateTime(&local, &date, &time)) {
    return false;
  }
  out.time = time;
  out.date = date;
  return true;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return ::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool RemoveFile(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

bool PathExists(const std::string& path) {
  return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsFolder(const std::string& path) {
  DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

FolderMade MakeFolder(const std::string& path) {
  if (::CreateDirectoryA(path.c_str(), nullptr)) return FolderMade::kMade;
  switch (::GetLastError()) {
    case ERROR_PATH_NOT_FOUND: return FolderMade::kMissingParent;
    case ERROR_ALREADY_EXISTS: return IsFolder(path) ? FolderMade::kAlreadyThere : FolderMade::kFailed;
    default: return FolderMade::kFailed;
  }
}

uint32_t ProcessNumber() { return ::GetCurrentProcessId(); }

bool OutputFile::FreeSpace(uint64_t& bytes) const {
  // What the file's volume leaves to this caller, after disk quotas: the
  // same answer as GetDiskFreeSpaceEx for its folder.
  const QueryVolumeInformation queryVolume = QueryVolume();
  IO_STATUS_BLOCK status{};
  FullSizeInformation size{};
  if (!queryVolume || handle == kNoHandle ||
      queryVolume(H(handle), &status, &size, sizeof size, kFileFsFullSizeInformation) < 0) {
    return false;
  }
  bytes = static_cast<uint64_t>(size.callerAvailableUnits.QuadPart) * size.sectorsPerUnit * size.bytesPerSector;
  return true;
}
}  // namespace dvzip
