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
  record_ = InstallRecord::Start(TemporaryFolder() + kRecordFileName,
                                 {DestFolder, SystemFolder, EnsureTrailingBackslash(places_.desktop)}, Heading());
  if (!record_) return RefuseDestination(kNoRecordMessage);
  if (const std::optional<std::string> refusal = PrepareDestination(DestFolder)) {
    record_->Discard();
    return RefuseDestination(*refusal);
  }
  InstallFiles();
  const std::string logPath = DestFolder + kLogFileName;
  const bool logged = record_->Finish(logPath);
  std::string closing = ClosingMessage(failures_);
  if (failures_.Any()) closing += logged ? "\rThe log is " + logPath : "\rNo log could be written.";
  user_.Tell(closing, kSetupCaption);
  return InstallEnd::kFinished;
}

void InstallDriver::CancelClicked() {
  if (undoing_ || !user_.Confirm(kCancelQuestion, kCancelCaption)) return;
  if (record_) UndoNow();
  user_.EndNow();
}

// Everything the installation did goes back, checked against its record;
// the record object stays (closed) for the steps still on the stack.
void InstallDriver::UndoNow() {
  undoing_ = true;
  std::string log = record_->log();
  const std::string recordPath = record_->Abandon();
  const UndoReport report = UndoFromRecord(recordPath, UndoPlaces{SystemFolder, EnsureTrailingBackslash(places_.desktop)},
                                           user_, std::move(log), TemporaryFolder() + kUndoneLogFileName);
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
// Each step's record reaches the disk at its end.
void InstallDriver::InstallFiles() {
  CopySystemFiles(user_, failures_, record_.get());
  record_->EndStep();
  UnpackProduct(library_, user_, places_.archive, failures_, record_.get());
  record_->EndStep();
  user_.HandlePendingEvents();
  user_.BringWizardToFront();
  if (ShortcutsWanted(DefaultDestFolder, DestFolder, DestEdited)) PlaceShortcuts(places_.desktop, record_.get());
}

}  // namespace wiz
