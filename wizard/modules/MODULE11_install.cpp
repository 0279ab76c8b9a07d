// The three installation steps of "Install!" and the overwrite rule for
// shared files.
#include "modules/MODULE11_install.h"

#include <windows.h>

#include <vector>

#include "modules/MODULE11.h"
#include "modules/install_record.h"
#include "modules/paths.h"
#include "names.h"
#include "path_text.h"

namespace wiz {

namespace {
const char kRuntimeEntry[] = "VBRUN60.EXE";
const char kRuntimeFile[] = "VBRun60.exe";

// Folders made by one attempt, removed again unless the attempt keeps them;
// last made first, and only while empty.
struct MadeFolders {
  std::vector<std::string> folders;
  bool keep = false;
  ~MadeFolders() {
    if (keep) return;
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) winfile::RemoveEmptyFolder(*it);
  }
};

// Copies `source` to `target` with the change announced first and reported
// after. A source that is the target itself is no copy: nothing to announce.
bool AnnouncedCopy(const std::string& source, const std::string& target, FileChanges& changes) {
  if (SameFile(source, target)) return CopyFileWhole(source, target);
  if (!changes.BeforeWrite(target)) {
    changes.NotWritten(target, changes.RefusalReason());
    return false;
  }
  uint32_t sum = 0;
  if (CopyFileWhole(source, target, &sum)) {
    changes.Written(target, sum);
    return true;
  }
  changes.NotWritten(target, SystemReason(GetLastError()));
  return false;
}

// A file the user chose to keep: the new copy goes to `instead`, unless that
// is the kept file itself (the destination is the system folder, in any
// spelling), which then stays untouched. Either way the file is in place.
bool KeepAndRelocate(const std::string& source, const std::string& instead, const std::string& kept,
                     FileChanges& changes) {
  const bool itself = SameFile(instead, kept);
  changes.KeptByUser(kept, itself ? std::string() : instead);
  return itself || AnnouncedCopy(source, instead, changes);
}

// True when the path or one of the folders along it is a file.
bool FileAlongPath(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (pathtext::IsSeparator(path[i]) && FilePresent(path.substr(0, i))) return true;
  }
  return FilePresent(path);
}
}  // namespace

std::optional<std::string> PrepareDestination(const std::string& destFolder) {
  // A relative folder would land beside the medium, wherever that is.
  if (!IsFullPath(destFolder)) return kNotFullPathMessage;
  if (FileAlongPath(destFolder)) return kNotAFolderMessage;
  MadeFolders made{MakeFolderPath(destFolder)};
  const int outcome = CreateFolder(destFolder);
  if (outcome == 0) made.folders.push_back(destFolder);
  if (outcome == kPathNotFound) return kBadFolderMessage;
  if (!FolderWritable(destFolder)) return kNotWritableMessage;
  made.keep = true;
  return std::nullopt;
}

std::string ConfirmationText(const std::string& destFolder) {
  return "Is This Information Correct?\rInstallation Directory: " + destFolder;
}

std::string UpperCase(const std::string& text) { return winfile::FoldAsSystem(text); }

bool ShortcutsWanted(const std::string& defaultDestFolder, const std::string& destFolder,
                     bool destEdited) {
  return UpperCase(defaultDestFolder) == UpperCase(destFolder) || !destEdited;
}

std::string OverwritePromptFor(const std::string& fileName) {
  return "The file " + fileName +
         " already exists on your system.  It may be an outdated version.  You may choose not "
         "to re-install the file.  If you do not re-install, and the software produces strange "
         "errors, run setup again and choose to overwrite this file.  Setup will automatically "
         "reloacte the file into your installation folder if you select No.";
}

