/*
 * Stands in for the engine's side of the plug-in interface: a table of fake services goes to the
 * plug-in through its init function, and the plug-in calls back through it. The services are free
 * functions without a context argument, so they reach the test's data through one global pointer
 * to the current host, set on construction and cleared on destruction. Each service first records
 * its call, which also checks the automation strings, and then reads or changes the host's maps.
 * Texts handed back are kept by the host, so their pointers stay valid until it is destroyed.
 */
#include "recording_host.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#include <oleauto.h>
#else
#include "autostring_shim.h"
#endif

namespace dvtest {
namespace {

// The one host the fakes work on, not owned here. Hosts must not overlap: a second one takes the
// place of the first, and the end of either leaves this null.
RecordingHost* g_current = nullptr;

// The length an automation string's prefix gives, in bytes.
std::size_t ByteLength(const dv::Unit16* s) {
#ifdef _WIN32
  // Takes the length from the prefix, not from a terminator, so it can disagree with the visible
  // text; Record relies on that difference.
  return SysStringByteLen(reinterpret_cast<BSTR>(const_cast<dv::Unit16*>(s)));
#else
  return dv::shim::SysStringByteLen(s);
#endif
}

std::string Num(double v) {
  // Seventeen significant digits tell any two different doubles apart. Whole values stay short:
  // 5.0 shows as "5", while 0.1 shows as "0.10000000000000001". Expected calls in tests have to be
  // written in this form.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", v);
  return buffer;
}
// Has to stand before NameIn, which calls it for codes without a name. The overloads further down
// take the code enums, so a fake can write Int(...) for codes and plain numbers alike.
std::string Int(int32_t v) { return std::to_string(v); }

// ---- Codes by name, as the record shows them ----

template <class Code>
struct CodeName {
  // Code and name are paired explicitly, so the order of entries in the tables below does not
  // matter.
  Code code;
  const char* name;
};

constexpr CodeName<EnemyNumber> kEnemyNumbers[] = {
    {EnemyNumber::kHealth, "Health"}, {EnemyNumber::kMaxHealth, "MaxHealth"},
    {EnemyNumber::kPower, "Power"},   {EnemyNumber::kMaxPower, "MaxPower"},
    {EnemyNumber::kFight, "Fight"},   {EnemyNumber::kDefence, "Defence"},
    {EnemyNumber::kExperience, "Experience"}, {EnemyNumber::kGold, "Gold"}};
constexpr CodeName<EnemyText> kEnemyTexts[] = {{EnemyText::kName, "Name"}};
constexpr CodeName<CharacterNumber> kCharacterNumbers[] = {{CharacterNumber::kFacing, "Facing"}};
constexpr CodeName<CharacterText> kCharacterTexts[] = {
    {CharacterText::kHealthVariable, "HealthVariable"}, {CharacterText::kMaxHealthVariable, "MaxHealthVariable"},
    {CharacterText::kPowerVariable, "PowerVariable"},   {CharacterText::kMaxPowerVariable, "MaxPowerVariable"},
    {CharacterText::kSpecialMoveFile, "SpecialMoveFile"}};
constexpr CodeName<WorldText> kWorldTexts[] = {
    {WorldText::kPartyHandle, "PartyHandle"}, {WorldText::kInventoryEntry, "InventoryEntry"},
    {WorldText::kEquipment, "Equipment"},     {WorldText::kEnemyHandle, "EnemyHandle"}};
constexpr CodeName<WorldNumber> kWorldNumbers[] = {
    {WorldNumber::kPartyX, "PartyX"}, {WorldNumber::kPartyY, "PartyY"},
    {WorldNumber::kEnemyX, "EnemyX"}, {WorldNumber::kEnemyY, "EnemyY"}};
constexpr CodeName<PathSetting> kPathSettings[] = {
    {PathSetting::kMoveFolder, "MoveFolder"}, {PathSetting::kGameFolder, "GameFolder"}};
constexpr CodeName<SpecialMoveText> kSpecialMoveTexts[] = {
    {SpecialMoveText::kStatusEffect, "StatusEffect"}, {SpecialMoveText::kAnimation, "Animation"}};
constexpr CodeName<ItemNumber> kItemNumbers[] = {{ItemNumber::kMenuFlag, "MenuFlag"}, {ItemNumber::kBattleFlag, "BattleFlag"}};
constexpr CodeName<BoardNumber> kBoardNumbers[] = {
    {BoardNumber::kLight1, "Light1"}, {BoardNumber::kLight2, "Light2"}, {BoardNumber::kLight3, "Light3"}};

// A code's name; one the header does not name shows as its number.
template <class Code, std::size_t N>
std::string NameIn(const CodeName<Code> (&names)[N], Code code) {
  for (const CodeName<Code>& n : names) {
    if (n.code == code) return n.name;
  }
  // An unknown code is still recorded, as its plain number, so an unexpected call from the plug-in
  // stays visible in the record instead of stopping the test.
  return Int(static_cast<int32_t>(code));
}
std::string Int(EnemyNumber code) { return NameIn(kEnemyNumbers, code); }
std::string Int(EnemyText code) { return NameIn(kEnemyTexts, code); }
std::string Int(CharacterNumber code) { return NameIn(kCharacterNumbers, code); }
std::string Int(CharacterText code) { return NameIn(kCharacterTexts, code); }
std::string Int(WorldText code) { return NameIn(kWorldTexts, code); }
std::string Int(WorldNumber code) { return NameIn(kWorldNumbers, code); }
std::string Int(PathSetting code) { return NameIn(kPathSettings, code); }
std::string Int(SpecialMoveText code) { return NameIn(kSpecialMoveTexts, code); }
std::string Int(ItemNumber code) { return NameIn(kItemNumbers, code); }
std::string Int(BoardNumber code) { return NameIn(kBoardNumbers, code); }

// Names must be spelled exactly as the fakes write them before the "(" in their records, since
// SlotOf compares the whole name.
constexpr std::pair<std::string_view, dv::HostSlot> kServiceSlots[] = {
    {"ExecScriptLine", dv::kExecScriptLine},       {"ReadTextVariable", dv::kReadTextVariable},
    {"ReadNumberVariable", dv::kReadNumberVariable}, {"WriteTextVariable", dv::kWriteTextVariable},
    {"WriteNumberVariable", dv::kWriteNumberVariable}, {"LoadEnemyFile", dv::kLoadEnemyFile},
    {"ReadEnemyNumber", dv::kReadEnemyNumber},     {"ReadEnemyText", dv::kReadEnemyText},
    {"WriteEnemyNumber", dv::kWriteEnemyNumber},   {"ReadCharacterNumber", dv::kReadCharacterNumber},
    {"ReadCharacterText", dv::kReadCharacterText}, {"ReadWorldText", dv::kReadWorldText},
    {"ReadWorldNumber", dv::kReadWorldNumber},     {"WriteWorldText", dv::kWriteWorldText},
    {"WriteWorldNumber", dv::kWriteWorldNumber},   {"ParseCommandName", dv::kParseCommandName},
    {"ParseArgumentList", dv::kParseArgumentList}, {"CountArguments", dv::kCountArguments},
    {"ArgumentAt", dv::kArgumentAt},               {"ArgumentType", dv::kArgumentType},
    {"ShowDebugText", dv::kShowDebugText},         {"ReadPathSetting", dv::kReadPathSetting},
    {"LoadSpecialMoveFile", dv::kLoadSpecialMoveFile}, {"ReadSpecialMoveText", dv::kReadSpecialMoveText},
    {"LoadItemFile", dv::kLoadItemFile},           {"ReadItemNumber", dv::kReadItemNumber},
    {"ReadBoardNumber", dv::kReadBoardNumber},
};
// Compares only the number of entries. That each name stands beside its own slot has to be kept
// right by hand when a service is added.
static_assert(std::size(kServiceSlots) == std::size(dv::kServedSlots), "every served slot has its name");
// Null shows as "<null>" in the record, distinct from an empty text, which shows as nothing. Own
// turns null into an empty text instead, so the tables can be searched without a further check.
std::string Str(const dv::Unit16* s) { return s ? Printable(s) : std::string("<null>"); }
std::u16string Own(const dv::Unit16* s) { return s ? std::u16string(s) : std::u16string(); }

// Removes blanks only; tabs and other white space stay part of the text.
std::u16string Trim(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == u' ') s.remove_suffix(1);
  return std::u16string(s);
}

// The engine's argument splitter as far as these tests need it: commas
// outside double quotes separate arguments, blanks around them go.
std::vector<std::u16string> SplitArguments(std::u16string_view list) {
  // Quotes stay in the parts: the list a, "b,c" gives two parts, a and "b,c" with its quotes. A
  // list of nothing but blanks gives no parts, but a trailing comma counts: "a," gives a and an
  // empty text.
  std::vector<std::u16string> parts;
  if (Trim(list).empty()) return parts;
  std::u16string current;
  bool quoted = false;
  for (char16_t c : list) {
    // The quote only flips the state and is then stored like any other character. An unclosed
    // quote therefore makes all later commas part of the last argument.
    if (c == u'"') quoted = !quoted;
    if (c == u',' && !quoted) {
      parts.push_back(Trim(current));
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  // The last argument has no comma after it, so it is added here.
  parts.push_back(Trim(current));
  return parts;
}

// A number only if strtod uses up the whole text: "12.5" passes, "12a" does not. What strtod
// accepts beyond plain decimals, such as an exponent or leading blanks, passes too.
bool IsNumber(const std::u16string& s) {
  if (s.empty()) return false;
  std::string bytes;
  for (char16_t c : s) {
    // strtod works on bytes, so a unit outside ASCII is refused before the narrowing could turn it
    // into some other character.
    if (c > 0x7F) return false;
    bytes.push_back(static_cast<char>(c));
  }
  char* end = nullptr;
  std::strtod(bytes.c_str(), &end);
  return end && *end == '\0' && end != bytes.c_str();
}

RecordingHost& H() { return RecordingHost::Current(); }

// What a table holds for key, or an empty value.
template <typename Map>
auto Lookup(const Map& map, const typename Map::key_type& key) -> typename Map::mapped_type {
  // Uses find, not operator[], so a mere read adds no entry to the table. The key's type comes
  // from the map alone, which lets callers pass a braced key such as {code, index, slot}.
  auto it = map.find(key);
  return it == map.end() ? typename Map::mapped_type{} : it->second;
}

// A game-state text result, or null when the test has that slot answer null.
dv::HostText Reply(dv::HostSlot slot, std::u16string text) {
  // Applies only to services that answer through Reply. The parser services call Answer directly,
  // so listing their slots in nullTextSlots has no effect.
  if (H().nullTextSlots.count(slot)) return nullptr;
  return H().Answer(std::move(text));
}

// ---- The fake services (stdcall is empty in the native tree) ----

void DV_STDCALL FakeExecScriptLine(dv::AutoString line) {
  // Recorded before any effect, so the call is on record even if the hook below changes state or
  // makes the plug-in call further services.
  H().Record("ExecScriptLine(" + Str(line) + ")", {line});
  const std::u16string text = Own(line);
  // Only two script lines have an effect here; others are just recorded. The prefix test comes
  // first and guarantees a non-empty text for back().
  if (text.rfind(u"#Kill(", 0) == 0 && text.back() == u')') {
    // Six units for "#Kill(" and one for ")" are cut off: "#Kill(a!)" has 9 units, so 2 are taken
    // from position 6, giving "a!".
    const std::u16string name = text.substr(6, text.size() - 7);
    // The name is removed from both tables, whatever its suffix, and HasNumber and HasText then
    // report it gone.
    H().numbers.erase(name);
    H().texts.erase(name);
  }
  if (text == u"#TargetHandle(plug_target$)") H().texts[u"plug_target$"] = H().targetHandle;
  // Runs last, so a test's hook sees the effects above and can overwrite them, for example by
  // setting another target handle.
  if (H().onScriptLine) H().onScriptLine(text);
}

dv::HostText DV_STDCALL FakeReadTextVariable(dv::AutoString name) {
  H().Record("ReadTextVariable(" + Str(name) + ")", {name});
  auto it = H().texts.find(Own(name));
  // An unset variable reads as an empty text; null comes only from nullTextSlots. Reading does not
  // create the variable, so HasText stays false.
  return Reply(dv::kReadTextVariable, it == H().texts.end() ? u"" : it->second);
}

double DV_STDCALL FakeReadNumberVariable(dv::AutoString name) {
  H().Record("ReadNumberVariable(" + Str(name) + ")", {name});
  auto it = H().numbers.find(Own(name));
  return it == H().numbers.end() ? 0.0 : it->second;
}

void DV_STDCALL FakeWriteTextVariable(dv::AutoString name, dv::AutoString value) {
  H().Record("WriteTextVariable(" + Str(name) + "," + Str(value) + ")", {name, value});
  H().texts[Own(name)] = Own(value);
}

void DV_STDCALL FakeWriteNumberVariable(dv::AutoString name, double value) {
  H().Record("WriteNumberVariable(" + Str(name) + "," + Num(value) + ")", {name});
  H().numbers[Own(name)] = value;
}

void DV_STDCALL FakeLoadEnemyFile(dv::AutoString file, int32_t slot) {
  H().Record("LoadEnemyFile(" + Str(file) + "," + Int(slot) + ")", {file});
  auto it = H().enemyFiles.find(Own(file));
  // The slot gets a copy, so later writes to the enemy leave enemyFiles as the test set it. An
  // unknown file still replaces the slot, with an enemy whose numbers read 0 and whose name is
  // empty.
  H().enemies[slot] = it == H().enemyFiles.end() ? Enemy{} : it->second;
  H().loadedEnemyFile[slot] = Own(file);
}

int32_t DV_STDCALL FakeReadEnemyNumber(dv::EnemyNumber code, int32_t slot) {
  H().Record("ReadEnemyNumber(" + Int(code) + "," + Int(slot) + ")", {});
  // Asking for a slot that was never loaded creates an empty enemy there, so the size of enemies
  // is no measure of what was loaded.
  return Lookup(H().enemies[slot].numbers, code);
}

dv::HostText DV_STDCALL FakeReadEnemyText(dv::EnemyText code, int32_t slot) {
  H().Record("ReadEnemyText(" + Int(code) + "," + Int(slot) + ")", {});
  return Reply(dv::kReadEnemyText, code == dv::EnemyText::kName ? H().enemies[slot].name : u"");
}

void DV_STDCALL FakeWriteEnemyNumber(dv::EnemyNumber code, int32_t value, int32_t slot) {
  H().Record("WriteEnemyNumber(" + Int(code) + "," + Int(value) + "," + Int(slot) + ")", {});
  H().enemies[slot].numbers[code] = value;
}

int32_t DV_STDCALL FakeReadCharacterNumber(dv::CharacterNumber code, int32_t a, int32_t b) {
  H().Record("ReadCharacterNumber(" + Int(code) + "," + Int(a) + "," + Int(b) + ")", {});
  return Lookup(H().characterNumbers, {code, a, b});
}

dv::HostText DV_STDCALL FakeReadCharacterText(dv::CharacterText code, int32_t index, int32_t slot) {
  H().Record("ReadCharacterText(" + Int(code) + "," + Int(index) + "," + Int(slot) + ")", {});
  return Reply(dv::kReadCharacterText, Lookup(H().characterTexts, {code, index, slot}));
}

dv::HostText DV_STDCALL FakeReadWorldText(dv::WorldText code, int32_t index, int32_t slot) {
  H().Record("ReadWorldText(" + Int(code) + "," + Int(index) + "," + Int(slot) + ")", {});
  return Reply(dv::kReadWorldText, Lookup(H().worldTexts, {code, index, slot}));
}

int32_t DV_STDCALL FakeReadWorldNumber(dv::WorldNumber code, int32_t index, int32_t slot) {
  H().Record("ReadWorldNumber(" + Int(code) + "," + Int(index) + "," + Int(slot) + ")", {});
  return Lookup(H().worldNumbers, {code, index, slot});
}

void DV_STDCALL FakeWriteWorldText(dv::WorldText code, int32_t index, int32_t slot, dv::AutoString text) {
  H().Record("WriteWorldText(" + Int(code) + "," + Int(index) + "," + Int(slot) + "," + Str(text) + ")", {text});
  // Goes into the same table that ReadWorldText answers from, so a written text is read back under
  // the same code, index and slot. A null text is stored as empty.
  H().worldTexts[{code, index, slot}] = Own(text);
}

void DV_STDCALL FakeWriteWorldNumber(dv::WorldNumber code, int32_t index, int32_t slot, int32_t value) {
  H().Record("WriteWorldNumber(" + Int(code) + "," + Int(index) + "," + Int(slot) + "," + Int(value) + ")", {});
  H().worldNumbers[{code, index, slot}] = value;
}

dv::HostText DV_STDCALL FakeParseCommandName(dv::AutoString line) {
  H().Record("ParseCommandName(" + Str(line) + ")", {line});
  std::u16string text = Own(line);
  std::size_t start = text.find_first_not_of(u" #");
  if (start == std::u16string::npos) return H().Answer(u"");
  // Takes the text from the first unit that is neither blank nor "#" up to the bracket: in "# Foo
  // (1)" that is 4 units from position 2, "Foo ", trimmed to "Foo". The bracket cannot lie before
  // start, because it is not among the skipped units, so the subtraction does not wrap.
  std::u16string name = Trim(text.substr(start, text.find(u'(') == std::u16string::npos
                                                    ? std::u16string::npos
                                                    : text.find(u'(') - start));
  // Lowers A to Z only; the name "Foo" is answered as "foo".
  for (auto& c : name) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  }
  return H().Answer(name);
}

dv::HostText DV_STDCALL FakeParseArgumentList(dv::AutoString line) {
  H().Record("ParseArgumentList(" + Str(line) + ")", {line});
  std::u16string text = Own(line);
  const std::size_t open = text.find(u'(');
  const std::size_t close = text.rfind(u')');
  if (open == std::u16string::npos) return H().Answer(u"");
  // Uses the last closing bracket, so brackets inside the arguments survive: "#F(a(1),b)" gives
  // "a(1),b". Without a closing bracket after the opening one, the rest of the line is taken.
  const std::size_t end = (close == std::u16string::npos || close < open) ? text.size() : close;
  return H().Answer(text.substr(open + 1, end - open - 1));
}

int32_t DV_STDCALL FakeCountArguments(dv::AutoString list) {
  H().Record("CountArguments(" + Str(list) + ")", {list});
  // Overrides the count alone. ArgumentAt still splits the real list, so with an override of 5 and
  // two arguments, number 3 comes back empty.
  if (H().countAnswer) return *H().countAnswer;
  return static_cast<int32_t>(SplitArguments(Own(list)).size());
}

dv::HostText DV_STDCALL FakeArgumentAt(dv::AutoString list, int32_t n) {
  H().Record("ArgumentAt(" + Str(list) + "," + Int(n) + ")", {list});
  const auto parts = SplitArguments(Own(list));
  // Arguments are numbered from 1. Zero must be refused here, as n - 1 would otherwise index far
  // outside the parts.
  if (n < 1 || static_cast<std::size_t>(n) > parts.size()) return H().Answer(u"");
  return H().Answer(parts[static_cast<std::size_t>(n - 1)]);
}

int32_t DV_STDCALL FakeArgumentType(dv::AutoString argument) {
  H().Record("ArgumentType(" + Str(argument) + ")", {argument});
  const std::u16string text = Own(argument);
  if (H().typeAnswer) return *H().typeAnswer;
  // The suffix decides before the content does, and the variable need not exist. Without a suffix,
  // 12 is numeric, while "12" in quotes is literal because the quote stops strtod.
  if (!text.empty() && text.back() == u'!') return dv::kArgNum;
  if (!text.empty() && text.back() == u'$') return dv::kArgLit;
  return IsNumber(text) ? dv::kArgNum : dv::kArgLit;
}

void DV_STDCALL FakeShowDebugText(dv::AutoString text) {
  H().Record("ShowDebugText(" + Str(text) + ")", {text});
  H().messages.push_back(Str(text));
}

dv::HostText DV_STDCALL FakeReadPathSetting(dv::PathSetting code) {
  H().Record("ReadPathSetting(" + Int(code) + ")", {});
  return Reply(dv::kReadPathSetting, Lookup(H().pathSettings, code));
}

void DV_STDCALL FakeLoadSpecialMoveFile(dv::AutoString file) {
  H().Record("LoadSpecialMoveFile(" + Str(file) + ")", {file});
  // Only notes the file. The texts ReadSpecialMoveText answers come from the single table
  // moveTexts, whichever file was loaded last.
  H().currentMove = Own(file);
}

dv::HostText DV_STDCALL FakeReadSpecialMoveText(dv::SpecialMoveText code) {
  H().Record("ReadSpecialMoveText(" + Int(code) + ")", {});
  return Reply(dv::kReadSpecialMoveText, Lookup(H().moveTexts, code));
}

void DV_STDCALL FakeLoadItemFile(dv::AutoString file, int32_t slot) {
  H().Record("LoadItemFile(" + Str(file) + "," + Int(slot) + ")", {file});
  // The slot appears in the record only; one last item is kept for all slots.
  H().lastItem = Own(file);
}

int32_t DV_STDCALL FakeReadItemNumber(dv::ItemNumber code, int32_t a, int32_t b) {
  H().Record("ReadItemNumber(" + Int(code) + "," + Int(a) + "," + Int(b) + ")", {});
  // Answers for the item file loaded last; a and b are recorded but do not affect the choice.
  return Lookup(H().itemNumbers[H().lastItem], code);
}

int32_t DV_STDCALL FakeReadBoardNumber(dv::BoardNumber code, int32_t x, int32_t y, int32_t layer) {
  H().Record("ReadBoardNumber(" + Int(code) + "," + Int(x) + "," + Int(y) + "," + Int(layer) + ")", {});
  // The layer is recorded but is not part of the key, so a square has the same value on every
  // layer.
  return Lookup(H().boardNumbers, {code, x, y});
}

std::array<void*, dv::kHostTableSize> FullTable() {
  // Starts with every entry null, so a slot without a fake below stays null for the plug-in. A new
  // service needs its line here as well as its name in kServiceSlots.
  std::array<void*, dv::kHostTableSize> t{};
  dv::PutService<dv::kExecScriptLine>(t.data(), &FakeExecScriptLine);
  dv::PutService<dv::kReadTextVariable>(t.data(), &FakeReadTextVariable);
  dv::PutService<dv::kReadNumberVariable>(t.data(), &FakeReadNumberVariable);
  dv::PutService<dv::kWriteTextVariable>(t.data(), &FakeWriteTextVariable);
  dv::PutService<dv::kWriteNumberVariable>(t.data(), &FakeWriteNumberVariable);
  dv::PutService<dv::kLoadEnemyFile>(t.data(), &FakeLoadEnemyFile);
  dv::PutService<dv::kReadEnemyNumber>(t.data(), &FakeReadEnemyNumber);
  dv::PutService<dv::kReadEnemyText>(t.data(), &FakeReadEnemyText);
  dv::PutService<dv::kWriteEnemyNumber>(t.data(), &FakeWriteEnemyNumber);
  dv::PutService<dv::kReadCharacterNumber>(t.data(), &FakeReadCharacterNumber);
  dv::PutService<dv::kReadCharacterText>(t.data(), &FakeReadCharacterText);
  dv::PutService<dv::kReadWorldText>(t.data(), &FakeReadWorldText);
  dv::PutService<dv::kReadWorldNumber>(t.data(), &FakeReadWorldNumber);
  dv::PutService<dv::kWriteWorldText>(t.data(), &FakeWriteWorldText);
  dv::PutService<dv::kWriteWorldNumber>(t.data(), &FakeWriteWorldNumber);
  dv::PutService<dv::kParseCommandName>(t.data(), &FakeParseCommandName);
  dv::PutService<dv::kParseArgumentList>(t.data(), &FakeParseArgumentList);
  dv::PutService<dv::kCountArguments>(t.data(), &FakeCountArguments);
  dv::PutService<dv::kArgumentAt>(t.data(), &FakeArgumentAt);
  dv::PutService<dv::kArgumentType>(t.data(), &FakeArgumentType);
  dv::PutService<dv::kShowDebugText>(t.data(), &FakeShowDebugText);
  dv::PutService<dv::kReadPathSetting>(t.data(), &FakeReadPathSetting);
  dv::PutService<dv::kLoadSpecialMoveFile>(t.data(), &FakeLoadSpecialMoveFile);
  dv::PutService<dv::kReadSpecialMoveText>(t.data(), &FakeReadSpecialMoveText);
  dv::PutService<dv::kLoadItemFile>(t.data(), &FakeLoadItemFile);
  dv::PutService<dv::kReadItemNumber>(t.data(), &FakeReadItemNumber);
  dv::PutService<dv::kReadBoardNumber>(t.data(), &FakeReadBoardNumber);
  return t;
}

}  // namespace

std::u16string Units(std::string_view bytes) {
  std::u16string units;
  // The step through int8_t makes the sign the same whether char is signed or not on the platform.
  // Byte 0xE9 becomes -23 and then the unit 0xFFE9, not 0x00E9.
  for (char c : bytes) units.push_back(static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(c))));
  return units;
}

