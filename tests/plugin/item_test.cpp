// useitem, getitems, getequip.
#include <string>

#include "plugin_test.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The tests build an inventory, set the flags of its items, run a command and compare the recorded
// calls and variables. SetInventory and SetFlags change only the host's data, so they must come
// before Run.
class PluginItemTest : public PluginTest {
 protected:
  TempDir dir;
  void SetUp() override { SetUpRichWorld(host, dir); }

  // Inventory of party slot `member`: entries 0.. in order.
  void SetInventory(int member, std::vector<std::string> entries) {
    // The vector position becomes the entry number. Only the entries given are written; higher
    // ones keep whatever they held.
    for (size_t i = 0; i < entries.size(); ++i) host.SetWorldText(WorldText::kInventoryEntry, static_cast<int>(i), member, entries[i]);
  }
  // Assigning the map replaces all the flags the item had before. They belong to the item's file
  // name, so every entry with that name shares them.
  void SetFlags(const std::string& item, int menu, int battle) { host.itemNumbers[Units(item)] = {{ItemNumber::kMenuFlag, menu}, {ItemNumber::kBattleFlag, battle}}; }
};

TEST_F(PluginItemTest, ContextWordFoldsCaseAndNamesTheVariables) {
  SetInventory(1, {"a.itm", "b.itm"});
  SetFlags("a.itm", 1, 0);
  SetFlags("b.itm", 1, 1);
  for (const char* word : {"menu", "Menu", "MENU", "mEnU"}) {
    // The variables are cleared along with the call log. Otherwise the results of the previous
    // spelling would satisfy the checks of the next one.
    host.texts.clear();
    host.Clear();
    EXPECT_EQ(Run(std::string("#getitems(") + word + ", Mage)"), 1);
    EXPECT_EQ(host.Text("Mage[menuitem]1$"), "a.itm") << word;
    EXPECT_EQ(host.Text("Mage[menuitem]2$"), "b.itm") << word;
    EXPECT_THAT(host.CallsTo("ReadItemNumber"), ElementsAre("ReadItemNumber(MenuFlag,0,0)", "ReadItemNumber(MenuFlag,0,0)"));
  }
  host.texts.clear();
  EXPECT_EQ(Run("#getitems(BATTLE, Mage)"), 1);
  // Only b.itm has the battle flag, so it gets number 1 although it is the second entry: the
  // number counts listed items, not inventory places.
  EXPECT_EQ(host.Text("Mage[battleitem]1$"), "b.itm");
  EXPECT_FALSE(host.HasText("Mage[battleitem]2$"));
}

TEST_F(PluginItemTest, EachEntryIsLoadedIntoItemPlaceElevenThenAsked) {
  SetInventory(0, {"potion.itm", "ether.itm"});
  EXPECT_EQ(Run("#getitems(battle, Hero)"), 1);
  // Each item is finished before the next is loaded. The flag query carries no item name and place
  // 11 is reused, so loading both first would leave only the second one to ask about. The last
  // read finds the entry that ends the scan.
  EXPECT_THAT(WorkCalls(host),
              ElementsAre("ReadWorldText(PartyHandle,0,0)", "ReadWorldText(InventoryEntry,0,0)", "LoadItemFile(potion.itm,11)",
                          "ReadItemNumber(BattleFlag,0,0)", "WriteTextVariable(Hero[battleitem]1$,potion.itm)",
                          "ReadWorldText(InventoryEntry,1,0)", "LoadItemFile(ether.itm,11)", "ReadItemNumber(BattleFlag,0,0)",
                          "WriteTextVariable(Hero[battleitem]2$,ether.itm)", "ReadWorldText(InventoryEntry,2,0)"));
}

TEST_F(PluginItemTest, TheMemberIsMatchedWithCaseAndUnknownWordsEndSilently) {
  // The lines cover a name in the wrong case, an unknown name, an unknown word, a word that merely
  // begins with menu, and no word at all.
  for (const char* line : {"#getitems(menu, hero)", "#getitems(menu, Nobody)", "#getitems(shop, Hero)",
                           "#getitems(menus, Hero)", "#getitems(, Hero)"}) {
    host.texts.clear();
    host.Clear();
    EXPECT_EQ(Run(line), 1);
    EXPECT_THAT(host.messages, IsEmpty()) << line;
    EXPECT_THAT(host.CallsTo("WriteTextVariable"), IsEmpty()) << line;
    EXPECT_THAT(host.CallsTo("LoadItemFile"), IsEmpty()) << line;
    // Looking through the party handles is allowed but not required, so this check does not fix
    // whether the word or the member is tested first.
    for (const auto& call : WorkCalls(host)) EXPECT_EQ(call.rfind("ReadWorldText(PartyHandle,0,", 0), 0u) << line << ": " << call;
  }
}

TEST_F(PluginItemTest, TheScanStopsAtTheFirstEntryWithoutItm) {
  // The first entry counts because .itm may stand anywhere in the name. The second has it only in
  // capitals, which ends the scan before that item is loaded and before ether.itm is read.
  SetInventory(0, {"my.itm.bak", "x.ITM", "ether.itm"});
  SetFlags("my.itm.bak", 1, 1);
  EXPECT_EQ(Run("#getitems(menu, Hero)"), 1);
  EXPECT_EQ(host.Text("Hero[menuitem]1$"), "my.itm.bak");
  EXPECT_THAT(host.CallsTo("ReadWorldText"), testing::Not(testing::Contains("ReadWorldText(InventoryEntry,2,0)")));
  EXPECT_THAT(host.CallsTo("LoadItemFile"), ElementsAre("LoadItemFile(my.itm.bak,11)"));
}

