// Loads the plug-in library and finds its six exports: by ordinal under
// Windows, as the engine does, and by name for a native shared library.
#pragma once

#include <string>

#include "plugin_exports.h"

namespace dv::engine {

struct PluginExports {
  DVPlugInitFn init = nullptr;
  FunctionPtrFn functionPtr = nullptr;
  DVPlugBeginFn begin = nullptr;
  DVPlugQueryFn query = nullptr;
  DVPlugExecuteFn execute = nullptr;
  DVPlugEndFn end = nullptr;
};

// Owns a loaded library; unloads it at the end.
struct PluginLibrary {
  void* handle = nullptr;

  PluginLibrary() = default;
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  ~PluginLibrary();
};

// The plug-in's usual place: beside the running program.
std::string DefaultPluginPath();

// Loads the library at path into library and fills exports. On failure answers
// false, with a message for the user in error, and leaves nothing loaded.
bool LoadPlugin(const std::string& path, PluginLibrary& library, PluginExports& exports, std::string& error);

}  // namespace dv::engine
