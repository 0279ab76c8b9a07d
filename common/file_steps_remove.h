// The removal of an installation from its list (file_steps_list.h), over
// the engine's file system (file_steps_fs.h). Windows-free.
//
// Every decision is taken from the file system at the moment of acting:
// a listed file goes only while it is as it was written (Remove with its
// stamp, checked by the call itself); a folder the installation made goes
// once it is empty, never one it found; a shortcut goes only from the
// desktop, only under the two names the installation places there, and
// only while it is the installation's. A shared file of the system folder
// is never removed. Each folder is reached by its names from its root,
// never through a link, and acted in only while it is the folder listed.
// The list's destination must be the folder the list lies in (the same
// identity), so a list copied elsewhere or pointed at another folder acts
// on nothing; a line whose chain does not stay below the destination (the
// shortcuts excepted) is refused and named.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "file_steps_list.h"

namespace steps {

// The names the installation gives its shortcuts on the desktop.
inline constexpr std::array<std::string_view, 2> kShortcutNames = {"Dravik2.lnk", "Ambrel2.lnk"};

enum class Removed {
  kRemoved,        // gone: it was as the installation placed it
  kAlreadyGone,    // not at its place any more (an earlier run, or another program, removed it)
  kChanged,        // stays: changed since the installation placed it, or another file has its name now
  kShared,         // stays: a shared file of the system folder, never removed
  kFolderRemoved,  // a folder the installation made, empty now: gone
  kFolderKept,     // stays: a folder the installation made holds files it did not place
  kNotReached,     // stays: its folder is not the listed one now (moved, replaced, a link)
  kWaiting,        // stays for a later run: cannot be reached now (a disk away, a file held)
  kRefused,        // a line of the list that names nothing the removal may touch
};

// One thing a message or a log names: `name` in the folder `folderPath`
// (the root's path and the names the list holds).
struct RemovalTell {
  Removed what = Removed::kRemoved;
  std::string folderPath;
  std::string name;
  Stamp stamp;                  // files: as listed; folders: the id
  Failure why = Failure::kNone;  // what the file system answered, where it tells more
  std::string reason;           // kRefused: why the line is refused
};

// Where the program finds the two roots now: the folder its list lies in,
// and the desktop as the system names it (never the list's own text).
struct RemovalPlaces {
  std::string destination;
  std::string desktop;
};

// Told after each file or folder settled: how many of how many.
using RemovalProgress = std::function<void(size_t done, size_t total)>;
// Asked between two files or folders: true stops the removal there.
using RemovalStop = std::function<bool()>;
// Handed, after every `every` files or folders, the list a run killed from
// then on would finish from (the program writes it over its list, so a
// later run need not try again what is done).
struct RemovalCheckpoint {
  std::function<void(const std::vector<ListLine>& left)> save;
  size_t every = 0;
};

struct Removal {
  // Empty when the removal acted. Otherwise why it touched nothing (the
  // list is not this folder's, the folder cannot be reached now), and
  // `left` is the list as it was.
  std::string untouched;
  bool stopped = false;
  std::vector<RemovalTell> told;
  // The list to keep, in its order: the lines still to do (not reached
  // yet after a stop, or waiting) with the roots and folders they need.
  // Empty: the removal is done and the list can go.
  std::vector<ListLine> left;
  // The destination was made by the installation: the program removes it
  // once its own files are gone and it is empty.
  bool destinationMade = false;
};

// Removes what `list` names as above. A run that was killed at any point
// is finished by a run on the same list; a stopped one by a run on `left`.
Removal RemoveListed(FileSystem& fs, const std::vector<ListLine>& list, const RemovalPlaces& places,
                     const RemovalProgress& progress = {}, const RemovalStop& stop = {},
                     const RemovalCheckpoint& checkpoint = {});

}  // namespace steps
