// The argument test that opens every command: counts, fetching, resolution
// and kinds, with each command's exact messages.
#include <string>
#include <vector>

#include "plugin_test.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One command's two bad lines with the exact text the host must show for each. Both message tests
// below walk the same table, so one entry covers a command in both of them.
struct MessageCase {
  const char* wrongCount;    // a line with the wrong number of arguments
  const char* countMessage;
  // The count must be right here, because the count is tested first and a wrong one would hide the
  // kind message.
  const char* wrongKind;     // right count, one argument of the wrong kind
  const char* kindMessage;
  // Number of arguments the command takes, which is also how many ArgumentAt and ArgumentType
  // calls the wrongKind line must cause.
  int count;
};

// The messages are compared whole, so wording and spacing count: #GetSpecialMoves says "requires"
// where the other entries say "required", and some kind lists have no space after the commas.
const MessageCase kMessageCases[] = {
    {"#getbrightness(1, 2)", "Error: #GetBrightness required 3 data elements!",
     "#getbrightness(1, 2, b$)", "Error: #GetBrightness data types should be num, num, num!", 3},
    {"#useitem(a, b)", "Error: #UseItem required 3 data elements!",
     "#useitem(a, 2, c)", "Error: #UseItem data types should be lit,lit,lit!", 3},
    {"#getenemystats(orc.ene)", "Error: #GetEnemyStats required 2 data elements!",
     "#getenemystats(orc.ene, orc)", "Error: #GetEnemyStats data types should be lit, num!", 2},
    {"#getequip(Hero, 1, e$, x)", "Error: #GetEquip required 3 data elements!",
     "#getequip(Hero, 1, e!)", "Error: #GetEquip data types should be lit, num, lit!", 3},
    {"#getdirection(a$, b$)", "Error: #GetDirection required 1 data elements!",
     "#getdirection(d!)", "Error: #GetDirection data types should be lit!", 1},
    {"#usespecialmove()", "Error: #UseSpecialMove required 3 data elements!",
     "#usespecialmove(Hero, 5, Orc)", "Error: #UseSpecialMove data types should be lit,lit,lit!", 3},
    {"#getitems(menu, Hero, x)", "Error: #GetItems required 2 data elements!",
     "#getitems(1, Hero)", "Error: #GetItems data types should be lit,lit!", 2},
    {"#getspecialmoves(menu)", "Error: #GetSpecialMoves requires 2 data elements!",
     "#getspecialmoves(menu, 3)", "Error: #GetSpecialMoves data types should be lit,lit!", 2},
    {"#putenemy(orc.ene, 1, 2)", "Error: #PutEnemy required 4 data elements!",
     "#putenemy(orc.ene, 1, two, 0)", "Error: #PutEnemy data types should be lit, num, num, num!", 4},
    {"#getplayercoords(0, x!, y!, z!)", "Error: #GetPlayerCoords required 3 data elements!",
     "#getplayercoords(Hero, x!, y!)", "Error: #GetPlayerCoords data types should be num, num, num!", 3},
};

