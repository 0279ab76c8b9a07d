// Win32 side of file_io.h, for dvzip.dll. ANSI paths, explicit 64-bit offsets
// on every read and write so that no file pointer state is shared.
#include "file_io.h"

#include <windows.h>
#include <winternl.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "open_file_ops.h"

namespace dvzip {
namespace {

HANDLE H(intptr_t h) { return reinterpret_cast<HANDLE>(h); }
constexpr intptr_t kNoHandle = -1;  // INVALID_HANDLE_VALUE

// A function of a system DLL that not every version has, or that no import
// library declares: looked up by name, nullptr where it is missing.
template <typename Fn>
Fn SystemFunction(const char* module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(::GetProcAddress(::GetModuleHandleA(module), name)));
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
  static const auto found = SystemFunction<QueryVolumeInformation>("ntdll.dll", "NtQueryVolumeInformationFile");
  return found;
}

// Reads and writes at an explicit offset go straight to the system's own
// calls: ReadFile and WriteFile with an OVERLAPPED record name it as the
// completion key, and Wine then reports every such transfer to its server,
// one round trip per read or write on top of the transfer itself.
using TransferAt = LONG(WINAPI*)(HANDLE, HANDLE, void*, void*, IO_STATUS_BLOCK*, void*, ULONG, LARGE_INTEGER*,
                                 ULONG*);
constexpr LONG kStatusEndOfFile = static_cast<LONG>(0xC0000011);

// Bytes moved, 0 at the end of the file, or -1 on error.
long long TransferAtOffset(TransferAt transfer, HANDLE h, uint64_t offset, void* buffer, ULONG n) {
  if (!transfer) return -1;
  IO_STATUS_BLOCK status{};
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  const LONG result = transfer(h, nullptr, nullptr, nullptr, &status, buffer, n, &at, nullptr);
  if (result == kStatusEndOfFile) return 0;
  if (result < 0) return -1;
  return static_cast<long long>(status.Information);
}

long long ReadAtOffset(HANDLE h, uint64_t offset, void* buffer, ULONG n) {
  static const auto read = SystemFunction<TransferAt>("ntdll.dll", "NtReadFile");
  return TransferAtOffset(read, h, offset, buffer, n);
}

long long WriteAtOffset(HANDLE h, uint64_t offset, const void* data, ULONG n) {
  static const auto write = SystemFunction<TransferAt>("ntdll.dll", "NtWriteFile");
  return TransferAtOffset(write, h, offset, const_cast<void*>(data), n);
}

// Transfers take 32-bit counts; big requests go in slices.
constexpr size_t kMaxSlice = 1u << 30;

bool WriteAllAt(HANDLE h, uint64_t offset, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    const auto slice = static_cast<ULONG>(n < kMaxSlice ? n : kMaxSlice);
    const long long done = WriteAtOffset(h, offset, p, slice);
    if (done <= 0) return false;
    p += done;
    n -= static_cast<size_t>(done);
    offset += static_cast<uint64_t>(done);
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
  return ReadAtOffset(H(handle), offset, buffer, static_cast<ULONG>(n < kMaxSlice ? n : kMaxSlice));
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

OutputFile::Made OutputFile::CreateAt(const std::string& path, bool provisional) {
  Close();
  if (provisional && !winfile::HasHandleCalls()) return Made::kUnsupported;
  // DELETE access lets the handle mark the file for deletion, take the mark
  // back, and rename the file (RenameTo).
  HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  if (provisional && !winfile::MarkForDeletion(h, true)) {
    ::CloseHandle(h);
    ::DeleteFileA(path.c_str());
    return Made::kFailed;
  }
  handle = reinterpret_cast<intptr_t>(h);
  position = 0;
  return Made::kCreated;
}

bool OutputFile::MakeProvisional() { return handle != kNoHandle && winfile::MarkForDeletion(H(handle), true); }

bool OutputFile::Keep() { return handle != kNoHandle && winfile::MarkForDeletion(H(handle), false); }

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
  return handle != kNoHandle && winfile::RenameOpenFile(H(handle), path, true);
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

bool RemoveEmptyFolder(const std::string& path) { return ::RemoveDirectoryA(path.c_str()) != 0; }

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
