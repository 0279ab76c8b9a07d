/*
 * Turns the host's argument list into plain texts, and moves values between script variables and
 * the commands. An argument is fetched first and then, if wanted, resolved by its last character.
 */
#include "args.h"

#include <utility>

#include "host.h"

namespace dv {

Text FetchArgument(std::string_view list, int32_t n) {
  const Text raw = host::ArgumentAt(list, n);
  return StripQuotes(raw.view());
}

Text ResolveArgument(Text argument) {
  const std::string_view a = argument.view();
  if (a.empty()) return argument;
  if (a.back() == '!') {
    const int32_t value = TruncateToInt32(host::ReadNumberVariable(a));
    return Text::FromBytes(DecimalText(value));
  }
  if (a.back() == '$') return host::ReadTextVariable(a);
  return argument;
}

Text ResolveTargetWord(Text argument) {
  argument.LowerInPlace();
  if (argument != "target") return argument;
  // The engine answers through a script variable, so this line must run before plug_target$ is
  // read.
  host::ExecScriptLine("#TargetHandle(plug_target$)");
  return host::ReadTextVariable("plug_target$");
}

int32_t FindPartyMember(std::string_view name) {
  for (int32_t slot = 0; slot < kPartySlots; ++slot) {
    // An empty name matches the first slot whose handle is empty.
    if (host::ReadWorldText(WorldText::kPartyHandle, 0, slot) == name) return slot;
  }
  return -1;
}

void WriteIntegerVariable(std::string_view name, int32_t value) {
  host::WriteNumberVariable(name, static_cast<double>(value));
}

}  // namespace dv
