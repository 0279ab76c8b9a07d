// The engine's own commands and assignments, and how the runner routes
// script lines between the plug-in and the engine.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "runner.h"
#include "world.h"

namespace dv::engine {
namespace {

// Checks how arguments are evaluated, how engine commands and assignments change the world and the
// log, and how the runner splits script lines between a plug-in and the engine. Tests that need
// data start from a fresh copy of this small world, so changes such as a killed variable do not
// leak between them. Results are read from two places on the host: the world's variables and the
// log, whose order is part of what is checked. The routing test swaps the plug-in for two stub
// functions that share a global call list.
World TestWorld() {
  return ParseWorld(R"({
    "variables": { "x!": 3.5, "t$": "text", "n$": "7" },
    "target": { "party": 0 },
    "party": [ { "handle": "Ann" } ],
    "enemies": [ { "handle": "Slime" } ]
  })", "");
}

// Quotes win over variable lookup: "x!" in quotes stays text, while bare x! gives 3.5. An unknown
// numeric variable reads as 0, and n$ stays the text "7" instead of turning into a number.
TEST(Engine, EvaluateArgument) {
  World world = TestWorld();
  struct Case {
    std::string argument;
    Value value;
  } cases[] = {
      {"\"quoted, text\"", std::string("quoted, text")},
      {"\"x!\"", std::string("x!")},
      {"x!", 3.5},
      {"missing!", 0.0},
      {"t$", std::string("text")},
      {"n$", std::string("7")},
      {"-12.25", -12.25},
      {" 4 ", 4.0},
      {"bare word", std::string("bare word")},
      {"", std::string("")},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, EvaluateArgument(world, c.argument)) << c.argument;
}

TEST(Engine, Commands) {
  Host host;
  host.world = TestWorld();
  // The lines share one world and depend on their order: the first sets who$ to "Ann" for
  // ApplyStatus, and DrawEnemy reads x! before it is killed. The second #Kill(x!) then finds
  // nothing and logs that.
  const char* lines[] = {
      "#TargetHandle(who$)",
      "#DrawEnemy(\"goblin.ene\", x!, 2)",
      "#Animation(t$, 1, -1)",
      "#ApplyStatus(who$, \"burn.ste\")",
      "#Kill(x!)",
      "#KILL ( t$ )",
      "#Kill(x!)",
      "#Kill(a, b)",
      "#Dance(1)",
      "just words",
  };
  for (const char* line : lines) RunEngineLine(host, line);
  std::vector<std::string> expected = {
      "TargetHandle who$ = \"Ann\"",
      "DrawEnemy \"goblin.ene\" at 3.5, 2",
      "Animation \"text\" at 1, -1",
      "ApplyStatus \"burn.ste\" to \"Ann\"",
      "Kill x!",
      "Kill t$",
      "Kill x! (no such variable)",
      "#Kill needs 1 argument: \"#Kill(a, b)\"",
      "Unknown command: \"#Dance(1)\"",
      "Cannot run: \"just words\"",
  };
  EXPECT_EQ(expected, host.log);
  EXPECT_EQ(0u, host.world.variables.count("x!"));
  EXPECT_EQ(0u, host.world.variables.count("t$"));
}

TEST(Engine, TargetHandleFollowsTheWorld) {
  Host host;
  host.world = TestWorld();
  // The first field picks the enemies' list over the party's, so slot 0 now means Slime instead of
  // Ann.
  host.world.target = {true, 0, false};
  RunEngineLine(host, "#TargetHandle(a$)");
  // With only one enemy, slot 7 is out of range; the variable must still be set, to empty text.
  host.world.target = {true, 7, false};  // no such slot
  RunEngineLine(host, "#TargetHandle(b$)");
  host.world.target = TargetRef{};  // no target at all
  RunEngineLine(host, "#TargetHandle(c$)");
  EXPECT_EQ(Value(std::string("Slime")), host.world.variables["a$"]);
  EXPECT_EQ(Value(std::string("")), host.world.variables["b$"]);
  EXPECT_EQ(Value(std::string("")), host.world.variables["c$"]);
}

TEST(Engine, Assignments) {
  Host host;
  host.world = TestWorld();
  // The flag covers only the form of the line: "e! = \"text\"" counts as an assignment although
  // its kinds clash and nothing is stored.
  struct Case {
    std::string line;
    bool is_assignment;
  } cases[] = {
      {"a! = 5", true},         {"b$ = \"two words\"", true}, {"c! = x!", true},
      {"d$=t$", true},          {"e! = \"text\"", true},      {"f$ = 5", true},
      {"g = 1", false},         {"h i! = 1", false},          {"#j! = 1", false},
      {"k! 1", false},          {"= 1", false},               {"!= 1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.is_assignment, IsAssignment(c.line)) << c.line;
    RunEngineLine(host, c.line);
  }
  EXPECT_EQ(Value(5.0), host.world.variables["a!"]);
  EXPECT_EQ(Value(std::string("two words")), host.world.variables["b$"]);
  EXPECT_EQ(Value(3.5), host.world.variables["c!"]);
  EXPECT_EQ(Value(std::string("text")), host.world.variables["d$"]);
  EXPECT_EQ(0u, host.world.variables.count("e!"));  // kinds must match
  EXPECT_EQ(0u, host.world.variables.count("f$"));
  // The two mismatches are the first lines to log anything, which is why they sit at 0 and 1; a
  // logging row placed before them would shift both.
  EXPECT_EQ("Type mismatch: e! = \"text\"", host.log[0]);
  EXPECT_EQ("Type mismatch: f$ = 5", host.log[1]);
}

// A stand-in plug-in that claims "mine" and records what it is given.
std::vector<std::string> g_calls;
// The runner passes the name without "#" and in lower case, so "#Mine(1, 2)" matches "mine" here.
int32_t DV_STDCALL StubQuery(const char* name) {
  g_calls.push_back(std::string("query ") + name);
  return std::string(name) == "mine" || std::string(name) == "refused";
}
// Returning 0 for a claimed line plays a plug-in that accepts a command and then fails to run it.
int32_t DV_STDCALL StubExecute(const char* line) {
  g_calls.push_back(std::string("execute ") + line);
  return std::string(line).find("refused") == std::string::npos;
}

TEST(Runner, RoutesLines) {
  // The list is global and would otherwise keep calls from an earlier run of this test.
  g_calls.clear();
  PluginExports stub;
  stub.query = StubQuery;
  stub.execute = StubExecute;
  Host host;
  host.world = TestWorld();
  const char kScript[] =
      "// a comment\n"
      "\n"
      "  #Mine(1, 2)  \r\n"
      "#Kill(x!)\n"
      "#other(3)\n"
      "y! = 2\n"
      "#refused()\n"
      "#mine(\0hidden)\n"
      "z! = 1\n";
  // The explicit length carries the script past its embedded zero byte; built from the bare
  // pointer, the string would end at "#mine(" and z! = 1 would never run.
  std::istringstream script(std::string(kScript, sizeof kScript - 1));
  RunScript(host, stub, script);
  // Comments, blank lines and assignments cause no query. #Kill and #other are queried, declined
  // and passed on to the engine, while the refused line goes no further than the plug-in.
  std::vector<std::string> calls = {
      "query mine", "execute #Mine(1, 2)", "query kill", "query other", "query refused",
      "execute #refused()", "query mine", "execute #mine(",
  };
  EXPECT_EQ(calls, g_calls);
  std::vector<std::string> log = {
      "Kill x!",
      "Unknown command: \"#other(3)\"",
      "The plug-in claimed but did not run: \"#refused()\"",
  };
  EXPECT_EQ(log, host.log);
  EXPECT_EQ(Value(2.0), host.world.variables["y!"]);
  EXPECT_EQ(Value(1.0), host.world.variables["z!"]);  // a zero byte ends only its own line
}

TEST(Runner, Report) {
  Host host;
  std::ostringstream empty;
  PrintReport(host, empty);
  EXPECT_EQ("Variables:\n  (none)\nEngine log:\n  (none)\n", empty.str());

  // Given out of order, the variables must print in byte order, with "A!" before "a$". The awkward
  // bytes test escaping: a quote becomes \", a newline \x0a, and a name holding a tab is itself
  // printed in quotes.
  host.world.variables = {{"b!", -0.5}, {"a$", std::string("q\"\n")}, {"A!", 1e20}, {"odd\tname$", std::string()}};
  host.log = {"one", "two"};
  std::ostringstream out;
  PrintReport(host, out);
  EXPECT_EQ(
      "Variables:\n"
      "  A! = 1e+20\n"
      "  a$ = \"q\\\"\\x0a\"\n"
      "  b! = -0.5\n"
      "  \"odd\\x09name$\" = \"\"\n"
      "Engine log:\n"
      "  one\n"
      "  two\n",
      out.str());
}

}  // namespace
}  // namespace dv::engine
