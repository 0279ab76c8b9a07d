// autoinstall.exe MEDIUM_FOLDER SHOT_FOLDER
// Installs from a medium the way a user would: starts launcher.exe as a
// desktop does (from a program with no console), answers every screen with
// the typical choice (Yes, Setup, I Agree, the default folder, Install!,
// Yes, Yes to existing shared files, OK) and saves a BMP screenshot of each
// screen into SHOT_FOLDER, once the window the screen is about is the one in
// front: a screenshot with another program's window in front fails the run.
// Ends with 0 when the launcher ended with 0 after "Setup Complete!!!".
#include <cstdio>
#include <string>

#include "screens.h"
#include "session.h"

namespace {

using e2e::Session;
using shots::Fail;
using shots::Shot;

// After the confirmation: shared-file prompts, the progress window and the
// completion message, in whatever order they come.
int FinishInstallation(const Session& s) {
  bool progressShot = false;
  bool promptShot = false;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 10 * 60 * 1000) {
    if (std::vector<HWND> status = s.WindowsNow("Status"); !progressShot && !status.empty()) {
      Shot("progress", status.front(), 80);
      progressShot = true;
      if (s.WindowsNow("Status").empty()) std::printf("autoinstall: the progress window closed before its screenshot\n");
    }
    std::vector<HWND> prompts = s.WindowsNow(e2e::kFileExistsCaption);
    if (!prompts.empty()) {
      if (!promptShot) Shot("file-exists", prompts.front());
      promptShot = true;
      drv::PressButton(prompts.front(), "Yes");
      Sleep(300);
      continue;
    }
    if (std::optional<drv::MessageBoxInfo> done = s.Box("SETUP", 0)) {
      Shot("complete", done->hwnd);
      std::printf("autoinstall: %s\n", done->text.c_str());
      e2e::Answer(*done, "OK");
      if (!s.WizardEnded()) return Fail("the wizard did not end");
      return shots::OtherWasInFront() ? Fail("another window was in front of a screen (see above)") : 0;
    }
    if (s.WizardEnded(0)) return Fail("the wizard ended before Setup Complete!!!");
    Sleep(20);
  }
  return Fail("no completion message");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::printf("usage: autoinstall MEDIUM_FOLDER SHOT_FOLDER\n");
    return 2;
  }
  const std::string medium = shots::WithBackslash(argv[1]);
  shots::Start(argv[2], "autoinstall");

  drv::ChildProcess launcher = drv::StartAsFromDesktop(drv::Quote(medium + "launcher.exe"), medium);
  if (!launcher.started()) return Fail("launcher.exe did not start");
  std::optional<drv::MessageBoxInfo> question = drv::WaitForMessageBox("Install", launcher.id(), 60000);
  if (!question) return Fail("no question from the launcher");
  std::printf("autoinstall: launcher asks \"%s\"\n", question->text.c_str());
  Shot("launcher-question", question->hwnd);
  e2e::Answer(*question, "Yes");

  std::unique_ptr<Session> s = Session::Attach(medium + "instwiz.exe", 120000);
  if (!s->started()) return Fail("the launcher did not start instwiz.exe");
  HWND setup = s->Window(e2e::kSetupCaption, 60000);
  if (!setup) return Fail("no start screen");
  Shot("start-screen", setup);
  drv::PressButton(setup, "Setup");
  HWND eula = s->Window(e2e::kEulaCaption);
  if (!eula) return Fail("no licence window");
  Shot("licence", eula);
  drv::PressButton(eula, "I Agree");
  HWND browse = s->Window(e2e::kBrowseCaption);
  if (!browse) return Fail("no destination window");
  Shot("destination", browse);
  std::printf("autoinstall: installing into %s\n", drv::GetText(drv::FindChild(browse, "Edit")).c_str());
  drv::PressButton(browse, "Install!");
  std::optional<drv::MessageBoxInfo> confirm = s->Box("Confirmation");
  if (!confirm) return Fail("no confirmation");
  Shot("confirmation", confirm->hwnd);
  e2e::Answer(*confirm, "Yes");

  if (const int rc = FinishInstallation(*s); rc != 0) return rc;
  if (!launcher.WaitForExit(60000)) return Fail("the launcher did not end");
  const DWORD code = launcher.ExitCode().value_or(1);
  std::printf("autoinstall: launcher ended with exit code %lu\n", static_cast<unsigned long>(code));
  return code == 0 ? 0 : 1;
}
