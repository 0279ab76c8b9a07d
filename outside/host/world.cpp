/*
 * Builds a World from JSON and offers the lookups that the host services run on it. LoadWorld
 * reads a file and gives its text and folder to ParseWorld, which checks the top-level keys and
 * passes each section to its own reader. The readers are strict: a wrong type, an unknown field or
 * a number out of range throws a WorldError that names the place, and no partly filled World is
 * returned. Absent fields keep their defaults. The lookups are lenient instead: a bad slot, index
 * or name gives null, an empty text or 0.
 */
#include "world.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

namespace dv::engine {
namespace {

using nlohmann::json;

// The JSON names of the enemy numbers, by code.
struct EnemyKey {
  const char* key;
  EnemyNumber code;
};
// ReadEnemyNumbers walks this table. A key added here must also join the lists of known keys in
// ReadEnemyFiles and ReadEnemies, which otherwise refuse it first.
constexpr EnemyKey kEnemyKeys[] = {
    {"health", EnemyNumber::kHealth},   {"maxhealth", EnemyNumber::kMaxHealth},
    {"smpower", EnemyNumber::kPower},   {"maxsm", EnemyNumber::kMaxPower},
    {"fight", EnemyNumber::kFight},     {"defence", EnemyNumber::kDefence},
    {"experience", EnemyNumber::kExperience}, {"gold", EnemyNumber::kGold},
};

// Marked as never returning, so callers can go straight on to use the value they have just
// checked. A message reads like "party[0].x: must be a whole number".
[[noreturn]] void Fail(const std::string& where, const std::string& what) {
  throw WorldError(where + ": " + what);
}

void RequireObject(const json& j, const std::string& where) {
  if (!j.is_object()) Fail(where, "must be an object");
}

void RequireKnownKeys(const json& j, const std::string& where,
                      std::initializer_list<const char*> known) {
  // Callers check that j is an object first. A misspelt key stops the load here instead of
  // silently leaving a default in place.
  for (const auto& item : j.items()) {
    bool ok = false;
    for (const char* k : known) ok = ok || item.key() == k;
    if (!ok) Fail(where, "unknown key \"" + item.key() + "\"");
  }
}

int32_t ToInt(const json& j, const std::string& where) {
  // A number written with a fraction, even 3.0, is not an integer to the JSON library and is
  // refused.
  if (!j.is_number_integer()) Fail(where, "must be a whole number");
  auto v = j.get<int64_t>();
  // Large unsigned values are tested in their own type, because as int64_t they can wrap:
  // 18446744073709551615 would turn into -1 and pass the range test below.
  if (j.is_number_unsigned() && j.get<uint64_t>() > uint64_t(std::numeric_limits<int32_t>::max()))
    Fail(where, "is out of range");
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    Fail(where, "is out of range");
  return static_cast<int32_t>(v);
}

std::string ToText(const json& j, const std::string& where) {
  if (!j.is_string()) Fail(where, "must be a text");
  return j.get<std::string>();
}

std::vector<std::string> ToTextList(const json& j, const std::string& where) {
  if (!j.is_array()) Fail(where, "must be a list of texts");
  std::vector<std::string> list;
  // The position goes into the error text, as in "party[0].inventory[2]".
  for (std::size_t i = 0; i < j.size(); ++i) list.push_back(ToText(j[i], where + "[" + std::to_string(i) + "]"));
  return list;
}

int32_t Flag(const json& j, const std::string& where) {
  // true and false become 1 and 0. A whole number is accepted too and kept as it is, not reduced
  // to 0 or 1.
  if (j.is_boolean()) return j.get<bool>() ? 1 : 0;
  return ToInt(j, where);
}

std::string WithSeparator(std::string folder) {
  // "data" becomes "data/", while a folder that already ends in either slash is unchanged. An
  // empty folder stays empty, since a lone "/" would mean the root.
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder.push_back('/');
  return folder;
}

bool IsAbsolute(const std::string& path) {
  if (!path.empty() && (path[0] == '/' || path[0] == '\\')) return true;
  // A colon in second place marks a path with a drive letter, such as "C:/game".
  return path.size() >= 2 && path[1] == ':';
}

void ReadEnemyNumbers(const json& j, const std::string& where, EnemyFile& file) {
  for (const EnemyKey& k : kEnemyKeys) {
    // Only keys that are present are stored, so numbers already in the file survive. ReadEnemies
    // relies on this to override single values of a copied enemy.
    if (j.contains(k.key)) file.numbers[static_cast<std::size_t>(k.code)] = ToInt(j[k.key], where + "." + k.key);
  }
  if (j.contains("name")) file.name = ToText(j["name"], where + ".name");
}

void ReadVariables(const json& j, World& world) {
  RequireObject(j, "variables");
  for (const auto& item : j.items()) {
    const std::string& name = item.key();
    std::string where = "variables." + name;
    // Whole numbers are stored as double too. The type chosen here decides which reader finds the
    // variable: ReadNumberVariable gives 0 for a text, ReadTextVariable an empty text for a
    // number.
    if (item.value().is_number()) {
      world.variables[name] = item.value().get<double>();
    } else if (item.value().is_string()) {
      world.variables[name] = item.value().get<std::string>();
    } else {
      Fail(where, "must be a number or a text");
    }
  }
}

void ReadParty(const json& j, World& world) {
  // The place in the list is the party slot, and slots past its end keep their defaults. The
  // message spells out the limit, so it has to change along with kPartySlots.
  if (!j.is_array() || j.size() > kPartySlots) Fail("party", "must be a list of at most 5 members");
  for (std::size_t i = 0; i < j.size(); ++i) {
    std::string where = "party[" + std::to_string(i) + "]";
    const json& m = j[i];
    RequireObject(m, where);
    RequireKnownKeys(m, where, {"handle", "x", "y", "health", "maxhealth", "smpower", "maxsm",
                                "special_moves", "inventory", "equipment"});
    PartyMember& member = world.party[i];
    if (m.contains("handle")) member.handle = ToText(m["handle"], where + ".handle");
    if (m.contains("x")) member.x = ToInt(m["x"], where + ".x");
    if (m.contains("y")) member.y = ToInt(m["y"], where + ".y");
    // The four stat keys are texts for party members, whereas enemies use the same keys for whole
    // numbers.
    if (m.contains("health")) member.healthVar = ToText(m["health"], where + ".health");
    if (m.contains("maxhealth")) member.maxhealthVar = ToText(m["maxhealth"], where + ".maxhealth");
    if (m.contains("smpower")) member.smpowerVar = ToText(m["smpower"], where + ".smpower");
    if (m.contains("maxsm")) member.maxsmVar = ToText(m["maxsm"], where + ".maxsm");
    if (m.contains("special_moves")) member.specialMoves = ToTextList(m["special_moves"], where + ".special_moves");
    if (m.contains("inventory")) member.inventory = ToTextList(m["inventory"], where + ".inventory");
    if (m.contains("equipment")) member.equipment = ToTextList(m["equipment"], where + ".equipment");
  }
}

void ReadEnemyFiles(const json& j, World& world) {
  RequireObject(j, "enemy_files");
  for (const auto& item : j.items()) {
    std::string where = "enemy_files." + item.key();
    RequireObject(item.value(), where);
    RequireKnownKeys(item.value(), where, {"name", "health", "maxhealth", "smpower", "maxsm", "fight",
                                           "defence", "experience", "gold"});
    // Indexing the map creates the entry, so an enemy with no fields is still a known file with
    // default values.
    ReadEnemyNumbers(item.value(), where, world.enemyFiles[item.key()]);
  }
}

void ReadEnemies(const json& j, World& world) {
  // As with the party, the place in the list is the slot, and the number in the message must
  // follow kEnemySlots.
  if (!j.is_array() || j.size() > kEnemySlots) Fail("enemies", "must be a list of at most 4 enemies");
  for (std::size_t i = 0; i < j.size(); ++i) {
    std::string where = "enemies[" + std::to_string(i) + "]";
    const json& e = j[i];
    RequireObject(e, where);
    RequireKnownKeys(e, where, {"handle", "x", "y", "file", "name", "health", "maxhealth", "smpower",
                                "maxsm", "fight", "defence", "experience", "gold"});
    EnemySlot& slot = world.enemies[i];
    // The file is copied before the enemy's own fields are read, so those win: a file with health
    // 50 and an enemy with health 20 give 20. In the other order the copy would wipe them out.
    if (e.contains("file")) {
      std::string file = ToText(e["file"], where + ".file");
      // The text may be a key of enemy_files or an enemy's name.
      const EnemyFile* known = FindEnemyFile(world, file);
      if (!known) Fail(where + ".file", "names no enemy file: \"" + file + "\"");
      slot.loaded = *known;
    }
    ReadEnemyNumbers(e, where, slot.loaded);
    if (e.contains("handle")) slot.handle = ToText(e["handle"], where + ".handle");
    if (e.contains("x")) slot.x = ToInt(e["x"], where + ".x");
    if (e.contains("y")) slot.y = ToInt(e["y"], where + ".y");
  }
}

void ReadItemFiles(const json& j, World& world) {
  RequireObject(j, "item_files");
  for (const auto& item : j.items()) {
    std::string where = "item_files." + item.key();
    RequireObject(item.value(), where);
    RequireKnownKeys(item.value(), where, {"menu", "battle"});
    // Creates the entry even when both flags are absent, so LoadItemFile can find the item.
    ItemFile& file = world.itemFiles[item.key()];
    if (item.value().contains("menu")) file.menu = Flag(item.value()["menu"], where + ".menu");
    if (item.value().contains("battle")) file.battle = Flag(item.value()["battle"], where + ".battle");
  }
}

void ReadSpecialMoves(const json& j, World& world) {
  RequireObject(j, "special_moves");
  for (const auto& item : j.items()) {
    std::string where = "special_moves." + item.key();
    RequireObject(item.value(), where);
    RequireKnownKeys(item.value(), where, {"animation", "status"});
    SpecialMove& move = world.specialMoves[item.key()];
    if (item.value().contains("animation")) move.animation = ToText(item.value()["animation"], where + ".animation");
    if (item.value().contains("status")) move.status = ToText(item.value()["status"], where + ".status");
  }
}

std::array<int32_t, 3> ReadBoardValues(const json& j, const std::string& where) {
  if (!j.is_array() || j.size() != 3) Fail(where, "must be a list of 3 whole numbers");
  return {ToInt(j[0], where + "[0]"), ToInt(j[1], where + "[1]"), ToInt(j[2], where + "[2]")};
}

void ReadBoard(const json& j, World& world) {
  RequireObject(j, "board");
  RequireKnownKeys(j, "board", {"default", "cells"});
  // These values answer for every position that no cell covers.
  if (j.contains("default")) world.boardDefault = ReadBoardValues(j["default"], "board.default");
  if (!j.contains("cells")) return;
  if (!j["cells"].is_array()) Fail("board.cells", "must be a list");
  for (std::size_t i = 0; i < j["cells"].size(); ++i) {
    std::string where = "board.cells[" + std::to_string(i) + "]";
    const json& c = j["cells"][i];
    RequireObject(c, where);
    RequireKnownKeys(c, where, {"x", "y", "layer", "values"});
    BoardCell cell;
    if (c.contains("x")) cell.x = ToInt(c["x"], where + ".x");
    if (c.contains("y")) cell.y = ToInt(c["y"], where + ".y");
    if (c.contains("layer")) cell.layer = ToInt(c["layer"], where + ".layer");
    // The position and layer may be left out, but a cell without values is refused.
    if (!c.contains("values")) Fail(where, "needs \"values\"");
    cell.values = ReadBoardValues(c["values"], where + ".values");
    // Duplicates are kept in file order, which matters because ReadBoardNumber takes the first
    // match.
    world.board.push_back(cell);
  }
}

void ReadPlayer(const json& j, World& world) {
  RequireObject(j, "player");
  RequireKnownKeys(j, "player", {"slot", "facing"});
  // The range is not checked here; PartyAt checks the slot each time it is used and gives null if
  // it does not fit.
  if (j.contains("slot")) world.playerSlot = ToInt(j["slot"], "player.slot");
  if (j.contains("facing")) world.facing = ToInt(j["facing"], "player.facing");
}

void ReadTarget(const json& j, World& world) {
  RequireObject(j, "target");
  RequireKnownKeys(j, "target", {"enemy", "party"});
  // With other keys already refused, a size of 1 means exactly one of the two is present. This is
  // what lets the code below take "party" whenever "enemy" is absent.
  if (j.size() != 1) Fail("target", "must name one \"enemy\" or \"party\" slot");
  world.target.enemy = j.contains("enemy");
  world.target.slot = ToInt(world.target.enemy ? j["enemy"] : j["party"], "target");
  world.target.none = false;
}

void ReadFolders(const json& j, World& world, const std::string& baseFolder) {
  RequireObject(j, "folders");
  RequireKnownKeys(j, "folders", {"game", "special_moves"});
  if (j.contains("game")) {
    std::string game = ToText(j["game"], "folders.game");
    // The base folder must already end with a separator, as FolderOf's result does: "worlds/" and
    // "demo" give "worlds/demo/".
    world.gameFolder = WithSeparator(IsAbsolute(game) ? game : baseFolder + game);
  }
  // Unlike the game folder, this one is not joined to the base folder; it only gets its closing
  // separator.
  if (j.contains("special_moves")) world.moveFolder = WithSeparator(ToText(j["special_moves"], "folders.special_moves"));
}

}  // namespace

std::string FolderOf(const std::string& path) {
  std::size_t cut = path.find_last_of("/\\");
  // Keeps the separator, so "worlds/a.json" gives "worlds/". A bare file name gives an empty text,
  // and names joined to it stay relative to the current folder.
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

World ParseWorld(const std::string& jsonText, const std::string& baseFolder) {
  // With exceptions turned off, bad input comes back as a discarded value, so it can be reported
  // as a WorldError like other faults in the file.
  json j = json::parse(jsonText, nullptr, false);
  if (j.is_discarded()) throw WorldError("not valid JSON");
  RequireObject(j, "world");
  RequireKnownKeys(j, "world", {"variables", "player", "target", "folders", "party", "enemies", "enemy_files",
                                "item_files", "special_moves", "board"});
  World world;
  // Stands when the JSON names no game folder; ReadFolders may replace it below.
  world.gameFolder = baseFolder;
  // Enemy files come first: enemy slots may name them.
  if (j.contains("enemy_files")) ReadEnemyFiles(j["enemy_files"], world);
  if (j.contains("variables")) ReadVariables(j["variables"], world);
  if (j.contains("player")) ReadPlayer(j["player"], world);
  if (j.contains("target")) ReadTarget(j["target"], world);
  if (j.contains("folders")) ReadFolders(j["folders"], world, baseFolder);
  if (j.contains("party")) ReadParty(j["party"], world);
  if (j.contains("enemies")) ReadEnemies(j["enemies"], world);
  if (j.contains("item_files")) ReadItemFiles(j["item_files"], world);
  if (j.contains("special_moves")) ReadSpecialMoves(j["special_moves"], world);
  if (j.contains("board")) ReadBoard(j["board"], world);
  return world;
}

World LoadWorld(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw WorldError("cannot open the world file \"" + path + "\"");
  std::ostringstream text;
  // An empty file leaves an empty text, which ParseWorld then refuses as not valid JSON.
  text << in.rdbuf();
  try {
    return ParseWorld(text.str(), FolderOf(path));
  } catch (const WorldError& e) {
    // Puts the path in front of the reader's message, which knows only the place inside the JSON.
    throw WorldError("world file \"" + path + "\": " + e.what());
  }
}

PartyMember* PartyAt(World& world, int32_t slot) {
  // Replaced before the range test, so a player slot out of range also ends in nullptr. The
  // pointer returned leads into the world and must not outlive it.
  if (slot == kPlayerSlot) slot = world.playerSlot;
  if (slot < 0 || slot >= kPartySlots) return nullptr;
  return &world.party[slot];
}

EnemySlot* EnemyAt(World& world, int32_t slot) {
  if (slot < 0 || slot >= kEnemySlots) return nullptr;
  return &world.enemies[slot];
}

const std::string& EntryAt(const std::vector<std::string>& list, int64_t index) {
  // Gives a missing entry something lasting to refer to, since the function returns a reference.
  static const std::string kNone;
  if (index < 0 || index >= static_cast<int64_t>(list.size())) return kNone;
  return list[static_cast<std::size_t>(index)];
}

const EnemyFile* FindEnemyFile(const World& world, const std::string& text) {
  // An exact key wins over a name, so an enemy named like another entry's key cannot hide that
  // entry.
  auto byFile = world.enemyFiles.find(text);
  if (byFile != world.enemyFiles.end()) return &byFile->second;
  for (const auto& [file, enemy] : world.enemyFiles) {
    // An empty text never matches by name, or it would pick an enemy that has none. When names
    // repeat, the first in the map's order is taken.
    if (!text.empty() && enemy.name == text) return &enemy;
  }
  return nullptr;
}

double ReadNumberVariable(const World& world, const std::string& name) {
  auto found = world.variables.find(name);
  // find is used rather than indexing, so reading an unknown name does not create a variable.
  if (found == world.variables.end()) return 0;
  const double* number = std::get_if<double>(&found->second);
  return number ? *number : 0;
}

std::string ReadTextVariable(const World& world, const std::string& name) {
  auto found = world.variables.find(name);
  if (found == world.variables.end()) return {};
  const std::string* text = std::get_if<std::string>(&found->second);
  // A number is not turned into text; it reads as empty.
  return text ? *text : std::string();
}

void WriteVariable(World& world, const std::string& name, Value value) {
  // Creates the variable if needed and replaces both value and type, so a text can become a number
  // and back.
  world.variables[name] = std::move(value);
}

}  // namespace dv::engine
