// launcher.exe: asks whether to install the product named in "setup.inf",
// then runs the runtime installer and the wizard one after the other. Its
// whole interface is two message boxes; it ends with exit code 0 always.
#include <windows.h>

#include <share.h>

#include <array>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "failure.h"
#include "interpreter.h"
#include "path_text.h"
#include "medium_folder.h"
#include "program_search.h"
#include "question.h"

namespace {

constexpr char kWizard[] = "instwiz.exe";

struct CloseFile {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// The first line of "setup.inf" in the current folder, read in text mode (a
// CR LF pair arrives as one LF): up to and including the first line feed, or
// its first kTitleLineLimit characters. An empty file gives an empty line.
// When the file cannot be opened the user is told here and nothing returns.
std::optional<std::string> ReadFirstLine() {
  std::unique_ptr<std::FILE, CloseFile> file(_fsopen("setup.inf", "rt", _SH_DENYNO));
  if (!file) {
    MessageBoxA(nullptr, "Cannot open setup.inf", "Cannot install", MB_OK);
    return std::nullopt;
  }
  std::array<char, launcher::kTitleLineLimit + 1> line{};
  if (!std::fgets(line.data(), static_cast<int>(line.size()), file.get())) return std::string();
  return std::string(line.data());
}

// The folder a message names is broken across lines when long, so the box
// fits the screen.
void Tell(const std::string& text) {
  MessageBoxA(nullptr, pathtext::BrokenForMessage(text).c_str(), launcher::kFailureCaption, MB_OK);
}

void Run() {
  // Before the question: a Yes would lead to nothing but the wizard's
  // "Could not open setup.inf!!!".
  if (const std::optional<std::string> refusal = launcher::UnspelledFolderRefusal()) return Tell(*refusal);
  const std::optional<std::string> titleLine = ReadFirstLine();
  if (!titleLine) return;
  const std::string question = launcher::QuestionForTitleLine(*titleLine);
  if (MessageBoxA(nullptr, question.c_str(), "Install", MB_YESNO) == IDYES) {
    // Results are not looked at: a missing or failing runtime installer must
    // not keep the wizard from running.
    launcher::RunThroughInterpreter("VBRun60.exe /Q");
    // Without the wizard the interpreter would fail silently: the user is told.
    if (!launcher::InterpreterFinds(kWizard)) return Tell(launcher::ProgramMissingMessage(kWizard, launcher::CurrentFolder()));
    launcher::RunThroughInterpreter(kWizard);
  }
}

}  // namespace

// No exception may leave through the system's start-up code: the user hears
// why nothing more happens, and the exit code stays 0.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    Run();
  } catch (...) {
    MessageBoxA(nullptr, launcher::FailureMessage(std::current_exception()), launcher::kFailureCaption, MB_OK);
  }
  return 0;
}
