// The three installation steps of "Install!" and the overwrite rule for
// shared files.
#include "MODULE11_install.h"

#include <windows.h>

#include "MODULE11.h"
#include "dvzip.h"
#include "fileexists.h"
#include "formkit.h"
#include "setup.h"
#include "setupform.h"

namespace wiz {

namespace {
const char kRuntimeEntry[] = "VBRUN60.EXE";
const char kRuntimeFile[] = "VBRun60.exe";

bool CopyReplacing(const std::string& from, const std::string& to) {
  return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0;
}
}  // namespace

std::string ConfirmationText(const std::string& destFolder) {
  return "Is This Information Correct?\rInstallation Directory: " + destFolder;
}

std::string UpperCase(const std::string& text) {
  std::string upper = text;
  if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
  return upper;
}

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

void ApplyOverwriteAnswer(OverwriteAnswer answer) {
  switch (answer) {
    case OverwriteAnswer::Yes: OverwriteThis = 1; break;
    case OverwriteAnswer::YesToAll: OverwriteAll = 1; OverwriteThis = 1; break;
    case OverwriteAnswer::No: OverwriteThis = 0; break;
    case OverwriteAnswer::NoToAll: SkipAll = 1; OverwriteThis = 0; OverwriteAll = 0; break;
    case OverwriteAnswer::Closed: break;
  }
}

void CopyWithOverwritePrompt(const std::string& fileName, const std::string& targetPath,
                             OverwriteQuestion& question) {
  const std::string source = SourceFolder + fileName;
  const std::string instead = DestFolder + fileName;
  if (FileExists(targetPath) == 0 || OverwriteAll == 1) {
    CopyReplacing(source, targetPath);
    return;
  }
  if (SkipAll == 1) {
    CopyReplacing(source, instead);
    return;
  }
  OverwriteThis = 0;
  OverwriteAll = 0;
  OverwritePromptText = OverwritePromptFor(fileName);
  ApplyOverwriteAnswer(question.Ask(OverwritePromptText));
  CopyReplacing(source, OverwriteThis == 1 || OverwriteAll == 1 ? targetPath : instead);
}

void CopyWithOverwritePrompt(const std::string& fileName, const std::string& targetPath) {
  fileexists::WindowQuestion window;
  CopyWithOverwritePrompt(fileName, targetPath, window);
}

void CopySystemFiles() {
  for (int k = 0; k <= SystemFileLast; ++k) {
    const std::string& entry = SystemFileList[static_cast<size_t>(k)];
    if (UpperCase(entry) != kRuntimeEntry) {
      CopyWithOverwritePrompt(entry, SystemFolder + entry);
    } else if (!CopyReplacing(SourceFolder + kRuntimeFile, DestFolder + kRuntimeFile)) {
      return;  // a failed runtime copy ends this step
    }
  }
}

void UnpackProduct() {
  ExtractArchive("zip.zip", DestFolder);
  // The destination window ends on top, the maximised start screen behind it.
  form::BringToFront(setup::Window());
  form::BringToFront(setupform::Window());
}

void PlaceShortcuts() {
  CopyReplacing("Dravik.lnk", "c:\\windows\\desktop\\Dravik2.lnk");
  CopyReplacing("Ambrel2.lnk", "c:\\windows\\desktop\\Ambrel2.lnk");
}

}  // namespace wiz
