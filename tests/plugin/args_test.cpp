// Argument access and text conversion, seen through whole lines: resolution,
// quotes, the target keyword, party lookup, integer values and the 8/16-bit
// conversions at the host table.
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "plugin_test.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

bool StartsWith(const std::string& call, std::string_view service) { return call.rfind(service, 0) == 0; }

// The calls made while argument n was resolved: those after its ArgumentAt
// and before the next ArgumentAt or the first kind check.
std::vector<std::string> ResolveCalls(const RecordingHost& host, int n) {
  const std::string ownFetch = "," + std::to_string(n) + ")";
  std::vector<std::string> out;
  bool inside = false;
  for (const std::string& call : host.calls) {
    const bool boundary = StartsWith(call, "ArgumentAt(") || StartsWith(call, "ArgumentType(");
    if (inside && boundary) break;
    if (inside) out.push_back(call);
    if (StartsWith(call, "ArgumentAt(") && call.ends_with(ownFetch)) inside = true;
  }
  return out;
}

// Argument n as the plug-in handed it to the kind check, after fetching and
// resolving it.
std::string CheckedArgument(const RecordingHost& host, std::size_t n) {
  const std::vector<std::string> checks = host.CallsTo("ArgumentType");
  if (checks.size() < n) return "<argument " + std::to_string(n) + " never checked>";
  const std::string& call = checks[n - 1];
  const std::size_t open = std::string_view("ArgumentType(").size();
  return call.substr(open, call.size() - open - 1);
}

// An argument written in quotes reaches the plug-in exactly as given, blanks,
// commas and quotes included, once the host has cut the list.
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

TEST_F(PluginTest, NumericVariablesResolveToWholeNumbers) {
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2.9, "2"},           {-2.9, "-2"},          {0.4, "0"},          {-0.4, "0"},
      {0.0, "0"},           {-0.0, "0"},           {7, "7"},            {4294967296.0 + 5, "5"},
      {2147483647, "2147483647"},  {2147483648.0, "-2147483648"}, {-2147483648.0, "-2147483648"},
      {-2147483649.0, "2147483647"}, {4294967295.0, "-1"},       {123456789.99, "123456789"},
      {kNaN, "0"},          {kInf, "0"},           {-kInf, "0"},        {9223372036854775808.0, "0"},
      {-9223372036854775808.0, "0"}, {1e300, "0"},  {9223372036854774784.0, "-1024"},
  };
  for (const auto& c : cases) {
    host.SetNumber("v!", c.value);
    host.Clear();
    EXPECT_EQ(Run("#getplayercoords(v!, x!, y!)"), 1) << c.value;
    EXPECT_THAT(ResolveCalls(host, 1), ElementsAre("ReadNumberVariable(v!)")) << c.value;
    EXPECT_EQ(CheckedArgument(host, 1), c.text) << c.value;
    const std::string slot = c.text;
    EXPECT_THAT(host.CallsTo("ReadWorldNumber"),
                ElementsAre("ReadWorldNumber(PartyX,0," + slot + ")", "ReadWorldNumber(PartyY,0," + slot + ")"))
        << c.value;
  }
}

TEST_F(PluginTest, ResolutionReachesTheHostThroughAWholeLine) {
  host.SetNumber("s!", -2.9);
  EXPECT_EQ(Run("#getplayercoords(s!, x!, y!)"), 1);
  EXPECT_THAT(host.CallsTo("ReadWorldNumber"), ElementsAre("ReadWorldNumber(PartyX,0,-2)", "ReadWorldNumber(PartyY,0,-2)"));
}

TEST_F(PluginTest, TextVariablesResolveToTheirValueUnchanged) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {{"word", "word"}, {"\"quoted\"", "\"quoted\""}, {"other!", "other!"}, {"more$", "more$"}, {"", ""}};
  host.SetNumber("other!", 9);
  for (const auto& c : cases) {
    host.SetText("t$", c.value);
    host.Clear();
    EXPECT_EQ(Run("#putenemy(t$, 1, 2, 0)"), 1) << c.value;
    EXPECT_THAT(ResolveCalls(host, 1), ElementsAre("ReadTextVariable(t$)")) << "resolved only once: " << c.value;
    EXPECT_EQ(CheckedArgument(host, 1), c.expected);
  }
}

