// The command table and the dispatcher behind DVPlugQuery and DVPlugExecute.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "commands.h"
#include "host.h"

namespace dv {

struct Command {
  const char* name;          // compared byte for byte with the command name
  int32_t count;             // number of arguments
  std::array<int32_t, 4> kinds;  // kArgNum / kArgLit, in argument order
  uint32_t rawArguments;     // bit n-1 set: argument n is taken as written
  const char* countMessage;  // shown when the count is not met
  const char* kindMessage;   // shown when a kind does not match
  SlotMask services;         // every host service the command may call
  void (*run)(ArgumentList& args);
};

// The ten commands in the order in which names are compared.
const std::array<Command, 10>& CommandTable();

// The command of that exact name, or null.
const Command* FindCommand(std::string_view name);

// 1 when the line's command is one of the ten, else 0. Also 0, with no host
// call beyond the name, when the host table lacks a service the command uses.
int32_t ExecuteLine(std::string_view line);

}  // namespace dv
