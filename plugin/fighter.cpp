/*
 * Finds the slot behind a handle through host reads, and clamps new values.
 */
#include "fighter.h"

#include "host.h"

namespace dv {

Fighter LocateHandle(Text& text) {
  text.LowerInPlace();
  // Enemies are tried first and the lowest slot wins, so a handle shared with a party member gives
  // the enemy.
  for (int32_t e = 0; e < kEnemySlots; ++e) {
    Text handle = host::ReadWorldText(WorldText::kEnemyHandle, 0, e);
    handle.LowerInPlace();
    if (handle == text.view()) return {Fighter::kEnemy, e};
  }
  for (int32_t m = 0; m < kPartySlots; ++m) {
    Text handle = host::ReadWorldText(WorldText::kPartyHandle, 0, m);
    handle.LowerInPlace();
    if (handle == text.view()) return {Fighter::kPartyMember, m};
  }
  return {};
}

int32_t BoundedValue(int64_t value, int64_t maximum) {
  // With a negative maximum, 5 against -3 becomes -3, then 0.
  if (value > maximum) value = maximum;
  if (value < 0) value = 0;
  return static_cast<int32_t>(value);  // now within 0..maximum, an int32
}

}  // namespace dv