TEST_F(PluginTest, OtherArgumentsResolveToThemselvesWithoutAHostCall) {
  for (const char* a : {"", "abc", "12", "a!b", "a$b", "!x", "\"q!\"", " "}) {
    host.Clear();
    EXPECT_EQ(Run("#putenemy(" + Quoted(a) + ", 1, 2, 0)"), 1) << a;
    EXPECT_THAT(ResolveCalls(host, 1), IsEmpty()) << a;
    EXPECT_EQ(CheckedArgument(host, 1), a);
  }
}

// The third argument of getequip is taken as written and names the variable
// the equipment is written to.
TEST_F(PluginTest, FetchingRemovesOneQuoteAtEachEnd) {
  host.SetPartyHandle(0, "Hero");
  host.SetWorldText(WorldText::kEquipment, 0, 0, "sword");
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"word\"", "word"}, {"\"\"word\"\"", "\"word\""}, {"\"", ""}, {"\"\"", ""}, {"", ""},
      {"a\"b", "a\"b"},     {"\"abc", "abc"},             {"abc\"", "abc"}, {"\"a\"b\"", "a\"b"}, {"plain", "plain"},
  };
  for (const auto& c : cases) {
    host.Clear();
    EXPECT_EQ(Run("#getequip(Hero, 0, " + std::string(c.in) + ")"), 1) << c.in;
    EXPECT_EQ(CheckedArgument(host, 3), c.out) << c.in;
    EXPECT_THAT(host.CallsTo("WriteTextVariable"), ElementsAre("WriteTextVariable(" + std::string(c.out) + ",sword)"))
        << c.in;
  }
}

TEST_F(PluginTest, FetchedArgumentsLoseOnePairOfQuotes) {
  host.SetNumber("n!", 2);
  EXPECT_EQ(Run("#getequip(\"Hero\", \"n!\", \"\"e$\"\")"), 1);
  // Argument 3 is raw: after one pair of quotes goes, the name keeps the inner pair.
  EXPECT_THAT(host.CallsTo("ReadNumberVariable"), ElementsAre("ReadNumberVariable(n!)"));
  EXPECT_THAT(host.CallsTo("ArgumentType"),
              ElementsAre("ArgumentType(Hero)", "ArgumentType(2)", "ArgumentType(\"e$\")"));
}

TEST_F(PluginTest, RawArgumentsKeepTheirSuffix) {
  host.worldNumbers[{WorldNumber::kPartyX, 0, 0}] = 4;
  host.worldNumbers[{WorldNumber::kPartyY, 0, 0}] = 9;
  host.SetNumber("px!", 100);
  EXPECT_EQ(Run("#getplayercoords(0, px!, py!)"), 1);
  EXPECT_THAT(host.CallsTo("WriteNumberVariable"),
              ElementsAre("WriteNumberVariable(px!,4)", "WriteNumberVariable(py!,9)"));
  EXPECT_THAT(host.CallsTo("ReadNumberVariable"), IsEmpty());
}

TEST_F(PluginTest, EveryByteReachesTheHostAsASignedUnitAndComesBackUnchanged) {
  // A variable name with every byte from 1 to 255. The quote goes last, so
  // that the host's splitter keeps the comma inside the quoted argument.
  std::string name;
  for (int b = 1; b <= 0xFF; ++b) {
    if (b != '"') name.push_back(static_cast<char>(b));
  }
  name.push_back('"');
  std::u16string units;
  for (unsigned char b : name) units.push_back(b < 0x80 ? static_cast<char16_t>(b) : static_cast<char16_t>(0xFF00 | b));

  host.characterNumbers[{CharacterNumber::kFacing, 0, 0}] = 2;
  EXPECT_EQ(Run("#getdirection(" + Quoted(name) + ")"), 1);
  ASSERT_EQ(host.texts.size(), 1u);
  EXPECT_EQ(host.texts.begin()->first, units) << Printable(host.texts.begin()->first);
  EXPECT_EQ(host.texts.begin()->second, u"West");

  // The same units as a host text come back to the host as they left it.
  host.SetPartyHandle(0, "Hero");
  host.worldTexts[{WorldText::kEquipment, 0, 0}] = units;
  EXPECT_EQ(Run("#getequip(Hero, 0, e$)"), 1);
  EXPECT_EQ(host.texts[u"e$"], units) << Printable(host.texts[u"e$"]);
}

