// The installation driver: the decisions and the order of the steps behind
// "Install!".
#include "modules/install_driver.h"

#include <optional>
#include <utility>

#include "modules/MODULE11.h"
#include "modules/install_stage.h"
#include "modules/path_limit.h"
#include "modules/paths.h"
#include "modules/undo_plan.h"
#include "modules/undo_run.h"
#include "path_text.h"

namespace wiz {

namespace {
LogHeading Heading(const Installation& installation) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return {LogTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond), installation.SourceFolder,
          installation.DestFolder, installation.SystemFolder};
}
}  // namespace

std::string NoRecordMessage(const std::string& folder) {
  return "Setup cannot keep the record of the installation in the temporary folder " + folder +
         "!\rPlease make room there and try again.";
}

InstallDriver::InstallDriver(InstallDialogue& user, ArchiveLibrary& library, SetupMedium medium,
                             InstallPlaces places)
    : user_(user), library_(library), medium_(std::move(medium)), places_(std::move(places)) {}

InstallEnd InstallDriver::Run(const std::string& typedFolder, bool destEdited) {
  if (typedFolder.empty()) return RefuseEmptyBox();
  const std::string destFolder = EnsureTrailingBackslash(typedFolder);
  if (!user_.Confirm(ConfirmationText(destFolder), kConfirmCaption)) return InstallEnd::kBackToWindow;
  const std::string systemFolder = places_.systemFolder.empty() ? GetSystemFolder() : places_.systemFolder;
  installation_ = Installation{medium_.SourceFolder, medium_.setup, destFolder,
                               EnsureTrailingBackslash(systemFolder), places_.desktop};
  if (const std::optional<std::string> refusal = PlaceRefusal()) return RefuseDestination(*refusal);
  if (const std::optional<std::string> refusal = LengthRefusal()) return RefuseDestination(*refusal);
  if (const std::optional<std::string> refusal = RoomRefusal()) return RefuseDestination(*refusal);
  // The record starts before the first folder is made.
  if (!StartRecord()) return InstallEnd::kBackToWindow;
  if (const std::optional<std::string> refusal = PrepareDestination(installation_.DestFolder)) {
    record_->Discard();
    return RefuseDestination(*refusal);
  }
  record_->EndStep();  // the destination's seal, with the folders made for it
  stage_ = InstallStage::kChanging;
  if (!InstallFiles(destEdited)) {
    UndoNow();
    user_.EndNow();
    return InstallEnd::kCancelled;
  }
  stage_ = InstallStage::kCommitting;
  user_.CancelNoLongerOffered();
  if (const std::optional<InstallRecord::Trouble> trouble = record_->trouble()) {
    failures_.RecordNotWritten(trouble->folder, trouble->full ? "" : trouble->reason);
  }
  const InstallRecord::Finished finished = record_->Finish(FullPath(installation_.DestFolder));
  stage_ = InstallStage::kEnded;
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
  const InstallRoots roots{installation_.DestFolder, installation_.SystemFolder,
                           EnsureTrailingBackslash(installation_.DesktopFolder)};
  StartedRecord started = InstallRecord::Start(recordPath, roots, Heading(installation_));
  if (started.refusal == RecordRefusal::kLeftOver) {
    InstallPlaces undoPlaces = places_;
    undoPlaces.systemFolder = installation_.SystemFolder;
    undoPlaces.temporary = TemporaryFolder();
    if (const std::optional<std::string> told = UndoInterruptedInstallation(user_, undoPlaces)) {
      user_.Tell(*told, kSetupCaption);
    }
    started = InstallRecord::Start(recordPath, roots, Heading(installation_));
  }
  if (started.refusal == RecordRefusal::kHeld) {
    user_.Tell(kAnotherInstallationMessage, kBadFolderCaption);
    return false;
  }
  if (!started.record) {
    RefuseDestination(NoRecordMessage(TemporaryFolder()));
    return false;
  }
  record_ = std::move(started.record);
  return true;
}

