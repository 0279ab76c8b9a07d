#include "win_removal_list.h"

#include <windows.h>

#include "file_steps_list.h"
#include "file_system.h"
#include "handles.h"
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
    tooLong = text.size() + piece.size() > kMostRead;
    if (!tooLong) text.append(piece);
    return !tooLong;
  });
  if (!read || tooLong) return std::nullopt;
  return text;
}

}  // namespace

bool WriteRemovalList(const std::string& folder, const std::vector<steps::ListLine>& list) {
  const std::optional<std::string> text = steps::EncodeList(list);
  if (!text) return false;
  // Never over what is at the name beside: a new file, another name if need be.
  const std::string beside = WriteNewFile(pathtext::WithTrailingSeparator(folder), "remove.new", *text);
  if (beside.empty()) return false;
  if (!MoveOver(beside, pathtext::Join(folder, kRemovalListName))) {
    RemoveFile(beside);
    return false;
  }
  return true;
}

ListedRemoval RemoveFromList(const std::string& folder, const std::string& desktop, steps::FileSystem& fs,
                             const steps::RemovalProgress& progress, const steps::RemovalStop& stop,
                             size_t checkpointEvery) {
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
  const steps::RemovalCheckpoint checkpoint{
      [&folder](const std::vector<steps::ListLine>& left) { WriteRemovalList(folder, left); }, checkpointEvery};
  result.removal = steps::RemoveListed(fs, read.lines, {folder, desktop}, progress, stop, checkpoint);
  if (!result.removal.untouched.empty()) return result;
  if (result.removal.left.empty()) {
    result.listRemoved = RemoveFile(path);
  } else if (result.removal.left != read.lines) {
    WriteRemovalList(folder, result.removal.left);
  }
  return result;
}

}  // namespace winfile
