/*
 * Serves the plug-in's calls through a table of plain function pointers. A service takes the
 * active host from g_active, gives a neutral answer when there is none, turns incoming text into
 * bytes, works on the host's world and writes a trace line. Text answers leave through one buffer
 * on the host, so a new one replaces the one before. The load services copy a file's data into an
 * enemy slot, currentMove or lastItem, and the matching read services answer from that copy, so a
 * load has to come first. ActiveHostScope must be alive around the plug-in's calls for them to
 * have an effect.
 */
#include "services.h"

#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

#include "engine.h"
#include "format.h"
#include "script_line.h"
#include "units.h"

namespace dv::engine {
namespace {

// Null outside any ActiveHostScope. It is neither thread-local nor locked, so scopes and service
// calls have to stay on one thread.
Host* g_active = nullptr;
// Static storage lets a text service return a valid empty text when there is no host to own an
// answer buffer.
const char16_t kNoText[] = u"";

// Trace picks one of these overloads by the type of each argument.
std::string TraceArg(const std::string& text) { return QuoteText(text); }
std::string TraceArg(int32_t number) { return std::to_string(number); }
std::string TraceArg(double number) { return FormatNumber(number); }
// Restricted to enums, so a code is logged as its number, including a number that has no
// enumerator.
template <typename Code, typename = std::enable_if_t<std::is_enum_v<Code>>>
std::string TraceArg(Code code) {
  return std::to_string(static_cast<int32_t>(code));
}

// Writes "[host] Service(arg, ...) -> answer"; void services pass no answer.
template <typename... Args>
void Trace(const Host& host, const char* service, const std::string& answer, const Args&... args) {
  // Leaves before the line is built. The answer has already been formatted by the caller at this
  // point.
  if (!host.trace) return;
  std::string line = std::string("[host] ") + service + "(";
  // Starts empty and becomes ", " after the first argument, so two arguments give "a, b" with no
  // leading comma. With no arguments the fold expands to nothing and the variable goes unused,
  // hence the attribute.
  [[maybe_unused]] const char* separator = "";
  ((line += separator + TraceArg(args), separator = ", "), ...);
  line += ")";
  // An empty answer string marks a void service, so a service with a result must pass something
  // non-empty to have its arrow printed.
  if (!answer.empty()) line += " -> " + answer;
  *host.trace << line << '\n';
}

// The returned pointer belongs to the host and stays valid only until the next text answer for the
// same host. A caller that needs the text longer has to copy it.
HostText TextAnswer(Host& host, const std::string& bytes) {
  std::u16string units = ToUnits(bytes);
  // One unit more than the text for the terminating zero, which c_str() supplies and the copy
  // below includes: "ab" takes 3 units, 6 bytes.
  auto answer = std::make_unique<char16_t[]>(units.size() + 1);
  std::memcpy(answer.get(), units.c_str(), (units.size() + 1) * sizeof(char16_t));
  // Releases the previous answer. The plug-in may still pass that answer in as an argument,
  // because the services copy their text arguments into byte strings before they get here.
  host.answer = std::move(answer);
  return host.answer.get();
}

// A plain cast of a count above the int32_t range could turn negative; 3000000000 is answered as
// 2147483647 instead.
int32_t ClampToInt32(std::size_t n) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(n > kMax ? kMax : n);
}

// --- Variables -------------------------------------------------------------

void DV_STDCALL ServeExecScriptLine(AutoString line) {
  Host* host = g_active;
  if (!host) return;
  std::string text = FromUnits(line);
  // Traced before the line runs, so this entry comes ahead of any that the run itself causes.
  Trace(*host, "ExecScriptLine", "", text);
  RunEngineLine(*host, text);
}

HostText DV_STDCALL ServeReadTextVariable(AutoString name) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string n = FromUnits(name);
  // An unknown name and a variable that holds a number both give an empty text; numbers are not
  // converted.
  std::string value = ReadTextVariable(host->world, n);
  Trace(*host, "ReadTextVariable", QuoteText(value), n);
  return TextAnswer(*host, value);
}

double DV_STDCALL ServeReadNumberVariable(AutoString name) {
  Host* host = g_active;
  if (!host) return 0;
  std::string n = FromUnits(name);
  // An unknown name and a variable that holds a text both give 0, even when the text looks like a
  // number.
  double value = ReadNumberVariable(host->world, n);
  Trace(*host, "ReadNumberVariable", FormatNumber(value), n);
  return value;
}

