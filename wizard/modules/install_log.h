// The plain-text log of an installation: a heading (when, from which medium,
// into which folders) and one line per file saying what became of it.
// Lines are made here; the installation gathers them and writes the file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wiz {

enum class LogEvent {
  kCreated,    // a file that was not there
  kReplaced,   // a file that was there (kept aside until the end)
  kKept,       // the user answered No: the file there stays
  kRelocated,  // ... and the new copy went to the destination instead
  kRefused,    // not installed, and why
  kFailed,     // not installed: the system's reason
  kUndone,     // put back as it was before the installation
  kNotUndone,  // could not be put back, and why
};

struct LogHeading {
  std::string when;  // "2026-12-13 18:40:12"
  std::string medium;
  std::string destination;
  std::string systemFolder;
};

inline constexpr char kLogFileName[] = "install.log";
// Where an undone installation's log goes, in the user's temporary folder.
inline constexpr char kUndoneLogFileName[] = "Dravik2 installation undone.log";

std::string LogHeader(const LogHeading& heading);
// "created    C:\Dravik2\a.txt", with " (reason)" when there is one. One line,
// ending in "\r\n"; line ends inside the reason become blanks.
std::string LogLine(LogEvent event, std::string_view path, std::string_view reason = {});
// "2026-12-13 18:40:12"
std::string LogTime(int year, int month, int day, int hour, int minute, int second);

// What an undo from the record did.
struct UndoReport {
  bool found = false;       // a record was there
  bool finished = false;    // of an installation that had ended: only kept-aside files went
  std::string problem;      // why the record was not (wholly) acted on; "" when it was
  bool actedOn = false;     // its steps were carried out (all of it, or as far as it went)
  size_t undone = 0;        // files and folders put back as they were
  std::vector<std::string> notUndone;  // "path (why)"
  std::string logPath;      // where the log of the undo went ("" when it could not be written)
};

// The one message at the start of the wizard after an interrupted
// installation was undone (or could not be): what was undone, what could
// not be, and where the log is. Also after one that ended, when what it
// kept aside could not all be cleared away.
std::string UndoneMessage(const UndoReport& report);
// After "Cancel": nothing when everything was undone; otherwise the message
// that names what could not be, and where the log is.
std::optional<std::string> CancelUndoneMessage(const UndoReport& report);

}  // namespace wiz
