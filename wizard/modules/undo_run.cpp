// Carrying out an undo plan, one checked step at a time.
#include "modules/undo_run.h"

#include <windows.h>
#include <zlib.h>

#include <map>
#include <set>

#include "modules/MODULE11.h"
#include "modules/archive.h"
#include "modules/install_record.h"
#include "modules/paths.h"
#include "file_system.h"
#include "path_text.h"
#include "win_file_steps.h"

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

// The CRC-32 of a file's content; nullopt when it cannot be read whole.
std::optional<uint32_t> SumOf(const std::string& path) {
  OwnedHandle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
  uLong sum = crc32(0, nullptr, 0);
  const bool whole = file.valid() && winfile::ReadPieces(file.get(), [&](std::string_view piece) {
    sum = crc32(sum, reinterpret_cast<const Bytef*>(piece.data()), static_cast<uInt>(piece.size()));
    return true;
  });
  return whole ? std::optional<uint32_t>(static_cast<uint32_t>(sum)) : std::nullopt;
}

// Whether what is at `path` now (`now`: the file there, if any) may be
// removed or written over: nothing is there, or the file the installation
// wrote, as it wrote it.
bool OursOrNothing(const UndoStep& step, const std::optional<WrittenFile>& now, bool readSums, std::string& failure) {
  if (!now) return !PathTaken(step.path) || (failure = "a folder or a link is there now", false);
  // Size and time first; the content too where its sum was recorded and the
  // files may have been changed since (a later start of Setup). A file that
  // cannot be read (another program holds it) is judged by size and time:
  // the step then meets the same refusal and names the system's reason.
  const std::optional<uint32_t> sum = readSums && step.made.sum ? SumOf(step.path) : std::nullopt;
  if (step.made.Matches(*now) && (!sum || *sum == *step.made.sum)) return true;
  // The file the installation was writing when it was stopped, left empty
  // (Wine keeps a provisional file's name at no size): it holds nothing to lose.
  if (!step.made.identity && now->size == 0) return true;
  failure = step.made.identity ? "changed since the installation wrote it, so it stays"
                               : "not known to be the installation's (it was being written), so it stays";
  return false;
}

// Whether the kept-aside file is the one the installation moved there.
bool KeptAsMoved(const UndoStep& step, std::string& failure) {
  const std::optional<WrittenFile> kept = WrittenFileAt(step.aside);
  if (kept && step.keptFile && *kept == *step.keptFile) return true;
  failure = "the kept file " + step.aside + " is not the one the installation moved there";
  return false;
}

// Whether a folder is reached by its name with no link or junction on the
// way: no part of it, itself included, is a reparse point, asked by its name
// (Wine shows its links only so) and through a handle on the part itself,
// and each part's name reaches that part by its volume and file number
// (win_file_steps.h). Identity, not the text of a final path: a second drive
// name and the redirected system folder of a 32-bit process pass. Each part
// asked once, however many folders below it are.
class FolderCheck {
 public:
  bool AsNamed(const std::string& named) {
    const std::string folder = pathtext::WithTrailingSeparator(named);
    const std::string key = winfile::FoldAsSystem(folder);
    const auto known = answers_.find(key);
    if (known != answers_.end()) return known->second;
    return answers_[key] = NoLinkOnTheWay(folder, key);
  }

 private:
  bool NoLinkOnTheWay(const std::string& folder, const std::string& key) {
    for (size_t i = 3; i < folder.size(); ++i) {
      if (folder[i] != '\\') continue;
      const auto [along, first] = linkAt_.try_emplace(key.substr(0, i), false);
      if (first) {
        const std::string part = folder.substr(0, i);
        along->second = !ReachedAsNamed(part);
      }
      if (along->second) return false;
    }
    return true;
  }

  std::map<std::string, bool> answers_;  // folded folder -> reached as named
  std::map<std::string, bool> linkAt_;  // folded folder, without its final "\\" -> a link
};

