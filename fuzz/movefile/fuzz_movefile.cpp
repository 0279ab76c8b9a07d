// The plug-in's special-move file reading over any file contents, through its
// exports. The input is written to a special-move file in a private folder
// that a small stand-in host names; "#usespecialmove(Hero, fuzz.spc, Orc)"
// then reads lines 5, 6 and 8 (what the Orc loses from its health, what the
// Hero pays, what the Orc loses from its power), and
// "#getspecialmoves(menu|battle, Hero)" lines 9 and 10 (the move is listed
// when its line reads 1). Every value must match a plain reading of the same
// bytes: reads of at most 99 characters that end after a line feed, numbered
// from 1, each converted by the text-to-integer rule, and 0 for a line the
// file does not reach.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "autostring_shim.h"
#include "host_services.h"
#include "plugin_exports.h"

namespace {

constexpr char kMoveFile[] = "fuzz.spc";
constexpr size_t kReadRoom = 99;
constexpr int32_t kPartyHero = 0;
constexpr int32_t kEnemyOrc = 0;

void Require(bool condition) {
  if (!condition) std::abort();
}

// ---- The stand-in host: one party member, one enemy, one move file ----

struct World {
  std::u16string gameFolder;        // ends with "/"
  std::string command;              // the command of the line being run
  int32_t orcHealth = 0, orcPower = 0;
  double heroPower = 0;             // the Hero's power variable
  bool listed = false;              // getspecialmoves wrote the move's entry
  std::u16string answer;            // the text answered last
};
World g_world;

std::u16string Wide(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }
std::u16string Own(const dv::Unit16* s) { return s ? std::u16string(s) : std::u16string(); }
const dv::Unit16* Answer(std::u16string text) {
  g_world.answer = std::move(text);
  return g_world.answer.c_str();
}

// The line's arguments, by command; the lines are fixed, so the parser
// services answer from the command alone.
std::vector<std::string> Arguments() {
  if (g_world.command == "usespecialmove") return {"Hero", kMoveFile, "Orc"};
  if (g_world.command == "getspecialmoves-menu") return {"menu", "Hero"};
  return {"battle", "Hero"};
}

const dv::Unit16* DV_STDCALL ParseCommandName(dv::AutoString) {
  return Answer(g_world.command == "usespecialmove" ? u"usespecialmove" : u"getspecialmoves");
}
const dv::Unit16* DV_STDCALL ParseArgumentList(dv::AutoString) { return Answer(u"list"); }
int32_t DV_STDCALL CountArguments(dv::AutoString) { return static_cast<int32_t>(Arguments().size()); }
const dv::Unit16* DV_STDCALL ArgumentAt(dv::AutoString, int32_t n) {
  const std::vector<std::string> args = Arguments();
  Require(n >= 1 && static_cast<size_t>(n) <= args.size());
  return Answer(Wide(args[static_cast<size_t>(n - 1)]));
}
int32_t DV_STDCALL ArgumentType(dv::AutoString) { return dv::kArgLit; }
void DV_STDCALL ShowDebugText(dv::AutoString) { std::abort(); }  // the fixed lines always pass

void DV_STDCALL ExecScriptLine(dv::AutoString) {}
const dv::Unit16* DV_STDCALL ReadTextVariable(dv::AutoString) { return Answer(u""); }
double DV_STDCALL ReadNumberVariable(dv::AutoString name) {
  return Own(name) == u"hero_sp!" ? g_world.heroPower : static_cast<double>(INT32_MAX);
}
void DV_STDCALL WriteTextVariable(dv::AutoString name, dv::AutoString) {
  if (Own(name).find(u"specialmove]1$") != std::u16string::npos) g_world.listed = true;
}
void DV_STDCALL WriteNumberVariable(dv::AutoString name, double value) {
  if (Own(name) == u"hero_sp!") g_world.heroPower = value;
}

const dv::Unit16* DV_STDCALL ReadWorldText(dv::WorldText code, int32_t, int32_t slot) {
  if (code == dv::WorldText::kPartyHandle && slot == kPartyHero) return Answer(u"Hero");
  if (code == dv::WorldText::kEnemyHandle && slot == kEnemyOrc) return Answer(u"Orc");
  return Answer(u"");
}
int32_t DV_STDCALL ReadWorldNumber(dv::WorldNumber, int32_t, int32_t) { return 0; }
int32_t DV_STDCALL ReadEnemyNumber(dv::EnemyNumber code, int32_t) {
  if (code == dv::EnemyNumber::kHealth) return g_world.orcHealth;
  if (code == dv::EnemyNumber::kPower) return g_world.orcPower;
  return INT32_MAX;  // the maximums
}
void DV_STDCALL WriteEnemyNumber(dv::EnemyNumber code, int32_t value, int32_t) {
  if (code == dv::EnemyNumber::kHealth) g_world.orcHealth = value;
  if (code == dv::EnemyNumber::kPower) g_world.orcPower = value;
}
const dv::Unit16* DV_STDCALL ReadCharacterText(dv::CharacterText code, int32_t index, int32_t) {
  switch (code) {
    case dv::CharacterText::kPowerVariable: return Answer(u"hero_sp!");
    case dv::CharacterText::kMaxPowerVariable: return Answer(u"hero_maxsp!");
    case dv::CharacterText::kSpecialMoveFile: return Answer(index == 1 ? Wide(kMoveFile) : u"");
    default: return Answer(u"");
  }
}
const dv::Unit16* DV_STDCALL ReadPathSetting(dv::PathSetting code) {
  return Answer(code == dv::PathSetting::kGameFolder ? g_world.gameFolder : u"");
}
void DV_STDCALL LoadSpecialMoveFile(dv::AutoString) {}
const dv::Unit16* DV_STDCALL ReadSpecialMoveText(dv::SpecialMoveText) { return Answer(u""); }

void InstallHost() {
  static void* table[dv::kHostTableSize] = {};
  dv::PutService<dv::kExecScriptLine>(table, &ExecScriptLine);
  dv::PutService<dv::kReadTextVariable>(table, &ReadTextVariable);
  dv::PutService<dv::kReadNumberVariable>(table, &ReadNumberVariable);
  dv::PutService<dv::kWriteTextVariable>(table, &WriteTextVariable);
  dv::PutService<dv::kWriteNumberVariable>(table, &WriteNumberVariable);
  dv::PutService<dv::kReadEnemyNumber>(table, &ReadEnemyNumber);
  dv::PutService<dv::kWriteEnemyNumber>(table, &WriteEnemyNumber);
  dv::PutService<dv::kReadCharacterText>(table, &ReadCharacterText);
  dv::PutService<dv::kReadWorldText>(table, &ReadWorldText);
  dv::PutService<dv::kReadWorldNumber>(table, &ReadWorldNumber);
  dv::PutService<dv::kParseCommandName>(table, &ParseCommandName);
  dv::PutService<dv::kParseArgumentList>(table, &ParseArgumentList);
  dv::PutService<dv::kCountArguments>(table, &CountArguments);
  dv::PutService<dv::kArgumentAt>(table, &ArgumentAt);
  dv::PutService<dv::kArgumentType>(table, &ArgumentType);
  dv::PutService<dv::kShowDebugText>(table, &ShowDebugText);
  dv::PutService<dv::kReadPathSetting>(table, &ReadPathSetting);
  dv::PutService<dv::kLoadSpecialMoveFile>(table, &LoadSpecialMoveFile);
  dv::PutService<dv::kReadSpecialMoveText>(table, &ReadSpecialMoveText);
  Require(DVPlugInit(table, dv::kHostTableSize) == 1);
}

// ---- The private folder ----

std::string g_folder;  // ends with "/"

// Memory-backed when the machine has it: rewriting a file on a journalled
// disk flushes it at every close and would make each run a thousand times
// slower.
std::string MakePrivateFolder() {
  std::error_code error;
  const std::filesystem::path base =
      std::filesystem::is_directory("/dev/shm", error) && access("/dev/shm", W_OK) == 0
          ? std::filesystem::path("/dev/shm")
          : std::filesystem::temp_directory_path();
  std::string pattern = (base / "dv-fuzz-spc-XXXXXX").string();
  Require(mkdtemp(pattern.data()) != nullptr);
  return pattern + "/";
}

void RemovePrivateFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(g_folder, ignored);
}

