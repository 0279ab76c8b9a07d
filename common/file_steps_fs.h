// The small file-system interface the installation's file steps and their
// undo act through (file_steps.h). No system call here: the Windows layer
// implements it over handles (win_file_steps.h), the tests over a model with
// faults and hostile actors between any two calls.
//
// Every call on a folder first checks that folder as it is at that moment:
// reachable, no link, and the same volume and file number as when it was
// opened. Every call that makes something makes it new or fails; no call
// replaces, follows a link or moves anything out of its folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace steps {

// A file's or folder's identity on its machine: volume and file number.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t number = 0;
  bool operator==(const FileId&) const = default;
};

// A file as it was seen: its identity and its content's size and write time.
// The same stamp later means the same file, unchanged.
struct Stamp {
  FileId id;
  std::uint64_t size = 0;
  std::uint64_t written = 0;
  bool operator==(const Stamp&) const = default;
};

enum class Failure {
  kNone,
  kExists,       // the name is taken
  kMissing,      // nothing of that name
  kNotChecked,   // the folder is a link now, or not the one opened, or the name is a link
  kChanged,      // what is at the name is not what the call expects
  kUnreachable,  // the volume is away
  kBusy,         // another program holds it (a sharing violation)
  kFull,         // no room on the volume
  kNotEmpty,     // a folder to remove holds something
  kOther,
};

// A failure that may pass (the volume back, the file let go, room made):
// what it stopped waits for a later run.
inline bool WaitsForLater(Failure failure) {
  return failure == Failure::kUnreachable || failure == Failure::kBusy || failure == Failure::kFull ||
         failure == Failure::kOther;
}

enum class Kind { kNothing, kFile, kFolder, kLink };

struct Looked {
  Failure failure = Failure::kNone;
  Kind kind = Kind::kNothing;
  Stamp stamp;  // files and folders: the id; files: size and time as well
  std::string name;  // as the folder holds it (its letter case)
};

// What Remove removes: only a thing of this kind, and only while it still
// has this identity (checked through the handle that removes it).
struct Expect {
  Kind kind = Kind::kFile;
  bool anyIdentity = false;  // names only the installation uses: whatever is there
  Stamp stamp;               // kFile: the whole stamp; kFolder: the id
};

// Writes a file by its full path (the archive library's Extract): makes it
// new (never over anything there) and writes it whole, holding it while it
// writes. Answers kNone once the file is whole.
using Writer = std::function<Failure(const std::string& path)>;

// A file just made new, still held by the handle that wrote it: no other
// program can write, rename or remove it while it is held. Lives no longer
// than the folder that made it.
class NewFile {
 public:
  virtual ~NewFile() = default;
  // Renames it, the very file written, to `to` in its folder (checked first),
  // never over anything at `to` (kExists).
  virtual Failure RenameTo(const std::string& to) = 0;
};

// What a create answers once the file is whole: its stamp, and the file held.
struct Written {
  Stamp stamp;
  std::unique_ptr<NewFile> file;
};

class Folder;
struct Opened {
  Failure failure = Failure::kNone;
  std::unique_ptr<Folder> folder;
};

// An open folder. Names are single components.
class Folder {
 public:
  virtual ~Folder() = default;
  virtual FileId Id() const = 0;
  // The folder of that name inside, never through a link.
  virtual Opened OpenChild(const std::string& name) = 0;
  // A new empty folder; kExists when anything has the name.
  virtual Failure MakeChild(const std::string& name) = 0;
  // A new file holding `bytes`, its stamp read through the handle that
  // wrote it and held by it in `written`; kExists when anything has the
  // name. On any other failure the new file may stay, cut short.
  virtual Failure CreateNew(const std::string& name, const std::string& bytes, Written& written) = 0;
  // A new file made and written by `write`, given the full path of `name`
  // in this folder (kExists when anything has the name first), then held
  // in `written` so that nothing can change it while its stamp is read.
  // On a failure the file may stay, cut short.
  virtual Failure CreateWritten(const std::string& name, const Writer& write, Written& written) = 0;
  // Renames within this folder, never over anything at `to` (kExists); a
  // link is moved itself.
  virtual Failure RenameNew(const std::string& from, const std::string& to) = 0;
  virtual Looked Look(const std::string& name) = 0;
  // Removes what `expect` names (a folder only when empty, else kNotEmpty):
  // kMissing when nothing is there, kChanged when something else is.
  virtual Failure Remove(const std::string& name, const Expect& expect) = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // A root the installation names ("C:\", a second drive name, the system folder).
  virtual Opened OpenRoot(const std::string& root) = 0;
};

}  // namespace steps
