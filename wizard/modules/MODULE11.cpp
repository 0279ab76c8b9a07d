// The wizard's messages and ending, the setup.inf reader and the folder
// helpers of the main code module.
#include "modules/MODULE11.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <stdexcept>
#include <utility>

#include "file_system.h"
#include "modules/paths.h"
#include "path_text.h"

namespace wiz {

namespace {

constexpr char kSetupFileName[] = "setup.inf";
constexpr char kSetupUnreadable[] = "Could not open setup.inf!!!";

constexpr char kOutOfMemory[] = "Setup has run out of memory and cannot go on.";
constexpr char kUnexpectedFailure[] = "Setup has met an unexpected error and cannot go on.";
constexpr UINT kUnexpectedFailureExit = 1;

// A file open for reading, a piece at a time.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
  bool open() const { return file_.valid(); }
  // The next bytes, at most `room` of them; 0 at the end, nullopt on a read error.
  std::optional<size_t> Read(char* into, size_t room) const {
    DWORD got = 0;
    const DWORD ask = room < MAXDWORD ? static_cast<DWORD>(room) : MAXDWORD;
    if (!ReadFile(file_.get(), into, ask, &got, nullptr)) return std::nullopt;
    return got;
  }

 private:
  winfile::Handle file_;
};

// Reads setup.inf a piece at a time: only what its lines need is taken in.
std::optional<SetupInformation> ReadSetupFile(const std::string& path) {
  const ReadOnlyFile file(path);
  if (!file.open()) return std::nullopt;
  return ReadSetupText([&](char* into, size_t room) { return file.Read(into, room); });
}

}  // namespace

// --- Ending and messages -------------------------------------------------

void EndAtOnce() { ExitProcess(0); }

int MsgBox(const std::string& text, unsigned flags, const std::string& caption) {
  // The wizard's messages never show an icon, whatever the caller passes;
  // a long path is broken across lines, so the box fits the screen.
  const std::string shown = pathtext::BrokenForMessage(text);
  return MessageBoxA(GetActiveWindow(), shown.c_str(), caption.c_str(), flags & ~MB_ICONMASK);
}

const char* UnexpectedFailureMessage(std::exception_ptr failure) {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
  }
  return kUnexpectedFailure;
}

void EndAfterUnexpectedFailure(std::exception_ptr failure) noexcept {
  // The box runs a message loop of its own, in which another window may fail
  // the same way: only the first failure is told.
  static std::atomic<bool> telling{false};
  if (!telling.exchange(true)) {
    // Task-modal: the half-done windows behind it take no more input.
    MessageBoxA(nullptr, UnexpectedFailureMessage(failure), "SETUP", MB_OK | MB_TASKMODAL);
  }
  ExitProcess(kUnexpectedFailureExit);
}

// --- Files ------------------------------------------------------------------

std::optional<std::string> ReadFileStart(const std::string& path, size_t maxBytes) {
  const ReadOnlyFile file(path);
  if (!file.open()) return std::nullopt;
  std::string bytes;
  std::string piece(std::min<size_t>(maxBytes, 64 << 10), '\0');
  while (bytes.size() < maxBytes) {
    const std::optional<size_t> got = file.Read(piece.data(), std::min(piece.size(), maxBytes - bytes.size()));
    if (!got || *got == 0) break;
    bytes.append(piece, 0, *got);
  }
  return bytes;
}

// --- Setup information (setup.inf) --------------------------------------

std::optional<SetupInformation> ParseSetupInformation(const std::string& path) {
  // Running out of memory while reading is one more way of not reading it.
  try {
    return ReadSetupFile(path);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

SetupInformation ReadSetupInformation(const std::string& sourceFolder) {
  std::optional<SetupInformation> info = ParseSetupInformation(sourceFolder + kSetupFileName);
  if (!info) {
    MsgBox(kSetupUnreadable, MB_OK);
    EndAtOnce();
  }
  return std::move(*info);
}

// --- Paths and folders -----------------------------------------------------

int FileExists(const std::string& path) { return FileFound(path) ? 1 : 0; }

std::string ProgramFolder(const std::string& programPath) {
  std::string folder = pathtext::FolderOf(programPath);
  if (folder.empty() || folder.back() != '\\') folder += '\\';
  return folder;
}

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
    if (pathtext::IsSeparator(path[i])) make(path.substr(0, i + 1));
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
  if (winfile::MakeFolder(path)) return 0;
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
