// getenemystats and putenemy.
#include <string>
#include <string_view>

#include "args.h"
#include "commands.h"
#include "host.h"

namespace dv {
namespace {

// The numbers getenemystats copies, in the order it reads them, and the
// ends of the variables it writes them to.
struct EnemyStat {
  EnemyNumber code;
  std::string_view suffix;
};

constexpr EnemyStat kEnemyStats[] = {
    {EnemyNumber::kHealth, "[health]!"},   {EnemyNumber::kMaxHealth, "[maxhealth]!"},
    {EnemyNumber::kPower, "[smpower]!"},   {EnemyNumber::kMaxPower, "[maxsm]!"},
    {EnemyNumber::kFight, "[fight]!"},     {EnemyNumber::kDefence, "[defence]!"},
    {EnemyNumber::kExperience, "[experience]!"}, {EnemyNumber::kGold, "[gold]!"},
};

}  // namespace

void RunGetEnemyStats(ArgumentList& args) {
  const int32_t n = IntegerValue(args[1].view());
  // -1 reads an enemy file that is only borrowed slot 0 for this command.
  const bool borrowsSlotZero = n == -1;
  Text remembered;
  if (borrowsSlotZero) {
    remembered = host::ReadWorldText(WorldText::kEnemyHandle, 0, 0);
    host::LoadEnemyFile(args[0].view(), 0);
  }
  const int32_t slot = borrowsSlotZero ? 0 : n;

  int32_t values[std::size(kEnemyStats)];
  for (std::size_t i = 0; i < std::size(kEnemyStats); ++i) {
    values[i] = host::ReadEnemyNumber(kEnemyStats[i].code, slot);
  }
  const Text name = host::ReadEnemyText(EnemyText::kName, slot);
  std::string variable;
  for (std::size_t i = 0; i < std::size(kEnemyStats); ++i) {
    variable.assign(name.view()).append(kEnemyStats[i].suffix);
    WriteIntegerVariable(variable, values[i]);
  }
  if (borrowsSlotZero) host::LoadEnemyFile(remembered.view(), 0);
}

void RunPutEnemy(ArgumentList& args) {
  const std::string_view file = args[0].view();
  const int32_t x = IntegerValue(args[1].view());
  const int32_t y = IntegerValue(args[2].view());
  const int32_t slot = IntegerValue(args[3].view());

  host::LoadEnemyFile(file, slot);
  {
    const Text handle = host::ReadEnemyText(EnemyText::kName, slot);
    host::WriteWorldText(WorldText::kEnemyHandle, 0, slot, handle.view());
  }
  host::WriteWorldNumber(WorldNumber::kEnemyX, 0, slot, x);
  host::WriteWorldNumber(WorldNumber::kEnemyY, 0, slot, y);

  // The engine draws from script variables; they are removed again at once.
  host::WriteTextVariable("enemyname$", file);
  WriteIntegerVariable("ex!", x);
  WriteIntegerVariable("ey!", y);
  host::ExecScriptLine("#DrawEnemy(enemyname$,ex!,ey!)");
  host::ExecScriptLine("#Kill(enemyname$)");
  host::ExecScriptLine("#Kill(ex!)");
  host::ExecScriptLine("#Kill(ey!)");
}

}  // namespace dv
