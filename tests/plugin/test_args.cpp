// Argument access and text conversion: resolution, quotes, the target
// keyword, party lookup, integer values and the 8/16-bit conversions.
#include <cmath>
#include <limits>
#include <string>

#include "args.h"
#include "plugin_test.h"
#include "text.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::string Resolve(std::string_view argument) {
  const dv::Text result = dv::ResolveArgument(dv::Text::FromBytes(argument));
  // Copied into a string because the view would not outlive result, which goes away here.
  return std::string(result.view());
}

// The value is cut toward zero as a 64-bit integer and its low 32 bits are taken as signed. So
// 2^32 + 5 gives 5, and 2147483648 is 0x80000000, which reads as -2147483648. NaN, the infinities
// and values outside the 64-bit range give 0. The largest double below 2^63 is 2^63 - 1024, whose
// low half 0xFFFFFC00 is -1024.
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
    // Drops the calls of the round before, so the list below holds this one read.
    host.Clear();
    EXPECT_EQ(Resolve("v!"), c.text) << c.value;
    EXPECT_THAT(host.calls, ElementsAre("ReadNumberVariable(v!)"));
  }
  ExpectBalanced();
}

TEST_F(PluginTest, ResolutionReachesTheHostThroughAWholeLine) {
  host.SetNumber("s!", -2.9);
  // The negative slot -2 is handed to the host as it is; the plug-in does not stop it first.
  EXPECT_EQ(Run("#getplayercoords(s!, x!, y!)"), 1);
  EXPECT_THAT(host.CallsTo("ReadWorldNumber"), ElementsAre("ReadWorldNumber(5,0,-2)", "ReadWorldNumber(6,0,-2)"));
}

TEST_F(PluginTest, TextVariablesResolveToTheirValueUnchanged) {
  const struct {
    const char* value;
    const char* expected;
  } cases[] = {{"word", "word"}, {"\"quoted\"", "\"quoted\""}, {"other!", "other!"}, {"more$", "more$"}, {"", ""}};
  // Gives other! a value, so a second resolution of the text "other!" would show up as "9" and as
  // an extra host call.
  host.SetNumber("other!", 9);
  for (const auto& c : cases) {
    host.SetText("t$", c.value);
    host.Clear();
    EXPECT_EQ(Resolve("t$"), c.expected);
    EXPECT_THAT(host.calls, ElementsAre("ReadTextVariable(t$)")) << "resolved only once: " << c.value;
  }
  ExpectBalanced();
}

TEST_F(PluginTest, OtherArgumentsResolveToThemselvesWithoutAHostCall) {
  // The suffix counts only as the last character: "a!b" and "!x" are plain words, and so is "q!"
  // inside quotes, because it ends with the quote.
  for (const char* a : {"", "abc", "12", "a!b", "a$b", "!x", "\"q!\"", " "}) EXPECT_EQ(Resolve(a), a);
  EXPECT_THAT(host.calls, IsEmpty());
  ExpectBalanced();
}

// Each end is looked at by itself, so a quote at just one end goes as well. A lone quote is both
// ends at once and leaves the empty text.
TEST(PluginStripQuotes, RemovesOneQuoteAtEachEnd) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"\"word\"", "word"}, {"\"\"word\"\"", "\"word\""}, {"\"", ""}, {"\"\"", ""}, {"", ""},
      {"a\"b", "a\"b"},     {"\"abc", "abc"},             {"abc\"", "abc"}, {"\"a\"b\"", "a\"b"}, {"plain", "plain"},
  };
  for (const auto& c : cases) EXPECT_EQ(dv::StripQuotes(c.in).view(), c.out) << c.in;
  ExpectBalanced();
}

