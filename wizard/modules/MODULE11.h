// The wizard's shared globals and the procedures of its main code module
// (MODULE11.cpp): messages and ending, setup.inf, files and folders. The
// installation steps are in MODULE11_install.h, their driver in
// install_driver.h, the archive module (the one caller of dvzip.dll) in
// archive.h. One instance of each global for the whole run.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "modules/setupinf_text.h"

namespace wiz {

// --- Globals -------------------------------------------------------------
// Who writes and who reads each of them:
//
//   global               written by                          read by
//   SourceFolder         setup (start screen load)           ReadSetupInformation, the shared-file copies
//   SetupTitle           ReadSetupInformation                setup (title label)
//   DefaultDestFolder    ReadSetupInformation                setupform (box at load, "Default"), InstallDriver
//   SystemFileList       ReadSetupInformation                CopySystemFiles
//   SystemFileLast       ReadSetupInformation                CopySystemFiles
//   DestEdited           setupform (box changed, "Default")  InstallDriver (shortcut rule)
//   SystemFolder         InstallDriver                       CopySystemFiles, CopyWithOverwritePrompt
//   DestFolder           InstallDriver                       the installation steps
//   OverwriteThis        CopyWithOverwritePrompt,            CopyWithOverwritePrompt
//   OverwriteAll           ApplyOverwriteAnswer
//   SkipAll
//   OverwritePromptText  CopyWithOverwritePrompt             nobody else: the question is handed its text
//
// No window reads or writes any other; the installation reaches the user
// through InstallDialogue (install_driver.h).
extern std::string SourceFolder;       // folder of the wizard program, ends with "\"
extern std::string SetupTitle;         // setup.inf line 1
extern std::string DefaultDestFolder;  // setup.inf line 2
extern std::array<std::string, kSystemFileSlots> SystemFileList;  // setup.inf lines 3..53
extern int SystemFileLast;             // index of the last entry, -1 when none
extern bool DestEdited;                // set by every change of `dest`, cleared by "Default"
extern std::string SystemFolder;       // system folder, ends with "\"
extern std::string DestFolder;         // chosen destination, ends with "\"
extern int OverwriteThis;              // answer of the open / last prompt is "overwrite"
extern int OverwriteAll;               // "Yes to All" given
extern int SkipAll;                    // "No to All" given
extern std::string OverwritePromptText;

// --- Ending and messages -------------------------------------------------
// Ends the wizard at once: every window and file closed, no handler runs.
[[noreturn]] void EndAtOnce();
inline constexpr char kSetupCaption[] = "SETUP";
// A system message box without icon; caption "SETUP" unless one is named.
// `flags` is MB_OK or MB_YESNO; returns IDOK / IDYES / IDNO.
int MsgBox(const std::string& text, unsigned flags = 0, const std::string& caption = kSetupCaption);
// What the user is told when something failed that no step handles: running
// out of memory, or any other exception that reached a window's boundary.
const char* UnexpectedFailureMessage(std::exception_ptr failure);
// Tells the user (UnexpectedFailureMessage, caption "SETUP") and ends the
// wizard with exit code 1; a failure met while telling ends it silently.
[[noreturn]] void EndAfterUnexpectedFailure(std::exception_ptr failure) noexcept;

// --- Files ------------------------------------------------------------------
// At most `maxBytes` bytes from the start of a file, read sequentially while
// others may read and write it; nullopt when it cannot be opened. A read
// error ends the bytes where it happened.
std::optional<std::string> ReadFileStart(const std::string& path, size_t maxBytes);

// --- Setup information (setup.inf) --------------------------------------
// Reads a setup.inf with the wizard's line rule, taking in only what its
// lines need; nullopt on every failure (missing or unreadable, fewer than two
// lines, more than 51 names, more than kSetupReadLimit bytes, no memory).
std::optional<SetupInformation> ParseSetupInformation(const std::string& path);
// Fills SetupTitle, DefaultDestFolder and SystemFileList from
// SourceFolder + "setup.inf"; on failure shows "Could not open setup.inf!!!"
// and ends the wizard.
void ReadSetupInformation();

// --- Paths and folders -----------------------------------------------------
int FileExists(const std::string& path);                  // 1 or 0
// The folder of the program at `programPath`, ending with one backslash.
std::string ProgramFolder(const std::string& programPath);
std::string EnsureTrailingBackslash(const std::string& text);  // throws std::invalid_argument on ""
// Creates every folder along the path; failures are passed over. Answers the
// folders it made, in the order made (none existed before).
std::vector<std::string> MakeFolderPath(const std::string& path);
std::string RemoveCharacter(const std::string& text, const std::string& character);
std::string StripSpacesAndBackslash(const std::string& text);  // throws std::invalid_argument
// Creates one folder and maps the outcome: 0 success, 75 path/file access
// error (the folder exists, access denied), 76 path not found (a missing
// drive or parent, characters folder names cannot hold).
int CreateFolder(const std::string& path);

}  // namespace wiz
