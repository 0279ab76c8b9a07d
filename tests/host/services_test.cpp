// The host service table as the plug-in calls it: every served slot against a
// small world, the stubs in the other slots, texts and their lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "auto_text.h"
#include "host.h"
#include "services.h"
#include "units.h"
#include "world.h"

namespace dv::engine {
namespace {

using test::AutoText;

// The tests below compare with literal values from this world, so a change here must be carried
// into their tables. Slots count from 0 in list order: the player is Bob in slot 1 and the target
// is Bat in slot 2. Slime takes its numbers from its enemy file, while Rat has its own in place.
const char kWorld[] = R"({
  "player": { "slot": 1, "facing": 3 },
  "target": { "enemy": 2 },
  "folders": { "game": "/games/dravik", "special_moves": "moves" },
  "variables": { "hp!": 12.5, "name$": "Ann", "a_hp!": 30, "a_max!": 40 },
  "party": [
    { "handle": "Ann", "x": 1, "y": 2, "health": "a_hp!", "maxhealth": "a_max!", "smpower": "a_sm!",
      "maxsm": "a_maxsm!", "special_moves": ["one.spc", "two.spc"], "inventory": ["potion.itm", "x.itm"],
      "equipment": ["sword", "shield"] },
    { "handle": "Bob", "x": 3, "y": 4, "health": "b_hp!" }
  ],
  "enemies": [ { "handle": "Slime", "file": "slime.ene", "x": 8, "y": 9 },
               { "handle": "Rat", "name": "Big Rat", "health": 5, "gold": 2 },
               { "handle": "Bat" } ],
  "enemy_files": { "slime.ene": { "name": "Slime", "health": 10, "maxhealth": 11, "smpower": 2, "maxsm": 3,
                                  "fight": 4, "defence": 5, "experience": 6, "gold": 7 },
                   "orc.ene": { "name": "Orc", "health": 50 } },
  "item_files": { "potion.itm": { "menu": 1, "battle": 0 }, "x.itm": { "menu": false, "battle": true } },
  "special_moves": { "one.spc": { "animation": "fire.anm", "status": "burn.ste" }, "two.spc": {} },
  "board": { "default": [1, 2, 3], "cells": [ { "x": 5, "y": 6, "values": [7, 8, 9] },
                                              { "x": 5, "y": 6, "layer": 2, "values": [0, 0, 0] } ] }
})";

// The cast is unchecked: Fn must be the exact function type of the service in that slot, or the
// call is undefined.
template <typename Fn>
Fn Service(const HostTable& table, int slot) {
  return reinterpret_cast<Fn>(table[static_cast<std::size_t>(slot)]);
}

// Gives each test a fresh host, so writes in one test do not reach another. The member order
// matters: active_ is built from host_ and, being declared later, is destroyed before it. The
// world is parsed in the constructor body, before a test can call a service.
class Services : public ::testing::Test {
 protected:
  Services() : active_(host_) { host_.world = ParseWorld(kWorld, "/base/"); }

  template <typename Fn>
  Fn At(int slot) const {
    return Service<Fn>(table_, slot);
  }
  // Copies the answer into a std::string at once, so an expectation does not hold on to memory
  // that belongs to the host.
  std::string Text(HostText answer) const { return FromUnits(answer); }

  Host host_;
  ActiveHostScope active_;
  HostTable table_ = MakeHostTable();
};

// Reads must answer 0 or an empty text both for an unknown name and for a variable of the other
// kind. The ending of a name does not decide its kind: after the last write, "name$" holds the
// number 4.
TEST_F(Services, Variables) {
  auto read_text = At<ReadTextVariableFn>(kReadTextVariable);
  auto read_number = At<ReadNumberVariableFn>(kReadNumberVariable);
  EXPECT_EQ(12.5, read_number(AutoText("hp!")));
  EXPECT_EQ("Ann", Text(read_text(AutoText("name$"))));
  EXPECT_EQ(0, read_number(AutoText("missing!")));
  EXPECT_EQ("", Text(read_text(AutoText("missing$"))));
  EXPECT_EQ(0, read_number(AutoText("name$")));  // the other kind reads as nothing
  EXPECT_EQ("", Text(read_text(AutoText("hp!"))));

  At<WriteNumberVariableFn>(kWriteNumberVariable)(AutoText("new!"), -2.25);
  At<WriteTextVariableFn>(kWriteTextVariable)(AutoText("new$"), AutoText("a \"b\" \xE9"));
  EXPECT_EQ(-2.25, read_number(AutoText("new!")));
  EXPECT_EQ("a \"b\" \xE9", Text(read_text(AutoText("new$"))));
  At<WriteNumberVariableFn>(kWriteNumberVariable)(AutoText("name$"), 4);  // a write sets the kind
  EXPECT_EQ(4, read_number(AutoText("name$")));
}

