// The host keeps every text as bytes; the plug-in speaks 16-bit units. A byte
// travels out as its signed value (0x80..0xFF become 0xFF80..0xFFFF) and a unit
// comes back as its low byte, so any byte string survives the round trip.
#pragma once

#include <cstdint>
#include <string>

namespace dv::engine {

// Bytes of a zero-terminated 16-bit text; an absent text is empty.
std::string FromUnits(const char16_t* units);

// 16-bit units for bytes, one unit per byte.
std::u16string ToUnits(const std::string& bytes);

}  // namespace dv::engine
