// The real plug-in, loaded as the engine loads it, driven through the host
// on the example battle and on small scenes that cross the host boundary.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "plugin_loader.h"
#include "plugin_path.h"
#include "runner.h"
#include "services.h"
#include "world.h"

namespace dv::engine {
namespace {

using test::HostPath;

struct LoadedPlugin {
  PluginLibrary library;
  PluginExports exports;
};

void Load(LoadedPlugin& plugin) {
  std::string error;
  ASSERT_TRUE(LoadPlugin(HostPath(DV_PLUGIN_PATH), plugin.library, plugin.exports, error)) << error;
}

// Runs script lines against a world, with the full table.
void RunLines(Host& host, const std::string& script) {
  LoadedPlugin plugin;
  ASSERT_NO_FATAL_FAILURE(Load(plugin));
  HostTable table = MakeHostTable();
  ASSERT_TRUE(StartPlugin(host, plugin.exports, table, kHostTableEntries));
  std::istringstream lines(script);
  RunScript(host, plugin.exports, lines);
  EndPlugin(host, plugin.exports);
}

std::string Show(const Host& host, const std::string& name) {
  auto found = host.world.variables.find(name);
  if (found == host.world.variables.end()) return "(none)";
  if (const double* number = std::get_if<double>(&found->second)) return std::to_string(*number);
  return "\"" + std::get<std::string>(found->second) + "\"";
}

TEST(ExampleBattle, FinalVariablesAndEngineLog) {
  Host host;
  host.world = LoadWorld(HostPath(DV_EXAMPLES_DIR "battle.json"));
  std::ifstream script(HostPath(DV_EXAMPLES_DIR "battle.dvs"));
  ASSERT_TRUE(script);
  std::stringstream text;
  text << script.rdbuf();
  ASSERT_NO_FATAL_FAILURE(RunLines(host, text.str()));

  struct Expect {
    const char* name;
    std::string value;
  } expected[] = {
      {"hx!", "4.000000"}, {"hy!", "6.000000"}, {"facing$", "\"West\""}, {"light!", "128.000000"},
      {"shade!", "(none)"},  // uneven light writes nothing
      // Stats before the fight, and the slime restored to slot 0.
      {"Slime[health]!", "12.000000"}, {"Slime[gold]!", "1.000000"},
      // After the fireball (12 damage, 2 drain) and the goblin's own drain of 6.
      {"Goblin[health]!", "18.000000"}, {"Goblin[maxhealth]!", "30.000000"}, {"Goblin[smpower]!", "0.000000"},
      {"Goblin[experience]!", "12.000000"},
      {"enemyname$", "(none)"}, {"ex!", "(none)"}, {"ey!", "(none)"},
      {"Hero[menuitem]1$", "\"potion.itm\""}, {"Hero[menuitem]2$", "\"tent.itm\""},
      {"Hero[menuitem]3$", "\"map.itm\""}, {"Hero[menuitem]4$", "(none)"},
      {"Hero[battleitem]1$", "\"potion.itm\""}, {"Hero[battleitem]2$", "\"ether.itm\""},
      {"Hero[battleitem]3$", "(none)"}, {"weapon$", "\"bronze sword.itm\""},
      {"Hero[menuspecialmove]1$", "\"heal.spc\""}, {"Hero[menuspecialmove]2$", "\"scout.spc\""},
      {"Hero[battlespecialmove]1$", "\"fireball.spc\""}, {"Hero[battlespecialmove]2$", "\"heal.spc\""},
      {"Hero[battlespecialmove]3$", "(none)"},
      // The hero paid 5 and 4; Mira lost 3 and 6, then was healed up to her maximum.
      {"hero_sm!", "11.000000"}, {"hero_hp!", "40.000000"}, {"mira_hp!", "28.000000"}, {"mira_sm!", "8.000000"},
      {"sm_source$", "\"hero\""}, {"sm_target$", "\"hero\""}, {"source$", "\"hero\""}, {"target$", "\"mira\""},
      {"sm_anim$", "\"sparkle.anm\""}, {"smtx!", "5.000000"}, {"smty!", "6.000000"},
      {"sm_statusfx$", "\"confuse.ste\""}, {"plug_target$", "\"Goblin\""}, {"turn!", "2.000000"},
  };
  for (const Expect& e : expected) EXPECT_EQ(e.value, Show(host, e.name)) << e.name;

  std::vector<std::string> log = {
      "DrawEnemy \"goblin.ene\" at 7, 6",
      "Kill enemyname$",
      "Kill ex!",
      "Kill ey!",
      "Animation \"fire.anm\" at 7, 6",
      "ApplyStatus \"burn.ste\" to \"hero\"",
      "Animation \"drain.anm\" at 5, 6",
      "ApplyStatus \"confuse.ste\" to \"mira\"",
      "Animation \"sparkle.anm\" at 5, 6",
      "TargetHandle plug_target$ = \"Goblin\"",
      "Debug: Error: #GetDirection required 1 data elements!",
  };
  EXPECT_EQ(log, host.log);
  EXPECT_EQ("Goblin", host.world.enemies[1].handle);
  EXPECT_EQ(7, host.world.enemies[1].x);
  EXPECT_EQ("Slime", host.world.enemies[0].loaded.name);
}

// Bytes outside ASCII cross the boundary both ways unchanged: in handles the
// plug-in compares, in variable names it builds, in values it copies.
TEST(PluginScenes, HighBytesSurviveTheRoundTrip) {
  Host host;
  host.world = ParseWorld(R"({
    "party": [ { "handle": "Zo\u00eb \u00c9", "inventory": ["\u00e9p\u00e9e.itm", "end"] } ],
    "item_files": { "\u00e9p\u00e9e.itm": { "menu": 1 } }
  })", "");
  // The world's texts are UTF-8 bytes; the script names the member with the same bytes.
  ASSERT_NO_FATAL_FAILURE(RunLines(host, "#GetItems(\"menu\", \"Zo\xC3\xAB \xC3\x89\")\n"));
  EXPECT_EQ("\"\xC3\xA9p\xC3\xA9" "e.itm\"", Show(host, "Zo\xC3\xAB \xC3\x89[menuitem]1$"));
  EXPECT_TRUE(host.log.empty());
}

// Special-move files are read from the folder the host names: the world
// file's folder followed by the move folder.
TEST(PluginScenes, MoveFilesComeFromTheWorldsFolders) {
  Host host;
  host.world = LoadWorld(HostPath(DV_EXAMPLES_DIR "battle.json"));
  host.world.moveFolder = "no_such_folder/";
  ASSERT_NO_FATAL_FAILURE(RunLines(host, "#GetSpecialMoves(\"battle\", \"Hero\")\n"));
  EXPECT_EQ("(none)", Show(host, "Hero[battlespecialmove]1$"));  // files not found: nothing listed
}

// The target keyword goes through ExecScriptLine to the engine's
// #TargetHandle and back.
TEST(PluginScenes, TargetKeywordAsksTheEngine) {
  Host host;
  host.world = ParseWorld(R"({
    "target": { "party": 1 },
    "player": { "slot": 1 },
    "party": [ { "handle": "Ann", "health": "a_hp!", "maxhealth": "a_maxhp!", "smpower": "a_sm!", "maxsm": "a_max!" },
               { "handle": "Bob", "health": "b_hp!", "maxhealth": "b_max!", "smpower": "b_sm!", "maxsm": "b_max_sm!" } ],
    "variables": { "a_hp!": 30, "a_maxhp!": 30, "a_sm!": 10, "a_max!": 10, "b_hp!": 20, "b_max!": 20, "b_sm!": 5, "b_max_sm!": 5 },
    "special_moves": { "fireball.spc": {} }
  })", HostPath(DV_EXAMPLES_DIR));
  host.world.moveFolder = "moves/";
  // fireball.spc: power 12, cost 5, drain 2; the target keyword stands for Bob.
  ASSERT_NO_FATAL_FAILURE(RunLines(host, "#UseSpecialMove(\"TARGET\", \"fireball\", \"ann\")\n"));
  EXPECT_EQ("\"Bob\"", Show(host, "plug_target$"));
  EXPECT_EQ("\"bob\"", Show(host, "source$"));
  EXPECT_EQ("\"ann\"", Show(host, "target$"));
  // Bob, the player here, pays 5; Ann is hit: 12 damage, 2 drained.
  EXPECT_EQ("0.000000", Show(host, "b_sm!"));
  EXPECT_EQ("20.000000", Show(host, "b_hp!"));
  EXPECT_EQ("18.000000", Show(host, "a_hp!"));
  EXPECT_EQ("8.000000", Show(host, "a_sm!"));
  EXPECT_EQ(std::vector<std::string>{"TargetHandle plug_target$ = \"Bob\""}, host.log);
}

