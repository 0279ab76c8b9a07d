// The plug-in's six exports as the engine calls them, by ordinal:
// 1 DVPlugInit, 2 FunctionPtr, 3 DVPlugBegin, 4 DVPlugQuery, 5 DVPlugExecute,
// 6 DVPlugEnd.
#pragma once

#include <cstdint>

#include "host_services.h"

#if defined(_WIN32)
#define DV_EXPORT
#else
#define DV_EXPORT __attribute__((visibility("default")))
#endif

// The functions themselves, for the plug-in that defines them and for
// programs that link it statically (native tests, soak, benchmark).
extern "C" {
DV_EXPORT int32_t DV_STDCALL DVPlugInit(void** table, int32_t count);
DV_EXPORT int32_t DV_STDCALL FunctionPtr(int32_t value);
DV_EXPORT void DV_STDCALL DVPlugBegin();
DV_EXPORT int32_t DV_STDCALL DVPlugQuery(const char* name);
DV_EXPORT int32_t DV_STDCALL DVPlugExecute(const char* line);
DV_EXPORT void DV_STDCALL DVPlugEnd();
}

// Their types, for programs that look them up by ordinal.
extern "C" {
using DVPlugInitFn    = int32_t (DV_STDCALL*)(void** table, int32_t count);
using FunctionPtrFn   = int32_t (DV_STDCALL*)(int32_t value);
using DVPlugBeginFn   = void    (DV_STDCALL*)();
using DVPlugQueryFn   = int32_t (DV_STDCALL*)(const char* name);
using DVPlugExecuteFn = int32_t (DV_STDCALL*)(const char* line);
using DVPlugEndFn     = void    (DV_STDCALL*)();
}

static_assert(dv::kAllStdcall<DVPlugInitFn, FunctionPtrFn, DVPlugBeginFn, DVPlugQueryFn,
                              DVPlugExecuteFn, DVPlugEndFn>,
              "the engine calls every export with the stdcall convention");
