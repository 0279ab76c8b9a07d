// Carrying out an undo plan, one checked step at a time.
#include "modules/undo_run.h"

#include <windows.h>

#include "modules/MODULE11.h"
#include "modules/archive.h"
#include "modules/install_record.h"
#include "modules/paths.h"

namespace wiz {

namespace {

constexpr char kUndoingText[] = "Undoing the installation: ";
// A record larger than any installation writes is not one of ours.
constexpr size_t kRecordLimit = 64u << 20;

// Steps that end a finished installation: they undo nothing, and are
// named by what they remove.
bool EndsFinished(StepKind kind) { return kind == StepKind::kDiscardAside || kind == StepKind::kMergeAside; }

struct StepResult {
  bool acted = false;  // something was changed (or failed to be)
  std::string failure;  // why it could not be undone; "" when it was
};

// Whether what is at `path` now (`now`: the file there, if any) may be
// removed or written over: nothing is there, or the file the installation
// wrote.
bool OursOrNothing(const UndoStep& step, const std::optional<WrittenFile>& now, std::string& failure) {
  if (!now) return !PathTaken(step.path) || (failure = "a folder is there now", false);
  if (step.made.Matches(*now)) return true;
  failure = "changed since the installation wrote it";
  return false;
}

StepResult Carry(const UndoStep& step) {
  StepResult result;
  switch (step.kind) {
    case StepKind::kRemoveFile: {
      // One question says both whether a file is there and what it is.
      const std::optional<WrittenFile> now = WrittenFileAt(step.path);
      if (!now && !PathTaken(step.path)) return result;  // never made
      result.acted = true;
      if (OursOrNothing(step, now, result.failure) && !DeleteFileA(step.path.c_str())) {
        result.failure = SystemReason(GetLastError());
      }
      return result;
    }
    case StepKind::kPutBack:
      if (!PathTaken(step.aside)) return result;  // never moved aside
      result.acted = true;
      if (!OursOrNothing(step, WrittenFileAt(step.path), result.failure)) {
        result.failure += "; the earlier file is kept as " + step.aside;
      } else if (!MoveFileExA(step.aside.c_str(), step.path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        result.failure = SystemReason(GetLastError()) + "; the earlier file is kept as " + step.aside;
      }
      return result;
    case StepKind::kDiscardAside:
      if (PathTaken(step.aside) && !RemoveKeptAside(step.aside)) {
        result.acted = true;
        result.failure = SystemReason(GetLastError());
      }
      return result;
    case StepKind::kPutBackFolder: {
      if (!PathTaken(step.aside)) return result;  // never moved aside
      result.acted = true;
      const std::string kept = "; the earlier folder is kept as " + step.aside;
      // The folder made again must be empty by now: what is left in it the installation did not make.
      if (PathTaken(step.path) && !RemoveDirectoryA(step.path.c_str())) {
        result.failure = "it holds what the installation did not make" + kept;
      } else if (!MoveFileExA(GetPathFolderTrimmed(step.aside).c_str(), GetPathFolderTrimmed(step.path).c_str(), 0)) {
        result.failure = SystemReason(GetLastError()) + kept;
      }
      return result;
    }
    case StepKind::kMergeAside: {
      std::vector<NotDone> failures;
      if (!PathTaken(step.aside) || MergeKeptFolder(step.aside, step.path, failures)) return result;
      result.acted = true;
      for (const NotDone& failure : failures) {
        result.failure += (result.failure.empty() ? "" : "; ") + failure.path + ": " + failure.reason;
      }
      return result;
    }
    case StepKind::kRemoveFolder:
      if (!PathTaken(step.path)) return result;
      result.acted = true;
      // Only an empty folder goes: whatever else is in it stays, and so does the folder.
      if (!RemoveDirectoryA(step.path.c_str())) result.failure = "it holds what the installation did not make";
      return result;
  }
  return result;
}

// The record, opened for this process alone: a record that another wizard
// holds open belongs to an installation still running, and is not touched.
struct HeldRecord {
  OwnedHandle file;
  explicit HeldRecord(const std::string& path)
      : file(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  void Release() { file.Close(); }
  // Its text; one larger than any installation writes is cut, and then reads as damaged at its end.
  std::string Text() const {
    std::string text;
    std::string piece(64 << 10, '\0');
    DWORD got = 0;
    while (text.size() <= kRecordLimit && ReadFile(file.h, piece.data(), static_cast<DWORD>(piece.size()), &got, nullptr) && got) {
      text.append(piece, 0, got);
    }
    if (text.size() > kRecordLimit) text.resize(kRecordLimit);
    return text;
  }
};


}  // namespace

UndoReport UndoFromRecord(const std::string& recordPath, const UndoPlaces& places, ProgressDisplay& progress,
                          std::string log, const std::string& logPath) {
  UndoReport report;
  HeldRecord record(recordPath);
  if (!record.file.valid()) return report;
  report.found = true;
  const UndoPlan plan = PlanUndo(record.Text(), places);
  report.finished = plan.finished;
  report.problem = plan.problem;
  report.actedOn = plan.problem.empty() || !plan.steps.empty() || plan.finished;
  for (const std::string& refused : plan.refused) log += LogLine(LogEvent::kNotUndone, refused);
  if (!plan.problem.empty()) log += "The record: " + plan.problem + "\r\n";

  const bool shown = !plan.steps.empty() && !plan.finished;
  if (shown) progress.Show();
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const UndoStep& step = plan.steps[i];
    if (shown) progress.setStatus(ProgressPercent(static_cast<int>(i + 1), static_cast<int>(plan.steps.size())),
                                  kUndoingText + step.path);
    const StepResult result = Carry(step);
    if (!result.acted) continue;
    const std::string& named = EndsFinished(step.kind) ? step.aside : step.path;
    if (!result.failure.empty()) {
      log += LogLine(LogEvent::kNotUndone, named, result.failure);
      report.notUndone.push_back(named + " (" + result.failure + ")");
    } else if (!EndsFinished(step.kind)) {
      log += LogLine(LogEvent::kUndone, named);
      ++report.undone;
    }
  }
  if (shown) progress.Unload();
  // A finished installation's record leaves no log of its own: its log is
  // in the destination already.
  if (!plan.finished || !report.notUndone.empty()) report.logPath = WriteWholeFile(logPath, log) ? logPath : "";
  record.Release();
  DeleteFileA(recordPath.c_str());
  return report;
}

std::optional<std::string> UndoInterruptedInstallation(ProgressDisplay& progress, const InstallPlaces& places) {
  const std::string folder = places.temporary.empty() ? GetTempFolder() : EnsureTrailingBackslash(places.temporary);
  const UndoPlaces machine{places.systemFolder.empty() ? GetSystemFolder() : EnsureTrailingBackslash(places.systemFolder),
                           EnsureTrailingBackslash(places.desktop)};
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string heading = "Dravik2 installation, interrupted; undone at the next start of Setup: " +
                              LogTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond) + "\r\n\r\n";
  const UndoReport report =
      UndoFromRecord(folder + kRecordFileName, machine, progress, heading, folder + kUndoneLogFileName);
  if (!report.found || report.finished) return std::nullopt;
  return UndoneMessage(report);
}

}  // namespace wiz
