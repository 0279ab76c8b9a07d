// usespecialmove: who pays, who is hit, bounds, animation and status effect.
#include <string>

#include "plugin_test.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// Rich world: Hero (party 0), Mage (party 1), Orc (enemy 0: 50/60 health,
// 20/30 power, at 11,12), Bat (enemy 1); party members 80/100 health and
// 40/50 power; fire.spc: power 10, cost 5, drain 3; animation fire.anm,
// status burn.ste.
class PluginSpecialMoveTest : public PluginTest {
 protected:
  // Handed to the rich world as its folder. Tests add their own move files under moves/ in it, and
  // since it is a fixture member, each test has a separate one.
  TempDir dir;
  void SetUp() override { SetUpRichWorld(host, dir); }
};

TEST_F(PluginSpecialMoveTest, APartyMemberHitsAnEnemy) {
  EXPECT_EQ(Run("#usespecialmove(Hero, fire, ORC)"), 1);
  // The order matters: the move is loaded, the source is found and pays (40 - 5 = 35), and only
  // then is the target looked up and hit (health 50 - 10 = 40, power 20 - 3 = 17). Both searches
  // go through the four enemy slots before the party, so an enemy wins over a party member with
  // the same handle.
  EXPECT_THAT(WorkCalls(host),
              ElementsAre("LoadSpecialMoveFile(fire.spc)", "ReadPathSetting(GameFolder)", "ReadPathSetting(MoveFolder)",
                          "ReadWorldText(EnemyHandle,0,0)", "ReadWorldText(EnemyHandle,0,1)", "ReadWorldText(EnemyHandle,0,2)",
                          "ReadWorldText(EnemyHandle,0,3)", "ReadWorldText(PartyHandle,0,0)",
                          "ReadCharacterText(PowerVariable,0,0)", "ReadCharacterText(MaxPowerVariable,0,0)", "ReadNumberVariable(hero_sp!)",
                          "ReadNumberVariable(hero_maxsp!)", "WriteNumberVariable(hero_sp!,35)",
                          "ReadWorldText(EnemyHandle,0,0)",
                          "ReadEnemyNumber(Health,0)", "ReadEnemyNumber(MaxHealth,0)", "ReadEnemyNumber(Power,0)", "ReadEnemyNumber(MaxPower,0)",
                          "WriteEnemyNumber(Health,40,0)", "WriteEnemyNumber(Power,17,0)",
                          "WriteTextVariable(sm_target$,orc)", "WriteTextVariable(sm_source$,hero)",
                          "ReadSpecialMoveText(Animation)", "ReadWorldNumber(EnemyX,0,0)", "ReadWorldNumber(EnemyY,0,0)",
                          "WriteTextVariable(sm_anim$,fire.anm)", "WriteNumberVariable(smtx!,11)",
                          "WriteNumberVariable(smty!,12)", "ExecScriptLine(#Animation(sm_anim$,smtx!,smty!))",
                          "ReadSpecialMoveText(StatusEffect)", "WriteTextVariable(sm_target$,hero)",
                          "WriteTextVariable(sm_statusfx$,burn.ste)",
                          "ExecScriptLine(#ApplyStatus(sm_target$,sm_statusfx$))"));
  // The variable is written twice: orc for the hit, then hero just before #ApplyStatus. With an
  // enemy as target, the status effect is therefore applied to the source.
  EXPECT_EQ(host.Text("sm_target$"), "hero");
  EXPECT_FALSE(host.HasText("target$"));
  EXPECT_FALSE(host.HasText("source$"));
}

