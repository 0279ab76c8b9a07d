/*
 * Runs the script lines that the engine handles itself. RunEngineLine looks up a line starting
 * with "#" in the command table and calls its handler, passes a line shaped like an assignment to
 * RunAssignment, and logs the rest as not runnable. Handlers receive arguments as raw text and
 * evaluate them against the world where they need a value. Results end up in the world's variables
 * and the host's log.
 */
#include "engine.h"

#include <cstdlib>
#include <vector>

#include "format.h"
#include "script_line.h"

namespace dv::engine {
namespace {

using Arguments = std::vector<std::string>;

// Gives the arguments as written, not evaluated: "#DrawEnemy(orc, 10, 20)" yields "orc", "10" and
// "20", which DrawEnemy then logs as "orc" at 10, 20.
Arguments SplitArguments(std::string_view line) {
  std::string list = ParseArgumentList(line);
  Arguments arguments;
  std::size_t count = CountArguments(list);
  // Engine commands take a few arguments; reading many would only cost time.
  if (count > 8) count = 8;
  for (std::size_t n = 1; n <= count; ++n) arguments.push_back(ArgumentAt(list, static_cast<long long>(n)));
  return arguments;
}

std::string Show(const World& world, const std::string& argument) {
  return FormatValue(EvaluateArgument(world, argument));
}

// "#TargetHandle(var$)": the handle of the fighter the world names as target.
void TargetHandle(Host& host, const Arguments& args) {
  const TargetRef& target = host.world.target;
  // Stays empty when there is no target or the slot lookup finds nobody. The variable is written
  // all the same, so no earlier handle lingers in it.
  std::string handle;
  if (!target.none) {
    if (target.enemy) {
      if (const EnemySlot* enemy = EnemyAt(host.world, target.slot)) handle = enemy->handle;
    } else if (const PartyMember* member = PartyAt(host.world, target.slot)) {
      handle = member->handle;
    }
  }
  WriteVariable(host.world, args[0], handle);
  Log(host, "TargetHandle " + args[0] + " = " + QuoteText(handle));
}

void DrawEnemy(Host& host, const Arguments& args) {
  Log(host, "DrawEnemy " + Show(host.world, args[0]) + " at " + Show(host.world, args[1]) + ", " +
                     Show(host.world, args[2]));
}

// Takes the argument as a variable's name; evaluating it would give the variable's value instead.
void Kill(Host& host, const Arguments& args) {
  bool existed = host.world.variables.erase(args[0]) > 0;
  Log(host, "Kill " + args[0] + (existed ? "" : " (no such variable)"));
}

void Animation(Host& host, const Arguments& args) {
  Log(host, "Animation " + Show(host.world, args[0]) + " at " + Show(host.world, args[1]) + ", " +
                     Show(host.world, args[2]));
}

// The script gives the receiver first and the status second; the log entry turns them round.
void ApplyStatus(Host& host, const Arguments& args) {
  Log(host, "ApplyStatus " + Show(host.world, args[1]) + " to " + Show(host.world, args[0]));
}

// RunEngineLine compares the argument count with count before calling run, so a handler may index
// that many arguments without testing.
struct EngineCommand {
  const char* name;     // as ParseCommandName gives it
  const char* written;  // as scripts write it, for messages
  std::size_t count;
  void (*run)(Host&, const Arguments&);
};

// Lookup names must be lower case: ParseCommandName lowers the script's spelling and FindCommand
// compares exactly.
constexpr EngineCommand kCommands[] = {
    {"targethandle", "TargetHandle", 1, TargetHandle},
    {"drawenemy", "DrawEnemy", 3, DrawEnemy},
    {"kill", "Kill", 1, Kill},
    {"animation", "Animation", 3, Animation},
    {"applystatus", "ApplyStatus", 2, ApplyStatus},
};

const EngineCommand* FindCommand(std::string_view name) {
  for (const EngineCommand& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

bool IsVariableName(std::string_view name) {
  // A lone "!" or "$" is no name, hence the minimum of two characters.
  if (name.size() < 2 || (name.back() != '!' && name.back() != '$')) return false;
  for (char c : name) {
    if (IsBlank(c) || c == '"' || c == '(' || c == ')' || c == ',' || c == '#' || c == '=') return false;
  }
  return true;
}

// Expects a line that IsAssignment accepted, so "=" is present and the name is not empty.
// Splitting at the first "=" leaves later ones to the value: a$ = "x=y" stores x=y.
void RunAssignment(Host& host, std::string_view line) {
  std::size_t equals = line.find('=');
  std::string name(TrimBlanks(line.substr(0, equals)));
  Value value = EvaluateArgument(host.world, TrimBlanks(line.substr(equals + 1)));
  bool wantsNumber = name.back() == '!';
  // The name's ending must match the value's kind: "hp! = 5" is stored, while "hp! = five" and
  // "hp$ = 5" are logged and leave the variable unchanged.
  if (wantsNumber != std::holds_alternative<double>(value)) {
    Log(host, "Type mismatch: " + std::string(TrimBlanks(line)));
    return;
  }
  WriteVariable(host.world, name, std::move(value));
}

}  // namespace

Value EvaluateArgument(const World& world, std::string_view argument) {
  std::string_view text = TrimBlanks(argument);
  if (!text.empty() && text.front() == '"') return std::string(StripQuotes(text));
  if (!text.empty() && text.back() == '!') return ReadNumberVariable(world, std::string(text));
  if (!text.empty() && text.back() == '$') return ReadTextVariable(world, std::string(text));
  // strtod would also accept "inf", "0x10" or "1e5"; the check keeps those as words. The copy
  // supplies the terminating zero it needs.
  if (IsDecimalNumber(text)) return std::strtod(std::string(text).c_str(), nullptr);
  return std::string(text);
}

bool IsEngineCommand(std::string_view name) { return FindCommand(name) != nullptr; }

bool IsAssignment(std::string_view line) {
  std::size_t equals = line.find('=');
  return equals != std::string_view::npos && IsVariableName(TrimBlanks(line.substr(0, equals)));
}

bool RunEngineLine(Host& host, std::string_view line) {
  std::string_view text = TrimBlanks(line);
  // Tested before the assignment shape, so "#hp! = 5" is an unknown command and changes no
  // variable.
  if (!text.empty() && text.front() == '#') {
    const EngineCommand* command = FindCommand(ParseCommandName(text));
    if (!command) {
      Log(host, "Unknown command: " + QuoteText(text));
      return false;
    }
    Arguments args = SplitArguments(text);
    if (args.size() != command->count) {
      Log(host, std::string("#") + command->written + " needs " + std::to_string(command->count) +
                         (command->count == 1 ? " argument: " : " arguments: ") + QuoteText(text));
      return false;
    }
    command->run(host, args);
    return true;
  }
  if (IsAssignment(text)) {
    RunAssignment(host, text);
    return true;
  }
  Log(host, "Cannot run: " + QuoteText(text));
  return false;
}

}  // namespace dv::engine