TEST_F(PluginTest, FetchedArgumentsLoseOnePairOfQuotes) {
  host.SetNumber("n!", 2);
  // The quotes go before the argument is resolved: "n!" in quotes becomes n!, is read as 2, and
  // the type test sees 2.
  EXPECT_EQ(Run("#getequip(\"Hero\", \"n!\", \"\"e$\"\")"), 1);
  // Argument 3 is raw: after one pair of quotes goes, the name keeps the inner pair.
  EXPECT_THAT(host.CallsTo("ReadNumberVariable"), ElementsAre("ReadNumberVariable(n!)"));
  EXPECT_THAT(host.CallsTo("ArgumentType"),
              ElementsAre("ArgumentType(Hero)", "ArgumentType(2)", "ArgumentType(\"e$\")"));
}

TEST_F(PluginTest, RawArgumentsKeepTheirSuffix) {
  host.worldNumbers[{5, 0, 0}] = 4;
  host.worldNumbers[{6, 0, 0}] = 9;
  // If px! were resolved like the slot, its value 100 would stand where the host needs a variable
  // name.
  host.SetNumber("px!", 100);
  EXPECT_EQ(Run("#getplayercoords(0, px!, py!)"), 1);
  EXPECT_THAT(host.CallsTo("WriteNumberVariable"),
              ElementsAre("WriteNumberVariable(px!,4)", "WriteNumberVariable(py!,9)"));
  EXPECT_THAT(host.CallsTo("ReadNumberVariable"), IsEmpty());
}

TEST(PluginTextConversion, WidenGivesSignedUnitsAndNarrowGivesTheBytesBack) {
  std::string bytes;
  // Byte 0 is left out because it ends a text and could not make the round trip.
  for (int b = 1; b <= 0xFF; ++b) bytes.push_back(static_cast<char>(b));
  const std::u16string wide = dv::WidenText(bytes);
  ASSERT_EQ(wide.size(), bytes.size());
  for (int b = 1; b <= 0xFF; ++b) {
    // A byte from 0x80 up is sign-extended: 0xE9 becomes 0xFFE9, while 0x41 stays 0x0041. Keeping
    // the low byte undoes both.
    const char16_t expected = b < 0x80 ? static_cast<char16_t>(b) : static_cast<char16_t>(0xFF00 | b);
    EXPECT_EQ(wide[static_cast<size_t>(b - 1)], expected) << b;
  }
  EXPECT_EQ(dv::NarrowText(wide.c_str()).view(), bytes);
  ExpectBalanced();
}

TEST(PluginTextConversion, NarrowKeepsTheLowByteAndStopsAtTheZeroUnit) {
  const char16_t units[] = {0x0141, 0x20AC, 0x0041, 0xFFFF, 0x0100, 0x00E9, 0, 0x0042, 0};
  // 0x0100 is not a zero unit, but its low byte is 0, so the narrow text ends there after four
  // bytes and the 0xE9 behind it is out of view.
  EXPECT_EQ(dv::NarrowText(units).view(), std::string("\x41\xAC\x41\xFF\x00\xE9", 6).substr(0, 4));
  EXPECT_EQ(dv::NarrowText(nullptr).view(), "");
  EXPECT_EQ(dv::WidenText(std::string("ab\0cd", 5)), u"ab");
  ExpectBalanced();
}

TEST_F(PluginTest, HostTextsAboveByteRangeArriveWithTheirLowByte) {
  host.SetPartyHandle(0, "Hero");
  host.worldTexts[{7, 0, 0}] = u"\u263A\u00E9x";
  EXPECT_EQ(Run("#getequip(Hero, 0, e$)"), 1);
  // U+263A keeps just 0x3A, so such a character does not come back as it was.
  EXPECT_EQ(host.texts[u"e$"], Units("\x3A\xE9x"));
}

TEST_F(PluginTest, BytesAboveAsciiRoundTripThroughTheHost) {
  // A variable name with bytes 0x80..0xFF goes to the host and back unchanged.
  std::string name = "v";
  for (int b = 0x80; b <= 0xFF; ++b) name.push_back(static_cast<char>(b));
  name += "$";
  host.characterNumbers[{20, 0, 0}] = 4;
  EXPECT_EQ(Run("#getdirection(" + name + ")"), 1);
  // Counted before the next line, whose operator[] would add a missing name itself.
  EXPECT_EQ(host.texts.count(Units(name)), 1u);
  EXPECT_EQ(host.texts[Units(name)], u"East");
}

