/*
 * Binds the library's functions at run time and offers them as one table. The first call to either
 * Dvzip or BindingProblem loads the DLL and looks up its exports; later calls reuse that result.
 */
#include <windows.h>

#include "dvzip_binding.h"

namespace {

// Loaded once, by file name through the ordinary search (the test program's
// own folder first), and kept for the whole run, as the wizard does.
struct LoadedLibrary {
  HMODULE module = ::LoadLibraryA("dvzip.dll");
  ~LoadedLibrary() {
    if (module) ::FreeLibrary(module);
  }
};

struct Binding {
  // Declared first, so the module is loaded before the constructor's body asks for its exports.
  LoadedLibrary library;
  DvzipFunctions functions;
  std::string problem;

  template <typename T>
  void Bind(T& slot, const char* name) {
    FARPROC p = library.module ? ::GetProcAddress(library.module, name) : nullptr;
    if (p) {
      slot = reinterpret_cast<T>(reinterpret_cast<void*>(p));
    } else {
      // A missing export doesn't stop the binding: the names add up, as in "missing ZIPOpen,
      // missing ZIPAdd", so one run reports them all.
      problem += std::string(problem.empty() ? "" : ", ") + "missing " + name;
    }
  }

  Binding() {
    if (!library.module) {
      problem = "dvzip.dll does not load";
      return;
    }
    Bind(functions.Test, "ZIPTest");
    Bind(functions.Open, "ZIPOpen");
    Bind(functions.GetFileCount, "ZIPGetFileCount");
    Bind(functions.GetFile, "ZIPGetFile");
    Bind(functions.Extract, "ZIPExtract");
    Bind(functions.Close, "ZIPClose");
    Bind(functions.Create, "ZIPCreate");
    Bind(functions.Add, "ZIPAdd");
    Bind(functions.CloseNew, "ZIPCloseNew");
    Bind(functions.GetFileSize, "ZIPGetFileSize");
    Bind(functions.GetFileCrc, "ZIPGetFileCrc");
  }
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

}  // namespace

const DvzipFunctions& Dvzip() { return TheBinding().functions; }

std::string BindingProblem() { return TheBinding().problem; }
