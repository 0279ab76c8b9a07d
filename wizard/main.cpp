// instwiz.exe: the installation wizard. Starting the program is loading the
// start screen; the wizard ends when its last window has closed.
#include <windows.h>

#include <exception>

#include "forms/formkit.h"
#include "forms/setup.h"
#include "modules/MODULE11.h"

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  try {
    if (!wiz::setup::Start(inst)) return 1;
    return wiz::form::PumpMessages(wiz::form::Pump::kMain);
  } catch (...) {
    wiz::EndAfterUnexpectedFailure(std::current_exception());
  }
}
