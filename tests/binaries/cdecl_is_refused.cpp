// Compiled by a test that expects the compiler to refuse it: on 32-bit x86 a
// function of the default (cdecl) convention is not stdcall, and the check
// the exports and service tables rely on must say so.
#include "stdcall_check.h"

int DefaultConvention(int);
int __stdcall Stdcall(int);

static_assert(dv::kIsStdcall<decltype(&Stdcall)>, "a stdcall function passes");
static_assert(dv::kIsStdcall<decltype(&DefaultConvention)>, "cdecl refused");
