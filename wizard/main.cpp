// instwiz.exe: the installation wizard. Starting the program is loading the
// start screen; the wizard ends when its last window has closed.
#include <windows.h>

#include <exception>

#include "MODULE11.h"
#include "formkit.h"
#include "setup.h"

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR, int) {
  try {
    if (!wiz::setup::Start(inst)) return 1;
    return wiz::form::RunMessageLoop();
  } catch (...) {
    wiz::EndAfterUnexpectedFailure(std::current_exception());
  }
}