void InstallDriver::CancelClicked() {
  if (!CancelOffered(stage_) || cancelRequested_ || !user_.Confirm(kCancelQuestion, kCancelCaption)) return;
  cancelRequested_ = true;
}

// Everything the installation did goes back, checked against its record.
void InstallDriver::UndoNow() {
  std::string log = record_->log();
  // Undone from what this process wrote, not from the file, which stays
  // held until the undo is over.
  const InstallRecord::Abandoned abandoned = record_->Abandon();
  const UndoReport report =
      UndoFromText(abandoned.text, MachinePlaces(installation_.SystemFolder, installation_.DesktopFolder), user_,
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
  const std::vector<VolumeRoom> shortfalls =
      RoomShortfalls(InstallationDemands(installation_, library_, places_.archive), facts);
  if (shortfalls.empty()) return std::nullopt;
  return NoRoomMessage(shortfalls);
}

// A destination under which the archive library could not write the
// product's longest file is refused before anything is made.
std::optional<std::string> InstallDriver::LengthRefusal() {
  if (!pathtext::IsFullPath(installation_.DestFolder)) return std::nullopt;
  std::vector<std::string> entries;
  if (library_.Open(places_.archive) == 1) {
    const int32_t count = library_.GetFileCount().value_or(0);
    for (int32_t i = 0; i < count; ++i) entries.push_back(GetArchiveEntryName(library_, i));
    library_.Close();
  }
  const std::optional<PathTooLong> tooLong =
      TooLongForEntries(installation_.DestFolder, FullPath(installation_.DestFolder), entries);
  if (!tooLong) return std::nullopt;
  return TooLongMessage(*tooLong);
}

InstallEnd InstallDriver::RefuseEmptyBox() {
  user_.Tell(kFillInMessage, kSetupCaption);
  user_.PutInBox(medium_.setup.defaultDestFolder);
  return InstallEnd::kBackToWindow;
}

// Where the undo would not act (a drive's root, the Windows folder's tree)
// nothing is installed. A folder that is no full path is refused when the
// destination is prepared.
std::optional<std::string> InstallDriver::PlaceRefusal() const {
  if (!pathtext::IsFullPath(installation_.DestFolder)) return std::nullopt;
  const UndoPlaces machine = MachinePlaces(installation_.SystemFolder, places_.desktop);
  switch (RefusedDestination(FullPath(installation_.DestFolder), machine)) {
    case DestinationRefusal::kNone: return std::nullopt;
    case DestinationRefusal::kNotPlain: return std::string(kBadFolderMessage);
    case DestinationRefusal::kRoot: return std::string(kDriveRootMessage);
    case DestinationRefusal::kWindows: return std::string(kWindowsFolderMessage);
  }
  return std::nullopt;
}

InstallEnd InstallDriver::RefuseDestination(const std::string& refusal) {
  user_.Tell(refusal, kBadFolderCaption);
  user_.PutInBox(kBadFolderReplacement);
  return InstallEnd::kBackToWindow;
}

// The three steps; each records what it could not install and goes on.
// Each step's record reaches the disk at its end. A "Cancel" answered Yes
// is heard between entries and between steps, never inside one, and last
// just before the commit.
bool InstallDriver::InstallFiles(bool destEdited) {
  const auto cancelled = [this] { return cancelRequested_; };
  CopySystemFiles(installation_, user_, failures_, record_.get());
  record_->EndStep();
  if (cancelled()) return false;  // heard while a question of the step waited
  UnpackProduct(installation_, library_, user_, places_.archive, failures_, record_.get(), cancelled);
  record_->EndStep();
  // "Cancel" pressed during the last entry is heard before the shortcuts.
  user_.HandlePendingEvents();
  if (cancelled()) return false;
  user_.BringWizardToFront();
  if (ShortcutsWanted(installation_.setup.defaultDestFolder, installation_.DestFolder, destEdited)) {
    PlaceShortcuts(installation_, record_.get());
  }
  user_.HandlePendingEvents();
  return !cancelled();
}

}  // namespace wiz
