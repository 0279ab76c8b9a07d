// The record of one installation while it runs (undo_record.h gives its
// lines): started before the first change, a line written before each change
// it announces, flushed to the disk at the end of each step, and removed,
// with what was kept aside, when the installation ends. It keeps the
// installation's log as well.
//
// Lines are written (handed to the system) before each change but flushed
// only at step boundaries: a killed process loses nothing the system was
// handed; a power cut can lose the lines of the step in progress.
#pragma once

#include <windows.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "modules/file_changes.h"
#include "modules/install_log.h"
#include "modules/paths.h"
#include "modules/undo_plan.h"
#include "modules/undo_record.h"

namespace wiz {

struct InstallRoots {
  std::string destination, system, desktop;  // each ending in "\"
};

class InstallRecord;
// Why a record could not be started.
enum class RecordRefusal {
  kNone,
  kHeld,        // another wizard holds the record: its installation is running
  kLeftOver,    // a record no wizard holds: an installation that never ended
  kNotWritten,  // the record cannot be made (no room, no right)
};
struct StartedRecord {
  std::unique_ptr<InstallRecord> record;  // nullptr when refused
  RecordRefusal refusal = RecordRefusal::kNone;
};

class InstallRecord final : public FileChanges {
 public:
  // Creates the record at `recordPath`, new (a record already there is never
  // replaced), holds it for this process alone to write, and writes its
  // start: the time, a token drawn at random, the folders the installation
  // may write (in full form) and the folders along the destination that are
  // not there yet (the installation is about to make them).
  static StartedRecord Start(const std::string& recordPath, const InstallRoots& roots, const LogHeading& heading);
  // Neither finished nor abandoned (an unexpected failure): the record stays
  // for the next start to undo.
  ~InstallRecord() override = default;
  InstallRecord(const InstallRecord&) = delete;
  InstallRecord& operator=(const InstallRecord&) = delete;

  bool BeforeWrite(const std::string& path) override;
  std::string RefusalReason() const override;
  void Written(const std::string& path, std::optional<uint32_t> contentSum = std::nullopt) override;
  void NotWritten(const std::string& path, const std::string& reason) override;
  void KeptByUser(const std::string& path, const std::string& instead) override;
  void Refused(const std::string& name, const std::string& reason) override;

  // The end of a step (and of making the destination): the record and the
  // seals to the disk.
  void EndStep();
  // What the end of an installation could not clear away.
  struct Finished {
    std::string logPath;  // where the log went; "" when it could not be written
    std::vector<std::string> leftBehind;  // kept-aside files that could not be removed
  };
  // The installation ended (complete or not): what was kept aside goes, the
  // log goes to `logFolder` under a name no file there has, the seals and the
  // record are removed.
  Finished Finish(const std::string& logFolder);
  // The installation was refused before it changed anything: the record goes.
  void Discard();
  // The installation is to be undone: the record and the seals are flushed
  // and closed, and left for the undo. Answers the record's path and the text
  // this process wrote into it (read back from memory, not from the file).
  struct Abandoned {
    std::string path, text;
  };
  Abandoned Abandon();
  const std::string& log() const { return log_; }
  // Why the record stopped taking lines (its folder full, or another
  // failure of the system's); from then on nothing more is changed.
  struct Trouble {
    std::string folder;  // the temporary folder that holds the record
    bool full = false;
    std::string reason;  // the system's words
  };
  std::optional<Trouble> trouble() const;

 private:
  InstallRecord(std::string path, OwnedHandle file, InstallRoots roots, uint64_t began, std::string token,
                std::string log);
  // The seal in one of the roots: opened at the first line about that root.
  struct Seal {
    std::string root, folded;
    OwnedHandle file;
    uint64_t size = 0;    // bytes of the whole lines in it
    std::string pending;  // lines waiting for the folder to be made
  };
  // What the installation knows of a folder it writes files into.
  struct FolderVisit {
    std::string path;                // as first written to, ending in "\"
    std::set<std::string> before;    // folded names of the files there at the first visit, not yet written
    std::string keptAs;              // where the whole folder was moved aside; "" when it was not
  };

  bool Put(const RecordLine& line);
  bool PutInSeal(const RecordLine& line, const std::string& text);
  bool OpenSeal(Seal& seal);
  void CloseSeals(bool remove);
  Seal* SealFor(const RecordLine& line);
  // `folded` is `folder` as Folded gives it.
  bool NoteFolders(const std::string& folder, const std::string& folded);
  FolderVisit& Visit(const std::string& folder, const std::string& folded, bool inDestination);
  void MoveFolderAside(FolderVisit& visit);

  std::string path_;
  OwnedHandle file_;
  uint64_t size_ = 0;        // bytes of the whole lines in the record
  DWORD recordError_ = 0;    // why a line could not reach the record; 0 while every one did
  std::string written_;  // every line handed to the record, for the undo after Cancel
  InstallRoots roots_;
  std::string foldedDestination_;  // roots_.destination in upper case, asked about every file
  std::string foldedRecordFolder_;  // the folder that holds the record, never moved aside
  uint64_t began_;
  std::string token_;
  std::array<Seal, 3> seals_;  // destination, system folder, desktop
  // The folder of the last line given a seal by prefix, as written, and its
  // seal: most lines follow one in the same folder.
  std::string lastSealFolder_;
  Seal* lastSeal_ = nullptr;
  std::string log_;
  std::set<std::string> knownFolders_;  // folded: visited or made
  // Folded folder -> what was there at its first visit; a folder the
  // installation makes starts with nothing.
  std::map<std::string, FolderVisit> folders_;
  std::map<std::string, std::string> aside_;  // path -> where its old file was moved aside alone
  std::map<std::string, std::string> keptInFolder_;  // path -> its old file, in a folder moved aside whole
  std::set<std::string> leftAside_;  // folded: kept files that could not go back, left where they are
  std::string relocating_;  // where the copy the user did not let in goes instead
  uint32_t asideCount_ = 0;
};

// Now, in FILETIME units.
uint64_t TimeNow();
}  // namespace wiz
