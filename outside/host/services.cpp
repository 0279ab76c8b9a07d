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

Host* g_active = nullptr;
const char16_t kNoText[] = u"";

std::string TraceArg(const std::string& text) { return QuoteText(text); }
std::string TraceArg(int32_t number) { return std::to_string(number); }
std::string TraceArg(double number) { return FormatNumber(number); }

// Writes "[host] Service(arg, ...) -> answer"; void services pass no answer.
template <typename... Args>
void Trace(const Host& host, const char* service, const std::string& answer, const Args&... args) {
  if (!host.trace) return;
  std::string line = std::string("[host] ") + service + "(";
  [[maybe_unused]] const char* separator = "";
  ((line += separator + TraceArg(args), separator = ", "), ...);
  line += ")";
  if (!answer.empty()) line += " -> " + answer;
  *host.trace << line << '\n';
}

HostText TextAnswer(Host& host, const std::string& bytes) {
  std::u16string units = ToUnits(bytes);
  auto answer = std::make_unique<char16_t[]>(units.size() + 1);
  std::memcpy(answer.get(), units.c_str(), (units.size() + 1) * sizeof(char16_t));
  host.answer = std::move(answer);
  return host.answer.get();
}

int32_t ClampToInt32(std::size_t n) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
  return static_cast<int32_t>(n > kMax ? kMax : n);
}

// --- Variables -------------------------------------------------------------

void DV_STDCALL ServeExecScriptLine(AutoString line) {
  Host* host = g_active;
  if (!host) return;
  std::string text = FromUnits(line);
  Trace(*host, "ExecScriptLine", "", text);
  RunEngineLine(*host, text);
}

HostText DV_STDCALL ServeReadTextVariable(AutoString name) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string n = FromUnits(name);
  std::string value = ReadTextVariable(host->world, n);
  Trace(*host, "ReadTextVariable", QuoteText(value), n);
  return TextAnswer(*host, value);
}

double DV_STDCALL ServeReadNumberVariable(AutoString name) {
  Host* host = g_active;
  if (!host) return 0;
  std::string n = FromUnits(name);
  double value = ReadNumberVariable(host->world, n);
  Trace(*host, "ReadNumberVariable", FormatNumber(value), n);
  return value;
}

void DV_STDCALL ServeWriteTextVariable(AutoString name, AutoString value) {
  Host* host = g_active;
  if (!host) return;
  std::string n = FromUnits(name), v = FromUnits(value);
  Trace(*host, "WriteTextVariable", "", n, v);
  WriteVariable(host->world, n, v);
}

void DV_STDCALL ServeWriteNumberVariable(AutoString name, double value) {
  Host* host = g_active;
  if (!host) return;
  std::string n = FromUnits(name);
  Trace(*host, "WriteNumberVariable", "", n, value);
  WriteVariable(host->world, n, value);
}

// --- Enemies ---------------------------------------------------------------

void DV_STDCALL ServeLoadEnemyFile(AutoString file, int32_t slot) {
  Host* host = g_active;
  if (!host) return;
  std::string f = FromUnits(file);
  Trace(*host, "LoadEnemyFile", "", f, slot);
  EnemySlot* enemy = EnemyAt(host->world, slot);
  if (!enemy) return;
  const EnemyFile* known = FindEnemyFile(host->world, f);
  if (!known && !f.empty()) Log(*host, "LoadEnemyFile: no enemy file " + QuoteText(f));
  enemy->loaded = known ? *known : EnemyFile{};
}

int32_t DV_STDCALL ServeReadEnemyNumber(int32_t code, int32_t slot) {
  Host* host = g_active;
  if (!host) return 0;
  EnemySlot* enemy = EnemyAt(host->world, slot);
  int32_t value = (enemy && code >= 0 && code < kEnemyCodes) ? enemy->loaded.numbers[code] : 0;
  Trace(*host, "ReadEnemyNumber", std::to_string(value), code, slot);
  return value;
}

HostText DV_STDCALL ServeReadEnemyText(int32_t code, int32_t slot) {
  Host* host = g_active;
  if (!host) return kNoText;
  EnemySlot* enemy = EnemyAt(host->world, slot);
  std::string value = (enemy && code == 1) ? enemy->loaded.name : std::string();
  Trace(*host, "ReadEnemyText", QuoteText(value), code, slot);
  return TextAnswer(*host, value);
}

void DV_STDCALL ServeWriteEnemyNumber(int32_t code, int32_t value, int32_t slot) {
  Host* host = g_active;
  if (!host) return;
  Trace(*host, "WriteEnemyNumber", "", code, value, slot);
  EnemySlot* enemy = EnemyAt(host->world, slot);
  if (enemy && code >= 0 && code < kEnemyCodes) enemy->loaded.numbers[code] = value;
}

// --- Party and world -------------------------------------------------------

int32_t DV_STDCALL ServeReadCharacterNumber(int32_t code, int32_t a, int32_t b) {
  Host* host = g_active;
  if (!host) return 0;
  int32_t value = code == 20 ? host->world.facing : 0;
  Trace(*host, "ReadCharacterNumber", std::to_string(value), code, a, b);
  return value;
}

