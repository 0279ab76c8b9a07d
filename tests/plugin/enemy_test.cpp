// getenemystats and putenemy.
#include <string>
#include <vector>

#include "plugin_test.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test runs one script line through Run and then checks what the scripted host recorded: the
// ordered call log, the variables and the world records. SetUp refills the host before each test,
// so slot 0 starts as Orc, slot 1 as Bat, and changes made by one test don't reach the next.
class PluginEnemyTest : public PluginTest {
 protected:
  TempDir dir;
  void SetUp() override { SetUpRichWorld(host, dir); }
};

TEST_F(PluginEnemyTest, StatsOfASlotAreWrittenUnderTheEnemysName) {
  Enemy big;
  big.name = u"Big Orc.v2";
  // Each number is different, so a value written under the wrong suffix shows up in the expected
  // calls.
  big.numbers = {{EnemyNumber::kHealth, 1}, {EnemyNumber::kMaxHealth, 2}, {EnemyNumber::kPower, 3}, {EnemyNumber::kMaxPower, 4}, {EnemyNumber::kFight, 5}, {EnemyNumber::kDefence, 6}, {EnemyNumber::kExperience, 13}, {EnemyNumber::kGold, 14}};
  // The codes between Defence and Experience are the engine's, never asked for.
  for (auto code = static_cast<int32_t>(EnemyNumber::kDefence) + 1; code < static_cast<int32_t>(EnemyNumber::kExperience);
       ++code) {
    // Fills codes 6 to 11 with 66 to 71. None of these values appears in the expected calls, so
    // reading one of these codes by mistake is noticed.
    big.numbers[EnemyNumber{code}] = 60 + code;
  }
  host.enemies[2] = big;
  EXPECT_EQ(Run("#getenemystats(whatever, 2)"), 1);
  // All eight numbers and the name are read before the first write, because the name forms the
  // start of each variable. Its space and dot are kept as they are.
  EXPECT_THAT(WorkCalls(host),
              ElementsAre("ReadEnemyNumber(Health,2)", "ReadEnemyNumber(MaxHealth,2)", "ReadEnemyNumber(Power,2)",
                          "ReadEnemyNumber(MaxPower,2)", "ReadEnemyNumber(Fight,2)", "ReadEnemyNumber(Defence,2)",
                          "ReadEnemyNumber(Experience,2)", "ReadEnemyNumber(Gold,2)", "ReadEnemyText(Name,2)",
                          "WriteNumberVariable(Big Orc.v2[health]!,1)", "WriteNumberVariable(Big Orc.v2[maxhealth]!,2)",
                          "WriteNumberVariable(Big Orc.v2[smpower]!,3)", "WriteNumberVariable(Big Orc.v2[maxsm]!,4)",
                          "WriteNumberVariable(Big Orc.v2[fight]!,5)", "WriteNumberVariable(Big Orc.v2[defence]!,6)",
                          "WriteNumberVariable(Big Orc.v2[experience]!,13)",
                          "WriteNumberVariable(Big Orc.v2[gold]!,14)"));
}

TEST_F(PluginEnemyTest, StatsOfASlotIgnoreTheFileArgument) {
  Run("#getenemystats(orc.ene, 1)");
  // The slot 1 log becomes the reference. Each later run must repeat it exactly, so a file
  // argument that had any effect on the work would break the equality.
  const auto first = WorkCalls(host);
  for (const char* other : {"bat.ene", "\"quoted\"", "x"}) {
    host.Clear();
    Run(std::string("#getenemystats(") + other + ", 1)");
    EXPECT_EQ(WorkCalls(host), first) << other;
  }
  EXPECT_THAT(host.CallsTo("LoadEnemyFile"), IsEmpty());
  EXPECT_EQ(host.Number("Bat[gold]!"), 1);
}

TEST_F(PluginEnemyTest, MinusOneBorrowsSlotZeroAndPutsItsEnemyBack) {
  host.SetNumber("n!", -1.5);  // cut toward zero: -1
  for (const char* line : {"#getenemystats(bat.ene, -1)", "#getenemystats(bat.ene, n!)"}) {
    host.Clear();
    EXPECT_EQ(Run(line), 1);
    const auto work = WorkCalls(host);
    // Twenty calls are one handle read, one load, eight number reads, one name read, eight writes
    // and the load that puts the old enemy back. The assertion stops the test here if the count
    // differs, because the checks below index up to 19.
    ASSERT_EQ(work.size(), 20u) << line;
    EXPECT_EQ(work[0], "ReadWorldText(EnemyHandle,0,0)");
    EXPECT_EQ(work[1], "LoadEnemyFile(bat.ene,0)");
    EXPECT_EQ(work[2], "ReadEnemyNumber(Health,0)");
    EXPECT_EQ(work[10], "ReadEnemyText(Name,0)");
    EXPECT_EQ(work[11], "WriteNumberVariable(Bat[health]!,10)");
    // The handle read in the first step serves as the file name of the last one. Slot 0 is
    // restored by loading, not by writing a handle, which is why no WriteWorldText may appear.
    EXPECT_EQ(work[19], "LoadEnemyFile(Orc,0)");
    EXPECT_THAT(host.CallsTo("WriteWorldText"), IsEmpty());
  }
}