void DV_STDCALL ServeWriteTextVariable(AutoString name, AutoString value) {
  Host* host = g_active;
  if (!host) return;
  std::string n = FromUnits(name), v = FromUnits(value);
  Trace(*host, "WriteTextVariable", "", n, v);
  // Passing a std::string makes the variable a text from now on, even if it held a number before.
  WriteVariable(host->world, n, v);
}

void DV_STDCALL ServeWriteNumberVariable(AutoString name, double value) {
  Host* host = g_active;
  if (!host) return;
  std::string n = FromUnits(name);
  Trace(*host, "WriteNumberVariable", "", n, value);
  // The double makes the variable a number, whatever it held before.
  WriteVariable(host->world, n, value);
}

// --- Enemies ---------------------------------------------------------------

void DV_STDCALL ServeLoadEnemyFile(AutoString file, int32_t slot) {
  Host* host = g_active;
  if (!host) return;
  std::string f = FromUnits(file);
  Trace(*host, "LoadEnemyFile", "", f, slot);
  EnemySlot* enemy = EnemyAt(host->world, slot);
  // A slot out of range is traced but changes nothing, and the file name is not looked up.
  if (!enemy) return;
  const EnemyFile* known = FindEnemyFile(host->world, f);
  // An empty name is not reported: it is a quiet way to clear the slot.
  if (!known && !f.empty()) Log(*host, "LoadEnemyFile: no enemy file " + QuoteText(f));
  // The slot gets its own copy, so later WriteEnemyNumber calls leave the entry in enemyFiles as
  // it was. An unknown file resets the slot's loaded data, while its handle and position stay.
  enemy->loaded = known ? *known : EnemyFile{};
}

// The place of an enemy number code in EnemyFile::numbers, or nullptr.
int32_t* EnemyNumberOf(World& world, EnemyNumber code, int32_t slot) {
  EnemySlot* enemy = EnemyAt(world, slot);
  const auto index = static_cast<int32_t>(code);
  // The code is an array index that comes from the plug-in, so both ends are checked before it is
  // used. Returning the place itself lets the read and the write service share this one check.
  return (enemy && index >= 0 && index < kEnemyCodes) ? &enemy->loaded.numbers[static_cast<std::size_t>(index)]
                                                      : nullptr;
}

int32_t DV_STDCALL ServeReadEnemyNumber(EnemyNumber code, int32_t slot) {
  Host* host = g_active;
  if (!host) return 0;
  const int32_t* number = EnemyNumberOf(host->world, code, slot);
  // A bad slot or code reads as 0, which a caller cannot tell from a stored 0.
  int32_t value = number ? *number : 0;
  Trace(*host, "ReadEnemyNumber", std::to_string(value), code, slot);
  return value;
}

HostText DV_STDCALL ServeReadEnemyText(EnemyText code, int32_t slot) {
  Host* host = g_active;
  if (!host) return kNoText;
  EnemySlot* enemy = EnemyAt(host->world, slot);
  // The name is the one text served; other codes and bad slots answer an empty text.
  std::string value = (enemy && code == EnemyText::kName) ? enemy->loaded.name : std::string();
  Trace(*host, "ReadEnemyText", QuoteText(value), code, slot);
  return TextAnswer(*host, value);
}

void DV_STDCALL ServeWriteEnemyNumber(EnemyNumber code, int32_t value, int32_t slot) {
  Host* host = g_active;
  if (!host) return;
  Trace(*host, "WriteEnemyNumber", "", code, value, slot);
  // The write reaches only the slot's copy. A bad code or slot is traced and then ignored.
  if (int32_t* number = EnemyNumberOf(host->world, code, slot)) *number = value;
}

// --- Party and world -------------------------------------------------------

int32_t DV_STDCALL ServeReadCharacterNumber(CharacterNumber code, int32_t a, int32_t b) {
  Host* host = g_active;
  if (!host) return 0;
  // Facing belongs to the world, not to a member, so a and b are traced but do not affect the
  // answer.
  int32_t value = code == CharacterNumber::kFacing ? host->world.facing : 0;
  Trace(*host, "ReadCharacterNumber", std::to_string(value), code, a, b);
  return value;
}

std::string CharacterTextOf(World& world, CharacterText code, int32_t index, int32_t slot) {
  // PartyAt also accepts kPlayerSlot and maps it to the player's own slot.
  const PartyMember* member = PartyAt(world, slot);
  if (!member) return {};
  switch (code) {
    // This and the next three codes answer the text stored in the member as it stands; nothing is
    // looked up in world.variables. The index is ignored for them.
    case CharacterText::kHealthVariable: return member->healthVar;
    case CharacterText::kMaxHealthVariable: return member->maxhealthVar;
    case CharacterText::kPowerVariable: return member->smpowerVar;
    case CharacterText::kMaxPowerVariable: return member->maxsmVar;
    // Index 1 is entry 0, and index 0 becomes -1, for which EntryAt gives an empty text. Widening
    // before the subtraction keeps the lowest int32_t from overflowing.
    case CharacterText::kSpecialMoveFile: return EntryAt(member->specialMoves, int64_t{index} - 1);  // from 1
    default: return {};
  }
}