bool CopyWithOverwritePrompt(Installation& installation, const std::string& fileName,
                             const std::string& targetPath, OverwriteQuestion& question, FileChanges* changes) {
  UnrecordedChanges unrecorded;
  FileChanges& record = changes ? *changes : unrecorded;
  const std::string source = installation.SourceFolder + fileName;
  // A file that cannot be read is still someone's file: it is asked about.
  if (!FilePresent(targetPath) ||
      DecideOverwrite(installation.overwrite, [&] { return question.Ask(OverwritePromptFor(fileName)); })) {
    return AnnouncedCopy(source, targetPath, record);
  }
  return KeepAndRelocate(source, installation.DestFolder + fileName, targetPath, record);
}

void CopySystemFiles(Installation& installation, OverwriteQuestion& question, InstallFailures& failures,
                     FileChanges* changes) {
  UnrecordedChanges unrecorded;
  FileChanges& record = changes ? *changes : unrecorded;
  const SetupInformation& setup = installation.setup;
  for (int k = 0; k <= setup.lastIndex; ++k) {
    const std::string& entry = setup.systemFiles[static_cast<size_t>(k)];
    if (entry.empty()) continue;  // a blank line names no file
    if (!names::IsBareFileName(entry)) {
      record.Refused(entry, "it would land outside the folders it is meant for");
      failures.NotInstalled(entry);
    } else if (UpperCase(entry) != kRuntimeEntry) {
      if (!CopyWithOverwritePrompt(installation, entry, installation.SystemFolder + entry, question, &record)) {
        failures.NotInstalled(entry);
      }
    } else if (!AnnouncedCopy(installation.SourceFolder + kRuntimeFile, installation.DestFolder + kRuntimeFile,
                              record)) {
      // A failed runtime copy ends this step: it and every later entry stay out.
      failures.NotInstalled(kRuntimeFile);
      for (++k; k <= setup.lastIndex; ++k) {
        const std::string& later = setup.systemFiles[static_cast<size_t>(k)];
        if (!later.empty()) failures.NotInstalled(later);
      }
      return;
    }
  }
}

std::vector<RoomDemand> InstallationDemands(const Installation& installation, ArchiveLibrary& library,
                                            const std::string& archive) {
  std::vector<RoomDemand> demands;
  const auto sizeOf = [](const std::string& path) {
    const std::optional<WrittenFile> file = WrittenFileAt(path);
    return file ? file->size : 0;
  };
  const SetupInformation& setup = installation.setup;
  for (int k = 0; k <= setup.lastIndex; ++k) {
    const std::string& entry = setup.systemFiles[static_cast<size_t>(k)];
    if (entry.empty() || !names::IsBareFileName(entry)) continue;
    const bool runtime = UpperCase(entry) == kRuntimeEntry;
    const std::string source = installation.SourceFolder + (runtime ? kRuntimeFile : entry);
    demands.push_back(
        {runtime ? installation.DestFolder + kRuntimeFile : installation.SystemFolder + entry, sizeOf(source)});
  }
  if (library.Open(archive) == 1) {
    const int32_t count = library.GetFileCount().value_or(0);
    for (int32_t i = 0; i < count; ++i) {
      demands.push_back(
          {installation.DestFolder + GetArchiveEntryName(library, i), library.GetFileSize(i).value_or(0)});
    }
    library.Close();
  }
  return demands;
}

void UnpackProduct(const Installation& installation, ArchiveLibrary& library, ProgressDisplay& progress,
                   const std::string& archive, InstallFailures& failures, FileChanges* changes,
                   const std::function<bool()>& stopRequested) {
  ExtractArchive(library, progress, archive, installation.DestFolder, failures, changes, stopRequested);
}

void PlaceShortcuts(const Installation& installation, FileChanges* changes) {
  UnrecordedChanges unrecorded;
  FileChanges& record = changes ? *changes : unrecorded;
  // Not counted when they fail: most systems have no such desktop folder.
  AnnouncedCopy("Dravik.lnk", installation.DesktopFolder + "Dravik2.lnk", record);
  AnnouncedCopy("Ambrel2.lnk", installation.DesktopFolder + "Ambrel2.lnk", record);
}

}  // namespace wiz