TEST_F(PluginEnemyTest, MinusOneRestoresAlsoAnEmptyHandle) {
  host.SetEnemyHandle(0, "");
  EXPECT_EQ(Run("#getenemystats(bat.ene, -1)"), 1);
  // An empty handle does not skip the restoring step: the load is still issued, with an empty
  // name.
  EXPECT_EQ(host.calls.back(), "LoadEnemyFile(,0)");
  EXPECT_EQ(host.Number("Bat[maxhealth]!"), 10);
}

TEST_F(PluginEnemyTest, TheEnemyInSlotZeroIsThereAgainAfterwards) {
  host.SetEnemyHandle(0, "orc.ene");  // a handle the engine loads as a file
  EXPECT_EQ(Run("#getenemystats(bat.ene, -1)"), 1);
  EXPECT_EQ(host.enemies[0].name, u"Orc");
  // Health tells the two enemies apart: 50 is Orc's, while Bat, which occupied the slot during the
  // command, has 10.
  EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kHealth], 50);
  EXPECT_EQ(host.loadedEnemyFile[0], u"orc.ene");
  EXPECT_EQ(host.Number("Bat[health]!"), 10);
}

TEST_F(PluginEnemyTest, LaterCallsOverwriteAndDifferentEnemiesDoNotCollide) {
  Run("#getenemystats(x, 0)");
  Run("#getenemystats(x, 1)");
  EXPECT_EQ(host.Number("Orc[health]!"), 50);
  EXPECT_EQ(host.Number("Bat[health]!"), 10);
  // The variables are copies taken when the command runs. This change reaches Orc[health]! only
  // through the next call, which writes 3 over 50, while the unchanged gold is written again as
  // 15.
  host.enemies[0].numbers[EnemyNumber::kHealth] = 3;
  Run("#getenemystats(x, 0)");
  EXPECT_EQ(host.Number("Orc[health]!"), 3);
  EXPECT_EQ(host.Number("Orc[gold]!"), 15);
}

TEST_F(PluginEnemyTest, PutEnemyPlacesRecordsAndDrawsInOrder) {
  host.SetNumber("y!", 2);
  host.SetNumber("s!", 1);
  EXPECT_EQ(Run("#putenemy(bat.ene, 3.7, y!, s!)"), 1);
  // The file is loaded first because the handle stored in the world is the name found in it, Bat,
  // not bat.ene. #DrawEnemy is given variable names, so the three variables must be written before
  // it and can be killed only afterwards. The x of 3.7 is cut to 3.
  EXPECT_THAT(WorkCalls(host),
              ElementsAre("LoadEnemyFile(bat.ene,1)", "ReadEnemyText(Name,1)", "WriteWorldText(EnemyHandle,0,1,Bat)",
                          "WriteWorldNumber(EnemyX,0,1,3)", "WriteWorldNumber(EnemyY,0,1,2)",
                          "WriteTextVariable(enemyname$,bat.ene)", "WriteNumberVariable(ex!,3)",
                          "WriteNumberVariable(ey!,2)", "ExecScriptLine(#DrawEnemy(enemyname$,ex!,ey!))",
                          "ExecScriptLine(#Kill(enemyname$))", "ExecScriptLine(#Kill(ex!))",
                          "ExecScriptLine(#Kill(ey!))"));
  EXPECT_EQ((host.worldTexts[{WorldText::kEnemyHandle, 0, 1}]), u"Bat");
  EXPECT_EQ((host.worldNumbers[{WorldNumber::kEnemyX, 0, 1}]), 3);
}

TEST_F(PluginEnemyTest, PutEnemyLeavesNoVariablesBehindAndDrawsTheResolvedFile) {
  // These older values are not preserved: the command overwrites all three variables and then
  // kills them.
  host.SetText("enemyname$", "old");
  host.SetNumber("ex!", 99);
  host.SetNumber("ey!", 98);
  host.SetText("file$", "bat.ene");
  std::string drawnName;
  double drawnX = -1, drawnY = -1;
  // The variables no longer exist once Run returns, so they are sampled while the draw line
  // executes. The prefix test skips the #Kill lines. The starting values of -1 would show that no
  // draw took place.
  host.onScriptLine = [&](const std::u16string& line) {
    if (line.rfind(u"#DrawEnemy", 0) != 0) return;
    drawnName = host.Text("enemyname$");
    drawnX = host.Number("ex!");
    drawnY = host.Number("ey!");
  };
  EXPECT_EQ(Run("#putenemy(file$, 4, 5, 0)"), 1);
  EXPECT_EQ(drawnName, "bat.ene");
  EXPECT_EQ(drawnX, 4);
  EXPECT_EQ(drawnY, 5);
  EXPECT_FALSE(host.HasText("enemyname$"));
  EXPECT_FALSE(host.HasNumber("ex!"));
  EXPECT_FALSE(host.HasNumber("ey!"));
}

TEST_F(PluginEnemyTest, PutEnemyPassesAnySlotOn) {
  // Slot 17 lies beyond the four slots counted by kEnemySlots, yet it reaches the engine unchanged
  // and no message is raised.
  EXPECT_EQ(Run("#putenemy(orc.ene, 0, 0, 17)"), 1);
  EXPECT_EQ(WorkCalls(host)[0], "LoadEnemyFile(orc.ene,17)");
  EXPECT_THAT(host.messages, IsEmpty());
}

}  // namespace
}  // namespace dvtest
