// One installation from a hostile medium, driven from launcher.exe the way a
// user would: Yes to the question, "Setup", "I Agree", "Install!", Yes to the
// confirmation, a chosen answer to every "File Exists" prompt, OK to every
// other message. What the user saw is recorded for the test to judge.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "medium.h"

namespace hostile {

struct Outcome {
  std::optional<std::string> question;  // the launcher's question, if it asked
  std::string title;                    // the start screen's title label
  bool startScreen = false;
  bool licence = false;
  size_t licenceLength = 0;             // characters in the agreement box
  std::string licenceText;              // what the agreement box holds
  bool destination = false;
  int fileExistsPrompts = 0;
  std::vector<std::string> messages;    // "caption: text" of each message box of the wizard
  std::optional<DWORD> wizardExit;      // nullopt: still running at the limit (then ended)
  std::optional<DWORD> launcherExit;
  DWORD elapsedMs = 0;
  DWORD launcherStartError = 0;         // why launcher.exe did not start, if it did not
};

Outcome InstallThroughLauncher(const e2e::Medium& medium, DWORD limitMs,
                               const std::string& fileExistsAnswer = "Yes");

}  // namespace hostile
