// Fighters of a special move: enemies in enemy slots 0..3, party members in
// party slots 0..4.
#pragma once

#include <cstdint>

#include "text.h"

namespace dv {

struct Fighter {
  enum Kind { kNone, kEnemy, kPartyMember } kind = kNone;
  int32_t slot = -1;
};

// The fighter whose handle equals text without regard to case; text is left
// lower-cased.
Fighter LocateHandle(Text& text);

// A new value bounded by its maximum first, then by 0.
int32_t BoundedValue(int64_t value, int64_t maximum);

}  // namespace dv