// Services that change the game or variables; none may run after a failed test.
bool ChangesSomething(const std::string& call) {
  // Recorded calls begin with the service name, so one prefix covers a family: "Write" matches
  // both WriteTextVariable(...) and WriteWorldNumber(...). rfind with position 0 looks only at the
  // start of the call.
  for (const char* prefix : {"Write", "Load", "ExecScriptLine"}) {
    if (call.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// A refused line still answers 1, because the command was recognised; only the message tells the
// script writer that nothing was done.
TEST_F(PluginTest, AWrongCountShowsTheCountMessageAndFetchesNothing) {
  for (const MessageCase& c : kMessageCases) {
    // Drops what the previous case recorded; otherwise the exact lists below would also hold its
    // message and calls. Variables set in the host survive this.
    host.Clear();
    EXPECT_EQ(Run(c.wrongCount), 1) << c.wrongCount;
    EXPECT_THAT(host.messages, ElementsAre(c.countMessage));
    EXPECT_THAT(host.CallsTo("ArgumentAt"), IsEmpty()) << c.wrongCount;
    EXPECT_THAT(host.CallsTo("ArgumentType"), IsEmpty()) << c.wrongCount;
    // The four calls are name, argument list, count and message. This is an ASSERT because the
    // next lines index into the list.
    ASSERT_EQ(host.calls.size(), 4u) << c.wrongCount;
    EXPECT_EQ(host.calls[1].rfind("ParseArgumentList(", 0), 0u);
    EXPECT_EQ(host.calls[2].rfind("CountArguments(", 0), 0u);
  }
}

TEST_F(PluginTest, AWrongKindShowsTheKindMessageAfterEveryArgumentWasFetched) {
  for (const MessageCase& c : kMessageCases) {
    host.Clear();
    EXPECT_EQ(Run(c.wrongKind), 1) << c.wrongKind;
    EXPECT_THAT(host.messages, ElementsAre(c.kindMessage));
    EXPECT_EQ(host.CallsTo("ArgumentAt").size(), static_cast<size_t>(c.count)) << c.wrongKind;
    EXPECT_EQ(host.CallsTo("ArgumentType").size(), static_cast<size_t>(c.count)) << c.wrongKind;
    // The message must be the very last call, so the command stops at the failed kind test.
    EXPECT_EQ(host.calls.back(), std::string("ShowDebugText(") + c.kindMessage + ")");
    for (const auto& call : host.calls) EXPECT_FALSE(ChangesSomething(call)) << c.wrongKind << ": " << call;
  }
}

// Pins the whole order of calls: each argument is fetched and, where the command wants its value,
// resolved before the next is fetched; the kinds are asked only after that.
TEST_F(PluginTest, BrightnessWithATextSecondArgumentFetchesAndResolvesBeforeTheKindTest) {
  // 4.5 reaches the kind test as "4", because the variable is replaced by its value cut to a whole
  // number.
  host.SetNumber("a!", 4.5);
  EXPECT_EQ(Run("#getbrightness(a!, \"word\", v!)"), 1);
  EXPECT_THAT(host.calls, ElementsAre("ParseCommandName(#getbrightness(a!, \"word\", v!))",
                                      "ParseArgumentList(#getbrightness(a!, \"word\", v!))",
                                      "CountArguments(a!, \"word\", v!)",
                                      "ArgumentAt(a!, \"word\", v!,1)", "ReadNumberVariable(a!)",
                                      "ArgumentAt(a!, \"word\", v!,2)",
                                      "ArgumentAt(a!, \"word\", v!,3)",
                                      "ArgumentType(4)", "ArgumentType(word)", "ArgumentType(v!)",
                                      "ShowDebugText(Error: #GetBrightness data types should be num, num, num!)"));
  // The third argument is a name to write to, so it is not read, and the failed test must not
  // create it.
  EXPECT_FALSE(host.HasNumber("v!"));
}

// The first argument is already wrong (1 where lit is wanted), yet all four kinds are asked, and
// the several mismatches give one message.
TEST_F(PluginTest, EveryArgumentKindIsAskedEvenAfterAMismatch) {
  EXPECT_EQ(Run("#putenemy(1, x, y, z)"), 1);
  EXPECT_THAT(host.CallsTo("ArgumentType"),
              ElementsAre("ArgumentType(1)", "ArgumentType(x)", "ArgumentType(y)", "ArgumentType(z)"));
  EXPECT_THAT(host.messages, ElementsAre("Error: #PutEnemy data types should be lit, num, num, num!"));
}

TEST_F(PluginTest, TheKindOfAResolvedArgumentIsTheKindOfItsValue) {
  struct Case {
    const char* line;
    bool passes;
  };
  host.SetNumber("seven!", 7);
  host.SetText("word$", "Hero");
  host.SetText("digits$", "3");
  // The text "3" in digits$ counts as num, while "Hero" in word$ counts as lit. A quoted "seven!"
  // is still resolved to 7.
  const Case cases[] = {
      {"#getplayercoords(seven!, x!, y!)", true},
      {"#getplayercoords(word$, x!, y!)", false},
      {"#getplayercoords(digits$, x!, y!)", true},
      {"#getplayercoords(\"seven!\", x!, y!)", true},
      {"#getenemystats(word$, seven!)", true},
      {"#getenemystats(seven!, word$)", false},
  };
  for (const Case& c : cases) {
    host.Clear();
    EXPECT_EQ(Run(c.line), 1);
    // Run answers 1 for passing and failing lines alike, so an empty message list is what marks a
    // pass.
    EXPECT_EQ(host.messages.empty(), c.passes) << c.line;
  }
  host.Clear();
  // Beyond passing the test, the text "3" must also be used as the number 3, here as the slot.
  Run("#getplayercoords(digits$, x!, y!)");
  EXPECT_THAT(host.CallsTo("ReadWorldNumber"), ElementsAre("ReadWorldNumber(PartyX,0,3)", "ReadWorldNumber(PartyY,0,3)"));
}

TEST_F(PluginTest, RawArgumentsAreTestedAndUsedAsWritten) {
  // getplayercoords takes arguments 2 and 3 raw: "a$" stays a name, of kind lit.
  host.SetText("a$", "5");
  // a$ holds "5", which would pass as num if it were read; the kind message shows that the name
  // itself was tested.
  EXPECT_EQ(Run("#getplayercoords(0, a$, b!)"), 1);
  EXPECT_THAT(host.messages, ElementsAre("Error: #GetPlayerCoords data types should be num, num, num!"));
  EXPECT_THAT(host.CallsTo("ReadTextVariable"), IsEmpty());
  EXPECT_THAT(host.CallsTo("ArgumentType"), ElementsAre("ArgumentType(0)", "ArgumentType(a$)", "ArgumentType(b!)"));
}

TEST_F(PluginTest, ManyArgumentsFailTheCountAndFetchNone) {
  std::string line = "#getdirection(";
  // Builds a,a,...,a with 10000 arguments, putting a comma before each one except the first.
  for (int i = 0; i < 10000; ++i) line += (i ? ",a" : "a");
  line += ")";
  EXPECT_EQ(Run(line), 1);
  EXPECT_THAT(host.messages, ElementsAre("Error: #GetDirection required 1 data elements!"));
  EXPECT_THAT(host.CallsTo("ArgumentAt"), IsEmpty());

  // The line really has two arguments, but the host is made to report another count. The answer
  // must be compared for equality with 2; a negative or huge one must not lead to a fetch.
  for (int32_t answer : {10000, -1, 0, INT32_MIN, INT32_MAX}) {
    host.Clear();
    host.countAnswer = answer;
    EXPECT_EQ(Run("#getitems(menu, Hero)"), 1);
    EXPECT_THAT(host.messages, ElementsAre("Error: #GetItems required 2 data elements!")) << answer;
    EXPECT_THAT(host.CallsTo("ArgumentAt"), IsEmpty());
  }
}

}  // namespace
}  // namespace dvtest
