/*
 * Shows the driver's questions and messages as message boxes; any answer but IDYES counts as No.
 */
#include "removal_window.h"

#include "modules/MODULE11.h"

namespace rem {

bool WindowDialogue::Confirm(const std::string& text, const std::string& caption) {
  return wiz::MsgBox(text, MB_YESNO, caption) == IDYES;
}

void WindowDialogue::Tell(const std::string& text, const std::string& caption) { wiz::MsgBox(text, MB_OK, caption); }

}  // namespace rem
