/*
 * Gives plug-in tests the data they run against: files on disk under a temporary folder, and a
 * RecordingHost filled with handles, numbers and texts. TempDir owns the folder, and its Write
 * puts files there that the MoveFile overloads have put together as text. PointMoveFolderAt ties
 * the two sides by making the host's path settings name that folder. SetUpRichWorld builds on all
 * of these, and the lines from FullLines count on the world it leaves, so it has to run before
 * them.
 */
#include "scripted_world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace dvtest {

TempDir::TempDir() {
  char pattern[] = "/tmp/dvplugin-test-XXXXXX";
  // mkdtemp replaces the X characters in place and creates the folder, so the pattern must be a
  // writable array and not a literal.
  const char* made = mkdtemp(pattern);
  if (!made) std::abort();
  // The closing slash lets callers join names by plain string addition.
  path_ = std::string(made) + "/";
}

TempDir::~TempDir() {
  // With an error_code, a failed removal is not thrown out of the destructor, which would end the
  // whole test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(std::string_view relative, std::string_view content) const {
  // Joined as strings: the path operator would drop path_ for a name that starts with a slash.
  const std::filesystem::path file = path_ + std::string(relative);
  std::filesystem::create_directories(file.parent_path());
  // Binary mode keeps "\r" and zero bytes exactly as the test wrote them.
  std::ofstream out(file, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

std::string MoveFile(std::vector<std::string> lines) {
  std::string text;
  // The last line gets its line break too; a test that wants an unterminated last line has to
  // write the text itself.
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string MoveFile(int power, int cost, int drain, int menu, int battle) {
  return MoveFile({"Move", "a move", "x", "y", std::to_string(power), std::to_string(cost), "z",
                   std::to_string(drain), std::to_string(menu), std::to_string(battle), "tail"});
}

void PointMoveFolderAt(RecordingHost& host, const TempDir& dir) {
  host.pathSettings[PathSetting::kGameFolder] = Units(dir.path());
  host.pathSettings[PathSetting::kMoveFolder] = Units("moves/");
}

void SetUpRichWorld(RecordingHost& host, const TempDir& dir) {
  host.SetPartyHandle(0, "Hero");
  host.SetPartyHandle(1, "Mage");
  host.SetEnemyHandle(0, "Orc");
  host.SetEnemyHandle(1, "Bat");

  Enemy orc;
  orc.name = u"Orc";
  orc.numbers = {{EnemyNumber::kHealth, 50}, {EnemyNumber::kMaxHealth, 60}, {EnemyNumber::kPower, 20}, {EnemyNumber::kMaxPower, 30}, {EnemyNumber::kFight, 7}, {EnemyNumber::kDefence, 8}, {EnemyNumber::kExperience, 90}, {EnemyNumber::kGold, 15}};
  // The file entry and the live enemy in slot 0 start from the same numbers.
  host.enemyFiles[u"orc.ene"] = orc;
  host.enemies[0] = orc;
  Enemy bat;
  bat.name = u"Bat";
  bat.numbers = {{EnemyNumber::kHealth, 10}, {EnemyNumber::kMaxHealth, 10}, {EnemyNumber::kPower, 5}, {EnemyNumber::kMaxPower, 5}, {EnemyNumber::kFight, 1}, {EnemyNumber::kDefence, 1}, {EnemyNumber::kExperience, 3}, {EnemyNumber::kGold, 1}};
  host.enemyFiles[u"bat.ene"] = bat;
  host.enemies[1] = bat;
  host.loadedEnemyFile[0] = u"orc.ene";
  host.worldNumbers[{WorldNumber::kEnemyX, 0, 0}] = 11;
  host.worldNumbers[{WorldNumber::kEnemyY, 0, 0}] = 12;

  host.worldNumbers[{WorldNumber::kPartyX, 0, 0}] = 4;
  host.worldNumbers[{WorldNumber::kPartyY, 0, 0}] = 9;
  host.worldNumbers[{WorldNumber::kPartyX, 0, 1}] = 5;
  host.worldNumbers[{WorldNumber::kPartyY, 0, 1}] = 10;
  host.boardNumbers[{BoardNumber::kLight1, 3, 2}] = 128;
  host.boardNumbers[{BoardNumber::kLight2, 3, 2}] = 128;
  host.boardNumbers[{BoardNumber::kLight3, 3, 2}] = 128;
  host.characterNumbers[{CharacterNumber::kFacing, 0, 0}] = 3;
  // Cut to whole numbers these are 3 and 2, the square that was given its light values above.
  host.SetNumber("x!", 3.9);
  host.SetNumber("y!", 2.2);

  host.SetWorldText(WorldText::kEquipment, 1, 0, "sword.itm");
  host.SetWorldText(WorldText::kInventoryEntry, 0, 0, "potion.itm");
  host.SetWorldText(WorldText::kInventoryEntry, 1, 0, "ether.itm");
  // The potion is marked for both uses and the ether for battle only, so the two contexts differ.
  host.itemNumbers[u"potion.itm"] = {{ItemNumber::kMenuFlag, 1}, {ItemNumber::kBattleFlag, 1}};
  host.itemNumbers[u"ether.itm"] = {{ItemNumber::kMenuFlag, 0}, {ItemNumber::kBattleFlag, 1}};

  const char* names[2][4] = {{"hero_hp!", "hero_maxhp!", "hero_sp!", "hero_maxsp!"},
                             {"mage_hp!", "mage_maxhp!", "mage_sp!", "mage_maxsp!"}};
  const CharacterText codes[4] = {CharacterText::kHealthVariable, CharacterText::kMaxHealthVariable,
                                 CharacterText::kPowerVariable, CharacterText::kMaxPowerVariable};
  const double values[4] = {80, 100, 40, 50};
  // Column k means the same in names, codes and values: m = 1, k = 2 makes mage_sp! the Mage's
  // power variable and sets it to 40.
  for (int m = 0; m < 2; ++m) {
    for (int k = 0; k < 4; ++k) {
      host.SetCharacterText(codes[k], 0, m, names[m][k]);
      host.SetNumber(names[m][k], values[k]);
    }
  }
  host.SetCharacterText(CharacterText::kSpecialMoveFile, 1, 0, "fire.spc");
  host.SetCharacterText(CharacterText::kSpecialMoveFile, 2, 0, "ice.spc");
  PointMoveFolderAt(host, dir);
  dir.Write("moves/fire.spc", MoveFile(10, 5, 3, 1, 1));
  dir.Write("moves/ice.spc", MoveFile(4, 2, 1, 0, 1));
  host.moveTexts[SpecialMoveText::kAnimation] = u"fire.anm";
  host.moveTexts[SpecialMoveText::kStatusEffect] = u"burn.ste";
  host.targetHandle = u"Orc";
}

const std::vector<FullLine>& FullLines() {
  // Built on the first call and kept until the program ends, so the returned reference stays good.
  // The two usespecialmove lines cover a move named without and with its extension, and an enemy
  // and a party member as target.
  static const std::vector<FullLine> lines = {
      {"getbrightness", "#getbrightness(x!, y!, b!)"},
      {"useitem", "#useitem(TARGET, potion, x)"},
      {"getequip", "#getequip(Hero, 1, e$)"},
      {"getdirection", "#getdirection(d$)"},
      {"getenemystats", "#getenemystats(bat.ene, -1)"},
      {"usespecialmove", "#usespecialmove(Hero, fire, Orc)"},
      {"usespecialmove", "#usespecialmove(target, ice.spc, Mage)"},
      {"putenemy", "#putenemy(bat.ene, 1, 2, 2)"},
      {"getitems", "#getitems(Menu, Hero)"},
      {"getspecialmoves", "#getspecialmoves(battle, Hero)"},
      {"getplayercoords", "#getplayercoords(0, px!, py!)"},
  };
  return lines;
}

}  // namespace dvtest
