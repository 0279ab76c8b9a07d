// Undoing an installation from its record: after "Cancel" answered Yes, and
// at the next start of the wizard when an installation never ended. The
// planner (undo_plan.h) decides the steps; this carries them out, checking
// each file against what the installation recorded just before touching it.
#pragma once

#include <optional>
#include <string>

#include "modules/archive.h"
#include "modules/install_places.h"
#include "modules/install_log.h"
#include "modules/undo_plan.h"

namespace wiz {

// Reads the record at `recordPath` (held for this process alone while it
// is undone), undoes what it says under `progress` (shown only while there
// are steps), appends what became of each file to `log` and writes it to
// `logPath` (or a name beside it that no file has), then removes the record.
// A record of an installation that had ended only has its kept-aside files
// removed. A record that another wizard holds is not touched.
UndoReport UndoFromRecord(const std::string& recordPath, const UndoPlaces& places, ProgressDisplay& progress,
                          std::string log, const std::string& logPath);
// The same for a record's text that this process wrote itself (after
// "Cancel"): the caller removes the record. With `readSums`, a file whose
// content sum was recorded is read and compared too (a later start, when
// the user may have changed files of the same size and time since); after
// "Cancel", size and time tell.
UndoReport UndoFromText(const std::string& recordText, const UndoPlaces& places, ProgressDisplay& progress,
                        std::string log, const std::string& logPath, bool readSums = false);
// This machine's folders that no record may steer the undo into.
UndoPlaces MachinePlaces(const std::string& systemFolder, const std::string& desktop);

// At the start of the wizard, before the start screen: an installation
// whose record is still in the temporary folder of `places` never ended; it
// is undone under `progress`, and the answer is the one message that tells
// the user what was undone and what could not be, and where the log is.
// Nullopt when there was no such record; a record of an installation that
// ended only has its kept-aside files removed, silently.
std::optional<std::string> UndoInterruptedInstallation(ProgressDisplay& progress, const InstallPlaces& places);


}  // namespace wiz
