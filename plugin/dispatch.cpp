/*
 * Turns one script line into one command run. The parsed name selects a row of a constant table,
 * and that row drives the rest: which host services must be present, how many arguments are
 * expected, which are resolved, what kinds they must have and which function runs. Arguments are
 * tested in full before the function is called, so a command can index its list without checking
 * the count.
 */
#include "dispatch.h"

#include "args.h"

namespace dv {
namespace {

// Short names keep the kind lists in the table readable.
constexpr int32_t N = kArgNum;
constexpr int32_t L = kArgLit;

// What the argument test itself may call.
constexpr SlotMask kArgumentTest =
    Slots({kParseArgumentList, kCountArguments, kArgumentAt, kArgumentType, kShowDebugText});
// An argument may name either kind of variable, so a row that resolves arguments needs both
// readers.
constexpr SlotMask kResolve = Slots({kReadNumberVariable, kReadTextVariable});
constexpr SlotMask kTargetWord = Slots({kExecScriptLine, kReadTextVariable});
constexpr SlotMask kPartyLookup = Slots({kReadWorldText});
constexpr SlotMask kMoveFile = Slots({kReadPathSetting});

// Each row holds the name, argument count, kinds, raw-argument mask, the two error messages, the
// services needed and the function. In the mask, bit n - 1 keeps argument n unresolved: 0b100
// leaves the third as the name of a variable to write to instead of replacing it with its value.
// The services must cover whatever the function calls, including through helpers, because they are
// checked only once, before the run.
const std::array<Command, 10> kCommands = {{
    {"getbrightness", 3, {N, N, N}, 0b100,
     "Error: #GetBrightness required 3 data elements!",
     "Error: #GetBrightness data types should be num, num, num!",
     kArgumentTest | kResolve | Slots({kReadBoardNumber, kWriteNumberVariable}), RunGetBrightness},
    {"useitem", 3, {L, L, L}, 0,
     "Error: #UseItem required 3 data elements!",
     "Error: #UseItem data types should be lit,lit,lit!",
     kArgumentTest | kResolve | kTargetWord, RunUseItem},
    {"getequip", 3, {L, N, L}, 0b100,
     "Error: #GetEquip required 3 data elements!",
     "Error: #GetEquip data types should be lit, num, lit!",
     kArgumentTest | kResolve | kPartyLookup | Slots({kWriteTextVariable}), RunGetEquip},
    {"getdirection", 1, {L}, 0b1,
     "Error: #GetDirection required 1 data elements!",
     "Error: #GetDirection data types should be lit!",
     kArgumentTest | Slots({kReadCharacterNumber, kWriteTextVariable}), RunGetDirection},
    {"getenemystats", 2, {L, N}, 0,
     "Error: #GetEnemyStats required 2 data elements!",
     "Error: #GetEnemyStats data types should be lit, num!",
     kArgumentTest | kResolve |
         Slots({kReadWorldText, kLoadEnemyFile, kReadEnemyNumber, kReadEnemyText, kWriteNumberVariable}),
     RunGetEnemyStats},
    {"usespecialmove", 3, {L, L, L}, 0,
     "Error: #UseSpecialMove required 3 data elements!",
     "Error: #UseSpecialMove data types should be lit,lit,lit!",
     kArgumentTest | kResolve | kTargetWord | kMoveFile |
         Slots({kLoadSpecialMoveFile, kReadWorldText, kReadEnemyNumber, kWriteEnemyNumber,
                kReadCharacterText, kWriteNumberVariable, kWriteTextVariable, kReadSpecialMoveText,
                kReadWorldNumber}),
     RunUseSpecialMove},
    {"putenemy", 4, {L, N, N, N}, 0,
     "Error: #PutEnemy required 4 data elements!",
     "Error: #PutEnemy data types should be lit, num, num, num!",
     kArgumentTest | kResolve |
         Slots({kLoadEnemyFile, kReadEnemyText, kWriteWorldText, kWriteWorldNumber, kWriteTextVariable,
                kWriteNumberVariable, kExecScriptLine}),
     RunPutEnemy},
    {"getitems", 2, {L, L}, 0,
     "Error: #GetItems required 2 data elements!",
     "Error: #GetItems data types should be lit,lit!",
     kArgumentTest | kResolve | kPartyLookup |
         Slots({kLoadItemFile, kReadItemNumber, kWriteTextVariable}),
     RunGetItems},
    {"getspecialmoves", 2, {L, L}, 0,
     "Error: #GetSpecialMoves requires 2 data elements!",
     "Error: #GetSpecialMoves data types should be lit,lit!",
     kArgumentTest | kResolve | kPartyLookup | kMoveFile |
         Slots({kReadCharacterText, kWriteTextVariable}),
     RunGetSpecialMoves},
    {"getplayercoords", 3, {N, N, N}, 0b110,
     "Error: #GetPlayerCoords required 3 data elements!",
     "Error: #GetPlayerCoords data types should be num, num, num!",
     kArgumentTest | kResolve | Slots({kReadWorldNumber, kWriteNumberVariable}), RunGetPlayerCoords},
}};

// n counts from 1. With mask 0b110, argument 1 gives 0, and arguments 2 and 3 give 1.
bool IsRaw(const Command& command, int32_t n) { return (command.rawArguments >> (n - 1)) & 1u; }

// Count, fetch (resolving as the table says), then kinds. On failure the
// command's message is shown and false returned; nothing has been written.
bool PassArgumentTest(const Command& command, std::string_view line, ArgumentList& args) {
  const Text list = host::ParseArgumentList(line);
  // The count is tested first, so a missing argument is never fetched and no variable is read for
  // a line that is too short or too long.
  if (host::CountArguments(list.view()) != command.count) {
    host::ShowDebugText(command.countMessage);
    return false;
  }
  args.reserve(static_cast<std::size_t>(command.count));
  for (int32_t n = 1; n <= command.count; ++n) {
    Text argument = FetchArgument(list.view(), n);
    // Resolving comes before the kind test, so "x!" is judged by the number it holds, while a raw
    // argument is judged as written.
    args.push_back(IsRaw(command, n) ? std::move(argument) : ResolveArgument(std::move(argument)));
  }
  bool kindsMatch = true;
  for (int32_t n = 1; n <= command.count; ++n) {
    // The loop goes on after a mismatch, but the message is shown only once, after it.
    if (host::ArgumentType(args[n - 1].view()) != command.kinds[n - 1]) kindsMatch = false;
  }
  if (!kindsMatch) {
    host::ShowDebugText(command.kindMessage);
    return false;
  }
  return true;
}

}  // namespace

const std::array<Command, 10>& CommandTable() { return kCommands; }

// The match is exact and the table's names are in lower case; an unknown name gives nullptr.
const Command* FindCommand(std::string_view name) {
  for (const Command& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

int32_t ExecuteLine(std::string_view line) {
  // Parsing the name is itself a host service, so it is checked before the first call.
  if (!HasServices(Slots({kParseCommandName}))) return 0;
  const Command* command = nullptr;
  {
    const Text name = host::ParseCommandName(line);
    // The pointer leads into the constant table, so it stays valid after the name text is gone.
    command = FindCommand(name.view());
  }
  // Returning 0 here happens before the arguments are parsed or a message is shown, and a command
  // never starts with a service missing.
  if (!command || !HasServices(command->services)) return 0;
  ArgumentList args;
  if (PassArgumentTest(*command, line, args)) command->run(args);
  // The answer is 1 even when the argument test failed: the line named a known command and its
  // error was already shown.
  return 1;
}

}  // namespace dv
