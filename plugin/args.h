// Argument access shared by every command: fetching, resolving variable
// references, the target keyword, party lookup and integer results.
#pragma once

#include <cstdint>
#include <string_view>

#include "text.h"

namespace dv {

// Argument n (from 1) of the host's argument list, one pair of quotes removed.
Text FetchArgument(std::string_view list, int32_t n);

// "x!" -> the numeric variable's value as a whole decimal number,
// "x$" -> the text variable's value as it stands, anything else -> itself.
Text ResolveArgument(Text argument);

// Lower-cases the argument; "target" is replaced by the current target's
// handle, which the engine puts into plug_target$.
Text ResolveTargetWord(Text argument);

// The first party slot 0..4 whose handle equals name exactly, or -1.
int32_t FindPartyMember(std::string_view name);

void WriteIntegerVariable(std::string_view name, int32_t value);

}  // namespace dv