TEST_F(PluginSpecialMoveTest, AnEnemyHitsAPartyMember) {
  EXPECT_EQ(Run("#usespecialmove(Orc, fire, mage)"), 1);
  // An enemy source pays the drain of 3, not the cost of 5, so its power goes from 20 to 17. Mage
  // then loses 10 health and 3 power. A party target uses target$ and source$ without the sm_
  // prefix, and here the status effect goes to the target itself.
  EXPECT_THAT(WorkCalls(host),
              ElementsAre("LoadSpecialMoveFile(fire.spc)", "ReadPathSetting(GameFolder)", "ReadPathSetting(MoveFolder)",
                          "ReadWorldText(EnemyHandle,0,0)",
                          "ReadEnemyNumber(Power,0)", "ReadEnemyNumber(MaxPower,0)", "WriteEnemyNumber(Power,17,0)",
                          "ReadWorldText(EnemyHandle,0,0)", "ReadWorldText(EnemyHandle,0,1)", "ReadWorldText(EnemyHandle,0,2)",
                          "ReadWorldText(EnemyHandle,0,3)", "ReadWorldText(PartyHandle,0,0)", "ReadWorldText(PartyHandle,0,1)",
                          "ReadCharacterText(HealthVariable,0,1)", "ReadCharacterText(MaxHealthVariable,0,1)", "ReadCharacterText(PowerVariable,0,1)",
                          "ReadCharacterText(MaxPowerVariable,0,1)", "ReadNumberVariable(mage_hp!)", "ReadNumberVariable(mage_maxhp!)",
                          "ReadNumberVariable(mage_sp!)", "ReadNumberVariable(mage_maxsp!)",
                          "WriteNumberVariable(mage_hp!,70)", "WriteNumberVariable(mage_sp!,37)",
                          "WriteTextVariable(target$,mage)", "WriteTextVariable(source$,orc)",
                          "ReadSpecialMoveText(Animation)", "ReadWorldNumber(PartyX,0,1)", "ReadWorldNumber(PartyY,0,1)",
                          "WriteTextVariable(sm_anim$,fire.anm)", "WriteNumberVariable(smtx!,5)",
                          "WriteNumberVariable(smty!,10)", "ExecScriptLine(#Animation(sm_anim$,smtx!,smty!))",
                          "ReadSpecialMoveText(StatusEffect)", "WriteTextVariable(sm_statusfx$,burn.ste)",
                          "ExecScriptLine(#ApplyStatus(target$,sm_statusfx$))"));
  EXPECT_FALSE(host.HasText("sm_target$"));
  EXPECT_FALSE(host.HasText("sm_source$"));
}

TEST_F(PluginSpecialMoveTest, ThePartyMemberFoundPaysNotAnotherOne) {
  // With two party members, the second one's power pays for its own move.
  EXPECT_EQ(Run("#usespecialmove(Mage, fire, Bat)"), 1);
  EXPECT_EQ(host.Number("mage_sp!"), 35);
  EXPECT_EQ(host.Number("hero_sp!"), 40);
  // The variable names must be asked for with the slot where the source was found, 1 for Mage. A
  // slot of -1 would mean the search result was not used.
  EXPECT_THAT(host.calls, Not(Contains("ReadCharacterText(PowerVariable,0,-1)")));
  EXPECT_THAT(host.calls, Contains("ReadCharacterText(MaxPowerVariable,0,1)"));
  EXPECT_EQ(host.enemies[1].numbers[EnemyNumber::kHealth], 0);  // Bat 10 health - 10
}