StepResult Carry(const UndoStep& step, FolderCheck& folders, bool readSums) {
  StepResult result;
  const std::string& named = step.kind == StepKind::kDiscardAside ? step.aside : step.path;
  const std::string folder = GetPathFolder(named.back() == '\\' ? GetPathFolderTrimmed(named) : named);
  if (!folders.AsNamed(folder)) {
    result.acted = PathTaken(named) || (!step.aside.empty() && PathTaken(step.aside));
    result.failure = "a link or junction on its way leads elsewhere, so it is not touched";
    return result;
  }
  switch (step.kind) {
    case StepKind::kRemoveFile: {
      // One question says both whether a file is there and what it is.
      const std::optional<WrittenFile> now = WrittenFileAt(step.path);
      if (!now && !PathTaken(step.path)) return result;  // never made
      result.acted = true;
      if (OursOrNothing(step, now, readSums, result.failure) && !winfile::RemoveFile(step.path)) {
        result.failure = SystemReason(GetLastError());
      }
      return result;
    }
    case StepKind::kPutBack:
      if (!PathTaken(step.aside)) {
        if (!step.keptMoved) return result;  // never moved aside
        result.acted = true;
        result.failure = "not put back: its earlier file, kept as " + step.aside +
                         ", is gone (another program removed it); the installation's file stays";
        return result;
      }
      result.acted = true;
      if (!KeptAsMoved(step, result.failure)) return result;
      if (!OursOrNothing(step, WrittenFileAt(step.path), readSums, result.failure)) {
        result.failure += "; the earlier file is kept as " + step.aside;
      } else if (!winfile::MoveOver(step.aside, step.path)) {
        result.failure = SystemReason(GetLastError()) + "; the earlier file is kept as " + step.aside;
      }
      return result;
    case StepKind::kDiscardAside:
      if (!PathTaken(step.aside)) return result;
      if (!KeptAsMoved(step, result.failure) || !RemoveKeptAside(step.aside)) {
        result.acted = true;
        if (result.failure.empty()) result.failure = SystemReason(GetLastError());
      }
      return result;
    case StepKind::kPutBackFolder: {
      if (!PathTaken(step.aside)) return result;  // never moved aside
      result.acted = true;
      if (!PlainFolderAt(step.aside)) {
        result.failure = "what is at " + step.aside + " is not the folder the installation moved there";
        return result;
      }
      const std::string kept = "; the earlier folder is kept as " + step.aside;
      // The folder made again must be empty by now: what is left in it the installation did not make.
      if (PathTaken(step.path) && !winfile::RemoveEmptyFolder(step.path)) {
        result.failure = "it holds what the installation did not make" + kept;
      } else if (!winfile::MoveFolderAside(GetPathFolderTrimmed(step.aside), GetPathFolderTrimmed(step.path))) {
        result.failure = SystemReason(GetLastError()) + kept;
      }
      return result;
    }
    case StepKind::kMergeAside: {
      std::vector<NotDone> failures;
      if (!PathTaken(step.aside)) return result;
      if (!PlainFolderAt(step.aside)) {
        result.acted = true;
        result.failure = "not the folder the installation moved there";
        return result;
      }
      // The merge compares as the system folds names; the plan's are folded in ASCII only.
      std::set<std::string> stay, replaced;
      for (const std::string& kept : step.stay) stay.insert(winfile::FoldAsSystem(kept));
      for (const std::string& written : step.replaced) replaced.insert(winfile::FoldAsSystem(written));
      if (MergeKeptFolder(step.aside, step.path, failures, stay, replaced)) return result;
      result.acted = true;
      for (const NotDone& failure : failures) {
        // The kept folder itself is named by the step.
        const std::string what = failure.path == step.aside ? failure.reason : failure.path + ": " + failure.reason;
        result.failure += (result.failure.empty() ? "" : "; ") + what;
      }
      return result;
    }
    case StepKind::kRemoveFolder:
      if (!PathTaken(step.path)) return result;
      result.acted = true;
      // Only an empty folder goes: whatever else is in it stays, and so does the folder.
      if (!winfile::RemoveEmptyFolder(step.path)) result.failure = "it holds what the installation did not make";
      return result;
  }
  return result;
}

// Reads a file of at most kRecordLimit bytes through an open handle; one
// larger than any installation writes is cut, and then reads as damaged.
std::string ReadLimited(HANDLE file) {
  std::string text;
  winfile::ReadPieces(file, [&](std::string_view piece) {
    text.append(piece.substr(0, kRecordLimit + 1 - text.size()));
    return text.size() <= kRecordLimit;
  });
  if (text.size() > kRecordLimit) text.resize(kRecordLimit);
  return text;
}