// Lines far beyond what scripts hold, with odd bytes, unbalanced quotes and
// parentheses: every one is answered, none crashes.
TEST(PluginScenes, HugeAndOddLines) {
  Host host;
  host.world = LoadWorld(HostPath(DV_EXAMPLES_DIR "battle.json"));
  std::string many = "#GetBrightness(";
  for (int i = 0; i < 10000; ++i) many += i ? ",1" : "1";
  many += ")";
  std::string longName(1 << 20, 'a');
  std::string odd = "#UseSpecialMove(";
  for (int i = 0; i < (1 << 16); ++i) odd.push_back(static_cast<char>(1 + (i * 7919) % 255));
  std::string script = many + "\n#GetDirection(" + longName + "$)\n#GetItems(\"menu, Hero)\n" +
                       "#GetPlayerCoords(((0, x!, y!)\n" + odd + "\n#GetEquip(\"Hero\", 1, (w$))\n";
  ASSERT_NO_FATAL_FAILURE(RunLines(host, script));
  EXPECT_EQ(Value(std::string("West")), host.world.variables[longName + "$"]);
  std::vector<std::string> expected = {
      "Debug: Error: #GetBrightness required 3 data elements!",
      "Debug: Error: #GetItems required 2 data elements!",  // the quote is never closed
      "Debug: Error: #GetPlayerCoords required 3 data elements!",  // nor are the parentheses
  };
  ASSERT_LE(expected.size(), host.log.size());
  EXPECT_EQ(expected, std::vector<std::string>(host.log.begin(), host.log.begin() + 3));
  EXPECT_EQ(Value(std::string("leather armour.itm")), host.world.variables["(w$)"]);
}

}  // namespace
}  // namespace dv::engine
