/*
 * Starts the launcher, answers its question, then attaches to the wizard and polls its windows
 * until it ends or the time runs out. Each pass answers new message boxes and prompts first, then
 * presses on through the start, licence and destination screens, storing what it reads in one
 * Outcome. The waits draw on one time budget through left().
 */
#include "hostile_run.h"

#include <set>

#include "session.h"

namespace hostile {
namespace {

constexpr DWORD kPollMs = 25;

// Presses what a user would press on a message box and records it.
void AnswerBox(HWND box, Outcome& out) {
  const drv::MessageBoxInfo info = drv::ReadMessageBox(box);
  out.messages.push_back(info.caption + ": " + info.text);
  e2e::Answer(info, info.caption == "Confirmation" ? "Yes" : info.buttons.empty() ? "OK" : info.buttons.front());
}

size_t TextLength(HWND control) {
  DWORD_PTR length = 0;
  // Gives up after 60 seconds at most, so a hung wizard cannot block the run for good.
  SendMessageTimeoutA(control, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 60000, &length);
  return length;
}

}  // namespace

Outcome InstallThroughLauncher(const e2e::Medium& medium, DWORD limitMs, const std::string& fileExistsAnswer) {
  Outcome out;
  const DWORD start = GetTickCount();
  // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 gives 32
  // ms. Past the limit the result is 0, not a huge wrapped number.
  const auto left = [&] {
    const DWORD spent = GetTickCount() - start;
    return spent < limitMs ? limitMs - spent : 0;
  };
  drv::ChildProcess launcher = drv::StartProcess(drv::Quote(medium / "launcher.exe"), medium.folder());
  if (!launcher.started()) {
    out.launcherStartError = launcher.startError();
    return out;
  }
  std::optional<drv::MessageBoxInfo> question = drv::WaitForMessageBox("Install", launcher.id(), left());
  if (question) {
    out.question = question->text;
    e2e::Answer(*question, "Yes");
  }

  std::unique_ptr<e2e::Session> s = e2e::Session::Attach(medium / "instwiz.exe", left());
  std::set<HWND> handled;
  while (s->started() && left() > 0 && !s->WizardEnded(0)) {
    for (HWND box : drv::FindTopLevelWindows({"", "#32770", s->wizardPid(), true})) {
      // A box may still be listed on the next pass; insert() reports true only for a new handle,
      // so it is recorded and answered once.
      if (handled.insert(box).second) AnswerBox(box, out);
    }
    for (HWND prompt : s->WindowsNow(e2e::kFileExistsCaption)) {
      if (handled.insert(prompt).second) {
        ++out.fileExistsPrompts;
        drv::PressButton(prompt, fileExistsAnswer);
      }
    }
    if (!out.startScreen) {
      if (HWND setup = s->Window(e2e::kSetupCaption, 0)) {
        out.startScreen = true;
        out.title = drv::GetText(drv::FindChild(setup, "Static"));
        drv::PressButton(setup, "Setup");
      }
    }
    if (!out.licence) {
      if (HWND eula = s->Window(e2e::kEulaCaption, 0)) {
        out.licence = true;
        HWND agreement = drv::FindChild(eula, "Edit");
        out.licenceLength = TextLength(agreement);
        out.licenceText = drv::GetText(agreement);
        drv::PressButton(eula, "I Agree");
      }
    }
    if (!out.destination) {
      if (HWND browse = s->Window(e2e::kBrowseCaption, 0)) {
        out.destination = true;
        drv::PressButton(browse, "Install!");
      }
    }
    Sleep(kPollMs);
  }
  if (s->started() && s->WizardEnded(0)) out.wizardExit = s->WizardExitCode();
  // The launcher gets at least 30 seconds even when the limit is used up, so elapsedMs can exceed
  // limitMs.
  if (launcher.WaitForExit(std::max<DWORD>(left(), 30000))) out.launcherExit = launcher.ExitCode();
  out.elapsedMs = GetTickCount() - start;
  return out;
}

}  // namespace hostile
