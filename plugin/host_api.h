// The game engine's host service table as the plug-in sees it: stdcall
// function pointers indexed from 0, handed over once by DVPlugInit.
//
// Text arguments are automation strings (length-prefixed 16-bit strings made
// with SysAllocString and released by the caller right after the call).
// Text results are zero-terminated 16-bit texts owned by the host; the
// plug-in copies them at once and never frees or keeps them.
#pragma once

#include <cstdint>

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

// One typedef per service. Results the plug-in does not use are void.
using ExecScriptLineFn      = void     (DV_STDCALL*)(AutoString line);                 // runs a script line before returning
using ReadTextVariableFn    = HostText (DV_STDCALL*)(AutoString name);                 // value of a "$" variable
using ReadNumberVariableFn  = double   (DV_STDCALL*)(AutoString name);                 // value of a "!" variable
using WriteTextVariableFn   = void     (DV_STDCALL*)(AutoString name, AutoString value); // creates it if needed
using WriteNumberVariableFn = void     (DV_STDCALL*)(AutoString name, double value);   // creates it if needed
using LoadEnemyFileFn       = void     (DV_STDCALL*)(AutoString file, int32_t slot);   // enemy file into an enemy slot
using ReadEnemyNumberFn     = int32_t  (DV_STDCALL*)(int32_t code, int32_t slot);      // 0 health,1 max,2 power,3 max,4 fight,5 defence,12 exp,13 gold
using ReadEnemyTextFn       = HostText (DV_STDCALL*)(int32_t code, int32_t slot);      // 1 the enemy's name
using WriteEnemyNumberFn    = void     (DV_STDCALL*)(int32_t code, int32_t value, int32_t slot); // codes 0, 2
using ReadCharacterNumberFn = int32_t  (DV_STDCALL*)(int32_t code, int32_t a, int32_t b);  // (20,0,0) player's facing
using ReadCharacterTextFn   = HostText (DV_STDCALL*)(int32_t code, int32_t index, int32_t slot); // 4,5,7,8 variable names; 11 n-th move file
using ReadWorldTextFn       = HostText (DV_STDCALL*)(int32_t code, int32_t index, int32_t slot); // 0 party handle,14 enemy handle,7 equipment,4 inventory
using ReadWorldNumberFn     = int32_t  (DV_STDCALL*)(int32_t code, int32_t index, int32_t slot); // 5,6 party x,y; 24,25 enemy x,y
using WriteWorldTextFn      = void     (DV_STDCALL*)(int32_t code, int32_t index, int32_t slot, AutoString text); // 14 enemy handle
using WriteWorldNumberFn    = void     (DV_STDCALL*)(int32_t code, int32_t index, int32_t slot, int32_t value);  // 24,25 enemy x,y
using ParseCommandNameFn    = HostText (DV_STDCALL*)(AutoString line);                 // lower-case name, no "#", no arguments
using ParseArgumentListFn   = HostText (DV_STDCALL*)(AutoString line);                 // the argument list
using CountArgumentsFn      = int32_t  (DV_STDCALL*)(AutoString list);                 // number of arguments
using ArgumentAtFn          = HostText (DV_STDCALL*)(AutoString list, int32_t n);      // argument n from 1, quotes may stay
using ArgumentTypeFn        = int32_t  (DV_STDCALL*)(AutoString argument);             // 0 num, 1 lit
using ShowDebugTextFn       = void     (DV_STDCALL*)(AutoString text);                 // shows an error message
using ReadPathSettingFn     = HostText (DV_STDCALL*)(int32_t code);                    // 15 then 3: special-move folder
using LoadSpecialMoveFileFn = void     (DV_STDCALL*)(AutoString file);                 // makes the move current
using ReadSpecialMoveTextFn = HostText (DV_STDCALL*)(int32_t code);                    // 3 animation, 2 status effect
using LoadItemFileFn        = void     (DV_STDCALL*)(AutoString file, int32_t slot);   // always slot 11
using ReadItemNumberFn      = int32_t  (DV_STDCALL*)(int32_t code, int32_t a, int32_t b); // (1,0,0) menu, (3,0,0) battle flag
using ReadBoardNumberFn     = int32_t  (DV_STDCALL*)(int32_t code, int32_t x, int32_t y, int32_t layer); // (2/3/4,x,y,1)

static_assert(dv::kAllStdcall<
                  ExecScriptLineFn, ReadTextVariableFn, ReadNumberVariableFn, WriteTextVariableFn,
                  WriteNumberVariableFn, LoadEnemyFileFn, ReadEnemyNumberFn, ReadEnemyTextFn,
                  WriteEnemyNumberFn, ReadCharacterNumberFn, ReadCharacterTextFn, ReadWorldTextFn,
                  ReadWorldNumberFn, WriteWorldTextFn, WriteWorldNumberFn, ParseCommandNameFn,
                  ParseArgumentListFn, CountArgumentsFn, ArgumentAtFn, ArgumentTypeFn,
                  ShowDebugTextFn, ReadPathSettingFn, LoadSpecialMoveFileFn, ReadSpecialMoveTextFn,
                  LoadItemFileFn, ReadItemNumberFn, ReadBoardNumberFn>,
              "every host service is called with the engine's stdcall convention");

constexpr int kArgNum = 0;
constexpr int kArgLit = 1;

}  // namespace dv

// The six exports, by ordinal: 1 DVPlugInit, 2 FunctionPtr, 3 DVPlugBegin,
// 4 DVPlugQuery, 5 DVPlugExecute, 6 DVPlugEnd.
extern "C" {
using DVPlugInitFn    = int32_t (DV_STDCALL*)(void** table, int32_t count);
using FunctionPtrFn   = int32_t (DV_STDCALL*)(int32_t value);
using DVPlugBeginFn   = void    (DV_STDCALL*)();
using DVPlugQueryFn   = int32_t (DV_STDCALL*)(const char* name);
using DVPlugExecuteFn = int32_t (DV_STDCALL*)(const char* line);
using DVPlugEndFn     = void    (DV_STDCALL*)();
}

static_assert(dv::kAllStdcall<DVPlugInitFn, FunctionPtrFn, DVPlugBeginFn, DVPlugQueryFn,
                              DVPlugExecuteFn, DVPlugEndFn>,
              "the engine calls every export with the stdcall convention");
