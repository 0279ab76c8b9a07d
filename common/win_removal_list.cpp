/*
 * Keeps the removal list as one text file in the destination folder and runs a removal from it.
 * Writing encodes the lines and swaps the file in whole; reading takes the file whole or not at
 * all, then decodes it. A removal reads the list once, hands its lines to the engine without the
 * remover's own, and lets the engine's checkpoints rewrite the file. Throughout it tracks the text
 * last known to be on disk, because the final deletion compares the file with exactly that text.
 */
#include "win_removal_list.h"

#include <windows.h>

#include "file_steps_list.h"
#include "file_system.h"
#include "handles.h"
#include "open_file_ops.h"
#include "path_text.h"

namespace winfile {

namespace {

// More than the list of any installation holds (about 100 bytes a file).
constexpr size_t kMostRead = 64u << 20;

std::optional<std::string> ReadList(const std::string& path) {
  Handle file{OpenPath(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL)};
  if (!file.valid()) return std::nullopt;
  std::string text;
  bool tooLong = false;
  const bool read = ReadPieces(file.get(), [&](std::string_view piece) {
    // Tested before the piece is added, so the text never grows past the limit: 67108864 bytes in
    // all still pass, one more is refused.
    tooLong = text.size() + piece.size() > kMostRead;
    if (!tooLong) text.append(piece);
    return !tooLong;
  });
  if (!read || tooLong) return std::nullopt;
  return text;
}

}  // namespace

bool WriteRemovalList(const std::string& folder, const std::vector<steps::ListLine>& list, const std::string& title) {
  const std::optional<std::string> text = steps::EncodeList(list, title);
  // A list that cannot be encoded is refused before the disk is touched.
  if (!text) return false;
  // Never over what is at the name beside: a new file, another name if need be.
  const std::string beside = WriteNewFile(pathtext::WithTrailingSeparator(folder), "Uninstall.new", *text);
  if (beside.empty()) return false;
  if (!MoveOver(beside, pathtext::Join(folder, kRemovalListName))) {
    // The rename failed, so only the new file is taken away.
    RemoveFile(beside);
    return false;
  }
  return true;
}

steps::ListText ReadRemovalList(const std::string& folder) {
  const std::optional<std::string> text = ReadList(pathtext::Join(folder, kRemovalListName));
  if (!text) return steps::ListText{{}, "the list cannot be read", {}};
  steps::ListText read = steps::DecodeList(*text);
  if (!read.problem.empty()) read.problem = "the list does not read: " + read.problem;
  return read;
}

namespace {

// The program's own line: a file of the destination itself by its name.
bool IsRemoverLine(const steps::ListLine& line, const std::vector<steps::ListLine>& list) {
  if (line.kind != steps::ListKind::kFile || !pathtext::SameFolded(line.name, kRemoverName)) return false;
  // The first destination root decides. If its number is 2, a kRemoverName line with parent 5 is
  // an ordinary file; with no destination root there is no remover line.
  for (const steps::ListLine& root : list) {
    if (root.kind == steps::ListKind::kRoot && root.role == steps::ListRole::kDestination) {
      return root.number == line.parent;
    }
  }
  return false;
}

// The list goes only while it is the one this removal read.
bool RemoveListRead(const std::string& path, const std::string& text) {
  // One handle serves both the comparison and the deletion, so what is deleted is the very file
  // that was compared, and a link at the name is opened as itself.
  Handle file{OpenPath(path, GENERIC_READ | DELETE, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT)};
  if (!file.valid()) return false;
  std::string now;
  const bool read = ReadPieces(file.get(), [&](std::string_view piece) {
    now.append(piece);
    // Reading on is pointless once there is more than the expected text: the two can no longer be
    // equal.
    return now.size() <= text.size();
  });
  return read && now == text && MarkForDeletion(file.get(), true);
}

steps::RemovalTell Told(steps::Removed what, const std::string& folder, const std::string& name) {
  steps::RemovalTell tell;
  tell.what = what;
  tell.folderPath = folder;
  tell.name = name;
  return tell;
}

}  // namespace

ListedRemoval RemoveFromList(const std::string& folder, const std::string& desktop, steps::FileSystem& fs,
                             const steps::RemovalProgress& progress, const steps::RemovalStop& stop,
                             const std::string& running, size_t checkpointEvery) {
  ListedRemoval result;
  const std::string path = pathtext::Join(folder, kRemovalListName);
  const std::optional<std::string> text = ReadList(path);
  if (!text) {
    result.problem = "the list cannot be read";
    return result;
  }
  const steps::ListText read = steps::DecodeList(*text);
  if (!read.problem.empty()) {
    result.problem = "the list does not read: " + read.problem;
    return result;
  }
  std::vector<steps::ListLine> lines;
  std::optional<steps::ListLine> remover;
  for (const steps::ListLine& line : read.lines) {
    // Held back from the engine's lines, so that the engine never removes the program a later run
    // needs.
    if (IsRemoverLine(line, read.lines)) {
      remover = line;
    } else {
      lines.push_back(line);
    }
  }
  // The list as it stands on disk: what a later run would start from, with
  // the program to run it again.
  std::string onDisk = *text;
  // Puts the remover's line back at the end and skips the write when nothing changed. `onDisk`
  // moves on only after a successful write; after a failed one it still describes the older list.
  const auto keep = [&](std::vector<steps::ListLine> left) {
    if (remover) left.push_back(*remover);
    if (left == read.lines) return;
    if (WriteRemovalList(folder, left, read.title)) onDisk = steps::EncodeList(left, read.title).value_or(onDisk);
  };
  const steps::RemovalCheckpoint checkpoint{keep, checkpointEvery};
  result.removal = steps::RemoveListed(fs, lines, {folder, desktop}, progress, stop, checkpoint);
  // Returns before the last rewrite: the list stays as read or as the latest checkpoint wrote it.
  if (!result.removal.untouched.empty()) return result;
  if (!result.removal.left.empty()) {
    keep(result.removal.left);
    return result;
  }
  if (remover) {
    // Stays kWaiting when the remover is the running program, which is then left in place.
    steps::Removed what = steps::Removed::kWaiting;
    if (!pathtext::SameFolded(running, pathtext::Join(folder, kRemoverName))) {
      steps::Opened root = fs.OpenRoot(pathtext::WithTrailingSeparator(folder));
      const steps::Failure failure =
          root.folder ? root.folder->Remove(kRemoverName, steps::Expect{steps::Kind::kFile, false, remover->stamp})
                      : root.failure;
      // A folder that fails to open is judged by the same table; a failure not named here counts
      // as waiting.
      what = failure == steps::Failure::kNone      ? steps::Removed::kRemoved
             : failure == steps::Failure::kMissing ? steps::Removed::kAlreadyGone
             : failure == steps::Failure::kChanged ? steps::Removed::kChanged
                                                   : steps::Removed::kWaiting;
    }
    result.removal.told.push_back(Told(what, pathtext::WithTrailingSeparator(folder), kRemoverName));
  }
  // Compared with `onDisk`, not `*text`: once a checkpoint has rewritten the list, the text first
  // read no longer matches the file. This step is reached even when the remover was changed or
  // still waits.
  result.listRemoved = RemoveListRead(path, onDisk);
  result.removal.told.push_back(Told(result.listRemoved ? steps::Removed::kRemoved : steps::Removed::kWaiting,
                                     pathtext::WithTrailingSeparator(folder), kRemovalListName));
  return result;
}

}  // namespace winfile
