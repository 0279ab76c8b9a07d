// The engine's own script commands and assignments, as the host runs them for
// a script line or for the plug-in's ExecScriptLine.
#pragma once

#include <string_view>

#include "host_state.h"

namespace dv::engine {

// The value an engine command's argument stands for: a quoted literal without
// its quotes, a variable's value for a name ending "!" or "$", a decimal
// number, or else the bare word as text.
Value EvaluateArgument(const World& world, std::string_view argument);

// True for the names of the engine's own commands ("drawenemy", ...).
bool IsEngineCommand(std::string_view name);

// "name! = 5", "name$ = \"text\"", "a! = b!": true when the line has that shape.
bool IsAssignment(std::string_view line);

// Runs one of the engine's commands or an assignment; anything else is
// logged as a line the engine cannot run. Answers whether the line ran.
bool RunEngineLine(Host& host, std::string_view line);

}  // namespace dv::engine
