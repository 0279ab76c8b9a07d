// The engine's reading of script lines: command name, argument list,
// counting, fetching and kinds, and robustness against any input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_line.h"
#include "units.h"

namespace dv::engine {
namespace {

TEST(ScriptLine, CommandName) {
  struct Case {
    std::string line, name;
  } cases[] = {
      {"#GetBrightness(1,2,x!)", "getbrightness"},
      {"  \t#PutEnemy (a)", "putenemy"},
      {"#Kill", "kill"},
      {"GetItems(x)", "getitems"},
      {"#USE_Special-Move2(", "use_special-move2"},
      {"#a\tb(c)", "a"},
      {"##a(", "#a"},
      {"#\xC4Z(", "\xC4z"},  // only A-Z are folded
      {"", ""},
      {"#", ""},
      {"   ", ""},
      {"#(a)", ""},
      {"x! = 5", "x!"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, ParseCommandName(c.line)) << "line: " << c.line;
}

TEST(ScriptLine, ArgumentList) {
  struct Case {
    std::string line, list;
  } cases[] = {
      {"#f(a,b)", "a,b"},
      {"#f", ""},
      {"#f()", ""},
      {"#f( a , b ) tail", " a , b "},
      {"#f(a", "a"},                           // unclosed: runs to the end
      {"#f(\"x)\",y)", "\"x)\",y"},            // ")" inside quotes does not close
      {"#f(g(1,2),3) tail", "g(1,2),3"},       // nested pairs stay whole
      {"#f((a)", "(a)"},                        // unbalanced: runs to the end
      {"#f(a))", "a"},
      {"#f(\"a,b)", "\"a,b)"},                  // unclosed quote hides the ")"
      {"#f\"(\"(x)", "\"(x)"},                  // the first "(" opens, quoted or not
  };
  for (const Case& c : cases) EXPECT_EQ(c.list, ParseArgumentList(c.line)) << "line: " << c.line;
}

TEST(ScriptLine, CountAndFetchArguments) {
  struct Case {
    std::string list;
    std::vector<std::string> arguments;
  } cases[] = {
      {"", {}},
      {"  \t ", {}},
      {"a", {"a"}},
      {" a , b ", {"a", "b"}},
      {"a,", {"a", ""}},
      {",", {"", ""}},
      {"\"a,b\",c", {"\"a,b\"", "c"}},          // commas inside quotes do not split
      {"\"\"a\"\" , x!", {"\"\"a\"\"", "x!"}},  // quotes are kept
      {"g(1,2),3", {"g(1,2)", "3"}},
      {"\"unclosed,a", {"\"unclosed,a"}},
      {"a),b", {"a)", "b"}},                    // a stray ")" changes nothing
      {"(a,b", {"(a,b"}},                       // an unclosed "(" holds the rest
      {"\"x\"y,z", {"\"x\"y", "z"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("list: " + c.list);
    ASSERT_EQ(c.arguments.size(), CountArguments(c.list));
    for (std::size_t n = 0; n < c.arguments.size(); ++n)
      EXPECT_EQ(c.arguments[n], ArgumentAt(c.list, static_cast<long long>(n + 1))) << "n = " << n + 1;
    long long past = static_cast<long long>(c.arguments.size()) + 1;
    for (long long n : {0LL, -1LL, past, 1LL << 40}) EXPECT_EQ("", ArgumentAt(c.list, n)) << "n = " << n;
  }
}

TEST(ScriptLine, ArgumentType) {
  struct Case {
    std::string argument;
    int type;
  } cases[] = {
      {"12", kArgNum},   {"-3.5", kArgNum},   {"+1", kArgNum},
      {".5", kArgNum},   {"5.", kArgNum},     {" 7 ", kArgNum},
      {"x!", kArgNum},   {"Goblin[health]!", kArgNum},
      {"x$", kArgLit},     {"\"hello\"", kArgLit}, {"\"12\"", kArgLit},
      {"\"x!\"", kArgLit}, {"word", kArgLit},     {"", kArgLit},
      {"1.2.3", kArgLit},  {"-", kArgLit},        {".", kArgLit},
      {"1e5", kArgLit},    {"0x10", kArgLit},     {"12abc", kArgLit},
  };
  for (const Case& c : cases) EXPECT_EQ(c.type, ArgumentType(c.argument)) << "argument: " << c.argument;
}

TEST(ScriptLine, StripQuotesAndLowerCase) {
  EXPECT_EQ("a", StripQuotes("\"a\""));
  EXPECT_EQ("\"a\"", StripQuotes("\"\"a\"\""));
  EXPECT_EQ("", StripQuotes("\""));
  EXPECT_EQ("a\"b", StripQuotes("a\"b"));
  EXPECT_EQ("abc \xC4[x]", LowerAscii("AbC \xC4[X]"));
}

// Lines of any bytes and any size: no crash, and answers that agree.
TEST(ScriptLine, LargeAndOddInput) {
  std::string many = "#f(";
  for (int i = 1; i <= 10000; ++i) {
    if (i > 1) many += ',';
    many += std::to_string(i);
  }
  many += ")";
  std::string list = ParseArgumentList(many);
  EXPECT_EQ(10000u, CountArguments(list));
  EXPECT_EQ("1", ArgumentAt(list, 1));
  EXPECT_EQ("10000", ArgumentAt(list, 10000));
  EXPECT_EQ("", ArgumentAt(list, 10001));

  const std::size_t kMegabyte = 1 << 20;
  std::string opens(kMegabyte, '(');
  EXPECT_EQ(kMegabyte - 1, ParseArgumentList(opens).size());
  EXPECT_EQ(1u, CountArguments(opens));

  std::string quotes(kMegabyte, '"');
  EXPECT_EQ(1u, CountArguments(quotes));
  EXPECT_EQ(kArgLit, ArgumentType(quotes));

  std::string commas(kMegabyte, ',');
  EXPECT_EQ(kMegabyte + 1, CountArguments(commas));
  EXPECT_EQ("", ArgumentAt(commas, kMegabyte + 1));

  std::string bytes;
  for (std::size_t i = 0; i < kMegabyte; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 256));
  std::string name = ParseCommandName(bytes);
  std::string oddList = ParseArgumentList(bytes);
  std::size_t count = CountArguments(oddList);
  EXPECT_LE(name.size(), bytes.size());
  EXPECT_EQ("", ArgumentAt(oddList, static_cast<long long>(count) + 1));
  if (count > 0) ArgumentType(ArgumentAt(oddList, static_cast<long long>(count)));
}

TEST(Units, RoundTripEveryByte) {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  std::u16string units = ToUnits(bytes);
  ASSERT_EQ(bytes.size(), units.size());
  EXPECT_EQ(u'A', units['A' - 1]);
  EXPECT_EQ(char16_t(0xFF80), units[0x80 - 1]);  // high bytes travel as their signed value
  EXPECT_EQ(char16_t(0xFFFF), units[0xFF - 1]);
  EXPECT_EQ(bytes, FromUnits(units.c_str()));
  EXPECT_EQ("A\xE9", FromUnits(u"\u0141\u00E9"));  // only the low byte of a unit comes back
  EXPECT_EQ("", FromUnits(nullptr));
}

}  // namespace
}  // namespace dv::engine
