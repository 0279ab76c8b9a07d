// The procedures of the wizard's main code module (MODULE11.cpp): messages
// and ending, setup.inf, files and folders. The installation steps are in
// MODULE11_install.h, their driver in install_driver.h, the value they share
// in installation.h, the archive module (the one caller of dvzip.dll) in
// archive.h. The module holds no state of its own: what the start screen
// reads, the windows own and hand on.
#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "modules/setupinf_text.h"

namespace wiz {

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
// The setup information of sourceFolder + "setup.inf"; on failure shows
// "Could not open setup.inf!!!" and ends the wizard.
SetupInformation ReadSetupInformation(const std::string& sourceFolder);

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