std::string Printable(std::u16string_view units) {
  std::string out;
  for (char16_t u : units) {
    if (u >= 0x20 && u < 0x7F) {
      out.push_back(static_cast<char>(u));
    } else {
      char buffer[16];
      std::snprintf(buffer, sizeof buffer, "\\u{%04X}", static_cast<unsigned>(u));
      out += buffer;
    }
  }
  return out;
}

RecordingHost::RecordingHost(DVPlugInitFn init) : init_(init) {
  // Set before Install, so that a service the plug-in calls during its init already finds a host.
  g_current = this;
  Install();
}

#ifndef _WIN32
RecordingHost::RecordingHost() : RecordingHost(&DVPlugInit) {}
#endif

RecordingHost::~RecordingHost() {
  std::array<void*, dv::kHostTableSize> none{};
  // The empty table goes in while this host is still current; only then is the pointer cleared.
  // From there on a service call aborts in Current.
  init_(none.data(), dv::kHostTableSize);
  g_current = nullptr;
}

// Cuts the call at its first "(", so a bare service name works as well. An unknown name fails the
// test without ending it, and the returned slot then means nothing.
dv::HostSlot SlotOf(std::string_view call) {
  const std::string_view service = call.substr(0, call.find('('));
  for (const auto& [name, slot] : kServiceSlots) {
    if (name == service) return slot;
  }
  ADD_FAILURE() << "no service is called " << service;
  return dv::kExecScriptLine;
}

