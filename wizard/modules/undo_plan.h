// Turns the record of an installation into the steps that undo it. A plain
// function: it reads no disk. Each step carries the check the one carrying
// it out makes on the file first, so nothing the installation did not make
// is removed or written over, even from a damaged or planted record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "modules/undo_record.h"

namespace wiz {

// Folders of this machine, as they are now, each ending in "\". The record's
// system folder and desktop must be these; its destination may be anywhere.
struct UndoPlaces {
  std::string systemFolder;
  std::string desktop;
};

// What the installation left at a path.
struct WrittenFile {
  uint64_t size = 0;
  uint64_t writeTime = 0;  // FILETIME units
  bool operator==(const WrittenFile&) const = default;
};

// Whether what is at a path now is what the installation wrote there: the
// size and time it recorded after making it, or, where it was stopped before
// recording them, a file written since the installation began (the path
// was free when it began).
struct MadeCheck {
  std::optional<WrittenFile> identity;
  uint64_t writtenSince = 0;
  bool Matches(const WrittenFile& found) const {
    return identity ? *identity == found : found.writeTime >= writtenSince;
  }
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
};

UndoPlan PlanUndo(std::string_view recordText, const UndoPlaces& places);

// The rules the planner holds every path to, for its callers and tests.
// A full path ("X:\..." ) whose every component is a bare file name.
bool IsPlainFullPath(std::string_view path);
// True when `path` lies below `root` (ending in "\"), ASCII letters compared
// without case, and is a plain full path; `depth` limits the components
// below the root (0: any).
bool IsBelow(std::string_view path, std::string_view root, size_t depth);
// The name a kept-aside file is given: "~dvkept<n>_<m>.tmp" beside the file.
bool IsAsideName(std::string_view name);
std::string AsideName(uint32_t process, uint32_t number);

}  // namespace wiz
