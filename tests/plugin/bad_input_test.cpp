// Malformed lines and host answers must never crash the plug-in or leave a
// text unreleased.
#include <string>
#include <vector>

#include "plugin_test.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

// Names whose malformed lines are tried; a command added to the plug-in gets this cover only once
// it is listed here.
const char* const kNames[] = {"getbrightness",  "useitem",  "getequip", "getdirection",    "getenemystats",
                              "usespecialmove", "putenemy", "getitems", "getspecialmoves", "getplayercoords"};

std::vector<std::string> BadLines(const std::string& name) {
  std::string allBytes;
  // Starts at 1 because lines reach the plug-in as zero-ended strings, and a zero byte would cut
  // the line short.
  for (int b = 1; b <= 0xFF; ++b) allBytes.push_back(static_cast<char>(b));
  return {
      "",
      "#" + name,
      "#" + name + "(",
      "#" + name + ")",
      "#" + name + "(((",
      "#" + name + ")))(",
      "#" + name + "(\"",
      "#" + name + "(\"a,b\")",
      "#" + name + "(\"a\", \"b, \"c\")",
      "#" + name + "(,,,)",
      "#" + name + "(, , )",
      "#" + name + "(!, $, \"\")",
      "#" + name + "(\"!\", \"$\", \"\"\"\")",
      "#" + name + "(" + allBytes + ")",
      "#" + name + "(" + allBytes + "," + allBytes + "," + allBytes + ")",
      "#" + name + "(" + allBytes + "$," + allBytes + "!," + allBytes + "," + allBytes + ")",
      "#" + name + "(target, target, target, target)",
      "#" + name + "(target, target, target)",
      "#" + name + "(-1, -1, -1)",
      "#" + name + "(2147483648, -2147483649, 99999999999999999999)",
      allBytes,
  };
}

TEST_F(PluginTest, MalformedLinesNeverCrashOrLeak) {
  TempDir dir;
  SetUpRichWorld(host, dir);
  host.SetText("\x01\x02$", "x");
  for (const char* name : kNames) {
    for (const std::string& line : BadLines(name)) {
      const int32_t answer = Run(line);
      // Both answers are allowed, since the set mixes lines without a command, such as the empty
      // one, with lines that name one.
      EXPECT_TRUE(answer == 0 || answer == 1);
    }
  }
}

TEST_F(PluginTest, MegabyteLinesNeverCrashOrLeak) {
  TempDir dir;
  SetUpRichWorld(host, dir);
  const std::string megabyte(1 << 20, 'x');
  // Without a command name the long line is unknown and answers 0; with a name in front, as below,
  // it is handled and answers 1.
  EXPECT_EQ(Run(megabyte), 0);
  for (const char* name : kNames) EXPECT_EQ(Run("#" + std::string(name) + "(" + megabyte + ")"), 1) << name;
  // One argument is the right count only for getdirection, so three are given here to take the
  // long texts past the count test.
  EXPECT_EQ(Run("#usespecialmove(" + megabyte + "," + megabyte + "," + megabyte + ")"), 1);
}

TEST_F(PluginTest, AbsentAndHugeHostTextsNeverCrashOrLeak) {
  TempDir dir;
  SetUpRichWorld(host, dir);
  const std::u16string huge(1 << 20, u'a');
  // Huge handles, inventory entries, move names, variable values.
  for (int slot = 0; slot < 5; ++slot) host.worldTexts[{WorldText::kPartyHandle, 0, slot}] = huge;
  for (int slot = 0; slot < 4; ++slot) host.worldTexts[{WorldText::kEnemyHandle, 0, slot}] = huge + u".ene";
  host.worldTexts[{WorldText::kInventoryEntry, 0, 0}] = huge + u".itm";
  host.characterTexts[{CharacterText::kSpecialMoveFile, 1, 0}] = huge + u".spc";
  host.texts[u"big$"] = huge;
  host.moveTexts[SpecialMoveText::kAnimation] = huge + u".anm";
  host.targetHandle = huge;
  // The lines themselves are ordinary; the size comes only from what the host hands back while
  // they run.
  for (const auto& full : FullLines()) EXPECT_EQ(Run(full.line), 1) << full.line;
  // big$ resolves to about a million characters, so these short lines carry huge values into the
  // handles, file names and keys the commands work with.
  for (const char* line : {"#getitems(menu, big$)", "#usespecialmove(big$, big$, big$)", "#putenemy(big$, 1, 1, 1)",
                           "#getspecialmoves(menu, big$)", "#getenemystats(big$, -1)", "#useitem(target, big$, x)"}) {
    EXPECT_EQ(Run(line), 1) << line;
  }
}

TEST_F(PluginTest, UnitsWithAZeroLowByteEndTheTextTheyArriveIn) {
  host.SetPartyHandle(0, "Hero");
  // The unit 0x0100 has the low byte 0x00. Cut to one byte it becomes the zero that ends a C
  // string, so "ab", 0x0100, "cd" arrives as "ab" and the rest is dropped.
  host.worldTexts[{WorldText::kEquipment, 0, 0}] = u"ab\u0100cd";
  EXPECT_EQ(Run("#getequip(Hero, 0, e$)"), 1);
  EXPECT_EQ(host.Text("e$"), "ab");
}

}  // namespace
}  // namespace dvtest
