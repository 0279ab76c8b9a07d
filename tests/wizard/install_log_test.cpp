// The installation log's heading and lines.
#include <gtest/gtest.h>

#include "modules/install_log.h"

namespace wiz {
namespace {

// Pins the exact text that the installation log and the message after a cancelled installation are
// made of. Heading and log lines are compared as whole strings, so a changed blank, word or line
// end fails here. The cancel message is built from a report of what was undone and what was not,
// and may be absent altogether. Each test builds its own input, so their order does not matter.
TEST(InstallLog, HeadingNamesWhenFromWhereAndInto) {
  EXPECT_EQ(LogHeader({LogTime(2026, 12, 3, 8, 4, 5), "Z:\\medium\\", "C:\\Dravik2\\", "C:\\windows\\system32\\"}),
            "Dravik2 installation\r\nStarted: 2026-12-03 08:04:05\r\nMedium: Z:\\medium\\\r\n"
            "Destination: C:\\Dravik2\\\r\nSystem folder: C:\\windows\\system32\\\r\n\r\n");
}

TEST(InstallLog, OneLineAFileWithItsReason) {
  // The event word is padded to eleven characters so that paths line up: "kept" gets seven blanks,
  // "not undone" one. An empty reason gets no brackets. Line ends inside a reason become a blank
  // and those at its end are dropped, which keeps one line to a file.
  const std::vector<std::tuple<LogEvent, const char*, const char*, const char*>> cases = {
      {LogEvent::kCreated, "C:\\D\\a", "", "created    C:\\D\\a\r\n"},
      {LogEvent::kReplaced, "C:\\D\\a", "", "replaced   C:\\D\\a\r\n"},
      {LogEvent::kKept, "C:\\S\\x.dll", "the user answered No", "kept       C:\\S\\x.dll (the user answered No)\r\n"},
      {LogEvent::kRelocated, "C:\\D\\x.dll", "", "relocated  C:\\D\\x.dll\r\n"},
      {LogEvent::kRefused, "C:\\D\\COM1", "its name is not allowed", "refused    C:\\D\\COM1 (its name is not allowed)\r\n"},
      {LogEvent::kFailed, "C:\\D\\a", "Access denied.\r\n", "failed     C:\\D\\a (Access denied.)\r\n"},
      {LogEvent::kUndone, "C:\\D\\a", "", "undone     C:\\D\\a\r\n"},
      {LogEvent::kNotUndone, "C:\\D\\a", "in use\rby another", "not undone C:\\D\\a (in use by another)\r\n"},
  };
  for (const auto& [event, path, reason, line] : cases) EXPECT_EQ(LogLine(event, path, reason), line);
}

// After "Cancel" the user hears only of what stays: every file that could
// not be undone is named with its reason (ten at most), and so is the log.
TEST(InstallLog, CancelNamesWhatCouldNotBeUndone) {
  const auto report = [](size_t undone, size_t failed, const char* logPath) {
    UndoReport r;
    r.found = r.actedOn = true;
    r.undone = undone;
    for (size_t i = 1; i <= failed; ++i) r.notUndone.push_back("C:\\D\\f" + std::to_string(i) + " (in use)");
    r.logPath = logPath;
    return r;
  };
  const std::string log = "C:\\T\\Dravik2 installation undone.log";
  // Seven files undone and none failed gives no message at all, not an empty one.
  EXPECT_EQ(CancelUndoneMessage(report(7, 0, log.c_str())), std::nullopt);
  EXPECT_EQ(CancelUndoneMessage(report(1, 1, log.c_str())),
            "Setup has undone the installation as far as it could: 1 file or folder is back as it was.\r"
            "Could not be undone:\rC:\\D\\f1 (in use)\rThe log is " + log);
  const std::optional<std::string> many = CancelUndoneMessage(report(3, 12, ""));
  // Stops the test here if there is no message, since the checks below dereference it.
  ASSERT_TRUE(many);
  EXPECT_NE(many->find("3 files and folders are back"), std::string::npos) << *many;
  EXPECT_NE(many->find("\rC:\\D\\f10 (in use)\rand 2 more\rNo log could be written."), std::string::npos) << *many;
  EXPECT_EQ(many->find("f11"), std::string::npos) << *many;
}

}  // namespace
}  // namespace wiz
