// The loader's paths: a missing library, a library without all six exports,
// the real plug-in, and host tables cut short.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "plugin_loader.h"
#include "plugin_path.h"
#include "runner.h"
#include "services.h"

namespace dv::engine {
namespace {

using test::HostPath;

TEST(Loader, MissingFile) {
  PluginLibrary library;
  PluginExports exports;
  std::string error;
  std::string path = HostPath(DV_PARTIAL_PLUGIN_PATH) + ".missing";
  EXPECT_FALSE(LoadPlugin(path, library, exports, error));
  EXPECT_EQ(0u, error.find("cannot load the plug-in \"")) << error;
  EXPECT_NE(std::string::npos, error.find(".missing\" (")) << error;
  EXPECT_EQ(nullptr, library.handle);
  EXPECT_EQ(nullptr, exports.init);
}

TEST(Loader, MissingExport) {
  PluginLibrary library;
  PluginExports exports;
  std::string error;
  EXPECT_FALSE(LoadPlugin(HostPath(DV_PARTIAL_PLUGIN_PATH), library, exports, error));
  EXPECT_NE(std::string::npos, error.find("\" has no export 4 (DVPlugQuery)")) << error;
  EXPECT_EQ(nullptr, library.handle);  // unloaded again
  EXPECT_EQ(nullptr, exports.query);
}

TEST(Loader, RealPluginExports) {
  PluginLibrary library;
  PluginExports exports;
  std::string error;
  ASSERT_TRUE(LoadPlugin(HostPath(DV_PLUGIN_PATH), library, exports, error)) << error;
  EXPECT_NE(nullptr, library.handle);
  for (int32_t value : {0, 1, -1, 123456789, INT32_MIN}) EXPECT_EQ(value, exports.functionPtr(value));
  EXPECT_EQ(1, exports.query("getbrightness"));  // needs no host table
  EXPECT_EQ(0, exports.query("#getbrightness"));
}

// A table shorter than the services a command needs: the plug-in turns the
// line down and the host says so; with enough entries the line runs.
TEST(Loader, ShortHostTable) {
  struct Case {
    int entries;
    bool runs;
  } cases[] = {{0, false}, {24, false}, {31, false}, {32, true}, {kHostTableEntries, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE("entries: " + std::to_string(c.entries));
    PluginLibrary library;
    PluginExports exports;
    std::string error;
    ASSERT_TRUE(LoadPlugin(HostPath(DV_PLUGIN_PATH), library, exports, error)) << error;
    Host host;
    host.world.facing = 4;
    HostTable table = MakeHostTable();
    ASSERT_TRUE(StartPlugin(host, exports, table, c.entries));
    RunScriptLine(host, exports, "#GetDirection(d$)");
    if (c.runs) {
      EXPECT_EQ(Value(std::string("East")), host.world.variables["d$"]);
      EXPECT_TRUE(host.log.empty());
    } else {
      EXPECT_EQ(0u, host.world.variables.count("d$"));
      ASSERT_EQ(1u, host.log.size());
      EXPECT_EQ("The plug-in claimed but did not run: \"#GetDirection(d$)\"", host.log[0]);
    }
  }
}

}  // namespace
}  // namespace dv::engine
