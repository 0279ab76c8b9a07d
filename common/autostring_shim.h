// Native stand-in for the OLE automation-string routines, with the same
// layout: a 4-byte byte-length prefix, then the units and a zero unit; the
// string is the pointer to the first unit. It also counts what it hands out,
// and the narrow texts made and released, so tests can check the balance.
// The native plug-in defines it with the rest of its memory handling
// (plugin/autostrings_native.cpp); test hosts make and read the strings they pass
// across the host table through it.
#pragma once

#include <cstdint>

#include "host_services.h"

namespace dv::shim {

AutoString SysAllocString(const Unit16* text);
void SysFreeString(AutoString text);
uint32_t SysStringByteLen(const Unit16* text);  // the length prefix

struct Counts {
  uint64_t autoStringsMade = 0;
  uint64_t autoStringsFreed = 0;
  uint64_t narrowMade = 0;
  uint64_t narrowFreed = 0;
};
Counts CurrentCounts();

}  // namespace dv::shim
