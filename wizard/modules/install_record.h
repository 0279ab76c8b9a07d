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

class InstallRecord final : public FileChanges {
 public:
  // Creates the record at `recordPath` (replacing one there) and writes its
  // start: the time and the folders the installation may write, and the
  // folders along the destination that are not there yet (the installation
  // is about to make them). Nullptr when the record cannot be written.
  static std::unique_ptr<InstallRecord> Start(const std::string& recordPath, const InstallRoots& roots,
                                              const LogHeading& heading);
  // Neither finished nor abandoned (an unexpected failure): the record stays
  // for the next start to undo.
  ~InstallRecord() override = default;
  InstallRecord(const InstallRecord&) = delete;
  InstallRecord& operator=(const InstallRecord&) = delete;

  bool BeforeWrite(const std::string& path) override;
  void Written(const std::string& path) override;
  void NotWritten(const std::string& path, const std::string& reason) override;
  void KeptByUser(const std::string& path, const std::string& instead) override;
  void Refused(const std::string& name, const std::string& reason) override;

  // The end of a step: the size and time of each file made in it, then
  // everything to the disk.
  void EndStep();
  // The installation ended (complete or not): what was kept aside goes, the
  // log goes to `logPath`, the record is removed. False when the log could
  // not be written.
  bool Finish(const std::string& logPath);
  // The installation was refused before it changed anything: the record goes.
  void Discard();
  // The installation is to be undone: the record is closed, flushed and left
  // for the undo to read. Answers its path.
  std::string Abandon();
  const std::string& log() const { return log_; }

 private:
  InstallRecord(std::string path, OwnedHandle file, InstallRoots roots, uint64_t began, std::string log);
  // What the installation knows of a folder it writes files into.
  struct FolderVisit {
    std::string path;                // as first written to, ending in "\"
    std::set<std::string> before;    // folded names of the files there at the first visit, not yet written
    std::string keptAs;              // where the whole folder was moved aside; "" when it was not
  };

  bool Put(const RecordLine& line);
  bool NoteFolders(const std::string& folder);
  FolderVisit& Visit(const std::string& folder, bool inDestination);
  void MoveFolderAside(FolderVisit& visit);

  std::string path_;
  OwnedHandle file_;
  InstallRoots roots_;
  std::string foldedDestination_;  // roots_.destination in upper case, asked about every file
  std::string foldedRecordFolder_;  // the folder that holds the record, never moved aside
  uint64_t began_;
  std::string log_;
  std::set<std::string> knownFolders_;  // folded: visited or made
  // Folded folder -> what was there at its first visit; a folder the
  // installation makes starts with nothing.
  std::map<std::string, FolderVisit> folders_;
  std::map<std::string, std::string> aside_;  // path -> where its old file was moved aside alone
  std::map<std::string, std::string> keptInFolder_;  // path -> its old file, in a folder moved aside whole
  std::set<std::string> leftAside_;  // folded: kept files that could not go back, left where they are
  std::vector<std::string> madeInStep_;
  std::string relocating_;  // where the copy the user did not let in goes instead
  uint32_t asideCount_ = 0;
};

// What a file at `path` is now: nullopt when no file is there.
std::optional<WrittenFile> WrittenFileAt(const std::string& path);
// Removes a kept-aside file, read-only or not (a rename keeps the attribute).
bool RemoveKeptAside(const std::string& path);
// Ends a folder moved aside whole (both ending in "\"): each file kept in
// `aside` with a new file of its name in `folder` goes, every other file
// goes back into `folder`, then `aside` goes; files in `stay` (folded full
// paths) are left where they are. False when something stayed; `failures`
// then names it, with the system's reason.
struct NotDone {
  std::string path, reason;
};
bool MergeKeptFolder(const std::string& aside, const std::string& folder, std::vector<NotDone>& failures,
                     const std::set<std::string>& stay = {});
// Now, in FILETIME units.
uint64_t TimeNow();
// The system's text for an error number, without its line end.
std::string SystemReason(DWORD error);

}  // namespace wiz
