#include "removal_run.h"

#include <windows.h>

#include <optional>

#include "handles.h"
#include "modules/install_places.h"
#include "open_file_ops.h"
#include "path_text.h"
#include "win_file_steps.h"

namespace rem {
namespace {

using winfile::Handle;

// A list is a few hundred bytes a file; more than this is no list of ours.
constexpr DWORD kLongestList = 64u << 20;

// The list file at the name itself, never through a link, for reading (and
// for removing, with `access`).
Handle OpenList(const std::string& path, DWORD access) {
  Handle file{CreateFileA(path.c_str(), GENERIC_READ | access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (file.valid() && (!GetFileInformationByHandle(file.get(), &info) ||
                       (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
                       info.nFileSizeHigh != 0 || info.nFileSizeLow > kLongestList)) {
    return Handle{};
  }
  return file;
}

std::optional<std::string> ReadAll(HANDLE file) {
  const DWORD size = GetFileSize(file, nullptr);
  if (size == INVALID_FILE_SIZE || size > kLongestList) return std::nullopt;
  std::string text(size, '\0');
  DWORD got = 0;
  if (size != 0 && (!ReadFile(file, text.data(), size, &got, nullptr) || got != size)) return std::nullopt;
  return text;
}

// The list written whole under a new name beside it, then renamed over it:
// a kill leaves the old list or the new one.
bool WriteList(const std::string& folder, const std::string& title, const std::vector<steps::ListLine>& lines) {
  const std::optional<std::string> text = steps::EncodeList(lines, title);
  if (!text) return false;
  const std::string path = folder + kListName;
  for (unsigned attempt = 0; attempt < 16; ++attempt) {
    const std::string beside = folder + "~dvlist" + std::to_string(GetTickCount() + attempt) + ".tmp";
    Handle file{CreateFileA(beside.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr)};
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return false;
    }
    DWORD put = 0;
    if (!WriteFile(file.get(), text->data(), static_cast<DWORD>(text->size()), &put, nullptr) ||
        put != text->size() || !FlushFileBuffers(file.get()) || !winfile::RenameOpenFile(file.get(), path, true)) {
      winfile::MarkForDeletion(file.get(), true);
      return false;
    }
    return true;
  }
  return false;
}

// The list goes only while it is the one this removal read.
bool RemoveList(const std::string& folder, const std::string& text) {
  Handle file = OpenList(folder + kListName, DELETE);
  if (!file.valid()) return false;
  const std::optional<std::string> now = ReadAll(file.get());
  return now && *now == text && winfile::MarkForDeletion(file.get(), true);
}

// The program's own line of the list: kept out of the removal proper, so
// that a removal cancelled or cut short can always be run again.
bool IsProgramLine(const steps::ListLine& line, int destination) {
  return line.kind == steps::ListKind::kFile && line.parent == destination &&
         pathtext::SameFolded(line.name, kProgramName);
}

const steps::ListLine* DestinationLine(const std::vector<steps::ListLine>& lines) {
  for (const steps::ListLine& line : lines) {
    if (line.kind == steps::ListKind::kRoot && line.role == steps::ListRole::kDestination) return &line;
  }
  return nullptr;
}
int DestinationNumber(const std::vector<steps::ListLine>& lines) {
  const steps::ListLine* line = DestinationLine(lines);
  return line ? line->number : -1;
}
steps::FileId DestinationId(const std::vector<steps::ListLine>& lines) {
  const steps::ListLine* line = DestinationLine(lines);
  return line ? line->stamp.id : steps::FileId{};
}

steps::RemovalTell Tell(steps::Removed what, const std::string& folder, const std::string& name) {
  steps::RemovalTell tell;
  tell.what = what;
  tell.folderPath = folder;
  tell.name = name;
  return tell;
}

}  // namespace

ListedInstallation ReadList(const std::string& folder) {
  ListedInstallation listed;
  Handle file = OpenList(folder + kListName, 0);
  const std::optional<std::string> text = file.valid() ? ReadAll(file.get()) : std::nullopt;
  if (!text) {
    listed.problem = "the list of the installation cannot be read";
    return listed;
  }
  steps::ListText decoded = steps::DecodeList(*text);
  listed.problem = std::move(decoded.problem);
  listed.title = std::move(decoded.title);
  listed.lines = std::move(decoded.lines);
  listed.text = *text;
  return listed;
}

steps::Removal RemoveInstallation(const std::string& folder, const ListedInstallation& list, const std::string& self,
                                  const steps::RemovalProgress& progress, const steps::RemovalStop& stop) {
  const int destination = DestinationNumber(list.lines);
  std::vector<steps::ListLine> others;
  std::optional<steps::ListLine> program;
  for (const steps::ListLine& line : list.lines) {
    if (IsProgramLine(line, destination)) {
      program = line;
    } else {
      others.push_back(line);
    }
  }
  winfile::FileStepsSystem fs;
  steps::Removal removal =
      steps::RemoveListed(fs, others, steps::RemovalPlaces{folder, wiz::kShortcutFolder}, progress, stop);
  if (!removal.untouched.empty()) return removal;
  if (!removal.left.empty()) {
    // What waits, and the program to run again for it.
    if (program) removal.left.push_back(*program);
    if (!WriteList(folder, list.title, removal.left)) {
      // The list as it was stays: a later run finds what is left in it.
      removal.told.push_back(Tell(steps::Removed::kWaiting, folder, kListName));
    }
    return removal;
  }
  // Last, the program and its list; the program only while it is the one
  // the installation placed, and never the one running (started without
  // its copy, it stays, named).
  if (program) {
    steps::Removed what = steps::Removed::kChanged;
    if (!pathtext::SameFolded(self, folder + kProgramName)) {
      steps::Opened root = fs.OpenRoot(folder);
      const steps::Failure failure =
          root.folder ? root.folder->Remove(kProgramName, steps::Expect{steps::Kind::kFile, false, program->stamp})
                      : root.failure;
      what = failure == steps::Failure::kNone      ? steps::Removed::kRemoved
             : failure == steps::Failure::kMissing ? steps::Removed::kAlreadyGone
             : failure == steps::Failure::kChanged ? steps::Removed::kChanged
                                                   : steps::Removed::kWaiting;
    } else {
      what = steps::Removed::kWaiting;
    }
    removal.told.push_back(Tell(what, folder, kProgramName));
  }
  removal.told.push_back(
      Tell(RemoveList(folder, list.text) ? steps::Removed::kRemoved : steps::Removed::kWaiting, folder, kListName));
  if (removal.destinationMade) {
    std::string trimmed = folder;
    while (trimmed.size() > 3 && pathtext::IsSeparator(trimmed.back())) trimmed.pop_back();
    // Only the folder the list was made for, itself and empty, never what
    // a link there leads to.
    const steps::Looked looked = winfile::LookAtItself(trimmed);
    if (looked.kind == steps::Kind::kFolder && looked.stamp.id == DestinationId(list.lines) &&
        RemoveDirectoryA(trimmed.c_str())) {
      removal.told.push_back(Tell(steps::Removed::kFolderRemoved, folder, ""));
    }
  }
  return removal;
}

}  // namespace rem
