// instwiz.exe: the installation wizard. Starting the program is loading the
// start screen; the wizard ends when its last window has closed.
#include <windows.h>

#include <exception>
#include <optional>
#include <string>

#include "forms/formkit.h"
#include "forms/setup.h"
#include "forms/statusbar.h"
#include "modules/MODULE11.h"
#include "modules/undo_run.h"

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  try {
    {
      wiz::statusbar::ProgressWindow progress;
      const std::optional<std::string> undone = wiz::UndoInterruptedInstallation(progress, wiz::InstallPlaces{});
      if (undone) wiz::MsgBox(*undone, MB_OK);
    }
    if (!wiz::setup::Start(inst)) return 1;
    return wiz::form::PumpMessages(wiz::form::Pump::kMain);
  } catch (...) {
    wiz::EndAfterUnexpectedFailure(std::current_exception());
  }
}
