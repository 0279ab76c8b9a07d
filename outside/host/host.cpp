/*
 * Keeps the engine log and gives typed access to the world's variables. Reads never create a
 * variable or fail: a missing one, or one of the other type, reads as 0 or empty text.
 */
#include "host.h"

namespace dv::engine {

void Log(Host& host, std::string entry) {
  if (host.trace) *host.trace << "[engine] " << entry << '\n';
  host.log.push_back(std::move(entry));
}

double ReadNumberVariable(const World& world, const std::string& name) {
  auto found = world.variables.find(name);
  if (found == world.variables.end()) return 0;
  const double* number = std::get_if<double>(&found->second);
  return number ? *number : 0;
}

std::string ReadTextVariable(const World& world, const std::string& name) {
  auto found = world.variables.find(name);
  if (found == world.variables.end()) return {};
  const std::string* text = std::get_if<std::string>(&found->second);
  return text ? *text : std::string();
}

// Creates the variable or replaces its value, whatever type it held before.
void WriteVariable(World& world, const std::string& name, Value value) {
  world.variables[name] = std::move(value);
}

}  // namespace dv::engine
