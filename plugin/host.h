// The plug-in's copy of the host service table and typed calls into it.
// Every text argument becomes an automation string just before the call and
// is released as soon as the call returns; every text result is narrowed at
// once, so callers only ever see owned narrow texts.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "host_services.h"
#include "text.h"

namespace dv {

// Which slots a piece of work calls, one bit per slot.
using SlotMask = uint64_t;
constexpr SlotMask Slots(std::initializer_list<HostSlot> slots) {
  SlotMask mask = 0;
  for (HostSlot s : slots) mask |= SlotMask{1} << s;
  return mask;
}
static_assert(kHostTableSize <= 64, "a SlotMask holds every slot");

// DVPlugInit: the first count entries of the host's array, never more than
// the table holds. Entries past count keep what they held.
void CopyHostTable(void* const* entries, int32_t count);
// True when every slot in mask holds a service.
bool HasServices(SlotMask mask);

namespace host {

void ExecScriptLine(std::string_view line);
Text ReadTextVariable(std::string_view name);
double ReadNumberVariable(std::string_view name);
void WriteTextVariable(std::string_view name, std::string_view value);
void WriteNumberVariable(std::string_view name, double value);
void LoadEnemyFile(std::string_view file, int32_t slot);
int32_t ReadEnemyNumber(EnemyNumber code, int32_t slot);
Text ReadEnemyText(EnemyText code, int32_t slot);
void WriteEnemyNumber(EnemyNumber code, int32_t value, int32_t slot);
int32_t ReadCharacterNumber(CharacterNumber code, int32_t a, int32_t b);
Text ReadCharacterText(CharacterText code, int32_t index, int32_t slot);
Text ReadWorldText(WorldText code, int32_t index, int32_t slot);
int32_t ReadWorldNumber(WorldNumber code, int32_t index, int32_t slot);
void WriteWorldText(WorldText code, int32_t index, int32_t slot, std::string_view text);
void WriteWorldNumber(WorldNumber code, int32_t index, int32_t slot, int32_t value);
Text ParseCommandName(std::string_view line);
Text ParseArgumentList(std::string_view line);
int32_t CountArguments(std::string_view list);
Text ArgumentAt(std::string_view list, int32_t n);
int32_t ArgumentType(std::string_view argument);
void ShowDebugText(std::string_view text);
Text ReadPathSetting(PathSetting code);
void LoadSpecialMoveFile(std::string_view file);
Text ReadSpecialMoveText(SpecialMoveText code);
void LoadItemFile(std::string_view file, int32_t slot);
int32_t ReadItemNumber(ItemNumber code, int32_t a, int32_t b);
int32_t ReadBoardNumber(BoardNumber code, int32_t x, int32_t y, int32_t layer);

}  // namespace host
}  // namespace dv