std::string CharacterText(World& world, int32_t code, int32_t index, int32_t slot) {
  const PartyMember* member = PartyAt(world, slot);
  if (!member) return {};
  switch (code) {
    case 4: return member->health_var;
    case 5: return member->maxhealth_var;
    case 7: return member->smpower_var;
    case 8: return member->maxsm_var;
    case 11: return EntryAt(member->special_moves, int64_t{index} - 1);  // moves count from 1
    default: return {};
  }
}

HostText DV_STDCALL ServeReadCharacterText(int32_t code, int32_t index, int32_t slot) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string value = CharacterText(host->world, code, index, slot);
  Trace(*host, "ReadCharacterText", QuoteText(value), code, index, slot);
  return TextAnswer(*host, value);
}

std::string WorldText(World& world, int32_t code, int32_t index, int32_t slot) {
  if (code == 14) {
    const EnemySlot* enemy = EnemyAt(world, slot);
    return enemy ? enemy->handle : std::string();
  }
  const PartyMember* member = PartyAt(world, slot);
  if (!member) return {};
  switch (code) {
    case 0: return member->handle;
    case 4: return EntryAt(member->inventory, index);
    case 7: return EntryAt(member->equipment, index);
    default: return {};
  }
}

HostText DV_STDCALL ServeReadWorldText(int32_t code, int32_t index, int32_t slot) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string value = WorldText(host->world, code, index, slot);
  Trace(*host, "ReadWorldText", QuoteText(value), code, index, slot);
  return TextAnswer(*host, value);
}

// The board position a world number code stands for, or nullptr.
int32_t* Position(World& world, int32_t code, int32_t slot) {
  if (code == 5 || code == 6) {
    PartyMember* member = PartyAt(world, slot);
    return member ? (code == 5 ? &member->x : &member->y) : nullptr;
  }
  if (code == 24 || code == 25) {
    EnemySlot* enemy = EnemyAt(world, slot);
    return enemy ? (code == 24 ? &enemy->x : &enemy->y) : nullptr;
  }
  return nullptr;
}

int32_t DV_STDCALL ServeReadWorldNumber(int32_t code, int32_t index, int32_t slot) {
  Host* host = g_active;
  if (!host) return 0;
  const int32_t* position = Position(host->world, code, slot);
  int32_t value = position ? *position : 0;
  Trace(*host, "ReadWorldNumber", std::to_string(value), code, index, slot);
  return value;
}

void DV_STDCALL ServeWriteWorldText(int32_t code, int32_t index, int32_t slot, AutoString text) {
  Host* host = g_active;
  if (!host) return;
  std::string t = FromUnits(text);
  Trace(*host, "WriteWorldText", "", code, index, slot, t);
  if (code == 14) {
    if (EnemySlot* enemy = EnemyAt(host->world, slot)) enemy->handle = t;
  } else if (code == 0) {
    if (PartyMember* member = PartyAt(host->world, slot)) member->handle = t;
  }
}

void DV_STDCALL ServeWriteWorldNumber(int32_t code, int32_t index, int32_t slot, int32_t value) {
  Host* host = g_active;
  if (!host) return;
  Trace(*host, "WriteWorldNumber", "", code, index, slot, value);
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
  if (!host) return kArgumentText;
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
  Log(*host, "Debug: " + t);
}

// --- Files -----------------------------------------------------------------

HostText DV_STDCALL ServeReadPathSetting(int32_t code) {
  Host* host = g_active;
  if (!host) return kNoText;
  std::string value = code == 15 ? host->world.game_folder : code == 3 ? host->world.move_folder : std::string();
  Trace(*host, "ReadPathSetting", QuoteText(value), code);
  return TextAnswer(*host, value);
}

void DV_STDCALL ServeLoadSpecialMoveFile(AutoString file) {
  Host* host = g_active;
  if (!host) return;
  std::string f = FromUnits(file);
  Trace(*host, "LoadSpecialMoveFile", "", f);
  auto found = host->world.special_moves.find(f);
  if (found == host->world.special_moves.end() && !f.empty())
    Log(*host, "LoadSpecialMoveFile: no special move " + QuoteText(f));
  host->world.current_move = found != host->world.special_moves.end() ? found->second : SpecialMove{};
}

HostText DV_STDCALL ServeReadSpecialMoveText(int32_t code) {
  Host* host = g_active;
  if (!host) return kNoText;
  const SpecialMove& move = host->world.current_move;
  std::string value = code == 3 ? move.animation : code == 2 ? move.status : std::string();
  Trace(*host, "ReadSpecialMoveText", QuoteText(value), code);
  return TextAnswer(*host, value);
}

