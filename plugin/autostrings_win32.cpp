// Automation strings from oleaut32; narrow texts from the C heap.
#include "autostrings.h"

#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <new>

namespace dv::strings {

// The casts below treat Unit16 pointers as OLECHAR pointers, which needs both units to be the same
// size.
static_assert(sizeof(Unit16) == sizeof(OLECHAR), "automation units are 16-bit");

AutoString AllocAutoString(const Unit16* text) {
  return reinterpret_cast<AutoString>(::SysAllocString(reinterpret_cast<const OLECHAR*>(text)));
}

void FreeAutoString(AutoString text) { ::SysFreeString(reinterpret_cast<BSTR>(text)); }

// Throws when the heap is exhausted, so callers need no null test; the result goes back through
// FreeNarrow.
char* AllocNarrow(std::size_t bytes) {
  char* p = static_cast<char*>(std::malloc(bytes));
  if (!p) throw std::bad_alloc();
  return p;
}

void FreeNarrow(char* text) { std::free(text); }

}  // namespace dv::strings
