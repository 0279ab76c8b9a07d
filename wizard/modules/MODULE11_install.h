// The installation steps behind "Install!" and the overwrite question they
// ask (MODULE11_install.cpp); install_driver.h runs them in order, handing
// each the installation value (installation.h). The steps ask the user
// through the interfaces declared here and in archive.h.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "modules/archive.h"
#include "modules/install_failures.h"
#include "modules/installation.h"
#include "modules/room.h"

namespace wiz {

// --- Fixed texts and names ------------------------------------------------------
inline constexpr char kFillInMessage[] = "Please Fill In The Destination Directory!!!";
inline constexpr char kConfirmCaption[] = "Confirmation";
inline constexpr char kBadFolderMessage[] =
    "The installation directory structure is not correct!\rIt probably contains invalid characters.";
inline constexpr char kBadFolderCaption[] = "Cannot install!";
inline constexpr char kBadFolderReplacement[] = "C:\\Program Files\\Dravik2\\";
inline constexpr char kNotFullPathMessage[] =
    "The installation directory is not a full path!\rIt must start with a drive, such as C:\\.";
inline constexpr char kNotAFolderMessage[] =
    "The installation directory is not a folder!\rA file of that name is in the way.";
inline constexpr char kNotWritableMessage[] =
    "The installation directory cannot be written to!\rPlease choose another folder.";
inline constexpr char kDriveRootMessage[] =
    "The installation directory is a drive's root!\rPlease choose a folder of its own, such as C:\\Program Files\\Dravik2\\.";
inline constexpr char kWindowsFolderMessage[] =
    "The installation directory is the Windows folder, lies in it or holds it!\rPlease choose a folder of its own, "
    "such as C:\\Program Files\\Dravik2\\.";
inline constexpr int kPathNotFound = 76;

// "Is This Information Correct?", a carriage return, "Installation Directory: " and the folder.
std::string ConfirmationText(const std::string& destFolder);

// Makes the destination folder and checks, before anything is copied, that
// it can take the installation. Answers the "Cannot install!" text when it
// cannot, after removing every folder this attempt made.
std::optional<std::string> PrepareDestination(const std::string& destFolder);

// Upper case as the system's ANSI code page has it.
std::string UpperCase(const std::string& text);

// The shortcuts go on the desktop only for the default folder: typed back in
// any letter case, or kept since "Default".
bool ShortcutsWanted(const std::string& defaultDestFolder, const std::string& destFolder,
                     bool destEdited);

// --- The overwrite question ---------------------------------------------------------
// Who answers "File Exists": the window for the user, a script in tests.
struct OverwriteQuestion {
  virtual ~OverwriteQuestion() = default;
  // Asks with the prompt text and returns once answered.
  virtual OverwriteAnswer Ask(const std::string& promptText) = 0;
};

// The prompt for one file, as the window shows it.
std::string OverwritePromptFor(const std::string& fileName);

// Copies SourceFolder + fileName to targetPath when no file is there, or
// when the installation's overwrite policy or `question` says to overwrite
// the one that is (readable or not); the answer may change the policy. A
// file that may not be overwritten goes to DestFolder instead, unless
// DestFolder + fileName is the kept file itself, which then stays as it is.
// True when the file was put in one place or the other, or kept there.
// With `changes`, each copy is announced before it is made and reported after.
bool CopyWithOverwritePrompt(Installation& installation, const std::string& fileName,
                             const std::string& targetPath, OverwriteQuestion& question,
                             FileChanges* changes = nullptr);

// The files the three steps would write, each with its size: the shared
// files (their copies on the medium), the runtime installer and every entry
// of the archive (as it declares). Asked before anything is written.
std::vector<RoomDemand> InstallationDemands(const Installation& installation, ArchiveLibrary& library,
                                            const std::string& archive);

// --- The installation steps ---------------------------------------------------------
// Each step records in `failures` what it could not install and goes on; given
// `changes`, it announces each file before writing it and reports it after.

// The shared files of setup.inf into SystemFolder (asking `question` about
// files that are there) and the runtime installer into DestFolder. The one
// step that changes the installation: its overwrite policy.
void CopySystemFiles(Installation& installation, OverwriteQuestion& question, InstallFailures& failures,
                     FileChanges* changes = nullptr);
// Unpacks the product's archive into DestFolder under `progress`, until
// `stopRequested` answers true between two entries.
void UnpackProduct(const Installation& installation, ArchiveLibrary& library, ProgressDisplay& progress,
                   const std::string& archive, InstallFailures& failures, FileChanges* changes = nullptr,
                   const std::function<bool()>& stopRequested = {});
// The two desktop shortcuts into DesktopFolder (ending with "\\"); not
// counted when they fail.
void PlaceShortcuts(const Installation& installation, FileChanges* changes = nullptr);

}  // namespace wiz
