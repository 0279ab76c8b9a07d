#include "nt_calls.h"

#include <winternl.h>

#include <atomic>
#include <cstring>
#include <vector>

extern "C" {
NTSTATUS NTAPI NtQueryVolumeInformationFile(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, FS_INFORMATION_CLASS);
BOOLEAN NTAPI RtlEqualUnicodeString(const UNICODE_STRING*, const UNICODE_STRING*, BOOLEAN);
}

namespace ntcall {

namespace {

constexpr Status kNotImplemented = static_cast<Status>(0xC0000002);
constexpr Status kInvalidInfoClass = static_cast<Status>(0xC0000003);
constexpr Status kInvalidParameter = static_cast<Status>(0xC000000D);
constexpr Status kBufferOverflow = static_cast<Status>(0x80000005);
constexpr Status kNoMemory = static_cast<Status>(0xC0000017);

constexpr auto kNormalizedName = static_cast<FILE_INFORMATION_CLASS>(48);
constexpr auto kFileName = static_cast<FILE_INFORMATION_CLASS>(9);

bool Unsupported(Status status) {
  return status == kInvalidInfoClass || status == kNotImplemented || status == kInvalidParameter;
}

UNICODE_STRING Counted(const std::wstring& text) {
  UNICODE_STRING counted;
  counted.Length = static_cast<USHORT>(text.size() * sizeof(wchar_t));
  counted.MaximumLength = counted.Length;
  counted.Buffer = const_cast<PWSTR>(text.c_str());
  return counted;
}

std::uint64_t Whole(LARGE_INTEGER value) { return static_cast<std::uint64_t>(value.QuadPart); }

}  // namespace

bool Succeeded(Status status) { return status >= 0; }

DWORD DosError(Status status) { return RtlNtStatusToDosError(status); }

Status Query(HANDLE handle, Info& info) {
  IO_STATUS_BLOCK io{};
  FILE_BASIC_INFORMATION basic{};
  Status status = NtQueryInformationFile(handle, &io, &basic, sizeof basic, FileBasicInformation);
  if (!Succeeded(status)) return status;
  FILE_STANDARD_INFORMATION standard{};
  status = NtQueryInformationFile(handle, &io, &standard, sizeof standard, FileStandardInformation);
  if (!Succeeded(status)) return status;
  FILE_INTERNAL_INFORMATION internal{};
  status = NtQueryInformationFile(handle, &io, &internal, sizeof internal, FileInternalInformation);
  if (!Succeeded(status)) return status;
  info.attributes = basic.FileAttributes;
  info.number = Whole(internal.IndexNumber);
  info.size = Whole(standard.EndOfFile);
  info.written = Whole(basic.LastWriteTime);
  return kSuccess;
}

Status ReachedName(HANDLE handle, std::wstring& name) {
  // The normalized name holds each component as its folder does; where the
  // system does not know that class, the plain name (Wine gives it so too).
  static std::atomic<bool> normalized{true};
  std::vector<std::uint8_t> buffer(1024);
  for (;;) {
    IO_STATUS_BLOCK io{};
    const FILE_INFORMATION_CLASS kind = normalized.load() ? kNormalizedName : kFileName;
    const Status status = NtQueryInformationFile(handle, &io, buffer.data(), static_cast<ULONG>(buffer.size()), kind);
    if (kind == kNormalizedName && Unsupported(status)) {
      normalized = false;
      continue;
    }
    if (status == kBufferOverflow && buffer.size() < (1u << 16) * 2) {
      buffer.resize(buffer.size() * 4);
      continue;
    }
    if (!Succeeded(status) || status == kBufferOverflow) return Succeeded(status) ? kNoMemory : status;
    const auto* info = reinterpret_cast<const FILE_NAME_INFORMATION*>(buffer.data());
    name.assign(info->FileName, info->FileNameLength / sizeof(wchar_t));
    return kSuccess;
  }
}

Status VolumeSerial(HANDLE handle, std::uint64_t& serial) {
  std::uint8_t buffer[sizeof(FILE_FS_VOLUME_INFORMATION) + 64 * sizeof(wchar_t)];
  IO_STATUS_BLOCK io{};
  Status status = NtQueryVolumeInformationFile(handle, &io, buffer, sizeof buffer, FileFsVolumeInformation);
  if (status == kBufferOverflow) status = kSuccess;  // the label cut short: the serial is whole
  if (Unsupported(status)) {
    // Wine answers only for volumes its mount manager knows (not a host
    // mount mapped to a letter): then the serial the handle's own
    // information gives, as every program sees it there.
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info)) return status;
    serial = info.dwVolumeSerialNumber;
    return kSuccess;
  }
  if (!Succeeded(status)) return status;
  serial = reinterpret_cast<const FILE_FS_VOLUME_INFORMATION*>(buffer)->VolumeSerialNumber;
  return kSuccess;
}

Status OpenIn(HANDLE folder, const std::wstring& name, ACCESS_MASK access, ULONG share, ULONG disposition,
              ULONG options, winfile::Handle& opened) {
  UNICODE_STRING counted = Counted(name);
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &counted, OBJ_CASE_INSENSITIVE, folder, nullptr);
  IO_STATUS_BLOCK io{};
  HANDLE handle = nullptr;
  const Status status =
      NtCreateFile(&handle, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, share, disposition,
                   options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT, nullptr, 0);
  opened = winfile::Handle{Succeeded(status) ? handle : nullptr};
  return status;
}

Status RenameInto(HANDLE item, HANDLE folder, const std::wstring& name) {
  const ULONG bytes = static_cast<ULONG>(name.size() * sizeof(wchar_t));
  std::vector<std::uint8_t> buffer(sizeof(FILE_RENAME_INFORMATION) + bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = folder;
  rename->FileNameLength = bytes;
  std::memcpy(rename->FileName, name.data(), bytes);
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(item, &io, rename, static_cast<ULONG>(buffer.size()), FileRenameInformation);
}

Status MarkRemoved(HANDLE item) {
  FILE_DISPOSITION_INFORMATION disposition{TRUE};  // its one member (a name windows.h makes a macro of)
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(item, &io, &disposition, sizeof disposition, FileDispositionInformation);
}

Status SetAttributes(HANDLE item, DWORD attributes) {
  FILE_BASIC_INFORMATION basic{};  // zero times: left as they are
  basic.FileAttributes = attributes;
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(item, &io, &basic, sizeof basic, FileBasicInformation);
}

Status PinWriteTime(HANDLE item, std::uint64_t time) {
  FILE_BASIC_INFORMATION basic{};  // attributes and the other times zero: left as they are
  basic.LastWriteTime.QuadPart = static_cast<LONGLONG>(time);
  IO_STATUS_BLOCK io{};
  return NtSetInformationFile(item, &io, &basic, sizeof basic, FileBasicInformation);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  const UNICODE_STRING first = Counted(a), second = Counted(b);
  return RtlEqualUnicodeString(&first, &second, TRUE) != FALSE;
}

}  // namespace ntcall
