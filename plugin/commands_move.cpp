// getspecialmoves and usespecialmove.
#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "args.h"
#include "commands.h"
#include "host.h"
#include "fighter.h"
#include "movefile.h"

namespace dv {
namespace {

// Moves are numbered from 1, so this is also the largest number of moves looked at.
constexpr int32_t kLastMoveEntry = 200;
// A 1 on this line of a move file lists the move for "menu"; the next constant does the same for
// "battle".
constexpr int32_t kMenuLine = 9;
constexpr int32_t kBattleLine = 10;

// Lines 5, 6 and 8 of a move file.
struct MoveAmounts {
  int32_t power = 0;  // off the target's health
  int32_t cost = 0;   // off a party-member source's power
  int32_t drain = 0;  // off the target's power, and an enemy source's
};

// The order of kLines must match the order of the fields in MoveAmounts, because the values are
// handed over by position.
MoveAmounts ReadMoveAmounts(std::string_view fileName) {
  constexpr std::array<int32_t, 3> kLines = {5, 6, 8};
  std::array<int32_t, 3> values{};
  ReadSpecialMoveLines(fileName, kLines, values);
  return {values[0], values[1], values[2]};
}

// A party member's numbers live in script variables the engine names.
int32_t ReadWholeVariable(std::string_view name) { return TruncateToInt32(host::ReadNumberVariable(name)); }

// An enemy source pays the drain amount; the move's cost applies to party members only.
void PayFromEnemy(int32_t slot, int32_t drain) {
  const int32_t power = host::ReadEnemyNumber(EnemyNumber::kPower, slot);
  const int32_t maximum = host::ReadEnemyNumber(EnemyNumber::kMaxPower, slot);
  // Widening to 64 bits before subtracting keeps extreme values from overflowing before they are
  // bounded.
  host::WriteEnemyNumber(EnemyNumber::kPower, BoundedValue(int64_t{power} - drain, maximum), slot);
}

// Works in two steps: the engine gives the names of the member's variables, then the numbers are
// read and written through those names.
void PayFromPartyMember(int32_t slot, int32_t cost) {
  const Text powerName = host::ReadCharacterText(CharacterText::kPowerVariable, 0, slot);
  const Text maximumName = host::ReadCharacterText(CharacterText::kMaxPowerVariable, 0, slot);
  const int32_t power = ReadWholeVariable(powerName.view());
  const int32_t maximum = ReadWholeVariable(maximumName.view());
  WriteIntegerVariable(powerName.view(), BoundedValue(int64_t{power} - cost, maximum));
}

// Plays the loaded move's animation, when it has one, at the target's board
// position (the world codes of its x and y for its kind).
void PlayAnimation(WorldNumber xCode, WorldNumber yCode, int32_t slot) {
  // The engine is asked in this order: animation name, then x, then y.
  const Text animation = host::ReadSpecialMoveText(SpecialMoveText::kAnimation);
  const int32_t x = host::ReadWorldNumber(xCode, 0, slot);
  const int32_t y = host::ReadWorldNumber(yCode, 0, slot);
  if (!animation.Contains(".anm")) return;
  // The script line names variables instead of carrying values, so all three must be written
  // before it runs.
  host::WriteTextVariable("sm_anim$", animation.view());
  WriteIntegerVariable("smtx!", x);
  WriteIntegerVariable("smty!", y);
  host::ExecScriptLine("#Animation(sm_anim$,smtx!,smty!)");
}

// Takes the move's power from the enemy's health and its drain from the enemy's power, then plays
// the animation and applies the status effect, if the move has them. The four numbers are read
// before either is written.
void HitEnemy(int32_t slot, const MoveAmounts& move, const Text& source, const Text& target) {
  const int32_t health = host::ReadEnemyNumber(EnemyNumber::kHealth, slot);
  const int32_t maxHealth = host::ReadEnemyNumber(EnemyNumber::kMaxHealth, slot);
  const int32_t power = host::ReadEnemyNumber(EnemyNumber::kPower, slot);
  const int32_t maxPower = host::ReadEnemyNumber(EnemyNumber::kMaxPower, slot);
  host::WriteEnemyNumber(EnemyNumber::kHealth, BoundedValue(int64_t{health} - move.power, maxHealth), slot);
  host::WriteEnemyNumber(EnemyNumber::kPower, BoundedValue(int64_t{power} - move.drain, maxPower), slot);

  // These two are set before the animation line runs; sm_target$ is overwritten further down when
  // a status effect follows.
  host::WriteTextVariable("sm_target$", target.view());
  host::WriteTextVariable("sm_source$", source.view());
  PlayAnimation(WorldNumber::kEnemyX, WorldNumber::kEnemyY, slot);
  const Text status = host::ReadSpecialMoveText(SpecialMoveText::kStatusEffect);
  if (!status.Contains(".ste")) return;
  // For an enemy target the status command is handed the source.
  host::WriteTextVariable("sm_target$", source.view());
  host::WriteTextVariable("sm_statusfx$", status.view());
  host::ExecScriptLine("#ApplyStatus(sm_target$,sm_statusfx$)");
}

// Does for a party member what HitEnemy does for an enemy, but through the script variables the
// engine names. It uses target$ and source$ without the sm_ prefix, and the status command is
// handed the target.
void HitPartyMember(int32_t slot, const MoveAmounts& move, const Text& source, const Text& target) {
  const Text healthName = host::ReadCharacterText(CharacterText::kHealthVariable, 0, slot);
  const Text maxHealthName = host::ReadCharacterText(CharacterText::kMaxHealthVariable, 0, slot);
  const Text powerName = host::ReadCharacterText(CharacterText::kPowerVariable, 0, slot);
  const Text maxPowerName = host::ReadCharacterText(CharacterText::kMaxPowerVariable, 0, slot);
  const int32_t health = ReadWholeVariable(healthName.view());
  const int32_t maxHealth = ReadWholeVariable(maxHealthName.view());
  const int32_t power = ReadWholeVariable(powerName.view());
  const int32_t maxPower = ReadWholeVariable(maxPowerName.view());
  WriteIntegerVariable(healthName.view(), BoundedValue(int64_t{health} - move.power, maxHealth));
  WriteIntegerVariable(powerName.view(), BoundedValue(int64_t{power} - move.drain, maxPower));

  host::WriteTextVariable("target$", target.view());
  host::WriteTextVariable("source$", source.view());
  PlayAnimation(WorldNumber::kPartyX, WorldNumber::kPartyY, slot);
  const Text status = host::ReadSpecialMoveText(SpecialMoveText::kStatusEffect);
  if (!status.Contains(".ste")) return;
  host::WriteTextVariable("sm_statusfx$", status.view());
  host::ExecScriptLine("#ApplyStatus(target$,sm_statusfx$)");
}

}  // namespace

void RunGetSpecialMoves(ArgumentList& args) {
  const std::string_view member = args[1].view();
  const int32_t memberSlot = FindPartyMember(member);
  if (memberSlot < 0) return;

  Text& context = args[0];
  context.LowerInPlace();
  int32_t wantedLine = 0;
  if (context == "menu") {
    wantedLine = kMenuLine;
  } else if (context == "battle") {
    wantedLine = kBattleLine;
  } else {
    return;
  }

  int32_t listed = 0;
  std::string variable;
  for (int32_t i = 1; i <= kLastMoveEntry; ++i) {
    const Text move = host::ReadCharacterText(CharacterText::kSpecialMoveFile, i, memberSlot);
    // The first entry that names no move file ends the list, even if later entries do.
    if (!move.Contains(".spc")) break;
    // Starts at 0 for each move, so a mark from the previous file cannot carry over.
    int32_t marked = 0;
    ReadSpecialMoveLines(move.view(), std::span<const int32_t>(&wantedLine, 1), std::span<int32_t>(&marked, 1));
    if (marked != 1) continue;
    ++listed;
    variable.assign(member).append("[").append(context.view()).append("specialmove]");
    variable.append(DecimalText(listed)).append("$");
    host::WriteTextVariable(variable, move.view());
  }
}

// Loads the move, lets the source pay, then hits the target. Both fighters are found by handle,
// and each may be an enemy or a party member, so every pairing goes through the same steps.
void RunUseSpecialMove(ArgumentList& args) {
  Text source = ResolveTargetWord(std::move(args[0]));
  std::string fileName(args[1].view());
  // "fire" becomes "fire.spc", while a name that already contains the extension is kept.
  if (!args[1].Contains(".spc")) fileName.append(".spc");
  // The animation and status effect are read later from the loaded move, so it must be loaded
  // before anyone is hit.
  host::LoadSpecialMoveFile(fileName);
  const MoveAmounts move = ReadMoveAmounts(fileName);
  Text& target = args[2];
  target.LowerInPlace();

  const Fighter payer = LocateHandle(source);
  // An unknown source ends the command before anyone pays or is hit.
  if (payer.kind == Fighter::kNone) return;
  if (payer.kind == Fighter::kEnemy) {
    PayFromEnemy(payer.slot, move.drain);
  } else {
    // The member found above pays, from the variables the engine names for it.
    PayFromPartyMember(payer.slot, move.cost);
  }

  // Read only now, so a fighter hitting itself has already paid.
  const Fighter hit = LocateHandle(target);
  // An enemy with power 30 that hits itself with drain 10 pays down to 20 and is then hit down to
  // 10, if its maximum allows 30. If the target is unknown, neither line applies, but the source
  // has still paid.
  if (hit.kind == Fighter::kEnemy) HitEnemy(hit.slot, move, source, target);
  if (hit.kind == Fighter::kPartyMember) HitPartyMember(hit.slot, move, source, target);
}

}  // namespace dv
