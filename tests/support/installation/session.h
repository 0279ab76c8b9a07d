// One run of the wizard from a medium, driven from outside: started through
// launcher.exe (answering its question) or as instwiz.exe alone. Windows and
// message boxes are looked up in the wizard's own process only, so that
// other programs on the same display never get in the way.
#pragma once

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "medium.h"

namespace e2e {

inline constexpr char kSetupCaption[] = "Dravik Development System, 2.1 Setup";
inline constexpr char kEulaCaption[] = "Software Agreement";
inline constexpr char kBrowseCaption[] = "Browse";
inline constexpr char kFileExistsCaption[] = "File Exists";
inline constexpr DWORD kWaitMs = 60000;  // generous: Wine is slow on a loaded machine

class Session {
 public:
  // launcher.exe, its question answered with Yes, then the wizard it runs.
  static std::unique_ptr<Session> ViaLauncher(const Medium& medium);
  // instwiz.exe started alone in the medium's folder.
  static std::unique_ptr<Session> Direct(const Medium& medium);
  // Takes over a wizard already running from this program file.
  static std::unique_ptr<Session> Attach(const std::string& instwizPath, DWORD timeoutMs = 2 * kWaitMs);

  DWORD wizardPid() const { return wizardPid_; }
  DWORD launcherPid() const { return launcher_.id(); }
  bool started() const { return wizardPid_ != 0; }

  // A visible top-level window of the wizard with this caption.
  HWND Window(const std::string& caption, DWORD timeoutMs = kWaitMs) const;
  bool NoWindow(const std::string& caption, DWORD timeoutMs = kWaitMs) const;
  // Every visible top-level window of the wizard with this caption, now.
  std::vector<HWND> WindowsNow(const std::string& caption) const;
  // The percentage the progress window shows now; -1 when it is not there.
  int PercentShown() const;
  std::optional<drv::MessageBoxInfo> Box(const std::string& caption, DWORD timeoutMs = kWaitMs) const;

  // Start screen -> "Setup" -> the licence window (nullptr if a step fails).
  HWND ToLicenceWindow() const;
  // Start screen -> "Setup" -> licence -> "I Agree" -> the destination window.
  HWND ToDestinationWindow() const;
  // "Install!", then Yes to the confirmation; gives the confirmation's text.
  std::optional<std::string> InstallConfirmed(HWND browse) const;

  // Ends the wizard's process at once, as the task manager would (the
  // system still writes out what the process wrote, which a power cut need
  // not); true once it has ended.
  bool KillWizard() const;
  // True once the wizard's process has ended.
  bool WizardEnded(DWORD timeoutMs = kWaitMs) const;
  std::optional<DWORD> WizardExitCode() const;
  // The launcher's exit code once it has ended (ViaLauncher only).
  std::optional<DWORD> LauncherExitCode(DWORD timeoutMs = kWaitMs);

  ~Session();

 private:
  Session() = default;
  drv::ChildProcess launcher_;
  drv::OwnedHandle wizard_;
  DWORD wizardPid_ = 0;
};

// The running instwiz.exe started from this program file, found by the full
// path of its image (each medium is a folder of its own); empty if none.
drv::OwnedHandle FindWizardProcess(const std::string& instwizPath, DWORD* pid);

// Presses a button of a message box by its caption, and waits for the box to go.
bool Answer(const drv::MessageBoxInfo& box, const std::string& button);
// Types text into an edit control as keystrokes would: all selected, then
// one character after another.
void TypeInto(HWND edit, const std::string& text);
// What the title-bar close button does.
void CloseFromTitleBar(HWND window);
// Child controls of a window as (class, text) pairs, in Z order.
std::vector<std::pair<std::string, std::string>> Controls(HWND window);
// Client-area size in pixels.
SIZE ClientSize(HWND window);
// A child's rectangle in its parent's client coordinates.
RECT ChildRect(HWND child);
// Twips as pixels on this screen, horizontally and vertically.
int TwipsX(int twips);
int TwipsY(int twips);

}  // namespace e2e
