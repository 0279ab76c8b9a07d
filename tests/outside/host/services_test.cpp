// The host service table as the plug-in calls it: every served slot against a
// small world, the stubs in the other slots, texts and their lifetime.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>

#include "auto_text.h"
#include "host_state.h"
#include "services.h"
#include "units.h"
#include "world.h"

namespace dv::engine {
namespace {

using test::AutoText;

// The gaps in this world matter as much as its entries. Enemy 0 takes its figures from slime.ene,
// enemy 1 carries its own, and enemy 2 has just a handle, so files can be loaded into it. Bob, in
// party slot 1, has no maxhealth variable and no moves. The expectations below repeat these
// values, so a change here must be carried into them and into the trace test.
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

// Googletest builds a new fixture for each test, so a variable written, an enemy loaded or a line
// logged in one test is gone in the next.
class Services : public ::testing::Test {
 protected:
  // Parsing happens in the body, before a test can call a service. The base folder /base/ does not
  // show in the answers, because the world names an absolute game folder.
  Services() : active_(host_) { host_.world = ParseWorld(kWorld, "/base/"); }

  // Slot is a template argument, so the returned pointer has that slot's own signature and the
  // compiler checks each call's arguments against it.
  template <HostSlot Slot>
  ServiceFn<Slot> At() const {
    return ServiceAt<Slot>(table_.data());
  }
  // Copies the 16-bit answer into a byte string at once, so a result can still be compared after
  // later calls have replaced the host's answer.
  std::string Text(HostText answer) const { return FromUnits(answer); }

