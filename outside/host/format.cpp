/*
 * Turns numbers and texts into one-line, printable ASCII for logs, traces and reports. FormatValue
 * picks the number or text form by what the variable holds.
 */
#include "format.h"

#include <charconv>
#include <cmath>

namespace dv::engine {

std::string FormatNumber(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  if (value == 0) value = 0;  // no "-0"
  char buffer[64];
  // to_chars writes no terminating zero, so the string ends at result.ptr.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

std::string QuoteText(std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (char c : text) {
    // Plain char may be signed; unsigned keeps the range test and table index right. Byte 0xE9
    // becomes \xe9.
    auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20 || byte >= 0x7F) {
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string FormatValue(const Value& value) {
  if (const double* number = std::get_if<double>(&value)) return FormatNumber(*number);
  return QuoteText(std::get<std::string>(value));
}

}  // namespace dv::engine