HostText DV_STDCALL ServeReadCharacterText(CharacterText code, int32_t index, int32_t slot) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string value = CharacterTextOf(host->world, code, index, slot);
  Trace(*host, "ReadCharacterText", QuoteText(value), code, index, slot);
  return TextAnswer(*host, value);
}

std::string WorldTextOf(World& world, WorldText code, int32_t index, int32_t slot) {
  // Handled before the party lookup because for this code the slot counts enemies, not party
  // members.
  if (code == WorldText::kEnemyHandle) {
    const EnemySlot* enemy = EnemyAt(world, slot);
    return enemy ? enemy->handle : std::string();
  }
  const PartyMember* member = PartyAt(world, slot);
  if (!member) return {};
  switch (code) {
    case WorldText::kPartyHandle: return member->handle;
    // Inventory and equipment are indexed from 0, unlike the special moves in CharacterTextOf.
    case WorldText::kInventoryEntry: return EntryAt(member->inventory, index);
    case WorldText::kEquipment: return EntryAt(member->equipment, index);
    default: return {};
  }
}

HostText DV_STDCALL ServeReadWorldText(WorldText code, int32_t index, int32_t slot) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string value = WorldTextOf(host->world, code, index, slot);
  Trace(*host, "ReadWorldText", QuoteText(value), code, index, slot);
  return TextAnswer(*host, value);
}

// The board position a world number code stands for, or nullptr.
int32_t* Position(World& world, WorldNumber code, int32_t slot) {
  // Each code pair chooses which list the slot refers to. The pointer serves both reading and
  // writing, and stays good only while the world is in place.
  if (code == WorldNumber::kPartyX || code == WorldNumber::kPartyY) {
    PartyMember* member = PartyAt(world, slot);
    return member ? (code == WorldNumber::kPartyX ? &member->x : &member->y) : nullptr;
  }
  if (code == WorldNumber::kEnemyX || code == WorldNumber::kEnemyY) {
    EnemySlot* enemy = EnemyAt(world, slot);
    return enemy ? (code == WorldNumber::kEnemyX ? &enemy->x : &enemy->y) : nullptr;
  }
  return nullptr;
}

int32_t DV_STDCALL ServeReadWorldNumber(WorldNumber code, int32_t index, int32_t slot) {
  Host* host = g_active;
  if (!host) return 0;
  const int32_t* position = Position(host->world, code, slot);
  // Unserved codes and bad slots read as 0; the index has no part in the lookup.
  int32_t value = position ? *position : 0;
  Trace(*host, "ReadWorldNumber", std::to_string(value), code, index, slot);
  return value;
}

void DV_STDCALL ServeWriteWorldText(WorldText code, int32_t index, int32_t slot, AutoString text) {
  Host* host = g_active;
  if (!host) return;
  std::string t = FromUnits(text);
  Trace(*host, "WriteWorldText", "", code, index, slot, t);
  // Only the two handles can be written. Inventory and equipment codes are traced and then
  // dropped, although ReadWorldText serves them.
  if (code == WorldText::kEnemyHandle) {
    if (EnemySlot* enemy = EnemyAt(host->world, slot)) enemy->handle = t;
  } else if (code == WorldText::kPartyHandle) {
    if (PartyMember* member = PartyAt(host->world, slot)) member->handle = t;
  }
}

void DV_STDCALL ServeWriteWorldNumber(WorldNumber code, int32_t index, int32_t slot, int32_t value) {
  Host* host = g_active;
  if (!host) return;
  Trace(*host, "WriteWorldNumber", "", code, index, slot, value);
  // Codes other than the four positions, and slots out of range, change nothing.
  if (int32_t* position = Position(host->world, code, slot)) *position = value;
}

// --- Script lines ----------------------------------------------------------

HostText DV_STDCALL ServeParseCommandName(AutoString line) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string l = FromUnits(line);
  std::string name = ParseCommandName(l);
  Trace(*host, "ParseCommandName", QuoteText(name), l);
  return TextAnswer(*host, name);
}

HostText DV_STDCALL ServeParseArgumentList(AutoString line) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string l = FromUnits(line);
  std::string list = ParseArgumentList(l);
  Trace(*host, "ParseArgumentList", QuoteText(list), l);
  return TextAnswer(*host, list);
}