// The rule for each value is to subtract the amount, cap the result at the maximum, then raise it
// to at least 0. The order shows with a maximum of -5: 50 is capped to -5 and then raised to 0,
// while the reverse order would end at -5.
TEST_F(PluginSpecialMoveTest, ValuesAreBoundedByTheirMaximumThenByZero) {
  const struct {
    int health, maxHealth, power, maxPower;  // the Orc's before
    int movePower, drain;                    // lines 5 and 8
    int newHealth, newPower;
  } cases[] = {
      {50, 60, 20, 30, 10, 3, 40, 17},      {50, 60, 20, 30, -100, 0, 60, 20},  // healing stops at the maximum
      {70, 60, 40, 30, 0, 0, 60, 30},       // already above the maximum
      {5, 60, 2, 30, 10, 3, 0, 0},          {50, -5, 20, -1, 0, 0, 0, 0},     // negative maximum
      {50, 60, 20, 30, 0, -5, 50, 25},      {INT32_MIN + 1, 60, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, 0, INT32_MAX},
  };
  for (const auto& c : cases) {
    host.enemies[0].numbers[EnemyNumber::kHealth] = c.health;
    host.enemies[0].numbers[EnemyNumber::kMaxHealth] = c.maxHealth;
    host.enemies[0].numbers[EnemyNumber::kPower] = c.power;
    host.enemies[0].numbers[EnemyNumber::kMaxPower] = c.maxPower;
    // The same file name gets new contents in each round, so the amounts must be read again for
    // every command. The cost is 0, and Hero is the source, so only the hit changes the Orc's
    // values.
    dir.Write("moves/m.spc", MoveFile(c.movePower, 0, c.drain, 0, 0));
    EXPECT_EQ(Run("#usespecialmove(Hero, m, Orc)"), 1);
    EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kHealth], c.newHealth) << c.health << " - " << c.movePower;
    EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kPower], c.newPower) << c.power << " - " << c.drain;
  }
}

TEST_F(PluginSpecialMoveTest, ASourceThatCannotAffordEndsAtZeroAndTheMoveStillHits) {
  // 3 - 5 gives -2, which is raised to 0. There is no check beforehand whether the source can pay,
  // so the hit goes ahead in full.
  host.SetNumber("hero_sp!", 3);
  EXPECT_EQ(Run("#usespecialmove(Hero, fire, Orc)"), 1);
  EXPECT_EQ(host.Number("hero_sp!"), 0);
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kHealth], 40);
}

TEST_F(PluginSpecialMoveTest, PartyValuesAreCutTowardZeroBeforeUse) {
  // Both values have fractions, so a calculation on the uncut numbers would leave 35.9 instead of
  // 35. The unknown target keeps the hit out of the result.
  host.SetNumber("hero_sp!", 40.9);
  host.SetNumber("hero_maxsp!", 36.7);
  EXPECT_EQ(Run("#usespecialmove(Hero, fire, nobody)"), 1);
  EXPECT_EQ(host.Number("hero_sp!"), 35);  // 40 - 5, within 36
}

TEST_F(PluginSpecialMoveTest, AnEnemySourcePaysTheDrainAndAPartySourceTheCost) {
  // Cost 7 and drain 2 differ, so each result shows which amount was taken: Orc goes from 20 to
  // 18, Hero from 40 to 33.
  dir.Write("moves/m.spc", MoveFile(0, 7, 2, 0, 0));
  EXPECT_EQ(Run("#usespecialmove(Orc, m, nobody)"), 1);
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kPower], 18);
  EXPECT_EQ(Run("#usespecialmove(Hero, m, nobody)"), 1);
  EXPECT_EQ(host.Number("hero_sp!"), 33);
}

TEST_F(PluginSpecialMoveTest, ASourceFoundAndATargetNotOnlyPays) {
  EXPECT_EQ(Run("#usespecialmove(Hero, fire, Nobody)"), 1);
  EXPECT_EQ(host.Number("hero_sp!"), 35);
  const auto work = WorkCalls(host);
  // Party slot 4 is the last place searched. Ending there shows that the animation and status
  // texts are not even read without a target, and that the payment already made is not returned.
  EXPECT_EQ(work.back(), "ReadWorldText(PartyHandle,0,4)");
  EXPECT_THAT(host.CallsTo("ReadSpecialMoveText"), IsEmpty());
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), IsEmpty());
  EXPECT_THAT(host.CallsTo("WriteEnemyNumber"), IsEmpty());
}

TEST_F(PluginSpecialMoveTest, AnUnknownSourceEndsTheCommandBeforeAnyoneIsRead) {
  EXPECT_EQ(Run("#usespecialmove(Nobody, fire, Orc)"), 1);
  const auto work = WorkCalls(host);
  // Three calls load the move and ask for its folders, and nine look through four enemy and five
  // party slots. The move is thus loaded before the source is known, and the target is never
  // searched for.
  ASSERT_EQ(work.size(), 3u + 9u);
  EXPECT_EQ(work.back(), "ReadWorldText(PartyHandle,0,4)");
  EXPECT_THAT(host.messages, IsEmpty());
}

