/*
 * Compares the current folder's wide name with its code page spelling, and looks for a program in
 * each place the interpreter would try, going by file attributes alone.
 */
#include "medium_folder.h"

#include <windows.h>

#include "file_system.h"
#include "interpreter.h"
#include "program_search.h"

namespace launcher {

std::string CurrentFolder() {
  std::string folder = winfile::QueryText([](char* buffer, DWORD size) { return GetCurrentDirectoryA(size, buffer); });
  // A drive root such as "C:\" already ends with the backslash; an empty answer becomes "\".
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

std::optional<std::string> UnspelledFolderRefusal() {
  if (GetACP() == CP_UTF8) return std::nullopt;  // every name can be spelled
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return std::nullopt;
  std::wstring wide(size, L'\0');
  const DWORD n = GetCurrentDirectoryW(size, wide.data());
  // On success n leaves out the terminating NUL, so n >= size means the folder's name no longer
  // fitted at the second call.
  if (n == 0 || n >= size) return std::nullopt;
  // No best fit: a letter spelled as a look-alike ("Д" as "D") names another folder.
  BOOL lost = FALSE;
  const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(n), nullptr, 0,
                                        nullptr, &lost);
  // A conversion that fails outright (0 bytes) refuses the folder too.
  if (bytes > 0 && !lost) return std::nullopt;
  return FolderNotSpelledMessage(CurrentFolder());
}

bool InterpreterFinds(const std::string& name) {
  for (const std::string& place : InterpreterSearchOrder(CurrentFolder(), EnvironmentValue("PATH"), name)) {
    const DWORD attributes = GetFileAttributesA(place.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return true;
  }
  return false;
}

}  // namespace launcher
