// Exports and dispatch: names, unknown commands, the life cycle of the host
// table, and hosts whose table lacks services.
#include <array>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "plugin_test.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Spelled exactly as the plug-in must know them, in lower case; the query tests derive their wrong
// spellings from this list.
const char* const kNames[] = {"getbrightness",  "useitem",  "getequip", "getdirection",    "getenemystats",
                              "usespecialmove", "putenemy", "getitems", "getspecialmoves", "getplayercoords"};

TEST(PluginQuery, AnswersOneForEachOfTheTenNames) {
  for (const char* name : kNames) EXPECT_EQ(DVPlugQuery(name), 1) << name;
}

TEST(PluginQuery, AnswersZeroForAnyOtherSpelling) {
  // No host is installed: a query must not need one.
  for (const std::string name : kNames) {
    // Index 0 and index 3 are lower-case letters in all ten names, so the arithmetic always gives
    // the matching capital.
    std::string capital = name;
    capital[0] = static_cast<char>(capital[0] - 'a' + 'A');
    std::string inner = name;
    inner[3] = static_cast<char>(inner[3] - 'a' + 'A');
    // Around each name: a changed letter, the leading #, spaces, an argument list, a letter too
    // many and a letter too few. A query must match the bare name exactly.
    for (const std::string& variant :
         {capital, inner, "#" + name, name + " ", " " + name, name + "(1)", name + "s", name.substr(1)}) {
      EXPECT_EQ(DVPlugQuery(variant.c_str()), 0) << variant;
    }
  }
  for (const char* other : {"", "#", "get", "usespecialmoves", "GETITEMS"}) EXPECT_EQ(DVPlugQuery(other), 0) << other;
  // A null name is answered with 0 and must not be read.
  EXPECT_EQ(DVPlugQuery(nullptr), 0);
  ExpectBalanced();
}

// The value must come back unchanged over the whole 32-bit range, sign included.
TEST(PluginFunctionPtr, ReturnsItsArgument) {
  for (int32_t v : {0, 1, -1, 42, INT_MIN, INT_MAX, 0x12345678}) EXPECT_EQ(FunctionPtr(v), v);
}

// Several lines are near misses of real commands. The host parses the name, the plug-in finds no
// match, and the line is left for others without a message.
TEST_F(PluginTest, UnknownCommandMakesOneHostCallAndAnswersZero) {
  for (const char* line : {"#foo(1,2)", "#", "", "plain words", "#getbrightnes(1,2,a!)", "#getitemsx(menu,Hero)",
                           "#kill(x!)", "#get items(menu, Hero)"}) {
    host.Clear();
    EXPECT_EQ(Run(line), 0) << line;
    EXPECT_THAT(host.calls, ElementsAre("ParseCommandName(" + std::string(line) + ")")) << line;
  }
}

TEST_F(PluginTest, BeginAndEndChangeNothing) {
  TempDir dir;
  SetUpRichWorld(host, dir);
  Run("#getplayercoords(0, px!, py!)");
  // Kept as the reference: the same line run after the Begin and End calls must make the same host
  // calls in the same order.
  const auto before = host.calls;
  for (int i = 0; i < 3; ++i) {
    DVPlugEnd();
    DVPlugBegin();
    DVPlugEnd();
  }
  // Begin is now called twice with no End between, and DVPlugInit is not called again, so the
  // table from before must still be in use.
  DVPlugBegin();
  DVPlugBegin();
  host.Clear();
  EXPECT_EQ(Run("#getplayercoords(0, px!, py!)"), 1);
  EXPECT_EQ(host.calls, before);
}