TEST_F(PluginTest, HostTextsKeepTheLowByteAndEndAtAUnitWhoseLowByteIsZero) {
  host.SetPartyHandle(0, "Hero");
  const char16_t equipment[] = {0x0141, 0x20AC, 0x0041, 0xFFFF, 0x0100, 0x00E9, 0, 0x0042};
  host.worldTexts[{WorldText::kEquipment, 0, 0}] = std::u16string(equipment, std::size(equipment));
  EXPECT_EQ(Run("#getequip(Hero, 0, e$)"), 1);
  EXPECT_EQ(host.texts[u"e$"], (std::u16string{0x0041, 0xFFAC, 0x0041, 0xFFFF})) << Printable(host.texts[u"e$"]);
}

TEST_F(PluginTest, AHostTextThatIsNullReadsAsEmpty) {
  host.enemyFiles[u"bat.ene"] = Enemy{};
  host.nullTextSlots = {dv::kReadEnemyText};
  EXPECT_EQ(Run("#putenemy(bat.ene, 1, 2, 0)"), 1);
  EXPECT_THAT(host.CallsTo("WriteWorldText"), ElementsAre("WriteWorldText(EnemyHandle,0,0,)"));
}

TEST_F(PluginTest, HostTextsAboveByteRangeArriveWithTheirLowByte) {
  host.SetPartyHandle(0, "Hero");
  host.worldTexts[{WorldText::kEquipment, 0, 0}] = u"\u263A\u00E9x";
  EXPECT_EQ(Run("#getequip(Hero, 0, e$)"), 1);
  EXPECT_EQ(host.texts[u"e$"], Units("\x3A\xE9x"));
}

TEST_F(PluginTest, BytesAboveAsciiRoundTripThroughTheHost) {
  // A variable name with bytes 0x80..0xFF goes to the host and back unchanged.
  std::string name = "v";
  for (int b = 0x80; b <= 0xFF; ++b) name.push_back(static_cast<char>(b));
  name += "$";
  host.characterNumbers[{CharacterNumber::kFacing, 0, 0}] = 4;
  EXPECT_EQ(Run("#getdirection(" + name + ")"), 1);
  EXPECT_EQ(host.texts.count(Units(name)), 1u);
  EXPECT_EQ(host.texts[Units(name)], u"East");
}

TEST_F(PluginTest, TheTargetKeywordFoldsCase) {
  host.targetHandle = u"Orc";
  for (const char* word : {"target", "TARGET", "Target", "tArGeT"}) {
    host.Clear();
    EXPECT_EQ(Run("#useitem(" + Quoted(word) + ", potion, x)"), 1) << word;
    EXPECT_THAT(WorkCalls(host),
                ElementsAre("ExecScriptLine(#TargetHandle(plug_target$))", "ReadTextVariable(plug_target$)"))
        << word;
  }
  for (const char* word : {"targets", "TARGETS", "xtarget", "targe", "", "Hero"}) {
    host.Clear();
    EXPECT_EQ(Run("#useitem(" + Quoted(word) + ", potion, x)"), 1) << word;
    EXPECT_THAT(WorkCalls(host), IsEmpty()) << word;
  }
}

