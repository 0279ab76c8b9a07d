#include "open_file_ops.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "handles.h"
#include "path_text.h"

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

UINT FileCodePage() { return AreFileApisANSI() ? CP_ACP : CP_OEMCP; }

// `text` made wide through the file calls' code page; empty when it cannot be.
std::wstring Widened(const std::string& text) {
  const int chars = MultiByteToWideChar(FileCodePage(), 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (chars <= 0) return {};
  std::wstring wide(static_cast<size_t>(chars), L'\0');
  if (MultiByteToWideChar(FileCodePage(), 0, text.data(), static_cast<int>(text.size()), wide.data(), chars) != chars) {
    return {};
  }
  return wide;
}

}  // namespace

std::wstring LongPathW(const std::string& path) {
  const std::string form = pathtext::LongForm(path);
  return form.empty() ? std::wstring() : Widened(form);
}

std::wstring WidePath(const std::string& path) {
  std::wstring wide = LongPathW(path);
  return wide.empty() ? Widened(path) : wide;
}

std::string NarrowName(const wchar_t* name) {
  const int bytes = WideCharToMultiByte(FileCodePage(), 0, name, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return {};
  std::string narrow(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(FileCodePage(), 0, name, -1, narrow.data(), bytes, nullptr, nullptr);
  narrow.pop_back();  // the terminator
  return narrow;
}

bool HasHandleCalls() { return SetInformation() != nullptr; }

bool MarkForDeletion(HANDLE file, bool remove) {
  const SetInformationByHandle setInformation = SetInformation();
  BOOLEAN deleteFile = remove ? TRUE : FALSE;  // FILE_DISPOSITION_INFO
  return setInformation && setInformation(file, kFileDispositionInfo, &deleteFile, sizeof deleteFile) != 0;
}

bool RenameOpenFile(HANDLE file, const std::string& to, bool replace) {
  const SetInformationByHandle setInformation = SetInformation();
  if (!setInformation || to.empty()) {
    SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return false;
  }
  // The name goes wide through the code page the ANSI file functions use,
  // in its long form past what those take.
  const std::wstring name = WidePath(to);
  if (name.empty()) return false;
  const size_t nameBytes = (name.size() + 1) * sizeof(WCHAR);
  std::vector<unsigned char> buffer(offsetof(RenameInformation, FileName) + nameBytes);
  auto* info = reinterpret_cast<RenameInformation*>(buffer.data());
  std::copy(name.c_str(), name.c_str() + name.size() + 1, info->FileName);
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(nameBytes - sizeof(WCHAR));
  return setInformation(file, kFileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0;
}

}  // namespace winfile