int32_t DV_STDCALL ServeCountArguments(AutoString list) {
  Host* host = g_active;
  if (!host) return 0;
  std::string l = FromUnits(list);
  int32_t count = ClampToInt32(CountArguments(l));
  Trace(*host, "CountArguments", std::to_string(count), l);
  return count;
}

HostText DV_STDCALL ServeArgumentAt(AutoString list, int32_t n) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string l = FromUnits(list);
  std::string argument = ArgumentAt(l, n);
  Trace(*host, "ArgumentAt", QuoteText(argument), l, n);
  return TextAnswer(*host, argument);
}

int32_t DV_STDCALL ServeArgumentType(AutoString argument) {
  Host* host = g_active;
  // The same type an empty argument gets.
  if (!host) return kArgLit;
  std::string a = FromUnits(argument);
  int32_t type = ArgumentType(a);
  Trace(*host, "ArgumentType", std::to_string(type), a);
  return type;
}

void DV_STDCALL ServeShowDebugText(AutoString text) {
  Host* host = g_active;
  if (!host) return;
  std::string t = FromUnits(text);
  Trace(*host, "ShowDebugText", "", t);
  // Log is called whether or not a trace stream is set.
  Log(*host, "Debug: " + t);
}

// --- Files -----------------------------------------------------------------

HostText DV_STDCALL ServeReadPathSetting(PathSetting code) {
  Host* host = g_active;
  if (!host) return kNoText;
  // Codes other than these two folders answer an empty text.
  std::string value = code == PathSetting::kGameFolder   ? host->world.gameFolder
                      : code == PathSetting::kMoveFolder ? host->world.moveFolder
                                                         : std::string();
  Trace(*host, "ReadPathSetting", QuoteText(value), code);
  return TextAnswer(*host, value);
}

void DV_STDCALL ServeLoadSpecialMoveFile(AutoString file) {
  Host* host = g_active;
  if (!host) return;
  std::string f = FromUnits(file);
  Trace(*host, "LoadSpecialMoveFile", "", f);
  auto found = host->world.specialMoves.find(f);
  if (found == host->world.specialMoves.end() && !f.empty())
    Log(*host, "LoadSpecialMoveFile: no special move " + QuoteText(f));
  // currentMove is replaced even when the file is unknown, so later reads see a default move
  // rather than the one loaded before.
  host->world.currentMove = found != host->world.specialMoves.end() ? found->second : SpecialMove{};
}

HostText DV_STDCALL ServeReadSpecialMoveText(SpecialMoveText code) {
  Host* host = g_active;
  if (!host) return kNoText;
  // There is one current move for the whole host, so a text is always that of the latest
  // LoadSpecialMoveFile.
  const SpecialMove& move = host->world.currentMove;
  std::string value = code == SpecialMoveText::kAnimation      ? move.animation
                      : code == SpecialMoveText::kStatusEffect ? move.status
                                                               : std::string();
  Trace(*host, "ReadSpecialMoveText", QuoteText(value), code);
  return TextAnswer(*host, value);
}

void DV_STDCALL ServeLoadItemFile(AutoString file, int32_t slot) {
  Host* host = g_active;
  if (!host) return;
  std::string f = FromUnits(file);
  Trace(*host, "LoadItemFile", "", f, slot);
  auto found = host->world.itemFiles.find(f);
  if (found == host->world.itemFiles.end() && !f.empty())
    Log(*host, "LoadItemFile: no item file " + QuoteText(f));
  // The slot is only traced: all slots share lastItem, so loading an item for slot 2 replaces the
  // one loaded for slot 1. An unknown file leaves a default item.
  host->world.lastItem = found != host->world.itemFiles.end() ? found->second : ItemFile{};
}

int32_t DV_STDCALL ServeReadItemNumber(ItemNumber code, int32_t a, int32_t b) {
  Host* host = g_active;
  if (!host) return 0;
  const ItemFile& item = host->world.lastItem;
  // Answers from the latest LoadItemFile; a and b do not choose an item.
  int32_t value = code == ItemNumber::kMenuFlag ? item.menu : code == ItemNumber::kBattleFlag ? item.battle : 0;
  Trace(*host, "ReadItemNumber", std::to_string(value), code, a, b);
  return value;
}

