/*
 * Turns each typed call into one call through the host's function table. Text going out is
 * widened, made into an automation string and held by an AutoStr on the stack until the call has
 * returned; text coming back passes through NarrowText before the wrapper returns. CopyHostTable
 * has to fill the table first, and callers need HasServices to confirm their slots, since the
 * wrappers make no such test themselves. The table is shared by all calls and has no lock.
 */
#include "host.h"

#include <algorithm>
#include <string>

#include "autostrings.h"

namespace dv {
namespace {

// The only state kept between calls: the services DVPlugInit handed over.
void* g_hostTable[kHostTableSize] = {};

// The slot number selects the function type at compile time, so a wrapper with the wrong number of
// arguments for its slot does not build.
template <HostSlot Slot>
ServiceFn<Slot> Service() {
  return ServiceAt<Slot>(g_hostTable);
}

// An automation string made from a narrow text, released when it goes out of
// scope, which is right after the host call that uses it.
class AutoStr {
 public:
  explicit AutoStr(std::string_view narrow) {
    const std::u16string wide = WidenText(narrow);  // released once the string is made
    text_ = strings::AllocAutoString(wide.c_str());
  }
  // Copying is ruled out because two owners would release the same automation string twice.
  AutoStr(const AutoStr&) = delete;
  AutoStr& operator=(const AutoStr&) = delete;
  ~AutoStr() { strings::FreeAutoString(text_); }
  AutoString get() const { return text_; }

 private:
  AutoString text_ = nullptr;
};

}  // namespace

// A null array or a count below 1 changes nothing. A count of 60 copies 48 entries; a first call
// with a count of 12 fills slots 0 to 11 and leaves 12 to 47 null, which HasServices then reports.
void CopyHostTable(void* const* entries, int32_t count) {
  if (!entries || count <= 0) return;
  const int32_t n = std::min<int32_t>(count, kHostTableSize);
  std::copy(entries, entries + n, g_hostTable);
}

// An empty mask gives true. For slots 11 and 12 the mask is 0x1800, and both entries must be
// non-null; bits from 48 up are not looked at.
bool HasServices(SlotMask mask) {
  for (int slot = 0; slot < kHostTableSize; ++slot) {
    if ((mask >> slot & 1) && !g_hostTable[slot]) return false;
  }
  return true;
}

namespace host {

void ExecScriptLine(std::string_view line) {
  AutoStr a(line);
  Service<kExecScriptLine>()(a.get());
}

Text ReadTextVariable(std::string_view name) {
  AutoStr a(name);
  // The result is built before a is destroyed, so the name string still exists while NarrowText
  // copies the answer.
  return NarrowText(Service<kReadTextVariable>()(a.get()));
}

double ReadNumberVariable(std::string_view name) {
  AutoStr a(name);
  return Service<kReadNumberVariable>()(a.get());
}

void WriteTextVariable(std::string_view name, std::string_view value) {
  // Both strings last until the call has returned, then go in reverse order, b before a.
  AutoStr a(name);
  AutoStr b(value);
  Service<kWriteTextVariable>()(a.get(), b.get());
}

void WriteNumberVariable(std::string_view name, double value) {
  AutoStr a(name);
  Service<kWriteNumberVariable>()(a.get(), value);
}

void LoadEnemyFile(std::string_view file, int32_t slot) {
  AutoStr a(file);
  Service<kLoadEnemyFile>()(a.get(), slot);
}

int32_t ReadEnemyNumber(EnemyNumber code, int32_t slot) {
  return Service<kReadEnemyNumber>()(code, slot);
}

Text ReadEnemyText(EnemyText code, int32_t slot) {
  return NarrowText(Service<kReadEnemyText>()(code, slot));
}

void WriteEnemyNumber(EnemyNumber code, int32_t value, int32_t slot) {
  Service<kWriteEnemyNumber>()(code, value, slot);
}

int32_t ReadCharacterNumber(CharacterNumber code, int32_t a, int32_t b) {
  return Service<kReadCharacterNumber>()(code, a, b);
}

Text ReadCharacterText(CharacterText code, int32_t index, int32_t slot) {
  return NarrowText(Service<kReadCharacterText>()(code, index, slot));
}

Text ReadWorldText(WorldText code, int32_t index, int32_t slot) {
  return NarrowText(Service<kReadWorldText>()(code, index, slot));
}

int32_t ReadWorldNumber(WorldNumber code, int32_t index, int32_t slot) {
  return Service<kReadWorldNumber>()(code, index, slot);
}

void WriteWorldText(WorldText code, int32_t index, int32_t slot, std::string_view text) {
  AutoStr a(text);
  Service<kWriteWorldText>()(code, index, slot, a.get());
}

void WriteWorldNumber(WorldNumber code, int32_t index, int32_t slot, int32_t value) {
  Service<kWriteWorldNumber>()(code, index, slot, value);
}

Text ParseCommandName(std::string_view line) {
  AutoStr a(line);
  return NarrowText(Service<kParseCommandName>()(a.get()));
}

Text ParseArgumentList(std::string_view line) {
  AutoStr a(line);
  return NarrowText(Service<kParseArgumentList>()(a.get()));
}

int32_t CountArguments(std::string_view list) {
  AutoStr a(list);
  return Service<kCountArguments>()(a.get());
}

Text ArgumentAt(std::string_view list, int32_t n) {
  AutoStr a(list);
  return NarrowText(Service<kArgumentAt>()(a.get(), n));
}

int32_t ArgumentType(std::string_view argument) {
  AutoStr a(argument);
  return Service<kArgumentType>()(a.get());
}

void ShowDebugText(std::string_view text) {
  AutoStr a(text);
  Service<kShowDebugText>()(a.get());
}

Text ReadPathSetting(PathSetting code) {
  return NarrowText(Service<kReadPathSetting>()(code));
}

void LoadSpecialMoveFile(std::string_view file) {
  AutoStr a(file);
  Service<kLoadSpecialMoveFile>()(a.get());
}

Text ReadSpecialMoveText(SpecialMoveText code) {
  return NarrowText(Service<kReadSpecialMoveText>()(code));
}

void LoadItemFile(std::string_view file, int32_t slot) {
  AutoStr a(file);
  Service<kLoadItemFile>()(a.get(), slot);
}

int32_t ReadItemNumber(ItemNumber code, int32_t a, int32_t b) {
  return Service<kReadItemNumber>()(code, a, b);
}

int32_t ReadBoardNumber(BoardNumber code, int32_t x, int32_t y, int32_t layer) {
  return Service<kReadBoardNumber>()(code, x, y, layer);
}

}  // namespace host
}  // namespace dv