void DV_STDCALL ServeLoadItemFile(AutoString file, int32_t slot) {
  Host* host = g_active;
  if (!host) return;
  std::string f = FromUnits(file);
  Trace(*host, "LoadItemFile", "", f, slot);
  auto found = host->world.item_files.find(f);
  if (found == host->world.item_files.end() && !f.empty())
    Log(*host, "LoadItemFile: no item file " + QuoteText(f));
  host->world.last_item = found != host->world.item_files.end() ? found->second : ItemFile{};
}

int32_t DV_STDCALL ServeReadItemNumber(int32_t code, int32_t a, int32_t b) {
  Host* host = g_active;
  if (!host) return 0;
  const ItemFile& item = host->world.last_item;
  int32_t value = code == 1 ? item.menu : code == 3 ? item.battle : 0;
  Trace(*host, "ReadItemNumber", std::to_string(value), code, a, b);
  return value;
}

int32_t DV_STDCALL ServeReadBoardNumber(int32_t code, int32_t x, int32_t y, int32_t layer) {
  Host* host = g_active;
  if (!host) return 0;
  int32_t value = 0;
  if (code >= 2 && code <= 4) {
    value = host->world.board_default[code - 2];
    for (const BoardCell& cell : host->world.board) {
      if (cell.x == x && cell.y == y && cell.layer == layer) {
        value = cell.values[code - 2];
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
  if (Host* host = g_active) Trace(*host, ("reserved slot " + std::to_string(Slot)).c_str(), "");
}

template <std::size_t... Slots>
HostTable ReservedTable(std::index_sequence<Slots...>) {
  return {reinterpret_cast<void*>(&ServeReserved<static_cast<int>(Slots)>)...};
}

// Each entry has exactly the type the plug-in calls it with.
template <typename Fn>
void Put(HostTable& table, int slot, Fn entry) {
  table[static_cast<std::size_t>(slot)] = reinterpret_cast<void*>(entry);
}

}  // namespace

HostTable MakeHostTable() {
  HostTable table = ReservedTable(std::make_index_sequence<kHostTableEntries>());
  Put<ExecScriptLineFn>(table, kExecScriptLine, &ServeExecScriptLine);
  Put<ReadTextVariableFn>(table, kReadTextVariable, &ServeReadTextVariable);
  Put<ReadNumberVariableFn>(table, kReadNumberVariable, &ServeReadNumberVariable);
  Put<WriteTextVariableFn>(table, kWriteTextVariable, &ServeWriteTextVariable);
  Put<WriteNumberVariableFn>(table, kWriteNumberVariable, &ServeWriteNumberVariable);
  Put<LoadEnemyFileFn>(table, kLoadEnemyFile, &ServeLoadEnemyFile);
  Put<ReadEnemyNumberFn>(table, kReadEnemyNumber, &ServeReadEnemyNumber);
  Put<ReadEnemyTextFn>(table, kReadEnemyText, &ServeReadEnemyText);
  Put<WriteEnemyNumberFn>(table, kWriteEnemyNumber, &ServeWriteEnemyNumber);
  Put<ReadCharacterNumberFn>(table, kReadCharacterNumber, &ServeReadCharacterNumber);
  Put<ReadCharacterTextFn>(table, kReadCharacterText, &ServeReadCharacterText);
  Put<ReadWorldTextFn>(table, kReadWorldText, &ServeReadWorldText);
  Put<ReadWorldNumberFn>(table, kReadWorldNumber, &ServeReadWorldNumber);
  Put<WriteWorldTextFn>(table, kWriteWorldText, &ServeWriteWorldText);
  Put<WriteWorldNumberFn>(table, kWriteWorldNumber, &ServeWriteWorldNumber);
  Put<ParseCommandNameFn>(table, kParseCommandName, &ServeParseCommandName);
  Put<ParseArgumentListFn>(table, kParseArgumentList, &ServeParseArgumentList);
  Put<CountArgumentsFn>(table, kCountArguments, &ServeCountArguments);
  Put<ArgumentAtFn>(table, kArgumentAt, &ServeArgumentAt);
  Put<ArgumentTypeFn>(table, kArgumentType, &ServeArgumentType);
  Put<ShowDebugTextFn>(table, kShowDebugText, &ServeShowDebugText);
  Put<ReadPathSettingFn>(table, kReadPathSetting, &ServeReadPathSetting);
  Put<LoadSpecialMoveFileFn>(table, kLoadSpecialMoveFile, &ServeLoadSpecialMoveFile);
  Put<ReadSpecialMoveTextFn>(table, kReadSpecialMoveText, &ServeReadSpecialMoveText);
  Put<LoadItemFileFn>(table, kLoadItemFile, &ServeLoadItemFile);
  Put<ReadItemNumberFn>(table, kReadItemNumber, &ServeReadItemNumber);
  Put<ReadBoardNumberFn>(table, kReadBoardNumber, &ServeReadBoardNumber);
  return table;
}

ActiveHostScope::ActiveHostScope(Host& host) : previous_(g_active) { g_active = &host; }
ActiveHostScope::~ActiveHostScope() { g_active = previous_; }

Host* ActiveHost() { return g_active; }

}  // namespace dv::engine
