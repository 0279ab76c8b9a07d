/*
 * Drives the plug-in through a run: StartPlugin, then the script lines, then EndPlugin. Each line
 * is trimmed, and a "#" command is first offered to the plug-in by name; lines it does not claim
 * go to RunEngineLine. Calls into the plug-in happen inside an ActiveHostScope for the host.
 * PrintReport afterwards reads the variables and log left in that host.
 */
#include "runner.h"

#include <string>

#include "engine.h"
#include "format.h"
#include "script_line.h"

namespace dv::engine {

bool StartPlugin(Host& host, const PluginExports& plugin, HostTable& table, int entries) {
  ActiveHostScope active(host);
  int32_t accepted = plugin.init(table.data(), entries);
  if (host.trace) *host.trace << "[plugin] DVPlugInit(table, " << entries << ") -> " << accepted << '\n';
  // Only an answer of exactly 1 counts as acceptance; otherwise begin is not called.
  if (accepted != 1) return false;
  plugin.begin();
  return true;
}

void EndPlugin(Host& host, const PluginExports& plugin) {
  ActiveHostScope active(host);
  plugin.end();
}

void RunScriptLine(Host& host, const PluginExports& plugin, std::string_view line) {
  // The plug-in reads lines as zero-terminated text; the engine reads the same.
  line = line.substr(0, line.find('\0'));
  std::string_view text = TrimBlanks(line);
  if (text.empty() || text.substr(0, 2) == "//") return;
  ActiveHostScope active(host);
  if (host.trace) *host.trace << "[script] " << QuoteText(text) << '\n';
  if (text.front() == '#') {
    std::string name = ParseCommandName(text);
    int32_t claimed = plugin.query(name.c_str());
    if (host.trace) *host.trace << "[plugin] DVPlugQuery(" << QuoteText(name) << ") -> " << claimed << '\n';
    if (claimed == 1) {
      // text is a view whose end may lie before trailing blanks, so the plug-in needs a copy that
      // is zero-terminated there.
      std::string copy(text);
      // Written before the call, so host calls traced during execution appear between this line
      // and the result.
      if (host.trace) *host.trace << "[plugin] DVPlugExecute(" << QuoteText(copy) << ")\n";
      int32_t handled = plugin.execute(copy.c_str());
      if (host.trace) *host.trace << "[plugin] DVPlugExecute -> " << handled << '\n';
      // A claimed line never falls back to the engine, even when the plug-in reports failure.
      if (handled != 1) Log(host, "The plug-in claimed but did not run: " + QuoteText(copy));
      return;
    }
  }
  RunEngineLine(host, text);
}

void RunScript(Host& host, const PluginExports& plugin, std::istream& script) {
  std::string line;
  while (std::getline(script, line)) RunScriptLine(host, plugin, line);
}

// A name as it stands, unless it holds bytes that would break the line.
std::string ShowName(const std::string& name) {
  std::string quoted = QuoteText(name);
  // Equal when nothing was escaped: hp! prints bare, while a name containing a tab prints quoted
  // with \x09.
  return quoted == "\"" + name + "\"" ? name : quoted;
}

void PrintReport(const Host& host, std::ostream& out) {
  out << "Variables:\n";
  if (host.world.variables.empty()) out << "  (none)\n";
  for (const auto& [name, value] : host.world.variables) out << "  " << ShowName(name) << " = " << FormatValue(value) << '\n';
  out << "Engine log:\n";
  if (host.log.empty()) out << "  (none)\n";
  for (const std::string& entry : host.log) out << "  " << entry << '\n';
}

}  // namespace dv::engine
