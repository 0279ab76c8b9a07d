/*
 * Loads the plug-in through the platform's library calls and resolves its entry points.
 * OpenLibrary, FindExport and CloseLibrary hide the difference between Windows and dlopen systems,
 * so LoadPlugin is written once. The handle passes to PluginLibrary only when every export is
 * found, and its destructor unloads it. Pointers in PluginExports are usable only while that
 * library stays loaded.
 */
#include "plugin_loader.h"

#include "format.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace dv::engine {
namespace {

struct ExportSlot {
  int ordinal;
  const char* name;
};
// LoadPlugin assigns the results by position, so this order must match its entries[0] to
// entries[5].
constexpr ExportSlot kExports[] = {
    {1, "DVPlugInit"}, {2, "FunctionPtr"},   {3, "DVPlugBegin"},
    {4, "DVPlugQuery"}, {5, "DVPlugExecute"}, {6, "DVPlugEnd"},
};

#if defined(_WIN32)

std::string LastErrorText() {
  // Read first, because later system calls may overwrite the code.
  DWORD code = GetLastError();
  char* message = nullptr;
  // With ALLOCATE_BUFFER the system stores a new buffer's address in message, hence the cast and
  // the LocalFree below.
  DWORD size = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                              nullptr, code, 0, reinterpret_cast<char*>(&message), 0, nullptr);
  std::string text = size && message ? std::string(message, size) : std::string();
  if (message) LocalFree(message);
  // System messages end with a full stop and line break, which would look wrong inside
  // LoadPlugin's parentheses.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return "error " + std::to_string(code) + (text.empty() ? "" : ": " + text);
}

void* OpenLibrary(const std::string& path, std::string& why) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (!module) why = LastErrorText();
  return reinterpret_cast<void*>(module);
}

void* FindExport(void* library, const ExportSlot& slot) {
  // MAKEINTRESOURCEA passes the ordinal in place of a name pointer.
  FARPROC proc = GetProcAddress(static_cast<HMODULE>(library), MAKEINTRESOURCEA(slot.ordinal));
  return reinterpret_cast<void*>(proc);
}

void CloseLibrary(void* library) { FreeLibrary(static_cast<HMODULE>(library)); }

#else

void* OpenLibrary(const std::string& path, std::string& why) {
  // A bare name would make dlopen search the system's folders.
  std::string where = path.find('/') == std::string::npos ? "./" + path : path;
  // RTLD_NOW makes unresolved functions fail here, not at a later call; RTLD_LOCAL keeps the
  // plug-in's symbols from serving libraries loaded afterwards.
  void* library = dlopen(where.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char* message = dlerror();
    why = message ? message : "unknown error";
  }
  return library;
}

void* FindExport(void* library, const ExportSlot& slot) { return dlsym(library, slot.name); }

void CloseLibrary(void* library) { dlclose(library); }

#endif

// The cast checks nothing: Fn must match the signature and calling convention the plug-in was
// built with.
template <typename Fn>
Fn As(void* entry) {
  return reinterpret_cast<Fn>(entry);
}

}  // namespace

PluginLibrary::~PluginLibrary() {
  if (handle) CloseLibrary(handle);
}

std::string DefaultPluginPath() {
#if defined(_WIN32)
  char path[MAX_PATH];
  DWORD size = GetModuleFileNameA(nullptr, path, MAX_PATH);
  if (size == 0 || size >= MAX_PATH) return "dvplugin.dll";
  return FolderOf(std::string(path, size)) + "dvplugin.dll";
#else
  char path[4096];
  ssize_t size = readlink("/proc/self/exe", path, sizeof path);
  // readlink adds no terminating zero and cuts long paths silently. A completely filled buffer may
  // be a cut path, so the bare file name is used instead.
  if (size <= 0 || static_cast<std::size_t>(size) >= sizeof path) return "libdvplugin.so";
  return FolderOf(std::string(path, static_cast<std::size_t>(size))) + "libdvplugin.so";
#endif
}

bool LoadPlugin(const std::string& path, PluginLibrary& library, PluginExports& exports, std::string& error) {
  std::string why;
  void* handle = OpenLibrary(path, why);
  if (!handle) {
    error = "cannot load the plug-in " + QuoteText(path) + " (" + why + ")";
    return false;
  }
  // Collected apart from exports, so a missing entry leaves exports and any library already held
  // untouched.
  void* entries[6];
  for (int i = 0; i < 6; ++i) {
    entries[i] = FindExport(handle, kExports[i]);
    if (!entries[i]) {
      error = "the plug-in " + QuoteText(path) + " has no export " + std::to_string(kExports[i].ordinal) + " (" +
              kExports[i].name + ")";
      CloseLibrary(handle);
      return false;
    }
  }
  // The old library goes only after the new one has proved complete.
  if (library.handle) CloseLibrary(library.handle);
  library.handle = handle;
  exports.init = As<DVPlugInitFn>(entries[0]);
  exports.functionPtr = As<FunctionPtrFn>(entries[1]);
  exports.begin = As<DVPlugBeginFn>(entries[2]);
  exports.query = As<DVPlugQueryFn>(entries[3]);
  exports.execute = As<DVPlugExecuteFn>(entries[4]);
  exports.end = As<DVPlugEndFn>(entries[5]);
  return true;
}

}  // namespace dv::engine
