/*
 * Renames files and marks them for deletion through open handles, using one kernel32 function
 * found by name at run time. SetInformation looks it up, and the other functions get the pointer
 * from there and fail when it is null. RenameFile opens a handle of its own, passes it to
 * RenameOpenFile, and turns to MoveFileExA when the error says the call is missing.
 */
#include "open_file_ops.h"

#include <cstddef>
#include <vector>

#include "handles.h"

namespace winfile {
namespace {

// FILE_INFO_BY_HANDLE_CLASS and its records, declared here because the
// function is looked up, not imported.
constexpr int kFileRenameInfo = 3;
constexpr int kFileDispositionInfo = 4;
struct RenameInformation {
  BOOL ReplaceIfExists;
  HANDLE RootDirectory;
  DWORD FileNameLength;  // in bytes, without the terminator
  WCHAR FileName[1];
};
using SetInformationByHandle = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);

SetInformationByHandle SetInformation() {
  // The static is filled on the first call and kept, null included, so a missing function is not
  // searched for again.
  static const auto found = reinterpret_cast<SetInformationByHandle>(reinterpret_cast<void (*)()>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "SetFileInformationByHandle")));
  return found;
}

}  // namespace

bool HasHandleCalls() { return SetInformation() != nullptr; }

bool MarkForDeletion(HANDLE file, bool remove) {
  const SetInformationByHandle setInformation = SetInformation();
  BOOLEAN deleteFile = remove ? TRUE : FALSE;  // FILE_DISPOSITION_INFO
  return setInformation && setInformation(file, kFileDispositionInfo, &deleteFile, sizeof deleteFile) != 0;
}

bool RenameOpenFile(HANDLE file, const std::string& to, bool replace) {
  const SetInformationByHandle setInformation = SetInformation();
  // An empty name gets the same error as a missing call, so RenameFile then hands it to
  // MoveFileExA.
  if (!setInformation || to.empty()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  // The name goes wide through the code page the ANSI file functions use.
  const UINT codePage = AreFileApisANSI() ? CP_ACP : CP_OEMCP;
  // The length -1 makes the count include the terminator: "C:\a" gives 5, so nameBytes is 10 and
  // FileNameLength 8.
  const int chars = MultiByteToWideChar(codePage, 0, to.c_str(), -1, nullptr, 0);
  if (chars <= 0) return false;
  const size_t nameBytes = static_cast<size_t>(chars) * sizeof(WCHAR);
  std::vector<unsigned char> buffer(offsetof(RenameInformation, FileName) + nameBytes);
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  if (MultiByteToWideChar(codePage, 0, to.c_str(), -1, info->FileName, chars) != chars) return false;
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes - sizeof(WCHAR));
  return setInformation(file, kFileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  Handle file{CreateFileA(from.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  if (!file.valid()) return false;
  const bool renamed = RenameOpenFile(file.get(), to, false);
  // Closing the handle may change the last error, so it is saved first and put back for the
  // caller.
  const DWORD error = GetLastError();
  file.Close();
  // Where the call is missing, the rename the system has always had.
  if (!renamed && error == ERROR_CALL_NOT_IMPLEMENTED) return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
  SetLastError(error);
  return renamed;
}

}  // namespace winfile