// The host is asked by running a script line that stores the handle in plug_target$, which is then
// read back. That costs two host calls, in this order.
TEST_F(PluginTest, TheTargetKeywordFoldsCase) {
  host.targetHandle = u"Orc";
  for (const char* word : {"target", "TARGET", "Target", "tArGeT"}) {
    host.Clear();
    const dv::Text result = dv::ResolveTargetWord(dv::Text::FromBytes(word));
    EXPECT_EQ(result.view(), "Orc") << word;
    EXPECT_THAT(host.calls,
                ElementsAre("ExecScriptLine(#TargetHandle(plug_target$))", "ReadTextVariable(plug_target$)"));
  }
  for (const char* word : {"targets", "TARGETS", "xtarget", "targe", "", "Hero"}) {
    host.Clear();
    std::string lowered = word;
    for (char& c : lowered) c = dv::LowerAscii(c);
    // A word that is not the keyword comes back in lower case, not as it was written: "Hero" gives
    // "hero".
    EXPECT_EQ(dv::ResolveTargetWord(dv::Text::FromBytes(word)).view(), lowered);
    EXPECT_THAT(host.calls, IsEmpty()) << word;
  }
  ExpectBalanced();
}

// Slots are read from 0 up and the search stops at the first match, so a hit in slot n costs n + 1
// reads and a miss reads all five. The second "Hero" is never reached, and an empty name matches
// the empty slot 3. Case counts, also for bytes above ASCII: 0xC9 and 0xE9 differ.
TEST_F(PluginTest, FindPartyMemberAnswersTheFirstExactMatch) {
  const char* handles[] = {"Hero", "Mage", "Hero", "", "\xC9lan"};
  for (int slot = 0; slot < 5; ++slot) host.SetPartyHandle(slot, handles[slot]);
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
    EXPECT_EQ(dv::FindPartyMember(c.name), c.slot) << c.name;
    EXPECT_EQ(host.calls.size(), c.reads) << c.name;
  }
  EXPECT_EQ(host.calls.front(), "ReadWorldText(0,0,0)");
  ExpectBalanced();
}

TEST_F(PluginTest, WriteIntegerVariableWritesExactDoubles) {
  // A double holds each 32-bit integer exactly, so plain equality is right even at both ends of
  // the range.
  for (int32_t v : {0, 1, -1, INT32_MIN, INT32_MAX}) {
    dv::WriteIntegerVariable("n!", v);
    EXPECT_EQ(host.Number("n!"), static_cast<double>(v));
  }
  ExpectBalanced();
}

// White space is skipped, then one sign is taken, then digits up to the first other character;
// with no digit there the value is 0, as in "- 5" and "+-5". Longer numbers wrap to their low 32
// bits: 4294967301 is 2^32 + 5 and gives 5, and the 23 nines end in 0xF67FFFFF, which is
// -159383553.
TEST(PluginIntegerValue, FollowsTheTextToIntegerRule) {
  const struct {
    const char* text;
    int32_t value;
  } cases[] = {
      {"42", 42},         {" 42abc", 42},    {"\t\n\v\f\r 12", 12}, {"-7", -7},   {"+5", 5},
      {"abc", 0},         {"", 0},           {"3.7", 3},            {"-3.7", -3}, {"- 5", 0},
      {"+-5", 0},         {"007", 7},        {"-2147483648", INT32_MIN}, {"2147483647", INT32_MAX},
      {"4294967301", 5},  {"99999999999999999999999", -159383553},  // low 32 bits, no overflow
  };
  for (const auto& c : cases) EXPECT_EQ(dv::IntegerValue(c.text), c.value) << c.text;
}

}  // namespace
}  // namespace dvtest