// The payment has to be written back before the target's values are read. If both steps worked
// from values read at the start, the hit would overwrite the payment and Orc would end with 17
// power instead of 14.
TEST_F(PluginSpecialMoveTest, AFighterThatIsBothSourceAndTargetPaysFirst) {
  EXPECT_EQ(Run("#usespecialmove(Orc, fire, ORC)"), 1);
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kPower], 14);  // 20 - 3 paid, then - 3 hit
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kHealth], 40);
  EXPECT_EQ(Run("#usespecialmove(Mage, fire, Mage)"), 1);
  EXPECT_EQ(host.Number("mage_sp!"), 32);  // 40 - 5 paid, then - 3 hit
  EXPECT_EQ(host.Number("mage_hp!"), 70);
}

TEST_F(PluginSpecialMoveTest, HandlesAreMatchedWithoutCaseAndWrittenLowerCase) {
  host.SetEnemyHandle(1, "BAT");
  // Keeps the status step from running. With an enemy as target it would set sm_target$ to the
  // source, and the check for bat below would find hero.
  host.moveTexts[SpecialMoveText::kStatusEffect] = u"";
  EXPECT_EQ(Run("#usespecialmove(hErO, fire, bAt)"), 1);
  EXPECT_EQ(host.Text("sm_target$"), "bat");
  EXPECT_EQ(host.Text("sm_source$"), "hero");
  EXPECT_EQ(Run("#usespecialmove(BAT, fire, HERO)"), 1);
  EXPECT_EQ(host.Text("target$"), "hero");
  EXPECT_EQ(host.Text("source$"), "bat");
}

TEST_F(PluginSpecialMoveTest, TheTargetKeywordNamesTheSource) {
  host.targetHandle = u"Orc";
  EXPECT_EQ(Run("#usespecialmove(TARGET, fire, Mage)"), 1);
  // The keyword is resolved before the move is loaded, through the same plug_target$ variable that
  // useitem uses. The handle it yields is then searched for like a written one, so Orc pays 3 of
  // its 20 power.
  EXPECT_EQ(WorkCalls(host)[0], "ExecScriptLine(#TargetHandle(plug_target$))");
  EXPECT_EQ(host.Text("source$"), "orc");
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kPower], 17);
}

TEST_F(PluginSpecialMoveTest, SpcIsAppendedUnlessTheNameContainsIt) {
  // The test for .spc looks anywhere in the name and respects case. FIRE.SPC therefore gets a
  // second extension, while my.spc.old gets none. Surrounding quotes are removed first.
  const struct {
    const char* argument;
    const char* loaded;
  } cases[] = {{"fire", "fire.spc"},      {"fire.spc", "fire.spc"},       {"FIRE.SPC", "FIRE.SPC.spc"},
               {"x.Spc", "x.Spc.spc"},   {"my.spc.old", "my.spc.old"},   {"\"fire\"", "fire.spc"}};
  for (const auto& c : cases) {
    host.Clear();
    // An unknown source is enough here, because the move is loaded before the source is looked up.
    EXPECT_EQ(Run(std::string("#usespecialmove(Nobody, ") + c.argument + ", Orc)"), 1);
    EXPECT_THAT(host.CallsTo("LoadSpecialMoveFile"), ElementsAre(std::string("LoadSpecialMoveFile(") + c.loaded + ")"));
  }
}

TEST_F(PluginSpecialMoveTest, AMissingMoveFileChangesNothingButTheBounds) {
  // A file that can't be read gives amounts of 0, but the hit is still carried out: 70 - 0 is
  // capped at 60. Power, at 20 of 30, is already within its bounds and stays.
  host.enemies[0].numbers[EnemyNumber::kHealth] = 70;  // above its maximum of 60
  EXPECT_EQ(Run("#usespecialmove(Hero, nofile, Orc)"), 1);
  EXPECT_EQ(host.Number("hero_sp!"), 40);
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kHealth], 60);
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kPower], 20);
}

