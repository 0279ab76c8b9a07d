// A plug-in library that stops after its third export: the loader must
// refuse it and say which export is missing.
#include <cstdint>

#include "plugin_exports.h"

#if defined(_WIN32)
#define DV_TEST_EXPORT
#else
#define DV_TEST_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
DV_TEST_EXPORT int32_t DV_STDCALL DVPlugInit(void**, int32_t) { return 1; }
DV_TEST_EXPORT int32_t DV_STDCALL FunctionPtr(int32_t value) { return value; }
DV_TEST_EXPORT void DV_STDCALL DVPlugBegin() {}
}
