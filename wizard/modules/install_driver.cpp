// The installation driver: the decisions and the order of the steps behind
// "Install!".
#include "modules/install_driver.h"

#include <optional>
#include <utility>

#include "modules/MODULE11.h"
#include "modules/paths.h"

namespace wiz {

InstallDriver::InstallDriver(InstallDialogue& user, ArchiveLibrary& library, InstallPlaces places)
    : user_(user), library_(library), places_(std::move(places)) {}

InstallEnd InstallDriver::Run(const std::string& typedFolder) {
  SystemFolder = places_.systemFolder.empty() ? GetSystemFolder() : places_.systemFolder;
  DestFolder = typedFolder;
  if (DestFolder.empty()) return RefuseEmptyBox();
  SystemFolder = EnsureTrailingBackslash(SystemFolder);
  DestFolder = EnsureTrailingBackslash(DestFolder);
  if (!user_.Confirm(ConfirmationText(DestFolder), kConfirmCaption)) return InstallEnd::kBackToWindow;
  if (const std::optional<std::string> refusal = PrepareDestination(DestFolder)) return RefuseDestination(*refusal);
  InstallFiles();
  user_.Tell(ClosingMessage(failures_), kSetupCaption);
  return InstallEnd::kFinished;
}

void InstallDriver::CancelClicked() {
  if (user_.Confirm(kCancelQuestion, kCancelCaption)) user_.EndNow();
}

InstallEnd InstallDriver::RefuseEmptyBox() {
  user_.Tell(kFillInMessage, kSetupCaption);
  user_.PutInBox(DefaultDestFolder);
  return InstallEnd::kBackToWindow;
}

InstallEnd InstallDriver::RefuseDestination(const std::string& refusal) {
  user_.Tell(refusal, kBadFolderCaption);
  user_.PutInBox(kBadFolderReplacement);
  return InstallEnd::kBackToWindow;
}

// The three steps; each records what it could not install and goes on.
void InstallDriver::InstallFiles() {
  CopySystemFiles(user_, failures_);
  UnpackProduct(library_, user_, places_.archive, failures_);
  user_.BringWizardToFront();
  if (ShortcutsWanted(DefaultDestFolder, DestFolder, DestEdited)) PlaceShortcuts(places_.desktop);
}

}  // namespace wiz