void SetUp() {
  g_folder = MakePrivateFolder();
  g_world.gameFolder = Wide(g_folder);  // the folder name is plain ASCII
  InstallHost();
  std::atexit(RemovePrivateFolder);
}

// ---- The plain reading ----

std::vector<std::string> ReadsOf(const std::string& bytes) {
  std::vector<std::string> reads;
  size_t i = 0;
  while (i < bytes.size()) {
    std::string read;
    while (i < bytes.size() && read.size() < kReadRoom) {
      read += bytes[i++];
      if (read.back() == '\n') break;
    }
    reads.push_back(read.substr(0, read.find('\0')));  // the reader sees a C string
  }
  return reads;
}

// Line `line` of the plain reading. Only digit runs that cannot overflow a
// long long are checked against strtoll; longer runs just have to be read
// without harm (false).
bool ExpectedValue(const std::vector<std::string>& reads, size_t line, int64_t* value) {
  if (line > reads.size()) {
    *value = 0;
    return true;
  }
  const std::string& read = reads[line - 1];
  size_t i = read.find_first_not_of(" \t\n\v\f\r");
  if (i == std::string::npos) i = read.size();
  if (i < read.size() && (read[i] == '+' || read[i] == '-')) ++i;
  size_t digits = 0;
  while (i + digits < read.size() && read[i + digits] >= '0' && read[i + digits] <= '9') ++digits;
  if (digits > 18) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(read.c_str(), nullptr, 10)));
  return true;
}

