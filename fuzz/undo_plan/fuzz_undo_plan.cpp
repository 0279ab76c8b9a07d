// The undo planner on any record at all: whatever the bytes, every step it
// plans stays inside the folders that record and machine allow, never names
// a device or a parent folder, and a record that does not read cleanly (but
// for a last line cut short) yields no step.
// The first byte chooses how the rest is read: as the record's bytes, or as
// lines that get a correct check each, so that the planner itself is reached
// and not only the line check.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "modules/undo_plan.h"
#include "names.h"

namespace {

const wiz::UndoPlaces kPlaces{"C:\\WINDOWS\\system32\\", "C:\\WINDOWS\\Desktop\\"};

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return upper;
}

std::string WithChecks(std::string_view lines) {
  std::string text;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = lines.size();
    const std::string_view payload = lines.substr(start, end - start);
    char check[16];
    std::snprintf(check, sizeof check, "%08lx ",
                  crc32(0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
    text += check;
    text += payload;
    if (!last) text += '\n';
    start = end + 1;
  }
  return text;
}

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Below `root` (case aside), in components none of which climbs, is only
// dots and blanks, holds a ":" or names a device; at most `depth` of them.
bool PlainlyBelow(std::string_view path, std::string_view root, size_t depth) {
  if (root.empty() || path.size() <= root.size() || Upper(path.substr(0, root.size())) != Upper(root)) return false;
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

bool DriveFolder(std::string_view path) {
  return path.size() >= 3 && path[1] == ':' && path[2] == '\\' && path.find('/') == std::string_view::npos;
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
             step.aside.find('\\', folderEnd) == std::string::npos && wiz::IsAsideName(step.aside.substr(folderEnd));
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
      const bool above = DriveFolder(folder) && folder.size() > 3 && folder.size() <= destination.size() &&
                         Upper(folder) == Upper(destination.substr(0, folder.size()));
      return !finished && (above || Upper(folder) == Upper(destination) || PlainlyBelow(step.path, destination, 0));
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) ? WithChecks(rest) : std::string(rest);
  const wiz::UndoPlan plan = wiz::PlanUndo(text, kPlaces);

  // The destination is one of the folders the record names as such.
  const wiz::RecordReading reading = wiz::ReadRecord(text);
  std::vector<std::string> destinations;
  for (const wiz::RecordLine& line : reading.lines) {
    if (line.kind == wiz::RecordKind::kRoot && line.role == wiz::RootRole::kDestination) destinations.push_back(line.path);
  }
  if (destinations.empty()) destinations.emplace_back();  // the system folder and the desktop still count
  if (!plan.problem.empty() && !plan.steps.empty()) {
    Require(reading.cutShort && !text.empty() && text.back() != '\n', "steps from a record that did not read");
  }
  for (const wiz::UndoStep& step : plan.steps) {
    bool allowed = false;
    for (const std::string& destination : destinations) allowed = allowed || Allowed(step, destination, plan.finished);
    Require(allowed, "a step outside the installation's folders");
  }
  return 0;
}
