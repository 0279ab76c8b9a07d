// The installation behind "Install!": from the folder the user typed to the
// closing message. Everything it asks of the user goes through one
// interface, InstallDialogue; the destination window answers it for the
// user, a script answers it in tests.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "modules/MODULE11_install.h"
#include "modules/install_failures.h"
#include "modules/install_places.h"
#include "modules/install_record.h"
#include "modules/install_stage.h"
#include "modules/room.h"

namespace wiz {

inline constexpr char kCancelQuestion[] = "Installation is not complete! Are you sure you want to cancel?";
inline constexpr char kCancelCaption[] = "Cancel";
// The record cannot be started in the temporary folder `folder` (full, or not writable).
std::string NoRecordMessage(const std::string& folder);
inline constexpr char kAnotherInstallationMessage[] =
    "Another installation is running!\rPlease wait until it has finished, then press Install! again.";

// What the installation asks of the user and shows to the user. It is the
// overwrite question and the progress display too, so one object stands for
// the user from the first message to the last.
struct InstallDialogue : OverwriteQuestion, ProgressDisplay {
  // A message with an OK button.
  virtual void Tell(const std::string& text, const std::string& caption) = 0;
  // A Yes / No question; true for Yes.
  virtual bool Confirm(const std::string& text, const std::string& caption) = 0;
  // Puts a folder into the destination box (nothing once the window is gone).
  virtual void PutInBox(const std::string& folder) = 0;
  // Once the product is unpacked: the wizard's windows come back in front.
  virtual void BringWizardToFront() = 0;
  // Lets what the user did while a long step ran be handled now: "Cancel"
  // pressed during the last entry is heard before the installation goes on.
  virtual void HandlePendingEvents() = 0;
  // Ends the wizard at once; does not come back to the installation.
  virtual void EndNow() = 0;
  // From here on nothing can be undone: "Cancel" is greyed out.
  virtual void CancelNoLongerOffered() = 0;
};

enum class InstallEnd {
  kBackToWindow,  // empty box, No, or a refused destination: the window stays
  kFinished,      // the closing message was shown: the wizard ends
  kCancelled,     // "Cancel" answered Yes: the installation was undone; the wizard ends
};

// One click of "Install!", for the medium the start screen read. Once the
// destination is confirmed it builds the installation value (installation.h)
// and hands it to each step.
class InstallDriver {
 public:
  InstallDriver(InstallDialogue& user, ArchiveLibrary& library, SetupMedium medium, InstallPlaces places = {});

  // The installation into the folder typed into the box ("" when the box is
  // gone); the steps and messages in their order. `destEdited`: the box was
  // changed since it was last filled with the default (the shortcut rule).
  InstallEnd Run(const std::string& typedFolder, bool destEdited);

  // The installation as built once the destination was confirmed; empty
  // folders before.
  const Installation& installation() const { return installation_; }

  // "Cancel" pressed (or Escape in the progress window) while the
  // installation runs: asks the cancel question while Cancel is offered
  // (CancelOffered); Yes records the request, No changes nothing. The
  // installation hears the request between two entries and at the end of
  // every step, the last one included, so a Yes before the commit is always
  // acted on: it undoes whatever it did (the progress window says so) and
  // ends the wizard.
  void CancelClicked();
  InstallStage stage() const { return stage_; }

 private:
  InstallEnd RefuseEmptyBox();
  InstallEnd RefuseDestination(const std::string& refusal);
  bool StartRecord();
  std::optional<std::string> PlaceRefusal() const;
  std::optional<std::string> LengthRefusal();
  std::optional<std::string> RoomRefusal();
  // False when "Cancel" was answered Yes before the steps were all done.
  bool InstallFiles(bool destEdited);
  void UndoNow();
  std::string TemporaryFolder() const;

  InstallDialogue& user_;
  ArchiveLibrary& library_;
  SetupMedium medium_;
  InstallPlaces places_;
  Installation installation_;
  InstallFailures failures_;
  std::unique_ptr<InstallRecord> record_;  // from the first change to the end
  bool cancelRequested_ = false;
  InstallStage stage_ = InstallStage::kAsking;
};

}  // namespace wiz