TEST_F(PluginTest, ExecuteBeforeInitAnswersZeroAndCallsNothing) {
  // A full table of null entries overwrites whatever was installed earlier, which brings the
  // plug-in to the state it has before its first init.
  std::array<void*, dv::kHostTableSize> none{};
  EXPECT_EQ(DVPlugInit(none.data(), dv::kHostTableSize), 1);
  for (const char* line : {"#getdirection(d$)", "#foo()", ""}) EXPECT_EQ(Run(line), 0);
  EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(PluginTest, InitWithNoEntriesCopiesNothing) {
  std::array<void*, dv::kHostTableSize> none{};
  // Empties the table first. If Install(0) or Install(-5) copied even the entry that parses names,
  // a host call would be recorded.
  DVPlugInit(none.data(), dv::kHostTableSize);
  host.Install(0);
  EXPECT_EQ(Run("#getdirection(d$)"), 0);
  host.Install(-5);
  EXPECT_EQ(Run("#getdirection(d$)"), 0);
  // A null table with a positive count must not be read; init still answers 1 and the entries stay
  // null.
  EXPECT_EQ(DVPlugInit(nullptr, 40), 1);
  EXPECT_EQ(Run("#getdirection(d$)"), 0);
  EXPECT_THAT(host.calls, IsEmpty());
}

TEST_F(PluginTest, InitWithALongerCountReadsNoMoreThanTheTable) {
  // The array below has exactly the table's size: reading past it would be
  // caught by the address sanitizer.
  host.Install(100000);
  host.characterNumbers[{CharacterNumber::kFacing, 0, 0}] = 1;
  // The entries inside the table must still have been taken despite the oversized count.
  EXPECT_EQ(Run("#getdirection(d$)"), 1);
  EXPECT_EQ(host.Text("d$"), "South");
}

// Every service each command may call on some path, whether or not a given
// run reaches it: a host table without one of them must not run the command.
std::set<int> NeededServices(std::string_view command) {
  using namespace dv;
  // Shared by all ten commands. ShowDebugText belongs to it even though a good line shows no
  // message.
  const std::set<int> argumentTest = {kParseArgumentList, kCountArguments, kArgumentAt, kArgumentType, kShowDebugText};
  const std::set<int> resolve = {kReadNumberVariable, kReadTextVariable};
  const std::set<int> targetWord = {kExecScriptLine, kReadTextVariable};
  const std::set<int> partyLookup = {kReadWorldText};
  const std::set<int> moveFile = {kReadPathSetting};
  // Each entry joins shared groups with the command's own services. getdirection has no resolve
  // group because its only argument is used as a name and is not read. A service may appear in
  // more than one group; the set built below keeps it once.
  const std::map<std::string_view, std::vector<std::set<int>>> parts = {
      {"getbrightness", {argumentTest, resolve, {kReadBoardNumber, kWriteNumberVariable}}},
      {"useitem", {argumentTest, resolve, targetWord}},
      {"getequip", {argumentTest, resolve, partyLookup, {kWriteTextVariable}}},
      {"getdirection", {argumentTest, {kReadCharacterNumber, kWriteTextVariable}}},
      {"getenemystats",
       {argumentTest, resolve,
        {kReadWorldText, kLoadEnemyFile, kReadEnemyNumber, kReadEnemyText, kWriteNumberVariable}}},
      {"usespecialmove",
       {argumentTest, resolve, targetWord, moveFile,
        {kLoadSpecialMoveFile, kReadWorldText, kReadEnemyNumber, kWriteEnemyNumber, kReadCharacterText,
         kWriteNumberVariable, kWriteTextVariable, kReadSpecialMoveText, kReadWorldNumber}}},
      {"putenemy",
       {argumentTest, resolve,
        {kLoadEnemyFile, kReadEnemyText, kWriteWorldText, kWriteWorldNumber, kWriteTextVariable,
         kWriteNumberVariable, kExecScriptLine}}},
      {"getitems", {argumentTest, resolve, partyLookup, {kLoadItemFile, kReadItemNumber, kWriteTextVariable}}},
      {"getspecialmoves", {argumentTest, resolve, partyLookup, moveFile, {kReadCharacterText, kWriteTextVariable}}},
      {"getplayercoords", {argumentTest, resolve, {kReadWorldNumber, kWriteNumberVariable}}},
  };
  std::set<int> needed;
  // at() throws for a command without an entry, so a new line in FullLines fails here until its
  // services are listed.
  for (const std::set<int>& part : parts.at(command)) needed.insert(part.begin(), part.end());
  return needed;
}

// First runs each full line with all services to record its calls, then again once per slot with
// that slot missing, and compares.
TEST(PluginMissingServices, ACommandWhoseServiceIsMissingAnswersZeroAndCallsNothingMore) {
  for (const FullLine& full : FullLines()) {
    const std::set<int> needed = NeededServices(full.command);
    std::vector<std::string> fullCalls;
    {
      TempDir dir;
      RecordingHost host;
      SetUpRichWorld(host, dir);
      ASSERT_EQ(DVPlugExecute(full.line), 1) << full.line;
      ASSERT_THAT(host.messages, IsEmpty()) << full.line;
      // Copied out because the host that recorded the calls ends with this block.
      fullCalls = host.calls;
      // The name is parsed before any command is known.
      for (const auto& call : fullCalls) {
        if (SlotOf(call) == dv::kParseCommandName) continue;
        // Checks one direction only: what was called must be listed. The loop below checks the
        // other, since a listed service that was not really required would let the line run.
        EXPECT_TRUE(needed.count(SlotOf(call))) << call << " is not among the services of " << full.command;
      }
    }
    for (int slot = 0; slot < dv::kHostTableSize; ++slot) {
      TempDir dir;
      RecordingHost host;
      SetUpRichWorld(host, dir);
      // Installs the table again at full length with just this one slot left empty.
      host.Install(dv::kHostTableSize, {static_cast<dv::HostSlot>(slot)});
      const int32_t answer = DVPlugExecute(full.line);
      ExpectBalanced(full.line);
      // Three outcomes: without the name service nothing can start; without a needed one only the
      // name is parsed, so no command stops halfway through its changes; without any other the run
      // must not differ at all.
      if (slot == dv::kParseCommandName) {
        EXPECT_EQ(answer, 0);
        EXPECT_THAT(host.calls, IsEmpty()) << full.line;
      } else if (needed.count(slot)) {
        EXPECT_EQ(answer, 0) << full.line << " without slot " << slot;
        EXPECT_THAT(host.calls, ElementsAre("ParseCommandName(" + std::string(full.line) + ")"))
            << full.line << " without slot " << slot;
      } else {
        EXPECT_EQ(answer, 1) << full.line << " without unused slot " << slot;
        EXPECT_EQ(host.calls, fullCalls) << full.line << " without unused slot " << slot;
      }
    }
  }
}

TEST(PluginMissingServices, AShortTableServesOnlyTheCommandsItCovers) {
  // Table lengths around the last slot of the name, of the argument test and
  // of the whole table.
  const int32_t lengths[] = {0, 5, dv::kParseCommandName, dv::kParseCommandName + 1, dv::kShowDebugText,
                             dv::kShowDebugText + 1, dv::kReadBoardNumber, dv::kReadBoardNumber + 1,
                             dv::kHostTableSize};
  for (int32_t count : lengths) {
    TempDir dir;
    RecordingHost host;
    SetUpRichWorld(host, dir);
    host.Install(count);
    // getplayercoords calls slots up to ArgumentType and ShowDebugText.
    const int32_t answer = DVPlugExecute("#getplayercoords(0, px!, py!)");
    ExpectBalanced();
    EXPECT_EQ(answer, count > dv::kShowDebugText ? 1 : 0) << count;
    if (count > dv::kShowDebugText) {
      EXPECT_EQ(host.Number("px!"), 4);
    } else {
      EXPECT_FALSE(host.HasNumber("px!"));
      // A table that reaches ParseCommandName allows that one call; a shorter one allows none.
      EXPECT_LE(host.calls.size(), 1u);
    }
  }
}

}  // namespace
}  // namespace dvtest