// The handle the keyword stands for is the fighter that uses the move; the
// move lowers every name it looks up, so the handle arrives lowered.
TEST_F(PluginTest, TheTargetKeywordStandsForTheTargetsHandle) {
  TempDir dir;
  SetUpRichWorld(host, dir);
  for (const char* word : {"target", "TARGET"}) {
    host.enemies[0].numbers[EnemyNumber::kPower] = 20;
    EXPECT_EQ(Run("#usespecialmove(" + std::string(word) + ", fire, Bat)"), 1) << word;
    EXPECT_EQ(host.Text("sm_source$"), "orc") << word;
    EXPECT_EQ(host.enemies[0].numbers[EnemyNumber::kPower], 17) << "the Orc pays the drain of 3: " << word;
  }
}

TEST_F(PluginTest, PartyLookupAnswersTheFirstExactMatch) {
  const char* handles[] = {"Hero", "Mage", "Hero", "", "\xC9lan"};
  for (int slot = 0; slot < 5; ++slot) {
    host.SetPartyHandle(slot, handles[slot]);
    host.SetWorldText(WorldText::kEquipment, 0, slot, "item" + std::to_string(slot));
  }
  const struct {
    const char* name;
    int32_t slot;
    size_t reads;
  } cases[] = {
      {"Hero", 0, 1}, {"Mage", 1, 2}, {"", 3, 4}, {"\xC9lan", 4, 5}, {"hero", -1, 5}, {"HERO", -1, 5},
      {"\xE9lan", -1, 5}, {"Nobody", -1, 5}, {"Hero ", -1, 5},
  };
  for (const auto& c : cases) {
    host.Clear();
    host.texts.clear();
    EXPECT_EQ(Run("#getequip(" + Quoted(c.name) + ", 0, e$)"), 1) << c.name;
    std::vector<std::string> partyReads;
    for (const std::string& call : host.CallsTo("ReadWorldText")) {
      if (StartsWith(call, "ReadWorldText(PartyHandle,0,")) partyReads.push_back(call);
    }
    ASSERT_EQ(partyReads.size(), c.reads) << c.name;
    for (size_t i = 0; i < partyReads.size(); ++i) {
      EXPECT_EQ(partyReads[i], "ReadWorldText(PartyHandle,0," + std::to_string(i) + ")") << c.name;
    }
    if (c.slot >= 0) {
      EXPECT_EQ(host.Text("e$"), "item" + std::to_string(c.slot)) << c.name;
    } else {
      EXPECT_FALSE(host.HasText("e$")) << c.name;
    }
  }
}

TEST_F(PluginTest, IntegerResultsAreWrittenAsExactDoubles) {
  for (int32_t v : {0, 1, -1, INT32_MIN, INT32_MAX}) {
    host.worldNumbers[{WorldNumber::kPartyX, 0, 0}] = v;
    EXPECT_EQ(Run("#getplayercoords(0, n!, m!)"), 1) << v;
    EXPECT_EQ(host.Number("n!"), static_cast<double>(v));
  }
}

// A host that calls every argument a number lets any text reach the
// conversion; the party slot getplayercoords asks for shows its result.
TEST_F(PluginTest, NumericArgumentsFollowTheTextToIntegerRule) {
  host.typeAnswer = dv::kArgNum;
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},         {" 42abc", 42},    {"\t\n\v\f\r 12", 12}, {"-7", -7},   {"+5", 5},
      {"abc", 0},         {"", 0},           {"3.7", 3},            {"-3.7", -3}, {"- 5", 0},
      {"+-5", 0},         {"007", 7},        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
      {"4294967301", 5},  {"99999999999999999999999", -159383553},  // low 32 bits, no overflow
  };
  for (const auto& c : cases) {
    host.Clear();
    EXPECT_EQ(Run("#getplayercoords(" + Quoted(c.text) + ", x!, y!)"), 1) << c.text;
    EXPECT_THAT(host.CallsTo("ReadWorldNumber"),
                ElementsAre("ReadWorldNumber(PartyX,0," + std::to_string(c.value) + ")",
                            "ReadWorldNumber(PartyY,0," + std::to_string(c.value) + ")"))
        << c.text;
  }
}

}  // namespace
}  // namespace dvtest
