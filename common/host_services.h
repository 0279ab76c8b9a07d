// The game engine's host service table, as both sides of it see it: stdcall
// function pointers indexed from 0, handed to the plug-in once by DVPlugInit.
// The codes that select what a service reads or writes are named here, once.
//
// Text arguments are automation strings (length-prefixed 16-bit strings made
// with SysAllocString and released by the caller right after the call).
// Text results are zero-terminated 16-bit texts owned by the host; the
// plug-in copies them at once and never frees or keeps them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>

#include "stdcall_check.h"

#if defined(_WIN32)
#define DV_STDCALL __stdcall
#else
#define DV_STDCALL
#endif

namespace dv {

using Unit16 = char16_t;          // one 16-bit text unit
using AutoString = Unit16*;       // automation string (BSTR layout)
using HostText = const Unit16*;   // text result owned by the host

// Slot numbers of the services.
enum HostSlot : int {
  kExecScriptLine = 0,
  kReadTextVariable = 1,
  kReadNumberVariable = 2,
  kWriteTextVariable = 3,
  kWriteNumberVariable = 4,
  kLoadEnemyFile = 11,
  kReadEnemyNumber = 12,
  kReadEnemyText = 13,
  kWriteEnemyNumber = 14,
  kReadCharacterNumber = 16,
  kReadCharacterText = 17,
  kReadWorldText = 20,
  kReadWorldNumber = 21,
  kWriteWorldText = 22,
  kWriteWorldNumber = 23,
  kParseCommandName = 24,
  kParseArgumentList = 25,
  kCountArguments = 26,
  kArgumentAt = 27,
  kArgumentType = 30,
  kShowDebugText = 31,
  kReadPathSetting = 32,
  kLoadSpecialMoveFile = 33,
  kReadSpecialMoveText = 34,
  kLoadItemFile = 36,
  kReadItemNumber = 38,
  kReadBoardNumber = 39,
};

// The plug-in keeps this many entries; a longer table is cut to it.
constexpr int kHostTableSize = 48;

// ---- Codes, one type per service family; a host may be asked any value ----

// ReadEnemyNumber and WriteEnemyNumber.
enum class EnemyNumber : int32_t {
  kHealth = 0, kMaxHealth = 1, kPower = 2, kMaxPower = 3,  // power: special-move power
  kFight = 4, kDefence = 5, kExperience = 12, kGold = 13,
};
// ReadEnemyText.
enum class EnemyText : int32_t { kName = 1 };
// ReadCharacterNumber, asked with (code, 0, 0).
enum class CharacterNumber : int32_t { kFacing = 20 };  // 1 to 4
// ReadCharacterText: the names of a party member's variables, and its n-th
// special-move file (n from 1).
enum class CharacterText : int32_t {
  kHealthVariable = 4, kMaxHealthVariable = 5, kPowerVariable = 7, kMaxPowerVariable = 8,
  kSpecialMoveFile = 11,
};
// ReadWorldText and WriteWorldText: handles by slot, a member's entries by index.
enum class WorldText : int32_t { kPartyHandle = 0, kInventoryEntry = 4, kEquipment = 7, kEnemyHandle = 14 };
// ReadWorldNumber and WriteWorldNumber: board positions by slot.
enum class WorldNumber : int32_t { kPartyX = 5, kPartyY = 6, kEnemyX = 24, kEnemyY = 25 };
// ReadPathSetting: the special-move folder is the game folder joined with
// the move folder.
enum class PathSetting : int32_t { kMoveFolder = 3, kGameFolder = 15 };
// ReadSpecialMoveText, of the move loaded last.
enum class SpecialMoveText : int32_t { kStatusEffect = 2, kAnimation = 3 };
// ReadItemNumber, asked with (code, 0, 0), of the item loaded last.
enum class ItemNumber : int32_t { kMenuFlag = 1, kBattleFlag = 3 };
// ReadBoardNumber: three values whose common value is the brightness.
enum class BoardNumber : int32_t { kLight1 = 2, kLight2 = 3, kLight3 = 4 };

constexpr int32_t kBoardLayer = 1;     // ReadBoardNumber's last argument
constexpr int32_t kItemSlot = 11;      // LoadItemFile's slot, always
constexpr int32_t kEnemySlots = 4;     // enemy slots 0 to 3
constexpr int32_t kPartySlots = 5;     // party slots 0 to 4
constexpr int32_t kPlayerSlot = -1;    // the party slot that stands for the player

// ArgumentType's answers.
constexpr int32_t kArgNum = 0;  // a number, or a name ending "!"
constexpr int32_t kArgLit = 1;  // a text, or a name ending "$"

// ---- One typedef per service. Results the plug-in does not use are void ----

using ExecScriptLineFn      = void     (DV_STDCALL*)(AutoString line);                 // runs a script line before returning
using ReadTextVariableFn    = HostText (DV_STDCALL*)(AutoString name);                 // value of a "$" variable
using ReadNumberVariableFn  = double   (DV_STDCALL*)(AutoString name);                 // value of a "!" variable
using WriteTextVariableFn   = void     (DV_STDCALL*)(AutoString name, AutoString value); // creates it if needed
using WriteNumberVariableFn = void     (DV_STDCALL*)(AutoString name, double value);   // creates it if needed
using LoadEnemyFileFn       = void     (DV_STDCALL*)(AutoString file, int32_t slot);   // enemy file into an enemy slot
using ReadEnemyNumberFn     = int32_t  (DV_STDCALL*)(EnemyNumber code, int32_t slot);  // a number of the enemy in a slot
using ReadEnemyTextFn       = HostText (DV_STDCALL*)(EnemyText code, int32_t slot);  // the enemy's name
using WriteEnemyNumberFn    = void     (DV_STDCALL*)(EnemyNumber code, int32_t value, int32_t slot);  // sets it
using ReadCharacterNumberFn = int32_t  (DV_STDCALL*)(CharacterNumber code, int32_t a, int32_t b);  // the player's facing
using ReadCharacterTextFn   = HostText (DV_STDCALL*)(CharacterText code, int32_t index, int32_t slot);  // a variable name, a move file
using ReadWorldTextFn       = HostText (DV_STDCALL*)(WorldText code, int32_t index, int32_t slot);  // a handle, an entry
using ReadWorldNumberFn     = int32_t  (DV_STDCALL*)(WorldNumber code, int32_t index, int32_t slot);  // a board position
using WriteWorldTextFn      = void     (DV_STDCALL*)(WorldText code, int32_t index, int32_t slot, AutoString text);  // sets a handle
using WriteWorldNumberFn    = void     (DV_STDCALL*)(WorldNumber code, int32_t index, int32_t slot, int32_t value);  // sets a position
using ParseCommandNameFn    = HostText (DV_STDCALL*)(AutoString line);                 // lower-case name, no "#", no arguments
using ParseArgumentListFn   = HostText (DV_STDCALL*)(AutoString line);                 // the argument list
using CountArgumentsFn      = int32_t  (DV_STDCALL*)(AutoString list);                 // number of arguments
using ArgumentAtFn          = HostText (DV_STDCALL*)(AutoString list, int32_t n);      // argument n from 1, quotes may stay
using ArgumentTypeFn        = int32_t  (DV_STDCALL*)(AutoString argument);             // kArgNum or kArgLit
using ShowDebugTextFn       = void     (DV_STDCALL*)(AutoString text);                 // shows an error message
using ReadPathSettingFn     = HostText (DV_STDCALL*)(PathSetting code);  // a folder
using LoadSpecialMoveFileFn = void     (DV_STDCALL*)(AutoString file);                 // makes the move current
using ReadSpecialMoveTextFn = HostText (DV_STDCALL*)(SpecialMoveText code);  // a file the current move names
using LoadItemFileFn        = void     (DV_STDCALL*)(AutoString file, int32_t slot);   // slot is kItemSlot
using ReadItemNumberFn      = int32_t  (DV_STDCALL*)(ItemNumber code, int32_t a, int32_t b);  // a flag
using ReadBoardNumberFn     = int32_t  (DV_STDCALL*)(BoardNumber code, int32_t x, int32_t y, int32_t layer);  // a value of a cell

// ---- Each slot's type, so that a slot and its signature cannot part ----

template <HostSlot Slot>
struct ServiceType;  // none for reserved slots

#define DV_SERVICE_TYPE(name) \
  template <>                 \
  struct ServiceType<k##name> { using Fn = name##Fn; }
DV_SERVICE_TYPE(ExecScriptLine);
DV_SERVICE_TYPE(ReadTextVariable);
DV_SERVICE_TYPE(ReadNumberVariable);
DV_SERVICE_TYPE(WriteTextVariable);
DV_SERVICE_TYPE(WriteNumberVariable);
DV_SERVICE_TYPE(LoadEnemyFile);
DV_SERVICE_TYPE(ReadEnemyNumber);
DV_SERVICE_TYPE(ReadEnemyText);
DV_SERVICE_TYPE(WriteEnemyNumber);
DV_SERVICE_TYPE(ReadCharacterNumber);
DV_SERVICE_TYPE(ReadCharacterText);
DV_SERVICE_TYPE(ReadWorldText);
DV_SERVICE_TYPE(ReadWorldNumber);
DV_SERVICE_TYPE(WriteWorldText);
DV_SERVICE_TYPE(WriteWorldNumber);
DV_SERVICE_TYPE(ParseCommandName);
DV_SERVICE_TYPE(ParseArgumentList);
DV_SERVICE_TYPE(CountArguments);
DV_SERVICE_TYPE(ArgumentAt);
DV_SERVICE_TYPE(ArgumentType);
DV_SERVICE_TYPE(ShowDebugText);
DV_SERVICE_TYPE(ReadPathSetting);
DV_SERVICE_TYPE(LoadSpecialMoveFile);
DV_SERVICE_TYPE(ReadSpecialMoveText);
DV_SERVICE_TYPE(LoadItemFile);
DV_SERVICE_TYPE(ReadItemNumber);
DV_SERVICE_TYPE(ReadBoardNumber);
#undef DV_SERVICE_TYPE

template <HostSlot Slot>
using ServiceFn = typename ServiceType<Slot>::Fn;

// The served slots, in slot order.
constexpr HostSlot kServedSlots[] = {
    kExecScriptLine,      kReadTextVariable,   kReadNumberVariable, kWriteTextVariable,
    kWriteNumberVariable, kLoadEnemyFile,      kReadEnemyNumber,    kReadEnemyText,
    kWriteEnemyNumber,    kReadCharacterNumber, kReadCharacterText, kReadWorldText,
    kReadWorldNumber,     kWriteWorldText,     kWriteWorldNumber,   kParseCommandName,
    kParseArgumentList,   kCountArguments,     kArgumentAt,         kArgumentType,
    kShowDebugText,       kReadPathSetting,    kLoadSpecialMoveFile, kReadSpecialMoveText,
    kLoadItemFile,        kReadItemNumber,     kReadBoardNumber,
};

namespace detail {
template <std::size_t... I>
constexpr bool AllServicesStdcall(std::index_sequence<I...>) {
  return kAllStdcall<ServiceFn<kServedSlots[I]>...>;
}
}  // namespace detail
static_assert(detail::AllServicesStdcall(std::make_index_sequence<std::size(kServedSlots)>()),
              "every host service is called with the engine's stdcall convention");

// A table entry as its slot's own type.
template <HostSlot Slot>
ServiceFn<Slot> ServiceAt(void* const* table) {
  return reinterpret_cast<ServiceFn<Slot>>(table[Slot]);
}

// Puts a service into its slot; a function of any other type does not compile.
template <HostSlot Slot>
void PutService(void** table, ServiceFn<Slot> service) {
  table[Slot] = reinterpret_cast<void*>(service);
}

}  // namespace dv
