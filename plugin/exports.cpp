#include "plugin_exports.h"

#include <string_view>
#include <type_traits>

#include "dispatch.h"
#include "host.h"

// Each export has exactly the type the engine calls it through.
static_assert(std::is_same_v<decltype(&DVPlugInit), DVPlugInitFn>);
static_assert(std::is_same_v<decltype(&FunctionPtr), FunctionPtrFn>);
static_assert(std::is_same_v<decltype(&DVPlugBegin), DVPlugBeginFn>);
static_assert(std::is_same_v<decltype(&DVPlugQuery), DVPlugQueryFn>);
static_assert(std::is_same_v<decltype(&DVPlugExecute), DVPlugExecuteFn>);
static_assert(std::is_same_v<decltype(&DVPlugEnd), DVPlugEndFn>);

namespace {
std::string_view ViewOf(const char* text) { return text ? std::string_view(text) : std::string_view(); }
}  // namespace

extern "C" {

int32_t DV_STDCALL DVPlugInit(void** table, int32_t count) {
  dv::CopyHostTable(table, count);
  return 1;
}

int32_t DV_STDCALL FunctionPtr(int32_t value) { return value; }

void DV_STDCALL DVPlugBegin() {}

int32_t DV_STDCALL DVPlugQuery(const char* name) { return dv::FindCommand(ViewOf(name)) ? 1 : 0; }

int32_t DV_STDCALL DVPlugExecute(const char* line) {
  // Nothing may unwind into the engine; running out of memory ends the line.
  try {
    return dv::ExecuteLine(ViewOf(line));
  } catch (...) {
    return 0;
  }
}

void DV_STDCALL DVPlugEnd() {}

}  // extern "C"
