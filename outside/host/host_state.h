// The engine stand-in's state for a run: its world, its log, where it traces
// the plug-in's calls, and the text answer the plug-in is reading.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "world.h"

namespace dv::engine {

struct Host {
  World world;
  // What the engine did for the script: its own commands, debug texts, problems.
  std::vector<std::string> log;
  // Every call of a host service with its arguments and answer, when set.
  std::ostream* trace = nullptr;
  // The last text answer; replaced (and the old one freed) by the next one, so
  // a plug-in that keeps an answer too long reads freed memory.
  std::unique_ptr<char16_t[]> answer;
};

// Adds an entry to the engine log; with tracing on it shows in the trace too.
void Log(Host& host, std::string entry);

}  // namespace dv::engine
