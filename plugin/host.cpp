#include "host.h"

#include <algorithm>
#include <string>

#include "memory.h"

namespace dv {
namespace {

// The only state kept between calls: the services DVPlugInit handed over.
void* g_hostTable[kHostTableSize] = {};

template <typename Fn>
Fn Service(HostSlot slot) {
  return reinterpret_cast<Fn>(g_hostTable[slot]);
}

// An automation string made from a narrow text, released when it goes out of
// scope, which is right after the host call that uses it.
class AutoStr {
 public:
  explicit AutoStr(std::string_view narrow) {
    const std::u16string wide = WidenText(narrow);  // released once the string is made
    text_ = mem::AllocAutoString(wide.c_str());
  }
  AutoStr(const AutoStr&) = delete;
  AutoStr& operator=(const AutoStr&) = delete;
  ~AutoStr() { mem::FreeAutoString(text_); }
  AutoString get() const { return text_; }

 private:
  AutoString text_ = nullptr;
};

}  // namespace

void CopyHostTable(void* const* entries, int32_t count) {
  if (!entries || count <= 0) return;
  const int32_t n = std::min<int32_t>(count, kHostTableSize);
  std::copy(entries, entries + n, g_hostTable);
}

bool HasServices(SlotMask mask) {
  for (int slot = 0; slot < kHostTableSize; ++slot) {
    if ((mask >> slot & 1) && !g_hostTable[slot]) return false;
  }
  return true;
}

namespace host {

void ExecScriptLine(std::string_view line) {
  AutoStr a(line);
  Service<ExecScriptLineFn>(kExecScriptLine)(a.get());
}

Text ReadTextVariable(std::string_view name) {
  AutoStr a(name);
  return NarrowText(Service<ReadTextVariableFn>(kReadTextVariable)(a.get()));
}

double ReadNumberVariable(std::string_view name) {
  AutoStr a(name);
  return Service<ReadNumberVariableFn>(kReadNumberVariable)(a.get());
}

void WriteTextVariable(std::string_view name, std::string_view value) {
  AutoStr a(name);
  AutoStr b(value);
  Service<WriteTextVariableFn>(kWriteTextVariable)(a.get(), b.get());
}

void WriteNumberVariable(std::string_view name, double value) {
  AutoStr a(name);
  Service<WriteNumberVariableFn>(kWriteNumberVariable)(a.get(), value);
}

void LoadEnemyFile(std::string_view file, int32_t slot) {
  AutoStr a(file);
  Service<LoadEnemyFileFn>(kLoadEnemyFile)(a.get(), slot);
}

int32_t ReadEnemyNumber(int32_t code, int32_t slot) {
  return Service<ReadEnemyNumberFn>(kReadEnemyNumber)(code, slot);
}

Text ReadEnemyText(int32_t code, int32_t slot) {
  return NarrowText(Service<ReadEnemyTextFn>(kReadEnemyText)(code, slot));
}

void WriteEnemyNumber(int32_t code, int32_t value, int32_t slot) {
  Service<WriteEnemyNumberFn>(kWriteEnemyNumber)(code, value, slot);
}

int32_t ReadCharacterNumber(int32_t code, int32_t a, int32_t b) {
  return Service<ReadCharacterNumberFn>(kReadCharacterNumber)(code, a, b);
}

Text ReadCharacterText(int32_t code, int32_t index, int32_t slot) {
  return NarrowText(Service<ReadCharacterTextFn>(kReadCharacterText)(code, index, slot));
}

Text ReadWorldText(int32_t code, int32_t index, int32_t slot) {
  return NarrowText(Service<ReadWorldTextFn>(kReadWorldText)(code, index, slot));
}

int32_t ReadWorldNumber(int32_t code, int32_t index, int32_t slot) {
  return Service<ReadWorldNumberFn>(kReadWorldNumber)(code, index, slot);
}

void WriteWorldText(int32_t code, int32_t index, int32_t slot, std::string_view text) {
  AutoStr a(text);
  Service<WriteWorldTextFn>(kWriteWorldText)(code, index, slot, a.get());
}

void WriteWorldNumber(int32_t code, int32_t index, int32_t slot, int32_t value) {
  Service<WriteWorldNumberFn>(kWriteWorldNumber)(code, index, slot, value);
}

Text ParseCommandName(std::string_view line) {
  AutoStr a(line);
  return NarrowText(Service<ParseCommandNameFn>(kParseCommandName)(a.get()));
}

Text ParseArgumentList(std::string_view line) {
  AutoStr a(line);
  return NarrowText(Service<ParseArgumentListFn>(kParseArgumentList)(a.get()));
}

int32_t CountArguments(std::string_view list) {
  AutoStr a(list);
  return Service<CountArgumentsFn>(kCountArguments)(a.get());
}

Text ArgumentAt(std::string_view list, int32_t n) {
  AutoStr a(list);
  return NarrowText(Service<ArgumentAtFn>(kArgumentAt)(a.get(), n));
}

int32_t ArgumentType(std::string_view argument) {
  AutoStr a(argument);
  return Service<ArgumentTypeFn>(kArgumentType)(a.get());
}

void ShowDebugText(std::string_view text) {
  AutoStr a(text);
  Service<ShowDebugTextFn>(kShowDebugText)(a.get());
}

Text ReadPathSetting(int32_t code) {
  return NarrowText(Service<ReadPathSettingFn>(kReadPathSetting)(code));
}

void LoadSpecialMoveFile(std::string_view file) {
  AutoStr a(file);
  Service<LoadSpecialMoveFileFn>(kLoadSpecialMoveFile)(a.get());
}

Text ReadSpecialMoveText(int32_t code) {
  return NarrowText(Service<ReadSpecialMoveTextFn>(kReadSpecialMoveText)(code));
}

void LoadItemFile(std::string_view file, int32_t slot) {
  AutoStr a(file);
  Service<LoadItemFileFn>(kLoadItemFile)(a.get(), slot);
}

int32_t ReadItemNumber(int32_t code, int32_t a, int32_t b) {
  return Service<ReadItemNumberFn>(kReadItemNumber)(code, a, b);
}

int32_t ReadBoardNumber(int32_t code, int32_t x, int32_t y, int32_t layer) {
  return Service<ReadBoardNumberFn>(kReadBoardNumber)(code, x, y, layer);
}

}  // namespace host
}  // namespace dv
