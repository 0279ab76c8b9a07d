// The start-up probe of the archive library.
#include <windows.h>

#include "MODULE11.h"
#include "dvzip.h"

namespace wiz {

// Whatever ZIPTest answers, a library that loads and answers it is usable.
void CheckArchiveLibrary() {
  if (DvzipLibrary().Test()) return;
  MsgBox("Could not initialise dvzip.dll.  Try opening zip.zip and install manually", MB_OK);
  EndAtOnce();
}

}  // namespace wiz
