// The plug-in under a long game: one million script lines of all ten commands
// (well-formed, mistaken and naming nothing) through the engine stand-in,
// natively. Memory must level off: the resident size at the end stays within
// 1 MB of what it was after the first thousand lines, and every automation
// string and narrow text the plug-in made has been released.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "autostring_shim.h"
#include "plugin_exports.h"
#include "runner.h"
#include "services.h"
#include "world.h"

// Under AddressSanitizer, freed blocks wait in a quarantine of up to 256 MB
// before they are reused, which would look like growth here; without it the
// sanitizer still checks every access. Read only by the sanitizer runtime.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }

namespace {

using namespace dv::engine;

constexpr long kPluginLines = 1000000;
constexpr long kWarmUpLines = 1000;
constexpr long kOneMegabyte = 1 << 20;

// One turn of a long battle: every command in its usual forms, lines with a
// wrong count or kind, lookups that find nothing, and the engine's own lines
// that put the fighters back on their feet.
const std::vector<std::string> kTurn = {
    "#GetPlayerCoords(0, hx!, hy!)",
    "#GetPlayerCoords(-1, px!, py!)",
    "#GetDirection(facing$)",
    "#GetBrightness(hx!, hy!, light!)",
    "#GetBrightness(8, 3, shade!)",
    "#GetEnemyStats(\"goblin.ene\", -1)",
    "#GetEnemyStats(\"ignored\", 0)",
    "#PutEnemy(\"goblin.ene\", 7, 6, 1)",
    "#GetItems(\"menu\", \"Hero\")",
    "#GetItems(\"Battle\", \"Mira\")",
    "#GetEquip(\"Hero\", 0, weapon$)",
    "#GetEquip(\"Mira\", 5, nothing$)",
    "#GetSpecialMoves(\"menu\", \"Hero\")",
    "#GetSpecialMoves(\"BATTLE\", \"Mira\")",
    "#UseSpecialMove(\"Hero\", \"fireball\", \"GOBLIN\")",
    "#UseSpecialMove(\"goblin\", \"drain.spc\", \"Mira\")",
    "#UseSpecialMove(\"hero\", \"heal\", \"mira\")",
    "#UseItem(\"Target\", \"potion.itm\", \"mira\")",
    "#GetDirection(facing$, 2)",
    "#GetItems(\"menu\", \"Nobody\")",
    "#GetEnemyStats(1, 2)",
    "#UseSpecialMove(\"Nobody\", \"fireball\", \"Slime\")",
    "#GetSpecialMoves(\"elsewhere\", \"Hero\")",
    "#PutEnemy(\"no such.ene\", 1, 1, 3)",
    "hero_hp! = 40",
    "mira_hp! = 28",
    "hero_sm! = 20",
    "mira_sm! = 14",
};

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

PluginExports LinkedPlugin() {
  PluginExports p;
  p.init = &DVPlugInit;
  p.functionPtr = &FunctionPtr;
  p.begin = &DVPlugBegin;
  p.query = &DVPlugQuery;
  p.execute = &DVPlugExecute;
  p.end = &DVPlugEnd;
  return p;
}

bool IsPluginLine(const std::string& line) { return line.front() == '#'; }

TEST(PluginSoak, MillionLinesLeaveMemoryLevelAndTextsBalanced) {
  Host host;
  host.world = LoadWorld(DV_EXAMPLES_DIR "battle.json");
  const PluginExports plugin = LinkedPlugin();
  HostTable table = MakeHostTable();
  ASSERT_TRUE(StartPlugin(host, plugin, table, kHostTableEntries));

  const auto start = std::chrono::steady_clock::now();
  long pluginLines = 0;
  long residentAfterWarmUp = 0;
  size_t logEntries = 0;
  for (size_t i = 0; pluginLines < kPluginLines; i = (i + 1) % kTurn.size()) {
    RunScriptLine(host, plugin, kTurn[i]);
    if (!IsPluginLine(kTurn[i])) continue;
    ++pluginLines;
    // The stand-in keeps a log of what the engine did; it is not the
    // plug-in's memory, so it is emptied as the game goes on.
    if (pluginLines % 100 == 0) {
      logEntries += host.log.size();
      host.log.clear();
    }
    if (pluginLines == kWarmUpLines) residentAfterWarmUp = ResidentBytes();
  }
  EndPlugin(host, plugin);
  const long residentAtEnd = ResidentBytes();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const dv::shim::Counts counts = dv::shim::CurrentCounts();

  std::printf("soak: %ld plug-in lines in %.1f s (%.1f us a line), %zu engine log entries\n", pluginLines, seconds,
              seconds * 1e6 / pluginLines, logEntries);
  std::printf("soak: resident %ld KB after %ld lines, %ld KB at the end (%+ld KB)\n", residentAfterWarmUp / 1024,
              kWarmUpLines, residentAtEnd / 1024, (residentAtEnd - residentAfterWarmUp) / 1024);
  std::printf("soak: automation strings made %llu, freed %llu; narrow texts made %llu, freed %llu\n",
              static_cast<unsigned long long>(counts.autoStringsMade),
              static_cast<unsigned long long>(counts.autoStringsFreed),
              static_cast<unsigned long long>(counts.narrowMade), static_cast<unsigned long long>(counts.narrowFreed));

  EXPECT_LE(residentAtEnd - residentAfterWarmUp, kOneMegabyte) << "memory kept growing";
  EXPECT_GT(counts.autoStringsMade, static_cast<uint64_t>(kPluginLines)) << "the host calls made no strings";
  EXPECT_EQ(counts.autoStringsMade, counts.autoStringsFreed) << "automation strings left unreleased";
  EXPECT_EQ(counts.narrowMade, counts.narrowFreed) << "narrow texts left unreleased";
  // The battle really ran: the commands wrote their variables.
  EXPECT_EQ(ReadTextVariable(host.world, "Hero[menuspecialmove]1$"), "heal.spc");
  EXPECT_EQ(ReadTextVariable(host.world, "Mira[battlespecialmove]2$"), "drain.spc");
  EXPECT_EQ(ReadTextVariable(host.world, "weapon$"), "bronze sword.itm");
  EXPECT_EQ(ReadNumberVariable(host.world, "hx!"), 4);
}

}  // namespace
