// Fixture for plug-in tests: a fresh recording host per test, and Run(),
// which hands one line to DVPlugExecute and then checks that every
// automation string and narrow text made for it has been released and that
// the services saw no automation-string misuse.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "autostring_shim.h"
#include "plugin_exports.h"
#include "recording_host.h"

namespace dvtest {

// Nothing the plug-in made may be alive between calls.
inline void ExpectBalanced(const char* when = "after the line") {
  const auto c = dv::shim::CurrentCounts();
  EXPECT_EQ(c.autoStringsMade, c.autoStringsFreed) << "automation strings leaked " << when;
  EXPECT_EQ(c.narrowMade, c.narrowFreed) << "narrow texts leaked " << when;
}

// The calls a command made after its argument test, which ends with the
// last ArgumentType call.
inline std::vector<std::string> WorkCalls(const RecordingHost& host) {
  size_t start = 0;
  for (size_t i = 0; i < host.calls.size(); ++i) {
    if (host.calls[i].rfind("ArgumentType(", 0) == 0) start = i + 1;
  }
  return std::vector<std::string>(host.calls.begin() + static_cast<std::ptrdiff_t>(start), host.calls.end());
}

class PluginTest : public ::testing::Test {
 protected:
  RecordingHost host;

  int32_t Run(std::string_view line) {
    const std::string copy(line);
    const int32_t answer = DVPlugExecute(copy.c_str());
    ExpectBalanced(copy.c_str());
    EXPECT_THAT(host.faults, ::testing::IsEmpty()) << "line: " << copy;
    host.faults.clear();
    return answer;
  }

  void TearDown() override { ExpectBalanced("at the end of the test"); }
};

}  // namespace dvtest
