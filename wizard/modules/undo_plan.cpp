// The undo planner: the record's lines, last first, as steps; every path
// held to the folders the installation recorded at its start, and every
// change line to the seal that the installation left in its folder.
#include "modules/undo_plan.h"

#include <map>
#include <set>
#include <utility>

#include "names.h"
#include "path_text.h"

namespace wiz {

namespace {

// Every comparison here takes the one case rule of path_text.h (ASCII
// letters): the plan does not depend on the machine that reads the record.
using pathtext::SameFolded;
using pathtext::StartsWithFolded;
std::string Folded(std::string_view text) { return pathtext::FoldCase(text); }

// The components after the root, split at "\"; nullopt when one is not a
// bare file name. A final "\" (a folder's form) ends the path without a component.
std::optional<std::vector<std::string_view>> Components(std::string_view rest) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start < rest.size()) {
    const size_t end = std::min(rest.find('\\', start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
    if (!names::IsBareFileName(part)) return std::nullopt;
    parts.push_back(part);
    start = end + 1;
  }
  return parts;
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of a path's root: 3 for "X:\", the length of "\\server\share\"
// for a network path (both names bare); 0 for anything else.
size_t RootLength(std::string_view path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && path[2] == '\\') return 3;
  if (path.size() < 2 || path[0] != '\\' || path[1] != '\\') return 0;
  const size_t server = path.find('\\', 2);
  if (server == std::string_view::npos) return 0;
  const size_t share = path.find('\\', server + 1);
  if (share == std::string_view::npos) return 0;
  if (!names::IsBareFileName(path.substr(2, server - 2)) ||
      !names::IsBareFileName(path.substr(server + 1, share - server - 1))) {
    return 0;
  }
  return share + 1;
}

std::string_view FolderPart(std::string_view path) {
  const size_t p = path.rfind('\\');
  return p == std::string_view::npos ? std::string_view() : path.substr(0, p + 1);
}

struct Roots {
  std::string destination, system, desktop;  // empty when not recorded or refused
};

// A folder the installation may have made: the destination, a folder below
// it, or one above it that PrepareDestination made on the way (never a root).
bool MayHaveMadeFolder(const std::string& path, const Roots& roots) {
  if (roots.destination.empty() || !IsPlainFullPath(path)) return false;
  std::string folder = path;
  if (folder.back() != '\\') folder += '\\';
  if (folder.size() <= RootLength(folder)) return false;
  return SameFolded(folder, roots.destination) || IsBelow(path, roots.destination, 0) ||
         StartsWithFolded(roots.destination, folder);
}

// `aside` lies in the same folder as `path` and has a kept-aside name.
bool IsSiblingAside(std::string_view path, std::string_view aside) {
  return FolderPart(aside) == FolderPart(path) && IsAsideName(aside.substr(FolderPart(aside).size()));
}

// A folder below the destination (never the destination itself), in folder
// form, moved aside to a sibling with a kept-aside name, also in folder form.
bool MayBeFolderAside(const RecordLine& line, const Roots& roots) {
  const auto bare = [](const std::string& folder) { return std::string_view(folder).substr(0, folder.size() - 1); };
  if (roots.destination.empty() || line.path.back() != '\\' || line.aside.back() != '\\' ||
      !IsBelow(line.path, roots.destination, 0) || !IsBelow(line.aside, roots.destination, 0)) {
    return false;
  }
  return IsSiblingAside(bare(line.path), bare(line.aside));
}

// The root a change line belongs to, whose seal must repeat it; "" when the
// line names nothing the installation may have changed.
std::string RootOf(const RecordLine& line, const Roots& roots) {
  const bool file = !line.path.empty() && line.path.back() != '\\';
  switch (line.kind) {
    case RecordKind::kFolder: return MayHaveMadeFolder(line.path, roots) ? roots.destination : "";
    case RecordKind::kFolderAside: return MayBeFolderAside(line, roots) ? roots.destination : "";
    case RecordKind::kNew:
    case RecordKind::kMade:
    case RecordKind::kAside:
    case RecordKind::kKept: {
      if (!file) return "";
      const bool aside = line.kind == RecordKind::kAside || line.kind == RecordKind::kKept;
      if (aside && !IsSiblingAside(line.path, line.aside)) return "";
      if (!roots.destination.empty() && IsBelow(line.path, roots.destination, 0)) return roots.destination;
      if (!roots.system.empty() && IsBelow(line.path, roots.system, 1)) return roots.system;
      if (!roots.desktop.empty() && IsBelow(line.path, roots.desktop, 1)) return roots.desktop;
      return "";
    }
    default: return "";
  }
}

// Whether one folder lies inside the other, or they are the same.
bool Overlap(std::string_view a, std::string_view b) {
  return !a.empty() && !b.empty() && (StartsWithFolded(a, b) || StartsWithFolded(b, a));
}

// Takes a root line; false when its folder is not one the installation may write.
bool TakeRoot(const RecordLine& line, const UndoPlaces& places, Roots& roots) {
  const bool folderForm = !line.path.empty() && line.path.back() == '\\' && IsPlainFullPath(line.path);
  switch (line.role) {
    case RootRole::kDestination:
      if (!folderForm || !roots.destination.empty() ||
          RefusedDestination(line.path, places) != DestinationRefusal::kNone) {
        return false;
      }
      roots.destination = line.path;
      return true;
    case RootRole::kSystem:
      if (!folderForm || !roots.system.empty() || !SameFolded(line.path, places.systemFolder)) return false;
      roots.system = line.path;
      return true;
    case RootRole::kDesktop:
      if (!folderForm || !roots.desktop.empty() || !SameFolded(line.path, places.desktop) ||
          Overlap(line.path, places.systemFolder)) {
        return false;
      }
      roots.desktop = line.path;
      return true;
  }
  return false;
}

// The lines of the seal in `root`, each as written; empty when there is no
// seal, it does not read, or it belongs to another installation.
std::set<std::string> SealLines(const std::string& root, const RecordLine& begin, const SealReader& readSeal) {
  std::set<std::string> lines;
  const std::optional<std::string> text = readSeal(root + SealFileName(begin.token));
  if (!text) return lines;
  const RecordReading seal = ReadRecord(*text);
  if (seal.lines.empty() || EncodeRecordLine(seal.lines.front()) != EncodeRecordLine(begin)) return lines;
  for (const RecordLine& line : seal.lines) {
    if (const std::optional<std::string> encoded = EncodeRecordLine(line)) lines.insert(*encoded);
  }
  return lines;
}

}  // namespace

DestinationRefusal RefusedDestination(std::string_view folder, const UndoPlaces& places) {
  if (folder.empty() || folder.back() != '\\' || !IsPlainFullPath(folder)) return DestinationRefusal::kNotPlain;
  if (folder.size() <= RootLength(folder)) return DestinationRefusal::kRoot;
  if (Overlap(folder, places.systemFolder) || Overlap(folder, places.windowsFolder)) return DestinationRefusal::kWindows;
  return DestinationRefusal::kNone;
}

bool IsPlainFullPath(std::string_view path) {
  const size_t root = RootLength(path);
  return root > 0 && Components(path.substr(root)).has_value();
}

bool IsBelow(std::string_view path, std::string_view root, size_t depth) {
  if (root.empty() || root.back() != '\\' || path.size() <= root.size()) return false;
  if (!SameFolded(path.substr(0, root.size()), root) || !IsPlainFullPath(path)) return false;
  const std::optional<std::vector<std::string_view>> below = Components(path.substr(root.size()));
  return below && !below->empty() && (depth == 0 || below->size() <= depth);
}

bool IsAsideName(std::string_view name) {
  constexpr std::string_view kStem = "~dvkept", kEnd = ".tmp";
  if (name.size() <= kStem.size() + kEnd.size() || name.substr(0, kStem.size()) != kStem ||
      name.substr(name.size() - kEnd.size()) != kEnd) {
    return false;
  }
  const std::string_view middle = name.substr(kStem.size(), name.size() - kStem.size() - kEnd.size());
  return middle.find_first_not_of("0123456789abcdef_") == std::string_view::npos;
}

std::string AsideName(std::string_view tag, uint32_t number) {
  return "~dvkept" + std::string(tag) + "_" + std::to_string(number) + ".tmp";
}

UndoPlan PlanUndo(std::string_view recordText, const UndoPlaces& places, const SealReader& readSeal) {
  UndoPlan plan;
  const RecordReading reading = ReadRecord(recordText);
  plan.problem = reading.problem;
  if (reading.lines.empty()) return plan;
  const RecordLine& begin = reading.lines.front();

  Roots roots;
  bool changesBegan = false;
  std::map<std::string, std::set<std::string>> seals;  // root -> its seal's lines
  const auto sealed = [&](const std::string& root, const RecordLine& line) {
    auto found = seals.find(root);
    if (found == seals.end()) {
      found = seals.emplace(root, SealLines(root, begin, readSeal)).first;
      if (!found->second.empty()) plan.seals.push_back(root + SealFileName(begin.token));
    }
    const std::optional<std::string> encoded = EncodeRecordLine(line);
    return encoded && found->second.count(*encoded) > 0;
  };
  // Each path refused once, with the first reason: a file's "new" and
  // "made" lines say one thing.
  std::set<std::string> refusedPaths;
  const auto refuse = [&](const std::string& path, const std::string& why) {
    if (refusedPaths.insert(Folded(path)).second) plan.refused.push_back(path + ": " + why);
  };
  std::vector<const RecordLine*> changes;
  std::map<std::string, MadeCheck> made;  // folded path -> the last identity recorded
  std::set<std::string> kept;               // folded kept-aside paths that stay the user's
  for (const RecordLine& line : reading.lines) {
    if (line.kind == RecordKind::kBegin) continue;
    if (line.kind == RecordKind::kDone) {
      plan.finished = true;
      continue;
    }
    if (line.kind == RecordKind::kRoot) {
      // Only the folders named before the first change count.
      if (changesBegan || !TakeRoot(line, places, roots)) refuse(line.path, "not a folder it may write");
      continue;
    }
    changesBegan = true;
    const std::string root = RootOf(line, roots);
    if (root.empty()) {
      refuse(line.path, "outside the installation's folders");
      continue;
    }
    if (!sealed(root, line)) {
      refuse(line.path, "not in the seal the installation left in " + root);
      continue;
    }
    if (line.kind == RecordKind::kMade) {
      made[Folded(line.path)] = MadeCheck{WrittenFile{line.size, line.time}, line.sum};
    } else if (line.kind == RecordKind::kKept) {
      kept.insert(Folded(line.aside));
    } else {
      changes.push_back(&line);
    }
  }

  std::set<std::pair<RecordKind, std::string>> planned;
  std::set<std::string> newLater;  // folded paths with a "new" line later in the record
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    const RecordLine& line = **it;
    if (line.kind == RecordKind::kNew) newLater.insert(Folded(line.path));
    if (!planned.insert({line.kind, Folded(line.path)}).second) continue;
    MadeCheck check;
    if (const auto found = made.find(Folded(line.path)); found != made.end()) check = found->second;
    UndoStep step{StepKind::kRemoveFile, line.path, line.aside, check, std::nullopt, false, {}, {}};
    switch (line.kind) {
      case RecordKind::kNew:
        if (plan.finished) continue;
        break;
      case RecordKind::kAside:
        // A failed entry's earlier file that stays is the user's now.
        if (plan.finished && kept.count(Folded(line.aside))) continue;
        step.kind = plan.finished ? StepKind::kDiscardAside : StepKind::kPutBack;
        step.keptFile = WrittenFile{line.size, line.time};
        // A move that found nothing is followed by the path's "new" line.
        step.keptMoved = check.identity.has_value() && !newLater.count(Folded(line.path));
        break;
      case RecordKind::kFolder:
        if (plan.finished) continue;
        step.kind = StepKind::kRemoveFolder;
        break;
      case RecordKind::kFolderAside:
        step.kind = plan.finished ? StepKind::kMergeAside : StepKind::kPutBackFolder;
        step.made = {};
        for (const std::string& stays : kept) {
          if (StartsWithFolded(stays, line.aside)) step.stay.push_back(stays);
        }
        for (const RecordLine* written : changes) {
          if (written->kind == RecordKind::kNew && FolderPart(written->path).size() == line.path.size() &&
              StartsWithFolded(written->path, line.path)) {
            step.replaced.push_back(Folded(written->path));
          }
        }
        break;
      default: continue;
    }
    plan.steps.push_back(std::move(step));
  }
  return plan;
}

}  // namespace wiz
