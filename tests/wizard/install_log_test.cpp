// The installation log's heading and lines.
#include <gtest/gtest.h>

#include "modules/install_log.h"

namespace wiz {
namespace {

TEST(InstallLog, HeadingNamesWhenFromWhereAndInto) {
  EXPECT_EQ(LogHeader({LogTime(2026, 12, 3, 8, 4, 5), "Z:\\medium\\", "C:\\Dravik2\\", "C:\\windows\\system32\\"}),
            "Dravik2 installation\r\nStarted: 2026-12-03 08:04:05\r\nMedium: Z:\\medium\\\r\n"
            "Destination: C:\\Dravik2\\\r\nSystem folder: C:\\windows\\system32\\\r\n\r\n");
}

TEST(InstallLog, OneLineAFileWithItsReason) {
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

}  // namespace
}  // namespace wiz
