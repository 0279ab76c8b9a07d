// Random script lines, and now and then a random small world, through the
// engine stand-in into the plug-in linked in statically.
//
// Input: an optional world in JSON followed by a line "---", then script
// lines. Without the separator the whole input is the script and the world
// is the example battle's. A world the host cannot read is skipped.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host_state.h"
#include "runner.h"
#include "services.h"
#include "world.h"

extern "C" {
int32_t DV_STDCALL DVPlugInit(void** table, int32_t count);
int32_t DV_STDCALL FunctionPtr(int32_t value);
void DV_STDCALL DVPlugBegin();
int32_t DV_STDCALL DVPlugQuery(const char* name);
int32_t DV_STDCALL DVPlugExecute(const char* line);
void DV_STDCALL DVPlugEnd();
}

namespace {

using namespace dv::engine;

const PluginExports kPlugin = {DVPlugInit, FunctionPtr, DVPlugBegin, DVPlugQuery, DVPlugExecute, DVPlugEnd};
const char kExamples[] = DV_EXAMPLES_DIR;  // special-move files are read from here
const std::string_view kSeparator = "\n---\n";

const World& ExampleWorld() {
  static const World world = LoadWorld(std::string(kExamples) + "battle.json");
  return world;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  Host host;
  std::string_view script = input;
  std::size_t cut = input.find(kSeparator);
  if (!input.empty() && input.front() == '{' && cut != std::string_view::npos) {
    try {
      host.world = ParseWorld(std::string(input.substr(0, cut)), kExamples);
    } catch (const WorldError&) {
      return 0;
    }
    if (host.world.moveFolder.empty()) host.world.moveFolder = "moves/";
    script = input.substr(cut + kSeparator.size());
  } else {
    host.world = ExampleWorld();
  }

  HostTable table = MakeHostTable();
  if (!StartPlugin(host, kPlugin, table, kHostTableEntries)) __builtin_trap();
  while (!script.empty()) {
    std::size_t end = script.find('\n');
    RunScriptLine(host, kPlugin, script.substr(0, end));
    script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
  }
  EndPlugin(host, kPlugin);
  return 0;
}
