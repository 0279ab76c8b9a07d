// Runs a script against the plug-in the way the engine does: lines whose
// command the plug-in claims go to it, the rest the engine runs itself.
#pragma once

#include <istream>
#include <ostream>
#include <string_view>

#include "host_state.h"
#include "plugin_loader.h"
#include "services.h"

namespace dv::engine {

// Hands the plug-in the first `entries` entries of the table and begins;
// false when the plug-in does not accept the table.
bool StartPlugin(Host& host, const PluginExports& plugin, HostTable& table, int entries);
void EndPlugin(Host& host, const PluginExports& plugin);

// One script line: blank lines and lines starting with "//" are skipped.
void RunScriptLine(Host& host, const PluginExports& plugin, std::string_view line);
void RunScript(Host& host, const PluginExports& plugin, std::istream& script);

// The variables, sorted by name, then the engine log.
void PrintReport(const Host& host, std::ostream& out);

}  // namespace dv::engine
