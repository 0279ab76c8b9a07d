// A stand-in game engine for the plug-in's tests: a table of fake host
// services that records every call with its arguments, in order, and answers
// from state the test scripts (variables, handles, enemies, board values...).
// It serves the plug-in linked into a native test program as well as the
// built DLL under Wine. Each call also checks the automation strings it
// receives: the length prefix must match the text, and (natively, where the
// OLE string routines are counted) no automation string other than this
// call's own arguments may be alive. Its tables are keyed, and its record
// written, by the named codes of host_services.h.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "host_services.h"
#include "plugin_exports.h"

namespace dvtest {

// Bytes to host units the way the plug-in widens them (signed bytes), and
// units to a printable text: ASCII as is, every other unit as \u{XXXX}.
std::u16string Units(std::string_view bytes);
std::string Printable(std::u16string_view units);

// The codes the tests write, by their names.
using dv::BoardNumber;
using dv::CharacterNumber;
using dv::CharacterText;
using dv::EnemyNumber;
using dv::EnemyText;
using dv::ItemNumber;
using dv::PathSetting;
using dv::SpecialMoveText;
using dv::WorldNumber;
using dv::WorldText;

struct Enemy {
  std::map<EnemyNumber, int32_t> numbers;  // a code not there reads 0
  std::u16string name;
};

// A code with the two numbers it is asked with: (code, index, slot) or (code, x, y).
template <class Code>
using CodeKey = std::tuple<Code, int32_t, int32_t>;

// The service of a recorded call ("ReadWorldText(...)" -> kReadWorldText).
dv::HostSlot SlotOf(std::string_view call);

class RecordingHost {
 public:
  // Becomes the current host and hands the plug-in behind `init` its full table.
  explicit RecordingHost(DVPlugInitFn init);
#ifndef _WIN32
  RecordingHost();  // the plug-in linked into the test program
#endif
  ~RecordingHost();  // takes the table back from the plug-in
  RecordingHost(const RecordingHost&) = delete;
  RecordingHost& operator=(const RecordingHost&) = delete;

  // Hands the plug-in a table of count entries (after clearing its copy);
  // slots in `missing` are null. Answers what the plug-in's DVPlugInit answers.
  int32_t Install(int32_t count = dv::kHostTableSize, std::vector<dv::HostSlot> missing = {});

  // ---- Script state ----
  std::map<std::u16string, double> numbers;          // "!" variables
  std::map<std::u16string, std::u16string> texts;    // "$" variables
  void SetNumber(std::string_view name, double value) { numbers[Units(name)] = value; }
  void SetText(std::string_view name, std::string_view value) { texts[Units(name)] = Units(value); }
  bool HasNumber(std::string_view name) const { return numbers.count(Units(name)) != 0; }
  bool HasText(std::string_view name) const { return texts.count(Units(name)) != 0; }
  double Number(std::string_view name) const;       // fails the test when absent
  std::string Text(std::string_view name) const;    // Printable value; fails when absent

  // ---- Game state ----
  std::map<int32_t, Enemy> enemies;                  // enemy slots
  std::map<std::u16string, Enemy> enemyFiles;        // what LoadEnemyFile finds
  std::map<int32_t, std::u16string> loadedEnemyFile; // last file loaded per slot
  std::map<CodeKey<WorldText>, std::u16string> worldTexts;          // (code, index, slot)
  std::map<CodeKey<WorldNumber>, int32_t> worldNumbers;              // (code, index, slot)
  std::map<CodeKey<CharacterText>, std::u16string> characterTexts;  // (code, index, slot)
  std::map<CodeKey<CharacterNumber>, int32_t> characterNumbers;      // (code, a, b)
  std::map<CodeKey<BoardNumber>, int32_t> boardNumbers;              // (code, x, y)
  std::map<PathSetting, std::u16string> pathSettings;
  std::map<SpecialMoveText, std::u16string> moveTexts;               // of the current move
  std::map<std::u16string, std::map<ItemNumber, int32_t>> itemNumbers;  // per item file
  std::u16string lastItem;
  std::u16string currentMove;
  std::u16string targetHandle;                       // what #TargetHandle puts into plug_target$
  // Slots of game-state text services (variables, enemy, character, world,
  // path, move texts) that answer null instead of a text.
  std::set<dv::HostSlot> nullTextSlots;

  void SetWorldText(WorldText code, int32_t index, int32_t slot, std::string_view value) {
    worldTexts[{code, index, slot}] = Units(value);
  }
  void SetCharacterText(CharacterText code, int32_t index, int32_t slot, std::string_view value) {
    characterTexts[{code, index, slot}] = Units(value);
  }
  void SetPartyHandle(int32_t slot, std::string_view handle) { SetWorldText(WorldText::kPartyHandle, 0, slot, handle); }
  void SetEnemyHandle(int32_t slot, std::string_view handle) { SetWorldText(WorldText::kEnemyHandle, 0, slot, handle); }

  // ---- Parser overrides ----
  std::optional<int32_t> countAnswer;                // CountArguments answers this when set
  std::optional<int32_t> typeAnswer;                 // ArgumentType answers this when set
  std::function<void(const std::u16string&)> onScriptLine;  // runs inside ExecScriptLine

  // ---- Record ----
  std::vector<std::string> calls;     // "Service(arg,arg)" in order, codes by name ("PartyX")
  std::vector<std::string> messages;  // ShowDebugText texts
  std::vector<std::string> faults;    // automation-string misuse seen by the services
  void Clear() { calls.clear(); messages.clear(); }
  std::vector<std::string> CallsTo(std::string_view service) const;  // the calls of one service

  // Implementation helpers for the fake services.
  static RecordingHost& Current();
  void Record(std::string call, std::initializer_list<const dv::Unit16*> textArgs);
  dv::HostText Answer(std::u16string text);

 private:
  DVPlugInitFn init_;
  std::deque<std::u16string> answers_;  // host texts stay alive for the test's length
};

}  // namespace dvtest
