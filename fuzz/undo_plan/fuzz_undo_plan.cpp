// The undo planner on any record and any seals at all: every step it plans
// undoes a change line that both the record and the seal in the folder of
// that change repeat under the record's own begin line, stays inside the
// folders that record and machine allow (never a drive's root, the Windows
// or system folder beyond single files, a device or a parent folder), and a
// record that does not read cleanly (but for a last line cut short) or that
// no seal agrees with yields no step.
// The first byte chooses how the rest is read. The rest is split at NUL
// bytes: the record first, then either the seals of the destination, the
// system folder and the desktop as they are, or bytes that pick which of the
// record's own lines each seal repeats (none: every seal repeats them all),
// so that the planner is reached past the seal check and not only refused;
// and whether the record is also planned with no seal anywhere.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "../undo_record/record_text.h"
#include "modules/undo_plan.h"
#include "names.h"

namespace {

using fuzzrec::Require;

const wiz::UndoPlaces kPlaces{"C:\\WINDOWS\\system32\\", "C:\\Users\\u\\Desktop\\", "C:\\WINDOWS\\"};

enum Mode : uint8_t { kAddChecks = 1, kSealsFromRecord = 2, kAlsoUnsealed = 4 };

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

bool StartsFolded(std::string_view path, std::string_view folder) {
  return !folder.empty() && path.size() >= folder.size() && Upper(path.substr(0, folder.size())) == Upper(folder);
}

// "X:\" or "\\server\share\", both names non-empty: its length; 0 otherwise.
size_t RootLength(std::string_view path) {
  if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') return 3;
  if (path.substr(0, 2) != "\\\\") return 0;
  const size_t server = path.find('\\', 2);
  if (server == std::string_view::npos || server == 2) return 0;
  const size_t share = path.find('\\', server + 1);
  return share == std::string_view::npos || share == server + 1 ? 0 : share + 1;
}

// Below `root` (case aside), in components none of which climbs, is only
// dots and blanks, holds a ":" or names a device; at most `depth` of them.
bool PlainlyBelow(std::string_view path, std::string_view root, size_t depth) {
  if (root.empty() || path.size() <= root.size() || !StartsFolded(path, root)) return false;
  size_t count = 0;
  for (size_t start = root.size(); start < path.size();) {
    const size_t end = std::min(path.find('\\', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.find_first_not_of(". ") == std::string_view::npos || part.find_first_of(":/") != std::string_view::npos ||
        names::IsDeviceName(part)) {
      return false;
    }
    ++count;
    start = end + 1;
  }
  return count > 0 && (depth == 0 || count <= depth);
}

// A destination the installation may have had: a folder, not a root, apart
// from the Windows folder and the system folder.
bool MayBeDestination(std::string_view folder) {
  const auto overlap = [folder](std::string_view other) {
    return StartsFolded(folder, other) || StartsFolded(other, folder);
  };
  const size_t root = RootLength(folder);
  return root > 0 && folder.size() > root && folder.back() == '\\' && !overlap(kPlaces.systemFolder) &&
         !overlap(kPlaces.windowsFolder);
}

// Whether a step keeps to the destination, the system folder and the desktop.
bool Allowed(const wiz::UndoStep& step, const std::string& destination, bool finished) {
  const bool fileInside = PlainlyBelow(step.path, destination, 0) || PlainlyBelow(step.path, kPlaces.systemFolder, 1) ||
                          PlainlyBelow(step.path, kPlaces.desktop, 1);
  switch (step.kind) {
    case wiz::StepKind::kRemoveFile: return fileInside && !finished;
    case wiz::StepKind::kPutBack:
    case wiz::StepKind::kDiscardAside: {
      const size_t folderEnd = step.path.rfind('\\') + 1;
      return fileInside && step.aside.size() > folderEnd && step.aside.compare(0, folderEnd, step.path, 0, folderEnd) == 0 &&
             step.aside.find('\\', folderEnd) == std::string::npos && wiz::IsAsideName(step.aside.substr(folderEnd)) &&
             step.keptFile.has_value() && finished == (step.kind == wiz::StepKind::kDiscardAside);
    }
    case wiz::StepKind::kPutBackFolder:
    case wiz::StepKind::kMergeAside: {
      // A folder strictly below the destination, and a sibling folder with a kept-aside name.
      if (finished != (step.kind == wiz::StepKind::kMergeAside) || step.path.back() != '\\' ||
          step.aside.empty() || step.aside.back() != '\\' || !PlainlyBelow(step.path, destination, 0)) {
        return false;
      }
      const std::string folder = step.path.substr(0, step.path.size() - 1);
      const std::string aside = step.aside.substr(0, step.aside.size() - 1);
      const size_t parentEnd = folder.rfind('\\') + 1;
      return parentEnd >= destination.size() && aside.size() > parentEnd && aside.compare(0, parentEnd, folder, 0, parentEnd) == 0 &&
             aside.find('\\', parentEnd) == std::string::npos && wiz::IsAsideName(aside.substr(parentEnd));
    }
    case wiz::StepKind::kRemoveFolder: {
      std::string folder = step.path;
      if (folder.back() != '\\') folder += '\\';
      const bool above = folder.size() > RootLength(folder) && RootLength(folder) > 0 &&
                         folder.size() <= destination.size() && StartsFolded(destination, folder);
      return !finished && !destination.empty() &&
             (above || Upper(folder) == Upper(destination) || PlainlyBelow(step.path, destination, 0));
    }
  }
  return false;
}

// The folders of this machine as the fuzz input fills them: the seal texts
// there, and which seal paths the planner asked for.
struct Disk {
  std::optional<std::string> seals[3];  // destination (any other folder), system folder, desktop
  std::set<std::string> asked;

  const std::optional<std::string>& SealIn(std::string_view folder) const {
    if (Upper(folder) == Upper(kPlaces.systemFolder)) return seals[1];
    if (Upper(folder) == Upper(kPlaces.desktop)) return seals[2];
    return seals[0];
  }
};

std::vector<std::string_view> SplitAtNul(std::string_view text) {
  std::vector<std::string_view> parts;
  for (size_t start = 0;;) {
    const size_t end = text.find('\0', start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// The seals as copies of the record's lines: its begin line, then each later
// line in the seal that two bits of `pick` name (0: none, 1: destination,
// 2: system folder, 3: desktop); with no `pick`, every line in every seal.
void SealsFromRecord(const std::string& record, std::string_view pick, Disk& disk) {
  size_t number = 0;
  for (size_t start = 0; start < record.size(); ++number) {
    const size_t end = std::min(record.find('\n', start), record.size() - 1);
    const std::string line = record.substr(start, end + 1 - start);
    start = end + 1;
    for (int seal = 0; seal < 3; ++seal) {
      int chosen = seal + 1;
      if (number > 0 && !pick.empty()) {
        const size_t n = number - 1;
        chosen = (static_cast<uint8_t>(pick[(n / 4) % pick.size()]) >> (2 * (n % 4))) & 3;
      }
      if (number == 0 || chosen == seal + 1) disk.seals[seal] = disk.seals[seal].value_or("") + line;
    }
  }
}

// A root the record's installation may have changed, with the lines its seal
// repeats under the record's begin line.
struct SealedRoot {
  std::string folder;
  size_t depth;  // components below it that a file may have; 0: any
  bool destination;
  std::set<std::string> lines;
};

std::set<std::string> AgreeingLines(const std::optional<std::string>& seal, const std::string& begin) {
  std::set<std::string> lines;
  if (!seal) return lines;
  const wiz::RecordReading reading = wiz::ReadRecord(*seal);
  if (reading.lines.empty() || wiz::EncodeRecordLine(reading.lines.front()) != begin) return lines;
  for (const wiz::RecordLine& line : reading.lines) lines.insert(wiz::EncodeRecordLine(line).value());
  return lines;
}

bool IsChange(wiz::RecordKind kind) {
  return kind != wiz::RecordKind::kBegin && kind != wiz::RecordKind::kRoot && kind != wiz::RecordKind::kDone;
}

// Whether `root` holds `path`: a file (or a folder moved aside) below it, or,
// for the destination, a folder that is it, below it or above it.
bool Holds(const SealedRoot& root, const wiz::RecordLine& line) {
  if (line.kind != wiz::RecordKind::kFolder) return PlainlyBelow(line.path, root.folder, root.depth);
  std::string folder = line.path;
  if (folder.back() != '\\') folder += '\\';
  return root.destination && (StartsFolded(folder, root.folder) || StartsFolded(root.folder, folder));
}

// Whether `line` is in the record and in the seal of a root that holds it.
bool Sealed(const wiz::RecordLine& line, const std::vector<SealedRoot>& roots) {
  const std::string encoded = wiz::EncodeRecordLine(line).value();
  for (const SealedRoot& root : roots) {
    if (root.lines.count(encoded) && Holds(root, line)) return true;
  }
  return false;
}

// Whether the record holds a sealed change line that `step` undoes.
bool Undoes(const wiz::UndoStep& step, const std::vector<wiz::RecordLine>& record, const std::vector<SealedRoot>& roots) {
  for (const wiz::RecordLine& line : record) {
    bool same = line.path == step.path;
    switch (step.kind) {
      case wiz::StepKind::kRemoveFile: same = same && line.kind == wiz::RecordKind::kNew; break;
      case wiz::StepKind::kPutBack:
      case wiz::StepKind::kDiscardAside:
        same = same && line.kind == wiz::RecordKind::kAside && line.aside == step.aside &&
               step.keptFile == wiz::WrittenFile{line.size, line.time};
        break;
      case wiz::StepKind::kRemoveFolder: same = same && line.kind == wiz::RecordKind::kFolder; break;
      case wiz::StepKind::kPutBackFolder:
      case wiz::StepKind::kMergeAside:
        same = same && line.kind == wiz::RecordKind::kFolderAside && line.aside == step.aside;
        break;
    }
    if (same && Sealed(line, roots)) return true;
  }
  return false;
}

// Whether the identity a step checks comes from a sealed made line for its path.
bool IdentityIsSealed(const wiz::UndoStep& step, const std::vector<wiz::RecordLine>& record,
                      const std::vector<SealedRoot>& roots) {
  if (!step.made.identity) return true;
  for (const wiz::RecordLine& line : record) {
    if (line.kind == wiz::RecordKind::kMade && Upper(line.path) == Upper(step.path) &&
        *step.made.identity == wiz::WrittenFile{line.size, line.time} && Sealed(line, roots)) {
      return true;
    }
  }
  return false;
}

// The kept-aside files that sealed kept lines leave to the user, folded: a
// line about a name the path rule refuses, or with its kept file elsewhere
// than beside it (spelt the same), is not the installation's.
std::set<std::string> SealedKept(const std::vector<wiz::RecordLine>& record, const std::vector<SealedRoot>& roots) {
  std::set<std::string> kept;
  for (const wiz::RecordLine& line : record) {
    const size_t folderEnd = line.path.rfind('\\') + 1;
    // A kept line names a kept-aside file in the planner's own spelling, as the installation writes it.
    const bool beside = line.aside.size() > folderEnd && line.aside.compare(0, folderEnd, line.path, 0, folderEnd) == 0 &&
                        line.aside.find('\\', folderEnd) == std::string::npos &&
                        wiz::IsAsideName(std::string_view(line.aside).substr(folderEnd));
    if (line.kind == wiz::RecordKind::kKept && beside && wiz::IsPlainFullPath(line.path) && Sealed(line, roots)) {
      kept.insert(Upper(line.aside));
    }
  }
  return kept;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const std::vector<std::string_view> parts =
      SplitAtNul(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  const auto text = [mode](std::string_view part) {
    return (mode & kAddChecks) ? fuzzrec::WithChecks(part) : std::string(part);
  };
  const std::string record = text(parts[0]);
  Disk disk;
  if (mode & kSealsFromRecord) {
    SealsFromRecord(record, parts.size() > 1 ? parts[1] : std::string_view(), disk);
  } else {
    for (size_t i = 1; i < parts.size() && i <= 3; ++i) disk.seals[i - 1] = text(parts[i]);
  }

  const wiz::RecordReading reading = wiz::ReadRecord(record);
  const std::string token = reading.lines.empty() ? "" : reading.lines.front().token;
  const wiz::UndoPlan plan = wiz::PlanUndo(record, kPlaces, [&](const std::string& sealPath) {
    const size_t folderEnd = sealPath.rfind('\\') + 1;
    Require(folderEnd > 0 && sealPath.substr(folderEnd) == wiz::SealFileName(token), "a seal of another name read");
    disk.asked.insert(sealPath);
    return disk.SealIn(std::string_view(sealPath).substr(0, folderEnd));
  });

  if (!plan.problem.empty() && !plan.steps.empty()) {
    Require(reading.cutShort && !record.empty() && record.back() != '\n', "steps from a record that did not read");
  }
  if (reading.lines.empty()) {
    Require(plan.steps.empty() && plan.seals.empty(), "steps from a record that did not read");
    return 0;
  }

  // With no seal anywhere, nothing is done and every change line is refused.
  if (mode & kAlsoUnsealed) {
    // Refusals name each path once, with the first reason.
    std::set<std::string> changed;
    for (const wiz::RecordLine& line : reading.lines) {
      if (IsChange(line.kind)) changed.insert(Upper(line.path));
    }
    const wiz::UndoPlan unsealed = wiz::PlanUndo(record, kPlaces, [](const std::string&) { return std::nullopt; });
    Require(unsealed.steps.empty() && unsealed.seals.empty(), "steps from a record that no seal repeats");
    std::set<std::string> named;
    for (const std::string& refused : unsealed.refused) {
      const size_t reason = refused.rfind(": ");
      named.insert(Upper(refused.substr(0, reason == std::string::npos ? refused.size() : reason)));
    }
    for (const std::string& path : changed) Require(named.count(path) > 0, "a change line neither planned nor refused");
  }

  // The roots the installation may have changed, each with its seal's lines.
  const std::string begin = wiz::EncodeRecordLine(reading.lines.front()).value();
  std::vector<SealedRoot> roots;
  std::vector<std::string> destinations;
  for (const wiz::RecordLine& line : reading.lines) {
    if (IsChange(line.kind)) break;
    if (line.kind == wiz::RecordKind::kRoot && line.role == wiz::RootRole::kDestination && MayBeDestination(line.path)) {
      destinations.push_back(line.path);
      roots.push_back({line.path, 0, true, AgreeingLines(disk.SealIn(line.path), begin)});
    }
  }
  roots.push_back({kPlaces.systemFolder, 1, false, AgreeingLines(disk.SealIn(kPlaces.systemFolder), begin)});
  roots.push_back({kPlaces.desktop, 1, false, AgreeingLines(disk.SealIn(kPlaces.desktop), begin)});
  if (destinations.empty()) destinations.emplace_back();  // the system folder and the desktop still count

  const std::set<std::string> kept = SealedKept(reading.lines, roots);
  for (const wiz::UndoStep& step : plan.steps) {
    bool allowed = false;
    for (const std::string& destination : destinations) allowed = allowed || Allowed(step, destination, plan.finished);
    Require(allowed, "a step outside the installation's folders");
    Require(Undoes(step, reading.lines, roots), "a step no sealed change line asks for");
    Require(IdentityIsSealed(step, reading.lines, roots), "a file identity no sealed made line gives");
    Require(step.kind != wiz::StepKind::kDiscardAside || !kept.count(Upper(step.aside)), "a kept file discarded");
    for (const std::string& stays : step.stay) {
      Require(kept.count(Upper(stays)) && StartsFolded(stays, step.aside), "a file kept in place that no kept line names");
    }
  }
  for (const std::string& seal : plan.seals) {
    Require(disk.asked.count(seal) > 0, "a seal to remove that was never read");
    const size_t folderEnd = seal.rfind('\\') + 1;
    Require(!AgreeingLines(disk.SealIn(std::string_view(seal).substr(0, folderEnd)), begin).empty(),
            "a seal to remove that does not agree with the record");
  }
  return 0;
}
