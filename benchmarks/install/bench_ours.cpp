// Our bundle timed the way a user meets it: from starting launcher.exe to the
// "Setup Complete!!!" message, with every screen answered as soon as it is
// there. Also timed: the installation proper, from the confirmation's Yes to
// the completion message.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "bench.h"
#include "session.h"

namespace bench {
namespace {

// Short polls, so that the driver's own waiting adds little to what is timed.
constexpr DWORD kPollMs = 5;
constexpr DWORD kStepLimitMs = 120000;
constexpr DWORD kInstallLimitMs = 60 * 60 * 1000;

int Fail(const char* what) {
  std::printf("ours FAILED: %s\n", what);
  return 1;
}

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// A visible top-level window of the process with this caption (and class,
// when given), polled often; nullptr after the limit.
HWND WaitFor(const std::string& caption, DWORD pid, const std::string& className = {}) {
  const double start = NowMs();
  while (NowMs() - start < kStepLimitMs) {
    std::vector<HWND> found = drv::FindTopLevelWindows({caption, className, pid, true});
    if (!found.empty()) return found.front();
    Sleep(kPollMs);
  }
  return nullptr;
}

std::optional<drv::MessageBoxInfo> WaitForBox(const std::string& caption, DWORD pid) {
  HWND box = WaitFor(caption, pid, "#32770");
  if (!box) return std::nullopt;
  return drv::ReadMessageBox(box);
}

// Answers "Yes" to shared-file prompts until the completion message shows;
// answers the time it appeared, or a negative number.
double WaitForCompletion(const e2e::Session& s) {
  const double start = NowMs();
  while (NowMs() - start < kInstallLimitMs) {
    std::vector<HWND> boxes = drv::FindTopLevelWindows({"SETUP", "#32770", s.wizardPid(), true});
    if (!boxes.empty()) {
      const double at = NowMs();
      const drv::MessageBoxInfo done = drv::ReadMessageBox(boxes.front());
      if (done.text != "Setup Complete!!!") return -1;
      e2e::Answer(done, "OK");
      return at;
    }
    std::vector<HWND> prompts = s.WindowsNow(e2e::kFileExistsCaption);
    if (!prompts.empty()) drv::PressButton(prompts.front(), "Yes");
    if (s.WizardEnded(0)) return -1;
    Sleep(2 * kPollMs);
  }
  return -1;
}

// Our bundle from launcher.exe through the confirmation's Yes.
struct Started {
  drv::ChildProcess launcher;
  std::unique_ptr<e2e::Session> session;
  HWND browse = nullptr;
  double start = 0, asked = 0, started = 0, confirmed = 0;
  const char* failure = nullptr;
};

Started Failed(Started r, const char* why) {
  r.failure = why;
  return r;
}

Started StartToConfirmation(const std::string& medium) {
  Started r;
  r.start = NowMs();
  r.launcher = drv::StartProcess(drv::Quote(medium + "launcher.exe"), medium);
  if (!r.launcher.started()) return Failed(std::move(r), "launcher.exe did not start");
  std::optional<drv::MessageBoxInfo> question = WaitForBox("Install", r.launcher.id());
  if (!question) return Failed(std::move(r), "no question from the launcher");
  r.asked = NowMs();
  e2e::Answer(*question, "Yes");

  r.session = e2e::Session::Attach(medium + "instwiz.exe", 120000);
  const e2e::Session& s = *r.session;
  if (!s.started()) return Failed(std::move(r), "the launcher did not start instwiz.exe");
  HWND setup = WaitFor(e2e::kSetupCaption, s.wizardPid());
  if (!setup) return Failed(std::move(r), "no start screen");
  r.started = NowMs();
  drv::PressButton(setup, "Setup");
  HWND eula = WaitFor(e2e::kEulaCaption, s.wizardPid());
  if (!eula) return Failed(std::move(r), "no licence window");
  drv::PressButton(eula, "I Agree");
  r.browse = WaitFor(e2e::kBrowseCaption, s.wizardPid());
  if (!r.browse) return Failed(std::move(r), "no destination window");
  drv::PressButton(r.browse, "Install!");
  std::optional<drv::MessageBoxInfo> confirm = WaitForBox("Confirmation", s.wizardPid());
  if (!confirm) return Failed(std::move(r), "no confirmation");
  r.confirmed = NowMs();
  e2e::Answer(*confirm, "Yes");
  return r;
}

}  // namespace

int RunOurs(const std::string& mediumFolder) {
  Started r = StartToConfirmation(WithBackslash(mediumFolder));
  if (r.failure) return Fail(r.failure);
  const double done = WaitForCompletion(*r.session);
  if (done < 0) return Fail("the wizard ended without \"Setup Complete!!!\"");
  if (!r.launcher.WaitForExit(120000)) return Fail("the launcher did not end");
  // The screens' time in three parts: up to the launcher's question, from
  // its Yes to the wizard's start screen (the runtime installer and the
  // wizard's start), and through the wizard's screens to the confirmation.
  std::printf("ours ms=%.0f install_ms=%.0f screens_ms=%.0f (question %.0f, to the start screen %.0f, "
              "wizard screens %.0f)\n",
              done - r.start, done - r.confirmed, r.confirmed - r.start, r.asked - r.start, r.started - r.asked,
              r.confirmed - r.started);
  return r.launcher.ExitCode().value_or(1) == 0 ? 0 : Fail("the launcher's exit code was not 0");
}

int RunOursUndo(const std::string& mediumFolder) {
  Started r = StartToConfirmation(WithBackslash(mediumFolder));
  if (r.failure) return Fail(r.failure);
  const e2e::Session& s = *r.session;
  // Cancel is on the destination window: found there, pressed once half
  // the archive is unpacked. The window shows the percentage of entries
  // begun, so 51 % means half of them are whole.
  HWND cancel = drv::FindChild(r.browse, "Button", "Cancel");
  if (!cancel) return Fail("no Cancel button");
  int shown = -1;
  const double limit = NowMs() + kInstallLimitMs;
  while (shown < 51 && NowMs() < limit && !s.WizardEnded(0)) {
    std::vector<HWND> prompts = s.WindowsNow(e2e::kFileExistsCaption);
    if (!prompts.empty()) drv::PressButton(prompts.front(), "Yes");
    Sleep(kPollMs);
    shown = s.PercentShown();
  }
  if (shown < 51) return Fail("never saw half of the archive unpacked");
  const double half = NowMs();
  drv::ClickButton(cancel);
  std::optional<drv::MessageBoxInfo> question = WaitForBox("Cancel", s.wizardPid());
  if (!question) return Fail("no question after Cancel");
  const double asked = NowMs();
  e2e::Answer(*question, "Yes");
  if (!s.WizardEnded(kStepLimitMs)) return Fail("the wizard did not end after the undo");
  const double undone = NowMs();
  if (!r.launcher.WaitForExit(120000)) return Fail("the launcher did not end");
  // The half installed: from the confirmation to Cancel; its undo: from
  // the question's Yes until the wizard ends.
  std::printf("ours_undo half_install_ms=%.0f undo_ms=%.0f percent=%d\n", half - r.confirmed, undone - asked, shown);
  return 0;
}

int RunNsis(const std::string& installer, const std::string& dest) {
  // /D must come last and unquoted, even with blanks in it.
  const std::string command = drv::Quote(installer) + " /S /D=" + dest;
  const double start = NowMs();
  std::optional<DWORD> code = drv::RunToEnd(command, {}, {}, kInstallLimitMs);
  const double end = NowMs();
  if (!code) {
    std::printf("nsis FAILED: the installer did not run to its end\n");
    return 1;
  }
  std::printf("nsis ms=%.0f exit=%lu\n", end - start, static_cast<unsigned long>(*code));
  return *code == 0 ? 0 : 1;
}

}  // namespace bench
