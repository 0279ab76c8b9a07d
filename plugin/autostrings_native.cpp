// Native build: automation strings from the shim, narrow texts from the heap,
// both counted.
#include <cstdlib>
#include <cstring>
#include <new>

#include "autostring_shim.h"
#include "autostrings.h"

namespace dv::shim {
namespace {
Counts g_counts;  // test instrumentation of the native build only
void CountNarrowMade() { ++g_counts.narrowMade; }
void CountNarrowFreed() { ++g_counts.narrowFreed; }
}  // namespace

// Lays out one block as a 4-byte length, the units and a zero unit, and returns the address of the
// first unit, not of the block. Two units take 4 + 4 + 2 = 10 bytes. Null text or a failed
// allocation gives null and is not counted.
AutoString SysAllocString(const Unit16* text) {
  if (!text) return nullptr;
  std::size_t units = 0;
  while (text[units] != 0) ++units;
  const std::size_t bytes = units * sizeof(Unit16);
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + sizeof(Unit16)));
  if (!block) return nullptr;
  const uint32_t prefix = static_cast<uint32_t>(bytes);
  std::memcpy(block, &prefix, sizeof prefix);
  auto* first = reinterpret_cast<Unit16*>(block + sizeof(uint32_t));
  std::memcpy(first, text, bytes);
  first[units] = 0;
  ++g_counts.autoStringsMade;
  return first;
}

// Steps back over the length prefix to the address malloc gave, so the pointer must come from
// SysAllocString above. Null is ignored and not counted.
void SysFreeString(AutoString text) {
  if (!text) return;
  ++g_counts.autoStringsFreed;
  std::free(reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t));
}

// The length is in bytes without the terminator, so two units give 4; null gives 0.
uint32_t SysStringByteLen(const Unit16* text) {
  uint32_t prefix = 0;
  if (text) std::memcpy(&prefix, reinterpret_cast<const unsigned char*>(text) - sizeof(uint32_t), sizeof prefix);
  return prefix;
}

Counts CurrentCounts() { return g_counts; }

}  // namespace dv::shim

namespace dv::strings {

AutoString AllocAutoString(const Unit16* text) { return shim::SysAllocString(text); }
void FreeAutoString(AutoString text) { shim::SysFreeString(text); }

char* AllocNarrow(std::size_t bytes) {
  char* p = static_cast<char*>(std::malloc(bytes));
  // Throwing here means callers never receive null, and a failed request is not counted.
  if (!p) throw std::bad_alloc();
  shim::CountNarrowMade();
  return p;
}

void FreeNarrow(char* text) {
  if (!text) return;
  shim::CountNarrowFreed();
  std::free(text);
}

}  // namespace dv::strings
