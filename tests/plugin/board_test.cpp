// getbrightness, getdirection, getplayercoords.
#include "plugin_test.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets the three values getbrightness reads at one position; a, b and c follow the order Light1,
// Light2, Light3 in which they are read.
void SetBoard(RecordingHost& host, int x, int y, int a, int b, int c) {
  host.boardNumbers[{BoardNumber::kLight1, x, y}] = a;
  host.boardNumbers[{BoardNumber::kLight2, x, y}] = b;
  host.boardNumbers[{BoardNumber::kLight3, x, y}] = c;
}

TEST_F(PluginTest, BrightnessIsWrittenOnlyWhenTheThreeValuesAgree) {
  // In the three mixed cases a different value is the odd one out each time, so a comparison that
  // leaves out any of the three fails one of them. Zero and negative values are written like any
  // other when they agree.
  const struct {
    int a, b, c;
    bool written;
  } cases[] = {{128, 128, 128, true}, {128, 128, 64, false}, {64, 128, 128, false},
               {128, 64, 128, false}, {0, 0, 0, true},       {-5, -5, -5, true}};
  for (const auto& c : cases) {
    SetBoard(host, 1, 2, c.a, c.b, c.c);
    // 77 matches none of the case values, so finding it afterwards proves that nothing was
    // written.
    host.SetNumber("b!", 77);
    host.Clear();
    EXPECT_EQ(Run("#getbrightness(1, 2, b!)"), 1);
    EXPECT_THAT(host.CallsTo("ReadBoardNumber"),
                ElementsAre("ReadBoardNumber(Light1,1,2,1)", "ReadBoardNumber(Light2,1,2,1)", "ReadBoardNumber(Light3,1,2,1)"));
    EXPECT_EQ(host.Number("b!"), c.written ? c.a : 77) << c.a << "," << c.b << "," << c.c;
    EXPECT_THAT(host.messages, IsEmpty());
  }
}

// With differing values the variable must not even be created, for example with a zero in it.
TEST_F(PluginTest, BrightnessLeavesAnAbsentVariableAbsent) {
  SetBoard(host, 0, 0, 1, 2, 3);
  EXPECT_EQ(Run("#getbrightness(0, 0, b!)"), 1);
  EXPECT_FALSE(host.HasNumber("b!"));
}

// 3.9 and 2.2 must give position 3,2. Rounding would turn 3.9 into 4 and read a position for which
// no values were set.
TEST_F(PluginTest, BrightnessPositionFromVariablesIsCutTowardZero) {
  host.SetNumber("x!", 3.9);
  host.SetNumber("y!", 2.2);
  SetBoard(host, 3, 2, 200, 200, 200);
  EXPECT_EQ(Run("#getbrightness(x!, y!, b!)"), 1);
  // Calls 0 to 3 are name, argument list, count and the first ArgumentAt, so index 4 shows that x!
  // is resolved before the second argument is fetched.
  EXPECT_EQ(host.calls[4], "ReadNumberVariable(x!)");
  EXPECT_THAT(host.CallsTo("ReadBoardNumber"),
              ElementsAre("ReadBoardNumber(Light1,3,2,1)", "ReadBoardNumber(Light2,3,2,1)", "ReadBoardNumber(Light3,3,2,1)"));
  EXPECT_EQ(host.Number("b!"), 200);
}

// b! already holds 5. If the third argument were resolved like the first two, the command would
// write to something called "5" instead of b!.
TEST_F(PluginTest, BrightnessWritesToTheNamedVariableWithoutReadingIt) {
  host.SetNumber("b!", 5);
  SetBoard(host, 5, 5, 90, 90, 90);
  EXPECT_EQ(Run("#getbrightness(5, 5, b!)"), 1);
  EXPECT_THAT(host.CallsTo("ReadNumberVariable"), IsEmpty());
  EXPECT_THAT(host.CallsTo("WriteNumberVariable"), ElementsAre("WriteNumberVariable(b!,90)"));
}

