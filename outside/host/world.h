// The in-memory game world that the host serves to the plug-in: script
// variables, party, enemies, the files the engine knows, board and settings.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "host_services.h"

namespace dv::engine {

// A script variable's value: a number for names ending "!", text for "$".
using Value = std::variant<double, std::string>;

constexpr int kEnemyCodes = 14;  // enemy numbers are kept for codes 0..13

struct PartyMember {
  std::string handle;
  int32_t x = 0;
  int32_t y = 0;
  // Names of the variables that hold the member's values.
  std::string healthVar, maxhealthVar, smpowerVar, maxsmVar;
  std::vector<std::string> specialMoves;  // move 1 is the first entry
  std::vector<std::string> inventory;      // entry 0 is the first entry
  std::vector<std::string> equipment;      // position 0 is the first entry
};

struct EnemyFile {
  std::string name;
  std::array<int32_t, kEnemyCodes> numbers{};
};

struct EnemySlot {
  std::string handle;
  int32_t x = 0;
  int32_t y = 0;
  EnemyFile loaded;  // what LoadEnemyFile last put here
};

struct ItemFile {
  int32_t menu = 0;
  int32_t battle = 0;
};

struct SpecialMove {
  std::string animation;
  std::string status;
};

struct BoardCell {
  int32_t x = 0, y = 0, layer = kBoardLayer;
  std::array<int32_t, 3> values{};  // BoardNumber kLight1, kLight2, kLight3
};

// Which fighter "#TargetHandle" names.
struct TargetRef {
  bool enemy = true;
  int slot = 0;
  bool none = true;
};

struct World {
  std::map<std::string, Value> variables;
  std::array<PartyMember, kPartySlots> party;
  std::array<EnemySlot, kEnemySlots> enemies;
  std::map<std::string, EnemyFile> enemyFiles;
  std::map<std::string, ItemFile> itemFiles;
  std::map<std::string, SpecialMove> specialMoves;
  std::vector<BoardCell> board;
  std::array<int32_t, 3> boardDefault{};
  int32_t facing = 1;
  int playerSlot = 0;  // the member that kPlayerSlot stands for
  TargetRef target;
  std::string gameFolder;  // path setting 15, ends with a separator
  std::string moveFolder;  // path setting 3, appended to the game folder

  // Engine state changed by the services.
  ItemFile lastItem;
  SpecialMove currentMove;
};

struct WorldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads a world from JSON text; relative folders are taken from baseFolder
// (which ends with a separator or is empty). Throws WorldError.
World ParseWorld(const std::string& jsonText, const std::string& baseFolder);
// Reads the world file; its folder is the base for relative folders.
World LoadWorld(const std::string& path);

// The folder part of a path including its last separator, or "" for a bare name.
std::string FolderOf(const std::string& path);

// Lookups that answer a harmless default for slots and indexes out of range.
PartyMember* PartyAt(World& world, int32_t slot);
EnemySlot* EnemyAt(World& world, int32_t slot);
const std::string& EntryAt(const std::vector<std::string>& list, int64_t index);
// The enemy file a text names: its file name, else an enemy name; nullptr if none.
const EnemyFile* FindEnemyFile(const World& world, const std::string& text);

// Variables as the engine keeps them: a missing variable reads as 0 or "",
// and so does one that holds the other kind of value.
double ReadNumberVariable(const World& world, const std::string& name);
std::string ReadTextVariable(const World& world, const std::string& name);
void WriteVariable(World& world, const std::string& name, Value value);

}  // namespace dv::engine