// A seal is read only when it is a plain file of its own in a folder
// reached by its name: never through a link.
std::optional<std::string> ReadSeal(const std::string& path, FolderCheck& folders) {
  if (!folders.AsNamed(GetPathFolder(path))) return std::nullopt;
  OwnedHandle file{winfile::OpenPath(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!file.valid() || !GetFileInformationByHandle(file.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) || info.nNumberOfLinks != 1) {
    return std::nullopt;
  }
  return ReadLimited(file.get());
}

}  // namespace

UndoPlaces MachinePlaces(const std::string& systemFolder, const std::string& desktop) {
  return UndoPlaces{FullPath(EnsureTrailingBackslash(systemFolder)), FullPath(EnsureTrailingBackslash(desktop)),
                    FullPath(GetWindowsFolder())};
}

UndoReport UndoFromText(const std::string& recordText, const UndoPlaces& places, ProgressDisplay& progress,
                        std::string log, const std::string& logPath, bool readSums) {
  UndoReport report;
  report.found = true;
  FolderCheck folders;
  const UndoPlan plan =
      PlanUndo(recordText, places, [&folders](const std::string& seal) { return ReadSeal(seal, folders); });
  report.finished = plan.finished;
  report.problem = plan.problem;
  report.actedOn = plan.problem.empty() || !plan.steps.empty() || plan.finished;
  // A record none of whose changes a seal confirms is not the installation's word.
  if (plan.steps.empty() && !plan.refused.empty() && !plan.finished && plan.problem.empty()) {
    report.actedOn = false;
    report.problem = "no change in it is confirmed by the seals the installation leaves";
  }
  // A line not acted on is never passed over in silence.
  for (const std::string& refused : plan.refused) {
    log += LogLine(LogEvent::kNotUndone, refused);
    report.notUndone.push_back(refused + " (not acted on)");
  }
  if (!plan.problem.empty()) log += "The record: " + plan.problem + "\r\n";

  const bool shown = !plan.steps.empty() && !plan.finished;
  if (shown) progress.Show();
  for (size_t i = 0; i < plan.steps.size(); ++i) {
    const UndoStep& step = plan.steps[i];
    if (shown) progress.setStatus(ProgressPercent(static_cast<int>(i + 1), static_cast<int>(plan.steps.size())),
                                  kUndoingText + step.path);
    // The seal is the last of the installation's files to leave its folder.
    if (step.kind == StepKind::kRemoveFolder) {
      for (const std::string& seal : plan.seals) {
        if (winfile::FoldAsSystem(GetPathFolder(seal)) == winfile::FoldAsSystem(step.path)) RemoveKeptAside(seal);
      }
    }
    const StepResult result = Carry(step, folders, readSums);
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
  for (const std::string& seal : plan.seals) RemoveKeptAside(seal);
  // A finished installation's record leaves no log of its own: its log is
  // in the destination already.
  if (!plan.finished || !report.notUndone.empty()) {
    report.logPath = WriteLogFile(GetPathFolder(logPath), GetPathFileName(logPath), log);
  }
  return report;
}

UndoReport UndoFromRecord(const std::string& recordPath, const UndoPlaces& places, ProgressDisplay& progress,
                          std::string log, const std::string& logPath) {
  // Opened for this process alone: a record that another wizard holds
  // belongs to an installation still running, and is not touched.
  OwnedHandle record{winfile::OpenPath(recordPath, GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT)};
  if (!record.valid()) return UndoReport{};
  const UndoReport report = UndoFromText(ReadLimited(record.get()), places, progress, std::move(log), logPath, true);
  record.Close();
  winfile::RemoveFile(recordPath);
  return report;
}

std::optional<std::string> UndoInterruptedInstallation(ProgressDisplay& progress, const InstallPlaces& places) {
  const std::string folder = places.temporary.empty() ? GetTempFolder() : EnsureTrailingBackslash(places.temporary);
  const UndoPlaces machine =
      MachinePlaces(places.systemFolder.empty() ? GetSystemFolder() : places.systemFolder, places.desktop);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::string heading = "Dravik2 installation, interrupted; undone at the next start of Setup: " +
                              LogTime(now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond) + "\r\n\r\n";
  const UndoReport report =
      UndoFromRecord(folder + kRecordFileName, machine, progress, heading, folder + kUndoneLogFileName);
  // An installation that ended leaves only its kept-aside files: said only when one stays.
  if (!report.found || (report.finished && report.notUndone.empty())) return std::nullopt;
  return UndoneMessage(report);
}

}  // namespace wiz
