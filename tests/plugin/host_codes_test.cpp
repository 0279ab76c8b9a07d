// The numbers the engine gives its services and codes, written here once:
// everywhere else the tests name them (common/host_services.h), so a slip in
// the header would pass unseen without this table.
#include "host_services.h"

namespace {

using namespace dv;

// These checks run at compile time: a changed number stops the build instead of failing a test.
// The first group is consecutive from 0, while later groups leave gaps, so each constant needs its
// own comparison.
static_assert(kExecScriptLine == 0 && kReadTextVariable == 1 && kReadNumberVariable == 2 &&
              kWriteTextVariable == 3 && kWriteNumberVariable == 4);
static_assert(kLoadEnemyFile == 11 && kReadEnemyNumber == 12 && kReadEnemyText == 13 && kWriteEnemyNumber == 14);
static_assert(kReadCharacterNumber == 16 && kReadCharacterText == 17);
static_assert(kReadWorldText == 20 && kReadWorldNumber == 21 && kWriteWorldText == 22 && kWriteWorldNumber == 23);
static_assert(kParseCommandName == 24 && kParseArgumentList == 25 && kCountArguments == 26 && kArgumentAt == 27);
static_assert(kArgumentType == 30 && kShowDebugText == 31 && kReadPathSetting == 32);
static_assert(kLoadSpecialMoveFile == 33 && kReadSpecialMoveText == 34 && kLoadItemFile == 36);
// The table size is checked separately because it does not follow from the last service listed,
// which is 39.
static_assert(kReadItemNumber == 38 && kReadBoardNumber == 39 && kHostTableSize == 48);

// Turns any of the enumerations below into a plain number for comparison. The auto parameter makes
// it a template, so one helper serves them all, and constexpr lets static_assert call it.
constexpr int32_t N(auto code) { return static_cast<int32_t>(code); }

// The numbering jumps from 5 to 12, so Experience and Gold can't be reached by counting on from
// Defence.
static_assert(N(EnemyNumber::kHealth) == 0 && N(EnemyNumber::kMaxHealth) == 1 && N(EnemyNumber::kPower) == 2 &&
              N(EnemyNumber::kMaxPower) == 3 && N(EnemyNumber::kFight) == 4 && N(EnemyNumber::kDefence) == 5 &&
              N(EnemyNumber::kExperience) == 12 && N(EnemyNumber::kGold) == 13);
static_assert(N(EnemyText::kName) == 1);
static_assert(N(CharacterNumber::kFacing) == 20);
static_assert(N(CharacterText::kHealthVariable) == 4 && N(CharacterText::kMaxHealthVariable) == 5 &&
              N(CharacterText::kPowerVariable) == 7 && N(CharacterText::kMaxPowerVariable) == 8 &&
              N(CharacterText::kSpecialMoveFile) == 11);
static_assert(N(WorldText::kPartyHandle) == 0 && N(WorldText::kInventoryEntry) == 4 &&
              N(WorldText::kEquipment) == 7 && N(WorldText::kEnemyHandle) == 14);
static_assert(N(WorldNumber::kPartyX) == 5 && N(WorldNumber::kPartyY) == 6 && N(WorldNumber::kEnemyX) == 24 &&
              N(WorldNumber::kEnemyY) == 25);
static_assert(N(PathSetting::kMoveFolder) == 3 && N(PathSetting::kGameFolder) == 15);
static_assert(N(SpecialMoveText::kStatusEffect) == 2 && N(SpecialMoveText::kAnimation) == 3);
static_assert(N(ItemNumber::kMenuFlag) == 1 && N(ItemNumber::kBattleFlag) == 3);
static_assert(N(BoardNumber::kLight1) == 2 && N(BoardNumber::kLight2) == 3 && N(BoardNumber::kLight3) == 4);
// The slot counts set how far a name search goes: enemy slots 0 to 3 and party slots 0 to 4.
// kPlayerSlot is negative and so lies outside both ranges.
static_assert(kBoardLayer == 1 && kItemSlot == 11 && kEnemySlots == 4 && kPartySlots == 5 && kPlayerSlot == -1);
static_assert(kArgNum == 0 && kArgLit == 1);

}  // namespace
