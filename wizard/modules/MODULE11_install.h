// The installation steps behind "Install!" and the overwrite question they ask.
#pragma once

#include <string>

namespace wiz {

// --- Fixed texts and names ------------------------------------------------------
inline constexpr char kFillInMessage[] = "Please Fill In The Destination Directory!!!";
inline constexpr char kConfirmCaption[] = "Confirmation";
inline constexpr char kBadFolderMessage[] =
    "The installation directory structure is not correct!\rIt probably contains invalid characters.";
inline constexpr char kBadFolderCaption[] = "Cannot install!";
inline constexpr char kBadFolderReplacement[] = "C:\\Program Files\\Dravik2\\";
inline constexpr char kCompleteMessage[] = "Setup Complete!!!";
inline constexpr int kPathNotFound = 76;

// "Is This Information Correct?", a carriage return, "Installation Directory: " and the folder.
std::string ConfirmationText(const std::string& destFolder);

// Upper case as the system's ANSI code page has it.
std::string UpperCase(const std::string& text);

// The shortcuts go on the desktop only for the default folder: typed back in
// any letter case, or kept since "Default".
bool ShortcutsWanted(const std::string& defaultDestFolder, const std::string& destFolder,
                     bool destEdited);

// --- The overwrite question ---------------------------------------------------------
enum class OverwriteAnswer { Yes, YesToAll, No, NoToAll, Closed };

// Who answers "File Exists": the window for the user, a script in tests.
struct OverwriteQuestion {
  virtual ~OverwriteQuestion() = default;
  // Asks with the prompt text and returns once answered.
  virtual OverwriteAnswer Ask(const std::string& promptText) = 0;
};

// The prompt for one file, as the window shows it.
std::string OverwritePromptFor(const std::string& fileName);

// Sets OverwriteThis, OverwriteAll and SkipAll for one answer; a window
// closed from its title bar sets nothing.
void ApplyOverwriteAnswer(OverwriteAnswer answer);

// Copies SourceFolder + fileName to targetPath, asking `question` when the
// target exists; a file that may not overwrite goes to DestFolder instead.
void CopyWithOverwritePrompt(const std::string& fileName, const std::string& targetPath,
                             OverwriteQuestion& question);

}  // namespace wiz