TEST_F(PluginItemTest, AnEmptyFirstEntryListsNothing) {
  SetInventory(0, {"", "potion.itm"});
  EXPECT_EQ(Run("#getitems(menu, Hero)"), 1);
  // Potion.itm in entry 1 is never reached: an empty entry ends the list and is not skipped as a
  // gap.
  EXPECT_THAT(host.CallsTo("ReadWorldText"), ElementsAre("ReadWorldText(PartyHandle,0,0)", "ReadWorldText(InventoryEntry,0,0)"));
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), IsEmpty());
}

TEST_F(PluginItemTest, UnflaggedItemsLeaveNoGapInTheNumbering) {
  SetInventory(0, {"a.itm", "b.itm", "c.itm", "d.itm"});
  SetFlags("a.itm", 1, 0);
  SetFlags("b.itm", 0, 0);
  SetFlags("c.itm", 2, 0);  // only 1 lists
  SetFlags("d.itm", 1, 0);
  host.SetText("Hero[menuitem]3$", "from before");
  EXPECT_EQ(Run("#getitems(menu, Hero)"), 1);
  // With menu flags 1, 0, 2 and 1, only a.itm and d.itm are listed, as numbers 1 and 2. Old
  // variables beyond the new list are not cleared, so the third keeps its text and a script can't
  // take its presence as a sign of a third item.
  EXPECT_THAT(host.CallsTo("WriteTextVariable"),
              ElementsAre("WriteTextVariable(Hero[menuitem]1$,a.itm)", "WriteTextVariable(Hero[menuitem]2$,d.itm)"));
  EXPECT_EQ(host.Text("Hero[menuitem]3$"), "from before");
}

TEST_F(PluginItemTest, TheScanReadsAtMostEntriesZeroTo500) {
  std::vector<std::string> entries;
  for (int i = 0; i < 600; ++i) {
    entries.push_back("i" + std::to_string(i) + ".itm");
    SetFlags(entries.back(), 1, 1);
  }
  SetInventory(0, entries);
  EXPECT_EQ(Run("#getitems(menu, Hero)"), 1);
  const auto reads = host.CallsTo("ReadWorldText");
  // One read finds Hero in party slot 0, and 501 reads cover entries 0 to 500. Numbering starts at
  // 1, so entry 500 lands in variable 501 and the remaining 99 entries are left out.
  EXPECT_EQ(reads.size(), 1u + 501u);
  EXPECT_EQ(reads.back(), "ReadWorldText(InventoryEntry,500,0)");
  EXPECT_EQ(host.Text("Hero[menuitem]501$"), "i500.itm");
  EXPECT_FALSE(host.HasText("Hero[menuitem]502$"));
}

TEST_F(PluginItemTest, EquipmentIsCopiedIntoTheNamedVariable) {
  host.SetWorldText(WorldText::kEquipment, 2, 1, "staff.itm");
  host.SetNumber("p!", 2.9);
  // The third argument is taken as the name of the variable to write. Its present content, itself
  // a variable name, must not be followed, so v$ receives the item and w$ is never created.
  host.SetText("v$", "w$");
  EXPECT_EQ(Run("#getequip(Mage, p!, v$)"), 1);
  EXPECT_THAT(WorkCalls(host), ElementsAre("ReadWorldText(PartyHandle,0,0)", "ReadWorldText(PartyHandle,0,1)", "ReadWorldText(Equipment,2,1)",
                                           "WriteTextVariable(v$,staff.itm)"));
  EXPECT_EQ(host.Text("v$"), "staff.itm");
  EXPECT_FALSE(host.HasText("w$"));
  EXPECT_THAT(host.CallsTo("ReadTextVariable"), IsEmpty());
}

TEST_F(PluginItemTest, EquipmentOfAnUnknownMemberWritesNothing) {
  for (const char* line : {"#getequip(hero, 1, e$)", "#getequip(Nobody, 1, e$)"}) {
    EXPECT_EQ(Run(line), 1);
  }
  // The log is not cleared between the two lines, so these checks cover both of them.
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), IsEmpty());
  EXPECT_THAT(host.messages, IsEmpty());
}

TEST_F(PluginItemTest, UseItemOnlyResolvesTheTarget) {
  for (const char* line : {"#useitem(TARGET, potion, x)", "#useitem(target, a, b)"}) {
    host.Clear();
    EXPECT_EQ(Run(line), 1);
    // The keyword is accepted in any case. The engine puts the handle into plug_target$, which is
    // then read back, and nothing follows for the item.
    EXPECT_THAT(WorkCalls(host),
                ElementsAre("ExecScriptLine(#TargetHandle(plug_target$))", "ReadTextVariable(plug_target$)"));
  }
  // An ordinary handle needs no lookup, and a word that only begins with target is not the
  // keyword, so none of these lines causes any work.
  for (const char* line : {"#useitem(Hero, potion, x)", "#useitem(targets, a, b)", "#useitem(Orc, a, b)"}) {
    host.Clear();
    EXPECT_EQ(Run(line), 1);
    EXPECT_THAT(WorkCalls(host), IsEmpty()) << line;
  }
  for (const auto& call : host.calls) EXPECT_NE(call.rfind("Write", 0), 0u) << call;
}

}  // namespace
}  // namespace dvtest
