// The installation's file steps and their undo as one engine: every decision
// (new or replacement, set aside, written, put back, removed, refused) is
// taken from the file system at the moment it acts, through file_steps_fs.h.
// No clock, thread or randomness of its own: the caller hands in the tag.
//
// How a file is placed: it is written whole under a name of the
// installation's own ("~dvnew<tag>_<n>.tmp"), then renamed to its name
// without replacing. It is new only when that rename succeeds; when the name
// is taken, what is there is renamed aside ("~dvkept<tag>_<n>.tmp", never
// replacing) and the rename is tried again. A folder is made under a name of
// its own ("~dvdir<tag>_<n>.tmp") and renamed into place the same way. Each
// line goes to the journal before the change it announces, so a kill at any
// point leaves lines enough to settle.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "file_steps_fs.h"

namespace steps {

enum class LineKind : std::uint8_t {
  kFolder,       // folder `number` is `name` in folder `parent` (-1: the root `name`), id `stamp.id`;
                 // `made`: the installation made it, at `temp` first
  kFolderBegun,  // folder `number` is about to be made at `temp` in `parent`, for `name`
  kFileBegun,    // entry `entry`: a new file for `name` in `folder` is about to be written at `temp`
  kFileWritten,  // entry `entry` is whole at `temp`, as `stamp`
  kAside,        // entry `entry`: what is at `name` in `folder` is about to go to `temp`
  kEnd,          // the installation ended: its files stay, the kept ones go
};

struct Line {
  LineKind kind = LineKind::kFolder;
  int number = -1;  // folder lines: this folder
  int parent = -1;  // folder lines: the folder it is in
  int folder = -1;  // file lines: the folder of the file
  int entry = -1;   // file lines
  bool made = false;
  std::string name;
  std::string temp;
  Stamp stamp;
  bool operator==(const Line&) const = default;
};

// Where lines go before their change: Append returns once the line is
// safe, or false when it could not be kept (then the change is not made).
class Journal {
 public:
  virtual ~Journal() = default;
  virtual bool Append(const Line& line) = 0;
};

enum class Told {
  kPutBack,     // the earlier file is at its name again
  kKept,        // the earlier file stays at `kept` (its name is taken): both are kept
  kVanished,    // the kept copy is gone (another program removed it): not put back
  kLeft,        // the installation's file stays: changed since, or its folder is not the checked one
  kFolderLeft,  // a folder the installation made stays: it holds other files
  kWaiting,     // cannot be reached now (a disk away, a file held): the record keeps it for later
};

// One thing a message or a log must name: `name` in the folder `folderPath`
// (the root and names the record holds), and `kept` beside it where a kept
// copy is.
struct Tell {
  Told told = Told::kPutBack;
  std::string folderPath;
  FileId folder;
  std::string name;
  std::string kept;
  Failure why = Failure::kNone;
};

struct Report {
  bool ended = false;  // the record held the installation's end: its files stay
  std::vector<Tell> told;
  std::vector<Line> unsettled;  // the record to keep; empty: the record can go
};

// Settles a record: undoes it, or, when it holds kEnd, finishes it (the new
// files stay, the files they replaced go, every other kept copy goes back).
// Each line is settled from what the file system shows now; the lines that
// cannot be yet come back in `unsettled`, with every folder line they need.
Report Settle(FileSystem& fs, const std::vector<Line>& lines);

// The file steps of one installation. Each step journals its lines first.
class Installation {
 public:
  Installation(FileSystem& fs, Journal& journal, std::string tag);
  // The folder `names` below `root`, made where missing: its number, or -1
  // (a name there is a file or a link, the root is away, ...).
  int Folder(const std::string& root, const std::vector<std::string>& names);
  // Places `bytes` as `name` in folder `folder`, setting aside what is there.
  Failure PlaceFile(int folder, const std::string& name, const std::string& bytes);
  // The same with a file that `write` makes and writes at the full path of
  // the installation's own name for it (an archive's entry, streamed).
  Failure PlaceWritten(int folder, const std::string& name, const Writer& write);
  // Cancel: lets go of every folder and undoes the installation.
  Report Cancel();
  // The normal end: journals kEnd, lets go of every folder and settles. An
  // end that cannot be journaled undoes the installation instead (a kill
  // in the middle would otherwise leave it half ended): `ended` says which.
  Report Finish();
  // After a Finish that ended: what the installation made and that stays,
  // for the list a removal works from. A kFolder line for every folder it
  // found or made (`made` says which), in the order they came, and a
  // kFileWritten line for every file it placed at its name (`temp` empty),
  // with the stamp it was written with; a file a later entry of the same
  // name replaced is not among them once the end is settled (while lines
  // wait for a later start, it may come back, and stays listed). Empty
  // before such a Finish.
  std::vector<Line> Made() const;

 private:
  struct OpenOne {
    int number = -1;
    int parent = -1;
    std::string name;  // as asked for: the file system, not the engine, folds letter case
    std::unique_ptr<steps::Folder> folder;
  };
  void Reached(const Line& folderLine);
  bool Append(const Line& line);
  std::string Temp(const char* kind);
  int Child(int parent, const std::string& name);
  int Found(int parent, const std::string& name, std::unique_ptr<steps::Folder> folder);
  steps::Folder* OpenNumber(int number);
  Failure SetAside(steps::Folder& folder, int number, int entry, const std::string& name);
  // Makes the new file at `temp`, reads its stamp and holds it.
  using Maker = std::function<Failure(steps::Folder& folder, const std::string& temp, Written& written)>;
  Failure Place(int folder, const std::string& name, const Maker& make);

  FileSystem& fs_;
  Journal& journal_;
  std::string tag_;
  int folderNumbers_ = 0;  // the next folder number
  int entries_ = 0;
  std::vector<OpenOne> open_;
  std::vector<Line> lines_;
  std::vector<Line> reached_;  // the folders found or made, as Made() gives them
  std::vector<Line> placed_;   // the files placed at their names
  std::map<std::tuple<int, std::uint64_t, std::uint64_t>, size_t> placedAt_;  // by folder and id
  std::vector<Stamp> asides_;  // what the entry being placed set aside
  std::set<int> superseded_;   // entries whose file a later entry set aside
  bool ended_ = false;
  bool settledEnd_ = false;    // the end left nothing for a later start
};

}  // namespace steps
