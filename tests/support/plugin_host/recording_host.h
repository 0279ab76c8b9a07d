// A stand-in game engine for the plug-in's tests: a table of fake host
// services that records every call with its arguments, in order, and answers
// from state the test scripts (variables, handles, enemies, board values...).
// It serves the plug-in linked into a native test program as well as the
// built DLL under Wine. Each call also checks the automation strings it
// receives: the length prefix must match the text, and (natively, where the
// OLE string routines are counted) no automation string other than this
// call's own arguments may be alive.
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

struct Enemy {
  std::array<int32_t, 14> numbers{};  // codes 0..13
  std::u16string name;
};

using Key3 = std::tuple<int32_t, int32_t, int32_t>;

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
  int32_t Install(int32_t count = dv::kHostTableSize, std::vector<int> missing = {});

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
  // Keyed by the codes as numbers, as the engine receives them.
  std::map<Key3, std::u16string> worldTexts;         // (code, index, slot)
  std::map<Key3, int32_t> worldNumbers;
  std::map<Key3, std::u16string> characterTexts;
  std::map<Key3, int32_t> characterNumbers;
  std::map<Key3, int32_t> boardNumbers;              // (code, x, y)
  std::map<int32_t, std::u16string> pathSettings;
  std::map<int32_t, std::u16string> moveTexts;       // current move: 3 animation, 2 status
  std::map<std::u16string, std::map<int32_t, int32_t>> itemNumbers;  // per item file
  std::u16string lastItem;
  std::u16string currentMove;
  std::u16string targetHandle;                       // what #TargetHandle puts into plug_target$
  // Slots of game-state text services (variables, enemy, character, world,
  // path, move texts) that answer null instead of a text.
  std::set<int> nullTextSlots;

  void SetWorldText(int32_t code, int32_t index, int32_t slot, std::string_view value) {
    worldTexts[{code, index, slot}] = Units(value);
  }
  void SetCharacterText(int32_t code, int32_t index, int32_t slot, std::string_view value) {
    characterTexts[{code, index, slot}] = Units(value);
  }
  void SetPartyHandle(int32_t slot, std::string_view handle) {
    SetWorldText(static_cast<int32_t>(dv::WorldText::kPartyHandle), 0, slot, handle);
  }
  void SetEnemyHandle(int32_t slot, std::string_view handle) {
    SetWorldText(static_cast<int32_t>(dv::WorldText::kEnemyHandle), 0, slot, handle);
  }

  // ---- Parser overrides ----
  std::optional<int32_t> countAnswer;                // CountArguments answers this when set
  std::optional<int32_t> typeAnswer;                 // ArgumentType answers this when set
  std::function<void(const std::u16string&)> onScriptLine;  // runs inside ExecScriptLine

  // ---- Record ----
  std::vector<std::string> calls;     // "Service(arg,arg)" in order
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
