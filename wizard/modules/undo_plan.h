// Turns the record of an installation into the steps that undo it. A plain
// function: it reads no disk. Each step carries the check the one carrying
// it out makes on the file first, so nothing the installation did not make
// is removed or written over, even from a damaged or planted record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/undo_record.h"

namespace wiz {

// Folders of this machine, as they are now, each ending in "\". The record's
// system folder and desktop must be these; its destination may be anywhere
// but a drive's root, the Windows folder, the system folder, a folder above
// them or one inside them.
struct UndoPlaces {
  std::string systemFolder;
  std::string desktop;
  std::string windowsFolder;  // "" where not known
};

// What the installation left at a path.
struct WrittenFile {
  uint64_t size = 0;
  uint64_t writeTime = 0;  // FILETIME units
  bool operator==(const WrittenFile&) const = default;
};

// Whether what is at a path now is what the installation wrote there: the
// size and time it recorded right after writing it. A file it never
// recorded as written (the one in progress when it was stopped) matches
// nothing: a later edit cannot be told from it, so it stays.
struct MadeCheck {
  std::optional<WrittenFile> identity;
  // The CRC-32 of what was written, where it was known: the one who carries
  // the step out may read the file to compare it too.
  std::optional<uint32_t> sum;
  bool Matches(const WrittenFile& found) const { return identity && *identity == found; }
};

enum class StepKind {
  kRemoveFile,    // remove `path` if it passes `made`
  kPutBack,       // rename `aside` to `path`, over a file there only if it passes `made`
  kDiscardAside,  // remove `aside`: the installation ended and keeps the new file
  kRemoveFolder,  // remove the folder `path` if it is empty
  kPutBackFolder, // rename the folder `aside` to `path`, once `path` is empty and removed
  kMergeAside,    // the installation ended: of the files in the folder `aside`, those
                  // with a new file at `path` go, the rest go back there; then `aside`
};

struct UndoStep {
  StepKind kind = StepKind::kRemoveFile;
  std::string path;
  std::string aside;
  MadeCheck made;
  // kPutBack, kDiscardAside: what the kept file was when it was moved aside
  // (a rename keeps both); only that file is put back or removed.
  std::optional<WrittenFile> keptFile;
  // kPutBack: the record says the earlier file was moved aside and the new
  // one written over it (no "new" line after the move): a kept file missing
  // now was removed by another program, and is reported as not put back.
  bool keptMoved = false;
  // kMergeAside: kept files (folded full paths) that stay where they are,
  // and the files the installation wrote over in the folder (folded full paths).
  std::vector<std::string> stay;
  std::vector<std::string> replaced;
};

struct UndoPlan {
  std::vector<UndoStep> steps;  // in the order to carry them out
  // Lines that name something the installation may not have touched,
  // passed over ("C:\x: outside the installation's folders").
  std::vector<std::string> refused;
  // Why the record was not acted on at all; empty when it was. A record cut
  // short in its last line is acted on as far as it goes, and says so here.
  std::string problem;
  bool finished = false;  // the installation had ended; only kept-aside files go
  // The seals that agreed with the record: removed once the steps are done.
  std::vector<std::string> seals;
};

// The text of the seal at a path, nullopt when there is none (or it is not
// a plain file of its own: the caller reads it).
using SealReader = std::function<std::optional<std::string>(const std::string& sealPath)>;

// Only lines that the seal in their folder repeats, under the same begin
// line, become steps; every other change line is refused.
UndoPlan PlanUndo(std::string_view recordText, const UndoPlaces& places, const SealReader& readSeal);

// The one rule for where an installation may go and what its undo may act
// in: why a destination (a full path ending in "\\") is refused, kNone when
// it is not. The confirmation refuses what the undo would.
enum class DestinationRefusal {
  kNone,
  kNotPlain,  // a component that is no bare file name, or no full path at all
  kRoot,      // a drive's root ("C:\\") or a share's ("\\\\server\\share\\")
  kWindows,   // the Windows or the system folder, a folder inside them or above them
};
DestinationRefusal RefusedDestination(std::string_view folder, const UndoPlaces& places);

// The rules the planner holds every path to, for its callers and tests.
// A full path ("X:\..." or "\\server\share\...") whose every component
// after its root is a bare file name.
bool IsPlainFullPath(std::string_view path);
// True when `path` lies below `root` (ending in "\"), ASCII letters compared
// without case, and is a plain full path; `depth` limits the components
// below the root (0: any).
bool IsBelow(std::string_view path, std::string_view root, size_t depth);
// The name a kept-aside file is given: "~dvkept<tag>_<n>.tmp" beside the
// file, the tag drawn from the installation's token (hexadecimal digits).
bool IsAsideName(std::string_view name);
std::string AsideName(std::string_view tag, uint32_t number);

}  // namespace wiz
