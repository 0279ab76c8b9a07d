// The wizard's globals, its messages and ending, the setup.inf reader and
// the folder helpers of the main code module.
#include "MODULE11.h"

#include <windows.h>

#include <stdexcept>

#include "paths.h"

namespace wiz {

std::string SourceFolder;
std::string SetupTitle;
std::string DefaultDestFolder;
std::array<std::string, kSystemFileSlots> SystemFileList;
int SystemFileLast = -1;
bool DestEdited = false;
std::string SystemFolder;
std::string DestFolder;
int OverwriteThis = 0;
int OverwriteAll = 0;
int SkipAll = 0;
std::string OverwritePromptText;

namespace {

constexpr char kSetupFileName[] = "setup.inf";
constexpr char kSetupUnreadable[] = "Could not open setup.inf!!!";

struct OwnedFile {
  HANDLE h;
  ~OwnedFile() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

std::optional<std::string> ReadWholeFile(const std::string& path) {
  OwnedFile file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  if (file.h == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file.h, chunk, sizeof chunk, &got, nullptr)) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(chunk, got);
  }
}

}  // namespace

// --- Ending and messages -------------------------------------------------

void EndAtOnce() { ExitProcess(0); }

int MsgBox(const std::string& text, unsigned flags, const std::string& caption) {
  // The wizard's messages never show an icon, whatever the caller passes.
  return MessageBoxA(GetActiveWindow(), text.c_str(), caption.c_str(), flags & ~MB_ICONMASK);
}

// --- Setup information (setup.inf) --------------------------------------

std::optional<SetupInformation> ParseSetupInformation(const std::string& path) {
  std::optional<std::string> content = ReadWholeFile(path);
  if (!content) return std::nullopt;
  return ParseSetupText(*content);
}

void ReadSetupInformation() {
  std::optional<SetupInformation> info = ParseSetupInformation(SourceFolder + kSetupFileName);
  if (!info) {
    MsgBox(kSetupUnreadable, MB_OK);
    EndAtOnce();
  }
  SetupTitle = info->title;
  DefaultDestFolder = info->defaultDestFolder;
  SystemFileList = info->systemFiles;
  SystemFileLast = info->lastIndex;
}

// --- Paths and folders -----------------------------------------------------

int FileExists(const std::string& path) { return FileFound(path) ? 1 : 0; }

std::string EnsureTrailingBackslash(const std::string& text) {
  if (text.empty()) throw std::invalid_argument("EnsureTrailingBackslash: empty text");
  return text.back() == '\\' ? text : text + "\\";
}

std::vector<std::string> MakeFolderPath(const std::string& path) {
  // Every prefix that ends with a separator, then the whole path; a prefix
  // that exists already or cannot be made is simply passed over.
  std::vector<std::string> made;
  const auto make = [&made](const std::string& folder) {
    if (CreateFolder(folder) == 0) made.push_back(folder);
  };
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' || path[i] == '/') make(path.substr(0, i + 1));
  }
  make(path);
  return made;
}

std::string RemoveCharacter(const std::string& text, const std::string& character) {
  if (character.size() != 1) return text;  // no single character to remove
  std::string result;
  result.reserve(text.size());
  for (char c : text)
    if (c != character[0]) result.push_back(c);
  return result;
}

std::string StripSpacesAndBackslash(const std::string& text) {
  std::string result = RemoveCharacter(text, " ");
  if (result.empty()) throw std::invalid_argument("StripSpacesAndBackslash: nothing left but spaces");
  if (result.back() == '\\') result.pop_back();
  return result;
}

int CreateFolder(const std::string& path) {
  if (CreateDirectoryA(path.c_str(), nullptr)) return 0;
  // How the platform's failures map onto the two numbers the installation
  // tells apart:
  //   76 "path not found": part of the path is missing or cannot be named -
  //      ERROR_PATH_NOT_FOUND, ERROR_FILE_NOT_FOUND, ERROR_INVALID_DRIVE,
  //      ERROR_NOT_READY (no medium), ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME,
  //      ERROR_INVALID_NAME / ERROR_BAD_PATHNAME / ERROR_DIRECTORY
  //      (characters that folder names cannot hold).
  //   75 "path/file access error": everything else - above all
  //      ERROR_ALREADY_EXISTS and ERROR_FILE_EXISTS (a folder or file of
  //      that name is there, which includes a drive root such as "C:\"),
  //      ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT, ERROR_SHARING_VIOLATION,
  //      a full disk.
  switch (GetLastError()) {
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return 76;
    default:
      return 75;
  }
}

}  // namespace wiz