  // Members are built in this order and destroyed in reverse: host_ must exist before active_
  // takes it, and must outlive that scope.
  Host host_;
  ActiveHostScope active_;
  HostTable table_ = MakeHostTable();
};

// The kind belongs to the stored value, not to the suffix of the name: name$ reads as number 0
// while it holds "Ann", and as 4 once a number has been written to it.
TEST_F(Services, Variables) {
  auto readText = At<kReadTextVariable>();
  auto readNumber = At<kReadNumberVariable>();
  EXPECT_EQ(12.5, readNumber(AutoText("hp!")));
  EXPECT_EQ("Ann", Text(readText(AutoText("name$"))));
  // A missing variable is no error. It reads as 0 or as an empty text, which a caller cannot tell
  // from a stored 0 or empty text.
  EXPECT_EQ(0, readNumber(AutoText("missing!")));
  EXPECT_EQ("", Text(readText(AutoText("missing$"))));
  EXPECT_EQ(0, readNumber(AutoText("name$")));  // the other kind reads as nothing
  EXPECT_EQ("", Text(readText(AutoText("hp!"))));

  At<kWriteNumberVariable>()(AutoText("new!"), -2.25);
  // The quotes and the byte above 0x7F show that a text is stored as it stands, with no escaping
  // and no loss on the way through 16-bit units.
  At<kWriteTextVariable>()(AutoText("new$"), AutoText("a \"b\" \xE9"));
  EXPECT_EQ(-2.25, readNumber(AutoText("new!")));
  EXPECT_EQ("a \"b\" \xE9", Text(readText(AutoText("new$"))));
  At<kWriteNumberVariable>()(AutoText("name$"), 4);  // a write sets the kind
  EXPECT_EQ(4, readNumber(AutoText("name$")));
}

TEST_F(Services, EnemyNumbersAndNames) {
  auto number = At<kReadEnemyNumber>();
  using E = EnemyNumber;
  // Codes 6, 14 and -1 name no enemy number and answer 0. Slots run from 0 to 3, so 4 and -1 lie
  // just outside and answer 0 as well. Slot 1 has no file, so its 5 and 2 come from its own entry.
  struct Case {
    EnemyNumber code;
    int32_t slot, value;
  } cases[] = {
      {E::kHealth, 0, 10}, {E::kMaxHealth, 0, 11}, {E::kPower, 0, 2},       {E::kMaxPower, 0, 3},
      {E::kFight, 0, 4},   {E::kDefence, 0, 5},    {E::kExperience, 0, 6},  {E::kGold, 0, 7},
      {E{6}, 0, 0},        {E{14}, 0, 0},          {E{-1}, 0, 0},           {E::kHealth, 1, 5},
      {E::kGold, 1, 2},    {E::kHealth, 4, 0},     {E::kHealth, -1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, number(c.code, c.slot)) << "code " << static_cast<int32_t>(c.code) << " slot " << c.slot;

  auto text = At<kReadEnemyText>();
  EXPECT_EQ("Slime", Text(text(EnemyText::kName, 0)));
  // This enemy's handle is "Rat" and its name "Big Rat", so the answer shows that the name is read
  // and not the handle.
  EXPECT_EQ("Big Rat", Text(text(EnemyText::kName, 1)));
  EXPECT_EQ("", Text(text(EnemyText{0}, 0)));
  EXPECT_EQ("", Text(text(EnemyText::kName, 7)));

  // The write takes the value before the slot, while the read takes code and slot. Here 3 is the
  // new health and 0 the slot; two lines down 99 is the value and 9 the slot.
  At<kWriteEnemyNumber>()(E::kHealth, 3, 0);
  // A negative value is kept as it is, not raised to 0.
  At<kWriteEnemyNumber>()(E::kPower, -1, 0);
  At<kWriteEnemyNumber>()(E::kHealth, 99, 9);  // no such slot: nothing happens
  EXPECT_EQ(3, number(E::kHealth, 0));
  EXPECT_EQ(-1, number(E::kPower, 0));
}

TEST_F(Services, LoadEnemyFile) {
  auto load = At<kLoadEnemyFile>();
  auto number = At<kReadEnemyNumber>();
  auto name = At<kReadEnemyText>();
  auto handle = At<kReadWorldText>();

  // Slot 2 starts with a handle and no figures, so the 50 and "Orc" below can come from the file
  // alone.
  load(AutoText("orc.ene"), 2);
  EXPECT_EQ(50, number(EnemyNumber::kHealth, 2));
  EXPECT_EQ("Orc", Text(name(EnemyText::kName, 2)));
  EXPECT_EQ("Bat", Text(handle(WorldText::kEnemyHandle, 0, 2)));  // loading leaves handle and place alone

  // The file is listed under "slime.ene", so "Slime" matches no file name and is found through the
  // name inside the entry.
  load(AutoText("Slime"), 2);  // an enemy's name serves as well as its file name
  EXPECT_EQ("Slime", Text(name(EnemyText::kName, 2)));
  EXPECT_EQ(10, number(EnemyNumber::kHealth, 2));

  load(AutoText("nothing.ene"), 2);  // unknown: the slot is emptied and the log says why
  EXPECT_EQ("", Text(name(EnemyText::kName, 2)));
  EXPECT_EQ(0, number(EnemyNumber::kHealth, 2));
  // The loads that succeeded logged nothing, so the one line belongs to the failed load. The
  // assertion stops the test before log[0] is read from an empty log.
  ASSERT_EQ(1u, host_.log.size());
  EXPECT_EQ("LoadEnemyFile: no enemy file \"nothing.ene\"", host_.log[0]);

  load(AutoText(""), 0);  // an empty handle empties the slot quietly
  EXPECT_EQ("", Text(name(EnemyText::kName, 0)));
  EXPECT_EQ(1u, host_.log.size());
  // Nothing is checked after these two calls: they need only return without touching memory
  // outside the enemy slots.
  load(AutoText("orc.ene"), 4);  // no such slot
  load(AutoText("orc.ene"), -1);
}

// The health and power codes answer the name of a variable, not its value: "a_hp!" and not 30. A
// caller reads the value with a second call.
TEST_F(Services, CharacterTexts) {
  auto text = At<kReadCharacterText>();
  using C = CharacterText;
  // Special moves count from 1, so index 1 is "one.spc" and index 0 is empty, unlike the inventory
  // and equipment below, which count from 0. An index past the list, an unset variable name and a
  // slot outside the party give an empty text too.
  struct Case {
    CharacterText code;
    int32_t index, slot;
    std::string value;
  } cases[] = {
      {C::kHealthVariable, 0, 0, "a_hp!"},    {C::kMaxHealthVariable, 0, 0, "a_max!"},
      {C::kPowerVariable, 0, 0, "a_sm!"},     {C::kMaxPowerVariable, 0, 0, "a_maxsm!"},
      {C::kHealthVariable, 0, 1, "b_hp!"},    {C::kMaxHealthVariable, 0, 1, ""},
      {C::kHealthVariable, 0, kPlayerSlot, "b_hp!"},  // the player is slot 1
      {C::kSpecialMoveFile, 1, 0, "one.spc"}, {C::kSpecialMoveFile, 2, 0, "two.spc"},
      {C::kSpecialMoveFile, 3, 0, ""},        {C::kSpecialMoveFile, 0, 0, ""},
      {C::kSpecialMoveFile, -5, 0, ""},       {C::kSpecialMoveFile, 1, 1, ""},
      {C{6}, 0, 0, ""},                       {C::kHealthVariable, 0, 5, ""},
      {C::kHealthVariable, 0, -2, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, Text(text(c.code, c.index, c.slot)))
        << static_cast<int32_t>(c.code) << "," << c.index << "," << c.slot;

  auto number = At<kReadCharacterNumber>();
  EXPECT_EQ(3, number(CharacterNumber::kFacing, 0, 0));
  EXPECT_EQ(0, number(CharacterNumber{21}, 0, 0));
}

TEST_F(Services, WorldTextsAndNumbers) {
  auto text = At<kReadWorldText>();
  using T = WorldText;
  // Enemy slot 3 exists but the world puts nobody in it, while slots 4 and -1 do not exist; all
  // three read as empty. kPlayerSlot stands for the player's own slot, here 1, and so answers
  // "Bob".
  struct TextCase {
    WorldText code;
    int32_t index, slot;
    std::string value;
  } texts[] = {
      {T::kPartyHandle, 0, 0, "Ann"},       {T::kPartyHandle, 0, 1, "Bob"},
      {T::kPartyHandle, 0, 2, ""},          {T::kPartyHandle, 0, kPlayerSlot, "Bob"},
      {T::kEnemyHandle, 0, 0, "Slime"},     {T::kEnemyHandle, 0, 1, "Rat"},
      {T::kEnemyHandle, 0, 3, ""},          {T::kEnemyHandle, 0, 4, ""},
      {T::kEnemyHandle, 0, -1, ""},         {T::kInventoryEntry, 0, 0, "potion.itm"},
      {T::kInventoryEntry, 1, 0, "x.itm"},  {T::kInventoryEntry, 2, 0, ""},
      {T::kInventoryEntry, -1, 0, ""},      {T::kEquipment, 0, 0, "sword"},
      {T::kEquipment, 1, 0, "shield"},      {T::kEquipment, 9, 0, ""},
      {T{3}, 0, 0, ""},
  };
  for (const TextCase& c : texts)
    EXPECT_EQ(c.value, Text(text(c.code, c.index, c.slot)))
        << static_cast<int32_t>(c.code) << "," << c.index << "," << c.slot;

  auto number = At<kReadWorldNumber>();
  using N = WorldNumber;
  struct NumberCase {
    WorldNumber code;
    int32_t slot, value;
  } numbers[] = {
      {N::kPartyX, 0, 1}, {N::kPartyY, 0, 2}, {N::kPartyX, 1, 3}, {N::kPartyY, kPlayerSlot, 4},
      {N::kEnemyX, 0, 8}, {N::kEnemyY, 0, 9}, {N::kEnemyX, 3, 0}, {N::kEnemyX, 4, 0}, {N{7}, 0, 0},
  };
  for (const NumberCase& c : numbers)
    EXPECT_EQ(c.value, number(c.code, 0, c.slot)) << static_cast<int32_t>(c.code) << "," << c.slot;

  // Slot 3 is unfilled but valid, so these writes take effect. Here the value comes last, after
  // code, index and slot, unlike in the enemy number write.
  At<kWriteWorldText>()(T::kEnemyHandle, 0, 3, AutoText("Goblin"));
  At<kWriteWorldNumber>()(N::kEnemyX, 0, 3, 7);
  At<kWriteWorldNumber>()(N::kEnemyY, 0, 3, -6);
  At<kWriteWorldNumber>()(N::kEnemyX, 0, 9, 1);  // no such slot
  EXPECT_EQ("Goblin", Text(text(T::kEnemyHandle, 0, 3)));
  EXPECT_EQ(7, number(N::kEnemyX, 0, 3));
  EXPECT_EQ(-6, number(N::kEnemyY, 0, 3));
}

TEST_F(Services, ItemsBoardPathsAndMoves) {
  auto loadItem = At<kLoadItemFile>();
  auto item = At<kReadItemNumber>();
  // Loading sets the current item, and the reads that follow name no item. The flags may be
  // written as 1 and 0 or as true and false; both read back as 1 and 0.
  loadItem(AutoText("potion.itm"), kItemSlot);
  EXPECT_EQ(1, item(ItemNumber::kMenuFlag, 0, 0));
  EXPECT_EQ(0, item(ItemNumber::kBattleFlag, 0, 0));
  EXPECT_EQ(0, item(ItemNumber{2}, 0, 0));
  loadItem(AutoText("x.itm"), kItemSlot);  // the item loaded last answers
  EXPECT_EQ(0, item(ItemNumber::kMenuFlag, 0, 0));
  EXPECT_EQ(1, item(ItemNumber::kBattleFlag, 0, 0));
  // An unknown item clears the current one: the battle flag was 1 for x.itm and must now be 0, not
  // left over.
  loadItem(AutoText("unknown.itm"), kItemSlot);
  EXPECT_EQ(0, item(ItemNumber::kBattleFlag, 0, 0));

  auto board = At<kReadBoardNumber>();
  using B = BoardNumber;
  // A cell must match in x, y and layer, and one without a layer lies on layer 1. Layer 2 of 5,6
  // holds zeros that win over the default of 1. The point 6,5 falls back to the default, so
  // swapped coordinates would show. Unknown codes answer 0, down to INT32_MIN, where subtracting
  // to form an index would overflow.
  struct BoardCase {
    BoardNumber code;
    int32_t x, y, layer, value;
  } cells[] = {
      {B::kLight1, 5, 6, 1, 7}, {B::kLight2, 5, 6, 1, 8}, {B::kLight3, 5, 6, 1, 9}, {B::kLight1, 5, 6, 2, 0},
      {B::kLight1, 0, 0, 1, 1}, {B::kLight3, 6, 5, 1, 3}, {B{1}, 5, 6, 1, 0},       {B{5}, 5, 6, 1, 0},
      {B{INT32_MIN}, 5, 6, 1, 0},
  };
  for (const BoardCase& c : cells)
    EXPECT_EQ(c.value, board(c.code, c.x, c.y, c.layer))
        << static_cast<int32_t>(c.code) << " at " << c.x << "," << c.y << "," << c.layer;

  // A folder given without a closing separator gets one. The move folder stays relative and is not
  // joined to the game folder.
  auto path = At<kReadPathSetting>();
  EXPECT_EQ("/games/dravik/", Text(path(PathSetting::kGameFolder)));
  EXPECT_EQ("moves/", Text(path(PathSetting::kMoveFolder)));
  EXPECT_EQ("", Text(path(PathSetting{4})));

  auto loadMove = At<kLoadSpecialMoveFile>();
  auto move = At<kReadSpecialMoveText>();
  using M = SpecialMoveText;
  EXPECT_EQ("", Text(move(M::kAnimation)));  // no move loaded yet
  loadMove(AutoText("one.spc"));
  EXPECT_EQ("fire.anm", Text(move(M::kAnimation)));
  EXPECT_EQ("burn.ste", Text(move(M::kStatusEffect)));
  EXPECT_EQ("", Text(move(M{1})));
  // The entry for two.spc is empty, so the animation of one.spc must vanish rather than linger.
  loadMove(AutoText("two.spc"));
  EXPECT_EQ("", Text(move(M::kAnimation)));
  loadMove(AutoText("ONE.spc"));  // names are exact
  EXPECT_EQ("", Text(move(M::kStatusEffect)));
  // The empty status would follow from two.spc as well, so this log line is what proves that the
  // lookup failed.
  EXPECT_EQ("LoadSpecialMoveFile: no special move \"ONE.spc\"", host_.log.back());
}

TEST_F(Services, ScriptLineServices) {
  auto name = At<kParseCommandName>();
  auto list = At<kParseArgumentList>();
  auto count = At<kCountArguments>();
  auto at = At<kArgumentAt>();
  auto type = At<kArgumentType>();
  // The comma inside the quotes must not split the argument: the count is 3, not 4. The name loses
  // its leading blanks and the # and comes back in lower case.
  const char* line = "  #GetEquip(\"Ann, the Brave\", 2, w$)";
  EXPECT_EQ("getequip", Text(name(AutoText(line))));
  std::string arguments = Text(list(AutoText(line)));
  EXPECT_EQ("\"Ann, the Brave\", 2, w$", arguments);
  EXPECT_EQ(3, count(AutoText(arguments)));
  // Positions count from 1. The quotes stay on the answer, while the blank after a comma is
  // dropped, as "2" shows.
  EXPECT_EQ("\"Ann, the Brave\"", Text(at(AutoText(arguments), 1)));
  EXPECT_EQ("2", Text(at(AutoText(arguments), 2)));
  EXPECT_EQ("", Text(at(AutoText(arguments), 4)));
  // The kind follows from the text alone: digits or a closing ! make a number, and the rest here
  // are literals. No variable w$ exists, and it is classed all the same.
  EXPECT_EQ(kArgNum, type(AutoText("2")));
  EXPECT_EQ(kArgNum, type(AutoText("hp!")));
  EXPECT_EQ(kArgLit, type(AutoText("w$")));
  EXPECT_EQ(kArgLit, type(AutoText("Ann")));
}

// Answers are zero-terminated 16-bit texts; high bytes come back as the
// plug-in sent them, and an answer is fresh memory on every call.
TEST_F(Services, TextAnswers) {
  auto readText = At<kReadTextVariable>();
  // The unit 0xFFE9 is the byte 0xE9 with its sign extended. It is stored as the single byte and
  // widened to the same unit when read.
  At<kWriteTextVariable>()(AutoText(std::u16string(u"t$")), AutoText(std::u16string(u"A\uFFE9")));
  HostText answer = readText(AutoText("t$"));
  EXPECT_EQ(std::u16string(u"A\uFFE9"), std::u16string(answer));
  // The count is asked first because [] would add an entry for a missing name.
  EXPECT_EQ("A\xE9", host_.world.variables.count("t$") ? std::get<std::string>(host_.world.variables["t$"]) : "");
  // This compares pointers, not texts: the host owns the answer's memory, and the caller must not
  // free it.
  EXPECT_EQ(answer, host_.answer.get());
}

TEST_F(Services, DebugTextAndEngineLines) {
  At<kShowDebugText>()(AutoText("Error: #GetDirection required 1 data elements!"));
  auto exec = At<kExecScriptLine>();
  // TargetHandle takes the name of a variable and writes the target's handle into it, which is how
  // a plug-in gets an answer from a script line.
  exec(AutoText("#TargetHandle(plug_target$)"));
  exec(AutoText("#Animation(\"fire.anm\", 3, 4)"));
  exec(AutoText("#Kill(name$)"));
  std::vector<std::string> expected = {
      "Debug: Error: #GetDirection required 1 data elements!",
      "TargetHandle plug_target$ = \"Bat\"",  // the world's target is enemy slot 2
      "Animation \"fire.anm\" at 3, 4",
      "Kill name$",
  };
  // Comparing the whole log also checks the order of the lines and that no extra one was written.
  EXPECT_EQ(expected, host_.log);
  EXPECT_EQ(0u, host_.world.variables.count("name$"));
  EXPECT_EQ("Bat", std::get<std::string>(host_.world.variables["plug_target$"]));
}

// Slots the engine does not serve hold stubs that take no arguments and
// change nothing.
TEST_F(Services, OtherSlotsAreHarmless) {
  // A slot that becomes served must be added here. Otherwise the loop calls its function as a stub
  // without arguments, which is undefined behaviour.
  const int served[] = {0, 1, 2, 3, 4, 11, 12, 13, 14, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 30, 31, 32, 33, 34, 36, 38, 39};
  ASSERT_GE(kHostTableEntries, 40);
  // Taken before the calls, this copy shows a change to a variable; other parts of the world are
  // not compared.
  auto variables = host_.world.variables;
  for (int slot = 0; slot < kHostTableEntries; ++slot) {
    ASSERT_NE(nullptr, table_[static_cast<std::size_t>(slot)]) << "slot " << slot;
    if (std::find(std::begin(served), std::end(served), slot) != std::end(served)) continue;
    using Stub = void(DV_STDCALL*)();
    reinterpret_cast<Stub>(table_[static_cast<std::size_t>(slot)])();
  }
  EXPECT_EQ(variables, host_.world.variables);
  EXPECT_TRUE(host_.log.empty());
}

TEST(ServicesWithoutHost, AnswerNothing) {
  HostTable table = MakeHostTable();
  // This test stands outside the fixture because the fixture would make a host active. The
  // assertion also fails if a scope from an earlier test were still in force.
  ASSERT_EQ(nullptr, ActiveHost());
  EXPECT_EQ(0, ServiceAt<kReadNumberVariable>(table.data())(AutoText("x!")));
  EXPECT_EQ("", FromUnits(ServiceAt<kReadTextVariable>(table.data())(AutoText("x$"))));
  ServiceAt<kExecScriptLine>(table.data())(AutoText("#Kill(x!)"));
  // Even counting arguments, which needs nothing from a world, answers 0 without a host.
  EXPECT_EQ(0, ServiceAt<kCountArguments>(table.data())(AutoText("a,b")));
}

TEST(ServicesTrace, ShowsCallsWithArgumentsAndAnswers) {
  Host host;
  host.world = ParseWorld(kWorld, "");
  std::ostringstream trace;
  // The host keeps a pointer to the stream, so the stream must live as long as calls are traced.
  host.trace = &trace;
  ActiveHostScope active(host);
  HostTable table = MakeHostTable();
  ServiceAt<kReadEnemyNumber>(table.data())(EnemyNumber::kHealth, 0);
  ServiceAt<kReadTextVariable>(table.data())(AutoText("name$"));
  ServiceAt<kWriteNumberVariable>(table.data())(AutoText("x!"), 2.5);
  // Codes appear as plain numbers, so kHealth prints as 0, followed by slot 0. Texts are quoted,
  // and a service that returns nothing has no arrow.
  EXPECT_EQ(
      "[host] ReadEnemyNumber(0, 0) -> 10\n"
      "[host] ReadTextVariable(\"name$\") -> \"Ann\"\n"
      "[host] WriteNumberVariable(\"x!\", 2.5)\n",
      trace.str());
}

}  // namespace
}  // namespace dv::engine
