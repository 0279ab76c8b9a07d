// Where the plug-in's texts come from: automation strings through the OLE
// routines (or the native stand-in for them), narrow texts from the heap.
// Kept behind plain functions so that the rest of the code never asks which
// platform it runs on.
#pragma once

#include <cstddef>

#include "host_services.h"

namespace dv::strings {

// SysAllocString of a zero-terminated 16-bit text; SysFreeString.
AutoString AllocAutoString(const Unit16* text);
void FreeAutoString(AutoString text);

// Storage of narrow texts (bytes plus terminator).
char* AllocNarrow(std::size_t bytes);
void FreeNarrow(char* text);

}  // namespace dv::strings