// What a value starting at `start` becomes when `amount` is taken off it,
// within 0 and the maximum.
int64_t Bounded(int64_t start, int64_t amount) {
  const int64_t value = start - amount;
  return value < 0 ? 0 : value > INT32_MAX ? INT32_MAX : value;
}

// ---- The lines ----

void RunLine(const char* command, const char* line) {
  g_world.command = command;
  Require(DVPlugExecute(line) == 1);
  const dv::shim::Counts counts = dv::shim::CurrentCounts();
  Require(counts.autoStringsMade == counts.autoStringsFreed && counts.narrowMade == counts.narrowFreed);
}

// Lines 5, 6 and 8 against the plain reading, with every value starting at
// `start`. Starts of INT32_MAX, 0 and -1 tell every line value apart.
void CheckMoveAmounts(const std::vector<std::string>& reads, int32_t start) {
  g_world.orcHealth = g_world.orcPower = start;
  g_world.heroPower = start;
  RunLine("usespecialmove", "#usespecialmove(Hero, fuzz.spc, Orc)");
  int64_t power = 0, cost = 0, drain = 0;
  if (ExpectedValue(reads, 5, &power)) Require(g_world.orcHealth == Bounded(start, power));
  if (ExpectedValue(reads, 6, &cost)) Require(g_world.heroPower == static_cast<double>(Bounded(start, cost)));
  if (ExpectedValue(reads, 8, &drain)) Require(g_world.orcPower == Bounded(start, drain));
}

void CheckListing(const std::vector<std::string>& reads, const char* command, const char* line, size_t flagLine) {
  g_world.listed = false;
  RunLine(command, line);
  int64_t flag = 0;
  if (ExpectedValue(reads, flagLine, &flag)) Require(g_world.listed == (flag == 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetUp(), true);
  (void)ready;

  const std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::FILE* file = std::fopen((g_folder + kMoveFile).c_str(), "wb");
    Require(file != nullptr);
    Require(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
    std::fclose(file);
  }

  const std::vector<std::string> reads = ReadsOf(bytes);
  for (int32_t start : {INT32_MAX, 0, -1}) CheckMoveAmounts(reads, start);
  CheckListing(reads, "getspecialmoves-menu", "#getspecialmoves(menu, Hero)", 9);
  CheckListing(reads, "getspecialmoves-battle", "#getspecialmoves(battle, Hero)", 10);
  return 0;
}
