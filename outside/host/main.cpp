// dvhost: the game engine's stand-in. Loads the plug-in, hands it the host
// service table, runs a script against a world read from JSON, and reports
// the variables and what the engine did.
#include <fstream>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "plugin_loader.h"
#include "runner.h"
#include "services.h"
#include "world.h"

// Exits with 2 when the world or script cannot be read, 3 when the plug-in cannot be loaded or
// refuses the table, and 0 after a report, even if the log holds problems.
int main(int argc, char** argv) {
  using namespace dv::engine;
  CLI::App app{"Runs a script through the dvplugin plug-in against a world read from JSON."};
  std::string worldPath, scriptPath, pluginPath = DefaultPluginPath();
  bool trace = false;
  int entries = kHostTableEntries;
  app.add_option("world", worldPath, "World file (JSON)")->required();
  app.add_option("script", scriptPath, "Script file, one line per command")->required();
  app.add_option("--plugin", pluginPath, "Plug-in library (default: beside this program)");
  app.add_flag("--trace", trace, "Print every host call with its arguments and answer");
  app.add_option("--table-entries", entries, "Entries of the host table handed to the plug-in")
      ->check(CLI::Range(0, kHostTableEntries));
  // Returns from main itself on --help or bad arguments.
  CLI11_PARSE(app, argc, argv);

  Host host;
  try {
    host.world = LoadWorld(worldPath);
  } catch (const WorldError& e) {
    std::cerr << "dvhost: " << e.what() << '\n';
    return 2;
  }
  // Binary mode leaves any carriage returns in place; RunScriptLine trims them.
  std::ifstream script(scriptPath, std::ios::binary);
  if (!script) {
    std::cerr << "dvhost: cannot open the script \"" << scriptPath << "\"\n";
    return 2;
  }
  // Unloads the plug-in when main returns, so the function pointers in plugin remain usable
  // through EndPlugin.
  PluginLibrary library;
  PluginExports plugin;
  std::string error;
  if (!LoadPlugin(pluginPath, library, plugin, error)) {
    std::cerr << "dvhost: " << error << '\n';
    return 3;
  }
  // Set before StartPlugin so that the trace includes DVPlugInit.
  if (trace) host.trace = &std::cout;
  // Lives until main returns, so a table pointer kept by the plug-in remains valid during the
  // script.
  HostTable table = MakeHostTable();
  if (!StartPlugin(host, plugin, table, entries)) {
    std::cerr << "dvhost: the plug-in did not accept the host table\n";
    return 3;
  }
  RunScript(host, plugin, script);
  EndPlugin(host, plugin);
  PrintReport(host, std::cout);
  return 0;
}
