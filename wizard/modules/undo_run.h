// Undoing an installation from its record: after "Cancel" answered Yes, and
// at the next start of the wizard when an installation never ended. The
// planner (undo_plan.h) decides the steps; this carries them out, checking
// each file against what the installation recorded just before touching it.
#pragma once

#include <optional>
#include <string>

#include "modules/archive.h"
#include "modules/install_driver.h"
#include "modules/install_log.h"
#include "modules/undo_plan.h"

namespace wiz {

// Reads the record at `recordPath`, undoes what it says under `progress`
// (shown only while there are steps), appends what became of each file to
// `log` and writes it to `logPath`, then removes the record. A record of an
// installation that had ended only has its kept-aside files removed.
UndoReport UndoFromRecord(const std::string& recordPath, const UndoPlaces& places, ProgressDisplay& progress,
                          std::string log, const std::string& logPath);

// At the start of the wizard, before the start screen: an installation
// whose record is still in the temporary folder of `places` never ended; it
// is undone under `progress`, and the answer is the one message that tells
// the user what was undone and what could not be, and where the log is.
// Nullopt when there was no such record; a record of an installation that
// ended only has its kept-aside files removed, silently.
std::optional<std::string> UndoInterruptedInstallation(ProgressDisplay& progress, const InstallPlaces& places);


}  // namespace wiz
