// The undo planner: the record's lines, last first, as steps; every path
// held to the folders the installation recorded at its start.
#include "modules/undo_plan.h"

#include <map>
#include <set>
#include <utility>

#include "names.h"

namespace wiz {

namespace {

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string Folded(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = UpperAscii(c);
  return folded;
}

bool SameFolded(std::string_view a, std::string_view b) { return a.size() == b.size() && Folded(a) == Folded(b); }

// The components after "X:\", split at "\"; nullopt when one is not a bare
// file name. A final "\" (a folder's form) ends the path without a component.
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

std::string_view FolderPart(std::string_view path) {
  const size_t p = path.rfind('\\');
  return p == std::string_view::npos ? std::string_view() : path.substr(0, p + 1);
}

struct Roots {
  std::string destination, system, desktop;  // empty when not recorded or refused
};

// A folder the installation may have made: the destination, a folder below
// it, or one above it that PrepareDestination made on the way (never a drive).
bool MayHaveMadeFolder(const std::string& path, const Roots& roots) {
  if (roots.destination.empty() || !IsPlainFullPath(path)) return false;
  std::string folder = path;
  if (folder.back() != '\\') folder += '\\';
  if (folder.size() <= 3) return false;  // "X:\"
  return SameFolded(folder, roots.destination) || IsBelow(path, roots.destination, 0) ||
         SameFolded(folder, std::string_view(roots.destination).substr(0, folder.size()));
}

// A file the installation may have made or replaced.
bool MayHaveWrittenFile(const std::string& path, const Roots& roots) {
  if (path.empty() || path.back() == '\\') return false;
  return (!roots.destination.empty() && IsBelow(path, roots.destination, 0)) ||
         (!roots.system.empty() && IsBelow(path, roots.system, 1)) ||
         (!roots.desktop.empty() && IsBelow(path, roots.desktop, 1));
}

// `aside` lies in the same folder as `path` and has a kept-aside name.
bool IsSiblingAside(std::string_view path, std::string_view aside) {
  return FolderPart(aside) == FolderPart(path) && IsAsideName(aside.substr(FolderPart(aside).size()));
}

bool MayBeAside(const RecordLine& line) { return IsSiblingAside(line.path, line.aside); }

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

// Takes a root line; false when its folder is not one the installation may write.
bool TakeRoot(const RecordLine& line, const UndoPlaces& places, Roots& roots) {
  const bool folderForm = !line.path.empty() && line.path.back() == '\\' && IsPlainFullPath(line.path);
  switch (line.role) {
    case RootRole::kDestination:
      if (!folderForm || !roots.destination.empty()) return false;
      roots.destination = line.path;
      return true;
    case RootRole::kSystem:
      if (!folderForm || !roots.system.empty() || !SameFolded(line.path, places.systemFolder)) return false;
      roots.system = line.path;
      return true;
    case RootRole::kDesktop:
      if (!folderForm || !roots.desktop.empty() || !SameFolded(line.path, places.desktop)) return false;
      roots.desktop = line.path;
      return true;
  }
  return false;
}

bool Allowed(const RecordLine& line, const Roots& roots) {
  switch (line.kind) {
    case RecordKind::kFolder: return MayHaveMadeFolder(line.path, roots);
    case RecordKind::kNew:
    case RecordKind::kMade: return MayHaveWrittenFile(line.path, roots);
    case RecordKind::kAside: return MayHaveWrittenFile(line.path, roots) && MayBeAside(line);
    case RecordKind::kFolderAside: return MayBeFolderAside(line, roots);
    default: return true;
  }
}

}  // namespace

bool IsPlainFullPath(std::string_view path) {
  if (path.size() < 3 || !IsDriveLetter(path[0]) || path[1] != ':' || path[2] != '\\') return false;
  return Components(path.substr(3)).has_value();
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
  return middle.find_first_not_of("0123456789_") == std::string_view::npos;
}

std::string AsideName(uint32_t process, uint32_t number) {
  return "~dvkept" + std::to_string(process) + "_" + std::to_string(number) + ".tmp";
}

UndoPlan PlanUndo(std::string_view recordText, const UndoPlaces& places) {
  UndoPlan plan;
  const RecordReading reading = ReadRecord(recordText);
  plan.problem = reading.problem;
  if (reading.lines.empty()) return plan;
  const uint64_t began = reading.lines.front().time;

  Roots roots;
  bool changesBegan = false;
  std::vector<const RecordLine*> changes;
  std::map<std::string, WrittenFile> made;  // folded path -> the last identity recorded
  for (const RecordLine& line : reading.lines) {
    if (line.kind == RecordKind::kBegin) continue;
    if (line.kind == RecordKind::kDone) {
      plan.finished = true;
      continue;
    }
    if (line.kind == RecordKind::kRoot) {
      // Only the folders named before the first change count.
      if (changesBegan || !TakeRoot(line, places, roots)) plan.refused.push_back(line.path + ": not a folder it may write");
      continue;
    }
    changesBegan = true;
    if (!Allowed(line, roots)) {
      plan.refused.push_back(line.path + ": outside the installation's folders");
      continue;
    }
    if (line.kind == RecordKind::kMade) {
      made[Folded(line.path)] = WrittenFile{line.size, line.time};
    } else {
      changes.push_back(&line);
    }
  }

  std::set<std::pair<RecordKind, std::string>> planned;
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    const RecordLine& line = **it;
    if (!planned.insert({line.kind, Folded(line.path)}).second) continue;
    MadeCheck check;
    check.writtenSince = began;
    if (const auto found = made.find(Folded(line.path)); found != made.end()) check.identity = found->second;
    switch (line.kind) {
      case RecordKind::kNew:
        if (!plan.finished) plan.steps.push_back({StepKind::kRemoveFile, line.path, {}, check});
        break;
      case RecordKind::kAside:
        plan.steps.push_back(plan.finished ? UndoStep{StepKind::kDiscardAside, line.path, line.aside, check}
                                           : UndoStep{StepKind::kPutBack, line.path, line.aside, check});
        break;
      case RecordKind::kFolder:
        if (!plan.finished) plan.steps.push_back({StepKind::kRemoveFolder, line.path, {}, check});
        break;
      case RecordKind::kFolderAside:
        plan.steps.push_back({plan.finished ? StepKind::kMergeAside : StepKind::kPutBackFolder, line.path, line.aside, {}});
        break;
      default: break;
    }
  }
  return plan;
}

}  // namespace wiz
