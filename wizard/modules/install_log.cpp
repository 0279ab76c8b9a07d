#include "modules/install_log.h"

#include <array>
#include <cstdio>

namespace wiz {

namespace {
// Padded to one width so that the paths line up.
constexpr std::array<std::string_view, 8> kEventWords = {"created   ", "replaced  ", "kept      ", "relocated ",
                                                         "refused   ", "failed    ", "undone    ", "not undone"};
}  // namespace

std::string LogHeader(const LogHeading& heading) {
  return "Dravik2 installation\r\nStarted: " + heading.when + "\r\nMedium: " + heading.medium +
         "\r\nDestination: " + heading.destination + "\r\nSystem folder: " + heading.systemFolder + "\r\n\r\n";
}

std::string LogLine(LogEvent event, std::string_view path, std::string_view reason) {
  // The event's value is the index, so kEventWords must keep the order and number of LogEvent:
  // kKept is 2 and picks "kept".
  std::string line(kEventWords[static_cast<size_t>(event)]);
  line += ' ';
  line += path;
  if (!reason.empty()) {
    line += " (";
    // "Denied.\r\n" becomes "Denied." and two blanks, which are then dropped; for a reason of
    // blanks alone the trimming stops at the bracket.
    for (char c : reason) line += (c == '\r' || c == '\n') ? ' ' : c;
    while (line.back() == ' ') line.pop_back();  // system messages end in a line end
    line += ')';
  }
  line += "\r\n";
  return line;
}

std::string LogTime(int year, int month, int day, int hour, int minute, int second) {
  // A four-digit year gives 19 characters and the closing null; snprintf cuts anything beyond the
  // buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
  return text;
}

namespace {
// What could not be undone, the first ten by name, and where the log is.
std::string NotUndoneAndLog(const UndoReport& report) {
  constexpr size_t kNamed = 10;
  std::string text;
  if (!report.notUndone.empty()) {
    text += "\rCould not be undone:";
    for (size_t i = 0; i < report.notUndone.size() && i < kNamed; ++i) text += "\r" + report.notUndone[i];
    // With 12 entries, ten are named and "and 2 more" follows.
    if (report.notUndone.size() > kNamed) text += "\rand " + std::to_string(report.notUndone.size() - kNamed) + " more";
  }
  return text + (report.logPath.empty() ? "\rNo log could be written." : "\rThe log is " + report.logPath);
}

// Zero takes the plural wording.
std::string BackAsTheyWere(size_t undone) {
  return std::to_string(undone) +
         (undone == 1 ? " file or folder is back as it was." : " files and folders are back as they were.");
}
}  // namespace

std::string UndoneMessage(const UndoReport& report) {
  std::string text;
  if (report.finished) {
    text = "An earlier installation ended, but Setup could not clear away all it had kept aside.";
  } else if (!report.actedOn) {
    text = "Setup found the record of an earlier installation that did not finish, but cannot trust it (" +
           report.problem + "): nothing was undone.";
  } else {
    text = "An earlier installation did not finish. Setup has undone it: " + BackAsTheyWere(report.undone);
    if (!report.problem.empty()) text += "\rThe record ends early (" + report.problem + "): what it did last may remain.";
  }
  return text + NotUndoneAndLog(report);
}

std::optional<std::string> CancelUndoneMessage(const UndoReport& report) {
  // Only notUndone decides whether the user hears anything.
  if (report.notUndone.empty()) return std::nullopt;
  return "Setup has undone the installation as far as it could: " + BackAsTheyWere(report.undone) +
         NotUndoneAndLog(report);
}

}  // namespace wiz
