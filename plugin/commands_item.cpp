// useitem, getitems, getequip.
#include <string>
#include <string_view>
#include <utility>

#include "args.h"
#include "commands.h"
#include "host.h"

namespace dv {
namespace {

// The bound is inclusive: entries 0 to 500 are looked at, 501 at most.
constexpr int32_t kLastInventoryEntry = 500;

}  // namespace

void RunUseItem(ArgumentList& args) {
  // Using an item has no effect yet; only the target is looked up.
  args[0] = ResolveTargetWord(std::move(args[0]));
}

// Writes the member's items that are flagged for the context, numbered from 1 without gaps. If Ann
// holds a.itm (flag 0) and b.itm (flag 1), "battle" writes only Ann[battleitem]1$ = b.itm.
void RunGetItems(ArgumentList& args) {
  const std::string_view member = args[1].view();
  const int32_t memberSlot = FindPartyMember(member);
  if (memberSlot < 0) return;

  Text& context = args[0];
  // The lowered word also becomes part of the variable names, so "BATTLE" still writes to
  // [battleitem].
  context.LowerInPlace();
  ItemNumber flag{};
  if (context == "battle") {
    flag = ItemNumber::kBattleFlag;
  } else if (context == "menu") {
    flag = ItemNumber::kMenuFlag;
  } else {
    return;
  }

  int32_t listed = 0;
  std::string variable;
  for (int32_t i = 0; i <= kLastInventoryEntry; ++i) {
    const Text entry = host::ReadWorldText(WorldText::kInventoryEntry, i, memberSlot);
    if (!entry.Contains(".itm")) break;  // the first non-item ends the inventory
    // The flag below is read from the loaded item, so each entry must be loaded first.
    host::LoadItemFile(entry.view(), kItemSlot);
    if (host::ReadItemNumber(flag, 0, 0) != 1) continue;
    ++listed;
    variable.assign(member).append("[").append(context.view()).append("item]");
    variable.append(DecimalText(listed)).append("$");
    host::WriteTextVariable(variable, entry.view());
  }
}

void RunGetEquip(ArgumentList& args) {
  const int32_t memberSlot = FindPartyMember(args[0].view());
  // An unknown member leaves the script's variable as it was.
  if (memberSlot < 0) return;
  const Text equipped = host::ReadWorldText(WorldText::kEquipment, IntegerValue(args[1].view()), memberSlot);
  host::WriteTextVariable(args[2].view(), equipped.view());
}

}  // namespace dv