int32_t RecordingHost::Install(int32_t count, std::vector<dv::HostSlot> missing) {
  std::array<void*, dv::kHostTableSize> none{};
  // Without this first pass, entries left out of a shorter table could keep pointers from an
  // earlier Install. Its answer is dropped; the caller gets that of the second init.
  init_(none.data(), dv::kHostTableSize);
  std::array<void*, dv::kHostTableSize> table = FullTable();
  for (dv::HostSlot slot : missing) table[static_cast<std::size_t>(slot)] = nullptr;
  // The array is always full size; count is only what the plug-in is told, so a test can announce
  // a shorter table. The array is local and gone after the return, so the plug-in has to work from
  // a copy.
  return init_(table.data(), count);
}

RecordingHost& RecordingHost::Current() {
  if (!g_current) std::abort();  // a service called with no test host: the plug-in kept a stale table
  return *g_current;
}

double RecordingHost::Number(std::string_view name) const {
  auto it = numbers.find(Units(name));
  if (it == numbers.end()) {
    // Marks the test as failed but lets it run on, so the 0 returned here may cause further
    // failures after this one.
    ADD_FAILURE() << "no numeric variable " << name;
    return 0;
  }
  return it->second;
}

std::string RecordingHost::Text(std::string_view name) const {
  auto it = texts.find(Units(name));
  if (it == texts.end()) {
    ADD_FAILURE() << "no text variable " << name;
    return "";
  }
  return Printable(it->second);
}