TEST_F(PluginTest, DirectionWritesTheFacingWord) {
  const struct {
    int facing;
    const char* word;
  } cases[] = {{1, "South"}, {2, "West"}, {3, "North"}, {4, "East"}, {0, ""}, {5, ""}, {-1, ""}, {INT32_MAX, ""}};
  for (const auto& c : cases) {
    host.characterNumbers[{CharacterNumber::kFacing, 0, 0}] = c.facing;
    // The old text shows that an unknown facing still writes and clears the variable instead of
    // leaving it as it was.
    host.SetText("d$", "old");
    host.Clear();
    EXPECT_EQ(Run("#getdirection(d$)"), 1);
    EXPECT_THAT(host.calls, ElementsAre("ParseCommandName(#getdirection(d$))", "ParseArgumentList(#getdirection(d$))",
                                        "CountArguments(d$)", "ArgumentAt(d$,1)", "ArgumentType(d$)",
                                        "ReadCharacterNumber(Facing,0,0)",
                                        std::string("WriteTextVariable(d$,") + c.word + ")"));
    EXPECT_EQ(host.Text("d$"), c.word) << c.facing;
  }
}

// The kind test runs before the facing is read, so a refused line does not touch the character.
TEST_F(PluginTest, DirectionIntoANumericVariableFailsTheKindTest) {
  EXPECT_EQ(Run("#getdirection(d!)"), 1);
  EXPECT_THAT(host.messages, ElementsAre("Error: #GetDirection data types should be lit!"));
  EXPECT_THAT(host.CallsTo("ReadCharacterNumber"), IsEmpty());
}

TEST_F(PluginTest, PlayerCoordsWritesXThenY) {
  host.worldNumbers[{WorldNumber::kPartyX, 0, 2}] = 17;
  host.worldNumbers[{WorldNumber::kPartyY, 0, 2}] = -3;
  // 2.7 is cut to slot 2, the slot given coordinates above.
  host.SetNumber("slot!", 2.7);
  EXPECT_EQ(Run("#getplayercoords(slot!, px!, py!)"), 1);
  EXPECT_THAT(host.calls, testing::IsSupersetOf({"ReadWorldNumber(PartyX,0,2)", "ReadWorldNumber(PartyY,0,2)"}));
  EXPECT_THAT(host.CallsTo("WriteNumberVariable"),
              ElementsAre("WriteNumberVariable(px!,17)", "WriteNumberVariable(py!,-3)"));
  EXPECT_EQ(host.Number("px!"), 17.0);
  EXPECT_EQ(host.Number("py!"), -3.0);
}

// X is written first and Y second, so with one shared name the 8 is overwritten and 6 remains.
// Swapping the two writes would change what scripts see.
TEST_F(PluginTest, PlayerCoordsWithOneNameForBothKeepsY) {
  host.worldNumbers[{WorldNumber::kPartyX, 0, 0}] = 8;
  host.worldNumbers[{WorldNumber::kPartyY, 0, 0}] = 6;
  EXPECT_EQ(Run("#getplayercoords(0, p!, p!)"), 1);
  EXPECT_EQ(host.Number("p!"), 6);
}

// The plug-in does no range test on the slot: 99 and -7 go to the host unchanged, and what they
// mean is left to it.
TEST_F(PluginTest, PlayerCoordsPassesAnySlotOn) {
  host.worldNumbers[{WorldNumber::kPartyX, 0, 99}] = 1;
  host.worldNumbers[{WorldNumber::kPartyY, 0, -7}] = 1;
  EXPECT_EQ(Run("#getplayercoords(99, px!, py!)"), 1);
  EXPECT_EQ(Run("#getplayercoords(-7, px!, py!)"), 1);
  EXPECT_THAT(host.CallsTo("ReadWorldNumber"), ElementsAre("ReadWorldNumber(PartyX,0,99)", "ReadWorldNumber(PartyY,0,99)",
                                                          "ReadWorldNumber(PartyX,0,-7)", "ReadWorldNumber(PartyY,0,-7)"));
}

// Hero is a real party handle here, yet the command does not look it up; a handle is simply of the
// wrong kind.
TEST_F(PluginTest, PlayerCoordsWantsASlotNumberNotAHandle) {
  host.SetPartyHandle(0, "Hero");
  EXPECT_EQ(Run("#getplayercoords(Hero, px!, py!)"), 1);
  EXPECT_THAT(host.messages, ElementsAre("Error: #GetPlayerCoords data types should be num, num, num!"));
  EXPECT_FALSE(host.HasNumber("px!"));
}

}  // namespace
}  // namespace dvtest
