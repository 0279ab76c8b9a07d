/*
 * Copies text between bytes and 16-bit units one for one, without decoding characters.
 */
#include "units.h"

namespace dv::engine {

std::string FromUnits(const char16_t* units) {
  std::string bytes;
  if (!units) return bytes;
  for (const char16_t* u = units; *u; ++u) bytes.push_back(static_cast<char>(*u & 0xFF));
  return bytes;
}

std::u16string ToUnits(const std::string& bytes) {
  std::u16string units;
  units.reserve(bytes.size());
  for (char b : bytes) {
    // Forces sign extension where plain char is unsigned: 0xE9 becomes 0xFFE9.
    auto value = static_cast<signed char>(b);
    units.push_back(static_cast<char16_t>(static_cast<int16_t>(value)));
  }
  return units;
}

}  // namespace dv::engine