// A device name is read as a move file that cannot be opened: the engine is
// still asked to load the move, and its amounts change nothing.
TEST_F(PluginSpecialMoveTest, ADeviceNameIsLoadedButNotRead) {
  const struct {
    const char* argument;
    const char* loaded;
  } cases[] = {{"COM1", "COM1.spc"},         {"CON", "CON.spc"},         {"nul.spc", "nul.spc"},
               {"LPT1.txt", "LPT1.txt.spc"}, {"AUX", "AUX.spc"},         {"CONIN$", "CONIN$.spc"},
               {"COM1 .spc", "COM1 .spc"}};
  for (const auto& c : cases) {
    // The file holds real amounts, so opening it would show: Hero would drop to 35, and Orc to 40
    // health and 17 power. Since nothing may change, the values need no reset between rounds.
    dir.Write(std::string("moves/") + c.loaded, MoveFile(10, 5, 3, 1, 1));  // a file here, a device on Windows
    host.Clear();
    host.SetText("move$", c.argument);  // as a script would hand over "CONIN$" or "COM1 .spc"
    EXPECT_EQ(Run("#usespecialmove(Hero, move$, Orc)"), 1);
    EXPECT_THAT(host.CallsTo("LoadSpecialMoveFile"), ElementsAre(std::string("LoadSpecialMoveFile(") + c.loaded + ")"));
    EXPECT_THAT(host.CallsTo("ReadPathSetting"), ElementsAre("ReadPathSetting(GameFolder)", "ReadPathSetting(MoveFolder)"));
    EXPECT_EQ(host.Number("hero_sp!"), 40) << c.argument;
    EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kHealth], 50) << c.argument;
    EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kPower], 20) << c.argument;
  }
}

TEST_F(PluginSpecialMoveTest, NoAnimationOrStatusWithoutTheirExtensions) {
  // Both extensions are matched with case, so these names count as having no animation and no
  // status effect.
  host.moveTexts[SpecialMoveText::kAnimation] = u"fire.ANM";
  host.moveTexts[SpecialMoveText::kStatusEffect] = u"burn.STE";
  EXPECT_EQ(Run("#usespecialmove(Hero, fire, Orc)"), 1);
  EXPECT_THAT(host.CallsTo("ExecScriptLine"), IsEmpty());
  // The position is read even though no animation follows; only the variables and the script line
  // depend on the extension.
  EXPECT_THAT(host.calls, Contains("ReadWorldNumber(EnemyY,0,0)"));
  EXPECT_FALSE(host.HasText("sm_anim$"));
  EXPECT_FALSE(host.HasText("sm_statusfx$"));
  EXPECT_EQ(host.Text("sm_target$"), "orc");
}

TEST_F(PluginSpecialMoveTest, AnEnemyTargetChangesOnlyThatEnemy) {
  EXPECT_EQ(Run("#usespecialmove(Bat, fire, Orc)"), 1);
  // The animation's coordinates are the only number variables written. Party values live in such
  // variables, so a write to one of them would appear here as well.
  EXPECT_THAT(host.CallsTo("WriteNumberVariable"),
              ElementsAre("WriteNumberVariable(smtx!,11)", "WriteNumberVariable(smty!,12)"));
  // Bat in slot 1 pays first and loses only power. The two writes of the hit then go to Orc in
  // slot 0, which shows that source and target slots are kept apart.
  EXPECT_THAT(host.CallsTo("WriteEnemyNumber"),
              ElementsAre("WriteEnemyNumber(Power,2,1)", "WriteEnemyNumber(Health,40,0)", "WriteEnemyNumber(Power,17,0)"));
  // One line is the animation, the other the status effect.
  EXPECT_EQ(host.CallsTo("ExecScriptLine").size(), 2u);
  EXPECT_EQ(host.Number("mage_hp!"), 80);
  EXPECT_EQ(host.Number("hero_hp!"), 80);
}

}  // namespace
}  // namespace dvtest
