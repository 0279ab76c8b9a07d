// The installation driver: the decisions and the order of the steps behind
// "Install!".
#include "modules/install_driver.h"

#include <optional>
#include <utility>

#include "modules/MODULE11.h"
#include "modules/paths.h"
#include "modules/undo_run.h"

namespace wiz {

namespace {
LogHeading Heading() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {LogTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond), SourceFolder, DestFolder,
          SystemFolder};
}
}  // namespace

InstallDriver::InstallDriver(InstallDialogue& user, ArchiveLibrary& library, InstallPlaces places)
    : user_(user), library_(library), places_(std::move(places)) {}

InstallEnd InstallDriver::Run(const std::string& typedFolder) {
  SystemFolder = places_.systemFolder.empty() ? GetSystemFolder() : places_.systemFolder;
  DestFolder = typedFolder;
  if (DestFolder.empty()) return RefuseEmptyBox();
  SystemFolder = EnsureTrailingBackslash(SystemFolder);
  DestFolder = EnsureTrailingBackslash(DestFolder);
  if (!user_.Confirm(ConfirmationText(DestFolder), kConfirmCaption)) return InstallEnd::kBackToWindow;
  if (const std::optional<std::string> refusal = RoomRefusal()) return RefuseDestination(*refusal);
  // The record starts before the first folder is made.
  if (!StartRecord()) return InstallEnd::kBackToWindow;
  if (const std::optional<std::string> refusal = PrepareDestination(DestFolder)) {
    record_->Discard();
    return RefuseDestination(*refusal);
  }
  record_->EndStep();  // the destination's seal, with the folders made for it
  if (!InstallFiles()) {
    UndoNow();
    user_.EndNow();
    return InstallEnd::kCancelled;
  }
  const InstallRecord::Finished finished = record_->Finish(FullPath(DestFolder));
  for (const std::string& path : finished.leftBehind) failures_.LeftBehind(path);
  std::string closing = ClosingMessage(failures_);
  if (failures_.Any()) {
    closing += finished.logPath.empty() ? "\rNo log could be written." : "\rThe log is " + finished.logPath;
  }
  user_.Tell(closing, kSetupCaption);
  return InstallEnd::kFinished;
}

// One installation at a time, and never over another's record: one that a
// running wizard holds refuses this one; one that no wizard holds is an
// installation that never ended, undone first as at the start of Setup.
bool InstallDriver::StartRecord() {
  const std::string recordPath = TemporaryFolder() + kRecordFileName;
  const InstallRoots roots{DestFolder, SystemFolder, EnsureTrailingBackslash(places_.desktop)};
  StartedRecord started = InstallRecord::Start(recordPath, roots, Heading());
  if (started.refusal == RecordRefusal::kLeftOver) {
    InstallPlaces undoPlaces = places_;
    undoPlaces.systemFolder = SystemFolder;
    undoPlaces.temporary = TemporaryFolder();
    if (const std::optional<std::string> told = UndoInterruptedInstallation(user_, undoPlaces)) {
      user_.Tell(*told, kSetupCaption);
    }
    started = InstallRecord::Start(recordPath, roots, Heading());
  }
  if (started.refusal == RecordRefusal::kHeld) {
    user_.Tell(kAnotherInstallationMessage, kBadFolderCaption);
    return false;
  }
  if (!started.record) {
    RefuseDestination(kNoRecordMessage);
    return false;
  }
  record_ = std::move(started.record);
  return true;
}

void InstallDriver::CancelClicked() {
  if (cancelRequested_ || !user_.Confirm(kCancelQuestion, kCancelCaption)) return;
  cancelRequested_ = true;
}

// Everything the installation did goes back, checked against its record.
void InstallDriver::UndoNow() {
  std::string log = record_->log();
  // Undone from what this process wrote, not from the file, which stays
  // held until the undo is over.
  const InstallRecord::Abandoned abandoned = record_->Abandon();
  const UndoReport report = UndoFromText(abandoned.text, MachinePlaces(SystemFolder, places_.desktop), user_,
                                         std::move(log), TemporaryFolder() + kUndoneLogFileName);
  record_->Discard();
  // What stays is never hidden: the user is told before the wizard ends.
  if (const std::optional<std::string> told = CancelUndoneMessage(report)) user_.Tell(*told, kSetupCaption);
}

std::string InstallDriver::TemporaryFolder() const {
  return places_.temporary.empty() ? GetTempFolder() : EnsureTrailingBackslash(places_.temporary);
}

// Room on every volume the installation writes, for the whole of it, before
// anything is written.
std::optional<std::string> InstallDriver::RoomRefusal() {
  const auto facts = places_.volumeFacts ? places_.volumeFacts : VolumeFactsOf;
  const std::vector<VolumeRoom> shortfalls = RoomShortfalls(InstallationDemands(library_, places_.archive), facts);
  if (shortfalls.empty()) return std::nullopt;
  return NoRoomMessage(shortfalls);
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
// Each step's record reaches the disk at its end. A "Cancel" answered Yes
// is heard between entries and between steps, never inside one.
bool InstallDriver::InstallFiles() {
  const auto cancelled = [this] { return cancelRequested_; };
  CopySystemFiles(user_, failures_, record_.get());
  record_->EndStep();
  if (cancelled()) return false;  // heard while a question of the step waited
  UnpackProduct(library_, user_, places_.archive, failures_, record_.get(), cancelled);
  record_->EndStep();
  // "Cancel" pressed during the last entry is heard before the shortcuts.
  user_.HandlePendingEvents();
  if (cancelled()) return false;
  user_.BringWizardToFront();
  if (ShortcutsWanted(DefaultDestFolder, DestFolder, DestEdited)) PlaceShortcuts(places_.desktop, record_.get());
  return true;
}

}  // namespace wiz
