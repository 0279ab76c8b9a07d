// The six functions the engine calls, stdcall, undecorated, ordinals 1 to 6.
#pragma once

#include <cstdint>

#include "plugin_exports.h"

#if defined(_WIN32)
#define DV_EXPORT
#else
// Makes the symbols visible even in a build that hides them by default.
#define DV_EXPORT __attribute__((visibility("default")))
#endif

extern "C" {
// Returns 1 whatever it is given; a null table or a count below 1 leaves the stored services
// unchanged.
DV_EXPORT int32_t DV_STDCALL DVPlugInit(void** table, int32_t count);
DV_EXPORT int32_t DV_STDCALL FunctionPtr(int32_t value);
DV_EXPORT void DV_STDCALL DVPlugBegin();
DV_EXPORT int32_t DV_STDCALL DVPlugQuery(const char* name);
DV_EXPORT int32_t DV_STDCALL DVPlugExecute(const char* line);
DV_EXPORT void DV_STDCALL DVPlugEnd();
}