int32_t DV_STDCALL ServeReadBoardNumber(BoardNumber code, int32_t x, int32_t y, int32_t layer) {
  Host* host = g_active;
  if (!host) return 0;
  int32_t value = 0;
  const auto first = static_cast<int32_t>(BoardNumber::kLight1);
  const auto raw = static_cast<int32_t>(code);
  // Treats kLight1 to kLight3 as consecutive codes, so kLight1 + 1 gives index 1. Their values
  // must stay in a row, and boardDefault and each cell's values must hold three entries.
  if (raw >= first && raw <= static_cast<int32_t>(BoardNumber::kLight3)) {
    const auto i = static_cast<std::size_t>(raw - first);
    // The default stands unless a cell matches x, y and layer exactly.
    value = host->world.boardDefault[i];
    for (const BoardCell& cell : host->world.board) {
      if (cell.x == x && cell.y == y && cell.layer == layer) {
        value = cell.values[i];
        // If several cells share a position, the first in the list wins.
        break;
      }
    }
  }
  Trace(*host, "ReadBoardNumber", std::to_string(value), code, x, y, layer);
  return value;
}

// A slot the engine does not serve: answers nothing and changes nothing.
template <int Slot>
void DV_STDCALL ServeReserved() {
  // The slot number is a template argument because the table passes no context; each entry thus
  // has its own function that can name itself in the trace.
  if (Host* host = g_active) Trace(*host, ("reserved slot " + std::to_string(Slot)).c_str(), "");
}

template <std::size_t... Slots>
HostTable ReservedTable(std::index_sequence<Slots...>) {
  // Expands to one stub per table entry, so no entry starts out null.
  return {reinterpret_cast<void*>(&ServeReserved<static_cast<int>(Slots)>)...};
}


}  // namespace

HostTable MakeHostTable() {
  // The stubs have to go in first: the lines below overwrite single entries, and whatever they
  // leave out keeps its stub. A new service needs its own line here to be reached.
  HostTable table = ReservedTable(std::make_index_sequence<kHostTableEntries>());
  PutService<kExecScriptLine>(table.data(), &ServeExecScriptLine);
  PutService<kReadTextVariable>(table.data(), &ServeReadTextVariable);
  PutService<kReadNumberVariable>(table.data(), &ServeReadNumberVariable);
  PutService<kWriteTextVariable>(table.data(), &ServeWriteTextVariable);
  PutService<kWriteNumberVariable>(table.data(), &ServeWriteNumberVariable);
  PutService<kLoadEnemyFile>(table.data(), &ServeLoadEnemyFile);
  PutService<kReadEnemyNumber>(table.data(), &ServeReadEnemyNumber);
  PutService<kReadEnemyText>(table.data(), &ServeReadEnemyText);
  PutService<kWriteEnemyNumber>(table.data(), &ServeWriteEnemyNumber);
  PutService<kReadCharacterNumber>(table.data(), &ServeReadCharacterNumber);
  PutService<kReadCharacterText>(table.data(), &ServeReadCharacterText);
  PutService<kReadWorldText>(table.data(), &ServeReadWorldText);
  PutService<kReadWorldNumber>(table.data(), &ServeReadWorldNumber);
  PutService<kWriteWorldText>(table.data(), &ServeWriteWorldText);
  PutService<kWriteWorldNumber>(table.data(), &ServeWriteWorldNumber);
  PutService<kParseCommandName>(table.data(), &ServeParseCommandName);
  PutService<kParseArgumentList>(table.data(), &ServeParseArgumentList);
  PutService<kCountArguments>(table.data(), &ServeCountArguments);
  PutService<kArgumentAt>(table.data(), &ServeArgumentAt);
  PutService<kArgumentType>(table.data(), &ServeArgumentType);
  PutService<kShowDebugText>(table.data(), &ServeShowDebugText);
  PutService<kReadPathSetting>(table.data(), &ServeReadPathSetting);
  PutService<kLoadSpecialMoveFile>(table.data(), &ServeLoadSpecialMoveFile);
  PutService<kReadSpecialMoveText>(table.data(), &ServeReadSpecialMoveText);
  PutService<kLoadItemFile>(table.data(), &ServeLoadItemFile);
  PutService<kReadItemNumber>(table.data(), &ServeReadItemNumber);
  PutService<kReadBoardNumber>(table.data(), &ServeReadBoardNumber);
  return table;
}

// The old host is saved before g_active changes. Only a pointer is kept, so the host must outlive
// the scope.
ActiveHostScope::ActiveHostScope(Host& host) : previous_(g_active) { g_active = &host; }
// Also runs when an exception leaves the scope. Nested scopes must end in reverse order of their
// start, or an outer host would be restored too early.
ActiveHostScope::~ActiveHostScope() { g_active = previous_; }

Host* ActiveHost() { return g_active; }

}  // namespace dv::engine
