#include "removal_run.h"

#include <windows.h>

#include "modules/install_places.h"
#include "path_text.h"
#include "win_file_steps.h"
#include "win_removal_list.h"

namespace rem {
namespace {

steps::FileId DestinationId(const std::vector<steps::ListLine>& lines) {
  for (const steps::ListLine& line : lines) {
    if (line.kind == steps::ListKind::kRoot && line.role == steps::ListRole::kDestination) return line.stamp.id;
  }
  return {};
}

}  // namespace

steps::ListText ReadList(const std::string& folder) { return winfile::ReadRemovalList(folder); }

steps::Removal RemoveInstallation(const std::string& folder, const std::string& self,
                                  const steps::RemovalProgress& progress, const steps::RemovalStop& stop) {
  // The folder's identity as the list gave it, read before the list goes.
  const steps::FileId listed = DestinationId(ReadList(folder).lines);
  winfile::FileStepsSystem fs;
  winfile::ListedRemoval listedRemoval =
      winfile::RemoveFromList(folder, wiz::kShortcutFolder, fs, progress, stop, self);
  steps::Removal& removal = listedRemoval.removal;
  if (!listedRemoval.problem.empty()) removal.untouched = listedRemoval.problem;
  if (!listedRemoval.listRemoved || !removal.destinationMade) return removal;
  std::string trimmed = folder;
  while (trimmed.size() > 3 && pathtext::IsSeparator(trimmed.back())) trimmed.pop_back();
  // Only the folder the list was made for, itself and empty, never what a
  // link there leads to.
  const steps::Looked looked = winfile::LookAtItself(trimmed);
  if (looked.kind == steps::Kind::kFolder && looked.stamp.id == listed && RemoveDirectoryA(trimmed.c_str())) {
    steps::RemovalTell tell;
    tell.what = steps::Removed::kFolderRemoved;
    tell.folderPath = folder;
    removal.told.push_back(tell);
  }
  return removal;
}

}  // namespace rem