std::vector<std::string> RecordingHost::CallsTo(std::string_view service) const {
  std::vector<std::string> out;
  // The bracket belongs to the prefix, so only the full service name matches: "Read" finds nothing
  // instead of every reading call.
  const std::string prefix = std::string(service) + "(";
  for (const auto& c : calls) {
    if (c.rfind(prefix, 0) == 0) out.push_back(c);
  }
  return out;
}

void RecordingHost::Record(std::string call, std::initializer_list<const dv::Unit16*> textArgs) {
  for (const dv::Unit16* s : textArgs) {
    if (!s) {
      faults.push_back(call + ": null automation string");
      // A view cannot be built from null, so the length check is skipped for this argument.
      continue;
    }
    // The view ends at the first zero unit, while the prefix counts everything. "ab" must have a
    // prefix of 4 bytes; a text with a zero unit inside is reported, as its prefix is larger than
    // what the view sees.
    const std::size_t units = std::u16string_view(s).size();
    if (ByteLength(s) != units * 2) faults.push_back(call + ": length prefix does not match");
  }
#ifndef _WIN32
  const auto counts = dv::shim::CurrentCounts();
  // Strings made but not yet freed. A service with one text argument expects exactly 1, so a
  // temporary the plug-in still holds from an earlier call shows as 2. Fakes must therefore pass
  // Record every text argument they receive and make no automation strings before it.
  const uint64_t live = counts.autoStringsMade - counts.autoStringsFreed;
  if (live != textArgs.size()) {
    faults.push_back(call + ": " + std::to_string(live) + " automation strings alive, expected " +
                     std::to_string(textArgs.size()));
  }
#endif
  // Comes last because the move empties call, which the fault messages above still need.
  calls.push_back(std::move(call));
}

dv::HostText RecordingHost::Answer(std::u16string text) {
  // A deque leaves its existing elements in place when it grows at the end. In a vector, growth
  // would move the strings and could invalidate pointers the plug-in already holds.
  answers_.push_back(std::move(text));
  return answers_.back().c_str();
}

}  // namespace dvtest