TEST_F(Services, EnemyNumbersAndNames) {
  auto number = At<ReadEnemyNumberFn>(kReadEnemyNumber);
  // Codes 0 to 5 follow the order of the numbers in the enemy file, and 12 and 13 are experience
  // and gold. Other codes answer 0, as do slots outside the list such as 4 and -1. Slot 1 answers
  // from Rat's own fields: health 5 and gold 2.
  struct Case {
    int32_t code, slot, value;
  } cases[] = {
      {0, 0, 10}, {1, 0, 11}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {5, 0, 5}, {12, 0, 6}, {13, 0, 7},
      {6, 0, 0},  {14, 0, 0}, {-1, 0, 0}, {0, 1, 5}, {13, 1, 2}, {0, 4, 0}, {0, -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, number(c.code, c.slot)) << "code " << c.code << " slot " << c.slot;

  // Code 1 is the name, not the handle: slot 1 has the handle "Rat" but answers "Big Rat".
  auto text = At<ReadEnemyTextFn>(kReadEnemyText);
  EXPECT_EQ("Slime", Text(text(1, 0)));
  EXPECT_EQ("Big Rat", Text(text(1, 1)));
  EXPECT_EQ("", Text(text(0, 0)));
  EXPECT_EQ("", Text(text(1, 7)));

  // The value comes before the slot here, unlike in WriteWorldNumber, where it is last: this call
  // sets code 0 of slot 0 to 3.
  At<WriteEnemyNumberFn>(kWriteEnemyNumber)(0, 3, 0);
  At<WriteEnemyNumberFn>(kWriteEnemyNumber)(2, -1, 0);
  At<WriteEnemyNumberFn>(kWriteEnemyNumber)(0, 99, 9);  // no such slot: nothing happens
  EXPECT_EQ(3, number(0, 0));
  EXPECT_EQ(-1, number(2, 0));
}

// The steps build on each other: slot 2 is filled twice and then emptied, and the log must hold
// exactly one line after the unknown file, which also shows that the successful loads logged
// nothing.
TEST_F(Services, LoadEnemyFile) {
  auto load = At<LoadEnemyFileFn>(kLoadEnemyFile);
  auto number = At<ReadEnemyNumberFn>(kReadEnemyNumber);
  auto name = At<ReadEnemyTextFn>(kReadEnemyText);
  auto handle = At<ReadWorldTextFn>(kReadWorldText);

  load(AutoText("orc.ene"), 2);
  EXPECT_EQ(50, number(0, 2));
  EXPECT_EQ("Orc", Text(name(1, 2)));
  EXPECT_EQ("Bat", Text(handle(14, 0, 2)));  // loading leaves handle and place alone

  load(AutoText("Slime"), 2);  // an enemy's name serves as well as its file name
  EXPECT_EQ("Slime", Text(name(1, 2)));
  EXPECT_EQ(10, number(0, 2));

  load(AutoText("nothing.ene"), 2);  // unknown: the slot is emptied and the log says why
  EXPECT_EQ("", Text(name(1, 2)));
  EXPECT_EQ(0, number(0, 2));
  ASSERT_EQ(1u, host_.log.size());
  EXPECT_EQ("LoadEnemyFile: no enemy file \"nothing.ene\"", host_.log[0]);

  load(AutoText(""), 0);  // an empty handle empties the slot quietly
  EXPECT_EQ("", Text(name(1, 0)));
  EXPECT_EQ(1u, host_.log.size());
  // No expectation follows these two calls; they have to return without touching memory outside
  // the slots.
  load(AutoText("orc.ene"), 4);  // no such slot
  load(AutoText("orc.ene"), -1);
}

TEST_F(Services, CharacterTexts) {
  auto text = At<ReadCharacterTextFn>(kReadCharacterText);
  // Codes 4, 5, 7 and 8 answer the name of the variable that holds the number, not its value:
  // "a_hp!" and not 30. Code 11 lists special moves and counts from 1, so index 1 is "one.spc",
  // while 0 and 3 fall outside Ann's two moves. A field the world leaves out, such as Bob's
  // maxhealth, answers an empty text.
  struct Case {
    int32_t code, index, slot;
    std::string value;
  } cases[] = {
      {4, 0, 0, "a_hp!"},   {5, 0, 0, "a_max!"}, {7, 0, 0, "a_sm!"}, {8, 0, 0, "a_maxsm!"},
      {4, 0, 1, "b_hp!"},   {5, 0, 1, ""},       {4, 0, -1, "b_hp!"},  // -1 is the player, slot 1
      {11, 1, 0, "one.spc"}, {11, 2, 0, "two.spc"}, {11, 3, 0, ""}, {11, 0, 0, ""}, {11, -5, 0, ""},
      {11, 1, 1, ""},       {6, 0, 0, ""},        {4, 0, 5, ""},     {4, 0, -2, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, Text(text(c.code, c.index, c.slot))) << c.code << "," << c.index << "," << c.slot;

  auto number = At<ReadCharacterNumberFn>(kReadCharacterNumber);
  // The 3 is the player's facing in kWorld, although the call names slot 0 and the player is in
  // slot 1.
  EXPECT_EQ(3, number(20, 0, 0));
  EXPECT_EQ(0, number(21, 0, 0));
}

TEST_F(Services, WorldTextsAndNumbers) {
  auto text = At<ReadWorldTextFn>(kReadWorldText);
  // Code 0 reads party handles and code 14 enemy handles. Slot -1 means the player only for the
  // party, so code 14 answers an empty text for it. Inventory (4) and equipment (7) count from 0,
  // unlike the special moves of ReadCharacterText, which count from 1.
  struct TextCase {
    int32_t code, index, slot;
    std::string value;
  } texts[] = {
      {0, 0, 0, "Ann"},        {0, 0, 1, "Bob"},   {0, 0, 2, ""},     {0, 0, -1, "Bob"},
      {14, 0, 0, "Slime"},     {14, 0, 1, "Rat"},  {14, 0, 3, ""},    {14, 0, 4, ""},  {14, 0, -1, ""},
      {4, 0, 0, "potion.itm"}, {4, 1, 0, "x.itm"}, {4, 2, 0, ""},     {4, -1, 0, ""},
      {7, 0, 0, "sword"},      {7, 1, 0, "shield"}, {7, 9, 0, ""},    {3, 0, 0, ""},
  };
  for (const TextCase& c : texts)
    EXPECT_EQ(c.value, Text(text(c.code, c.index, c.slot))) << c.code << "," << c.index << "," << c.slot;

  auto number = At<ReadWorldNumberFn>(kReadWorldNumber);
  // Codes 5 and 6 are a party member's x and y, 24 and 25 an enemy's. Thus code 6 with slot -1
  // gives 4, Bob's y.
  struct NumberCase {
    int32_t code, slot, value;
  } numbers[] = {
      {5, 0, 1}, {6, 0, 2}, {5, 1, 3}, {6, -1, 4}, {24, 0, 8}, {25, 0, 9}, {24, 3, 0}, {24, 4, 0}, {7, 0, 0},
  };
  for (const NumberCase& c : numbers) EXPECT_EQ(c.value, number(c.code, 0, c.slot)) << c.code << "," << c.slot;

  // kWorld lists three enemies, yet slot 3 exists and can be written: it is merely empty at the
  // start. Slot 9 does not exist, and the write to it is dropped.
  At<WriteWorldTextFn>(kWriteWorldText)(14, 0, 3, AutoText("Goblin"));
  At<WriteWorldNumberFn>(kWriteWorldNumber)(24, 0, 3, 7);
  At<WriteWorldNumberFn>(kWriteWorldNumber)(25, 0, 3, -6);
  At<WriteWorldNumberFn>(kWriteWorldNumber)(24, 0, 9, 1);  // no such slot
  EXPECT_EQ("Goblin", Text(text(14, 0, 3)));
  EXPECT_EQ(7, number(24, 0, 3));
  EXPECT_EQ(-6, number(25, 0, 3));
}

TEST_F(Services, ItemsBoardPathsAndMoves) {
  auto load_item = At<LoadItemFileFn>(kLoadItemFile);
  auto item = At<ReadItemNumberFn>(kReadItemNumber);
  // Code 1 is the menu flag and code 3 the battle flag. The first item gives them as 1 and 0, the
  // second as false and true, and both forms must read as numbers. The unknown item must clear the
  // flag that "x.itm" left set.
  load_item(AutoText("potion.itm"), 11);
  EXPECT_EQ(1, item(1, 0, 0));
  EXPECT_EQ(0, item(3, 0, 0));
  EXPECT_EQ(0, item(2, 0, 0));
  load_item(AutoText("x.itm"), 11);  // the item loaded last answers
  EXPECT_EQ(0, item(1, 0, 0));
  EXPECT_EQ(1, item(3, 0, 0));
  load_item(AutoText("unknown.itm"), 11);
  EXPECT_EQ(0, item(3, 0, 0));

  auto board = At<ReadBoardNumberFn>(kReadBoardNumber);
  // Codes 2, 3 and 4 pick the three values of a cell, and a cell without a layer is on layer 1.
  // The zeros on layer 2 are real values and must not fall back to the default, which would give
  // 1. The point 6,5 does get the default, which shows that x and y are not swapped.
  struct BoardCase {
    int32_t code, x, y, layer, value;
  } cells[] = {
      {2, 5, 6, 1, 7}, {3, 5, 6, 1, 8}, {4, 5, 6, 1, 9}, {2, 5, 6, 2, 0},
      {2, 0, 0, 1, 1}, {4, 6, 5, 1, 3}, {1, 5, 6, 1, 0}, {5, 5, 6, 1, 0},
  };
  for (const BoardCase& c : cells)
    EXPECT_EQ(c.value, board(c.code, c.x, c.y, c.layer)) << c.code << " at " << c.x << "," << c.y << "," << c.layer;

  // A folder gets a closing slash when it lacks one, but a setting that is missing stays empty
  // instead of becoming "/".
  auto path = At<ReadPathSettingFn>(kReadPathSetting);
  EXPECT_EQ("/games/dravik/", Text(path(15)));
  EXPECT_EQ("moves/", Text(path(3)));
  EXPECT_EQ("", Text(path(4)));

  auto load_move = At<LoadSpecialMoveFileFn>(kLoadSpecialMoveFile);
  auto move = At<ReadSpecialMoveTextFn>(kReadSpecialMoveText);
  EXPECT_EQ("", Text(move(3)));  // no move loaded yet
  load_move(AutoText("one.spc"));
  EXPECT_EQ("fire.anm", Text(move(3)));
  EXPECT_EQ("burn.ste", Text(move(2)));
  EXPECT_EQ("", Text(move(1)));
  // This move has no animation, so the answer must be empty and not the "fire.anm" of the move
  // loaded before.
  load_move(AutoText("two.spc"));
  EXPECT_EQ("", Text(move(3)));
  load_move(AutoText("ONE.spc"));  // names are exact
  EXPECT_EQ("", Text(move(2)));
  // Looking at the newest line keeps this independent of whether the unknown item above logged one
  // too.
  EXPECT_EQ("LoadSpecialMoveFile: no special move \"ONE.spc\"", host_.log.back());
}

TEST_F(Services, ScriptLineServices) {
  auto name = At<ParseCommandNameFn>(kParseCommandName);
  auto list = At<ParseArgumentListFn>(kParseArgumentList);
  auto count = At<CountArgumentsFn>(kCountArguments);
  auto at = At<ArgumentAtFn>(kArgumentAt);
  auto type = At<ArgumentTypeFn>(kArgumentType);
  const char* line = "  #GetEquip(\"Ann, the Brave\", 2, w$)";
  // The name comes back in lower case, without the leading blanks and the "#".
  EXPECT_EQ("getequip", Text(name(AutoText(line))));
  std::string arguments = Text(list(AutoText(line)));
  EXPECT_EQ("\"Ann, the Brave\", 2, w$", arguments);
  // The comma inside the quotes does not split, so there are three arguments and not four.
  // ArgumentAt counts from 1, keeps the quotes and drops the blank before the 2.
  EXPECT_EQ(3, count(AutoText(arguments)));
  EXPECT_EQ("\"Ann, the Brave\"", Text(at(AutoText(arguments), 1)));
  EXPECT_EQ("2", Text(at(AutoText(arguments), 2)));
  EXPECT_EQ("", Text(at(AutoText(arguments), 4)));
  EXPECT_EQ(kArgNum, type(AutoText("2")));
  EXPECT_EQ(kArgNum, type(AutoText("hp!")));
  EXPECT_EQ(kArgLit, type(AutoText("w$")));
  EXPECT_EQ(kArgLit, type(AutoText("Ann")));
}

// Answers are zero-terminated 16-bit texts; high bytes come back as the
// plug-in sent them, and an answer is fresh memory on every call.
TEST_F(Services, TextAnswers) {
  auto read_text = At<ReadTextVariableFn>(kReadTextVariable);
  // 0xE9 taken as a signed byte is -23, which is 0xFFE9 in 16 bits. The variable stores the single
  // byte and the answer widens it again, so the same unit returns.
  At<WriteTextVariableFn>(kWriteTextVariable)(AutoText(std::u16string(u"t$")), AutoText(std::u16string(u"A\uFFE9")));
  HostText answer = read_text(AutoText("t$"));
  EXPECT_EQ(std::u16string(u"A\uFFE9"), std::u16string(answer));
  EXPECT_EQ("A\xE9", host_.world.variables.count("t$") ? std::get<std::string>(host_.world.variables["t$"]) : "");
  // The host keeps ownership of the answer, so the caller must not free it.
  EXPECT_EQ(answer, host_.answer.get());
}

TEST_F(Services, DebugTextAndEngineLines) {
  At<ShowDebugTextFn>(kShowDebugText)(AutoText("Error: #GetDirection required 1 data elements!"));
  auto exec = At<ExecScriptLineFn>(kExecScriptLine);
  exec(AutoText("#TargetHandle(plug_target$)"));
  exec(AutoText("#Animation(\"fire.anm\", 3, 4)"));
  exec(AutoText("#Kill(name$)"));
  // The log keeps the order of the calls. TargetHandle also stores the handle in the variable it
  // is given, and Kill removes its variable, as the last two checks show.
  std::vector<std::string> expected = {
      "Debug: Error: #GetDirection required 1 data elements!",
      "TargetHandle plug_target$ = \"Bat\"",  // the world's target is enemy slot 2
      "Animation \"fire.anm\" at 3, 4",
      "Kill name$",
  };
  EXPECT_EQ(expected, host_.log);
  EXPECT_EQ(0u, host_.world.variables.count("name$"));
  EXPECT_EQ("Bat", std::get<std::string>(host_.world.variables["plug_target$"]));
}

// Slots the engine does not serve hold stubs that take no arguments and
// change nothing.
TEST_F(Services, OtherSlotsAreHarmless) {
  // A slot that starts to be served must be added here. Otherwise the loop calls it through a type
  // without arguments, which is undefined for a service that takes some.
  const int served[] = {0, 1, 2, 3, 4, 11, 12, 13, 14, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 36, 38, 39};
  ASSERT_GE(kHostTableEntries, 40);
  auto variables = host_.world.variables;
  for (int slot = 0; slot < kHostTableEntries; ++slot) {
    ASSERT_NE(nullptr, table_[static_cast<std::size_t>(slot)]) << "slot " << slot;
    if (std::find(std::begin(served), std::end(served), slot) != std::end(served)) continue;
    using Stub = void(DV_STDCALL*)();
    Service<Stub>(table_, slot)();
  }
  EXPECT_EQ(variables, host_.world.variables);
  EXPECT_TRUE(host_.log.empty());
}

// Stays outside the fixture, since no host may be active. Even CountArguments, which needs nothing
// from a world, then answers 0 for "a,b" instead of 2.
TEST(ServicesWithoutHost, AnswerNothing) {
  HostTable table = MakeHostTable();
  ASSERT_EQ(nullptr, ActiveHost());
  EXPECT_EQ(0, Service<ReadNumberVariableFn>(table, kReadNumberVariable)(AutoText("x!")));
  EXPECT_EQ("", FromUnits(Service<ReadTextVariableFn>(table, kReadTextVariable)(AutoText("x$"))));
  Service<ExecScriptLineFn>(table, kExecScriptLine)(AutoText("#Kill(x!)"));
  EXPECT_EQ(0, Service<CountArgumentsFn>(table, kCountArguments)(AutoText("a,b")));
}

TEST(ServicesTrace, ShowsCallsWithArgumentsAndAnswers) {
  Host host;
  host.world = ParseWorld(kWorld, "");
  std::ostringstream trace;
  host.trace = &trace;
  ActiveHostScope active(host);
  HostTable table = MakeHostTable();
  Service<ReadEnemyNumberFn>(table, kReadEnemyNumber)(0, 0);
  Service<ReadTextVariableFn>(table, kReadTextVariable)(AutoText("name$"));
  Service<WriteNumberVariableFn>(table, kWriteNumberVariable)(AutoText("x!"), 2.5);
  // Texts are quoted and numbers are bare, and a service that returns nothing has no arrow. The 10
  // is Slime's health.
  EXPECT_EQ(
      "[host] ReadEnemyNumber(0, 0) -> 10\n"
      "[host] ReadTextVariable(\"name$\") -> \"Ann\"\n"
      "[host] WriteNumberVariable(\"x!\", 2.5)\n",
      trace.str());
}

}  // namespace
}  // namespace dv::engine
