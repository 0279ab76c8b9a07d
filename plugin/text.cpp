/*
 * Holds the owned narrow text type and converts between bytes, 16-bit units and numbers. Text
 * storage comes from AllocNarrow and goes back through FreeNarrow, so the two must stay paired.
 * The number conversions wrap or give 0 instead of failing.
 */
#include "text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

#include "autostrings.h"

namespace dv {

Text Text::OfSize(std::size_t size) {
  Text t;
  t.data_ = strings::AllocNarrow(size + 1);
  t.data_[size] = '\0';
  t.size_ = size;
  return t;
}

Text Text::FromBytes(std::string_view bytes) {
  Text t = OfSize(bytes.size());
  // An empty view may carry a null pointer, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) std::memcpy(t.data_, bytes.data(), bytes.size());
  return t;
}

Text& Text::operator=(Text&& other) noexcept {
  // Without this test a self-move would free the storage and then keep pointing at it.
  if (this != &other) {
    strings::FreeNarrow(data_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

Text::~Text() { strings::FreeNarrow(data_); }

void Text::LowerInPlace() {
  for (std::size_t i = 0; i < size_; ++i) data_[i] = LowerAscii(data_[i]);
}

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

Text NarrowText(HostText wide) {
  // A unit whose low byte is 0 (0x0100, 0x0200...) ends the narrow text just
  // as the zero unit does.
  std::size_t units = 0;
  if (wide) {
    while ((wide[units] & 0xFF) != 0) ++units;
  }
  Text narrow = Text::OfSize(units);
  for (std::size_t i = 0; i < units; ++i) narrow.data()[i] = static_cast<char>(wide[i] & 0xFF);
  return narrow;
}

std::u16string WidenText(std::string_view narrow) {
  const std::size_t end = narrow.find('\0');
  if (end != std::string_view::npos) narrow = narrow.substr(0, end);
  std::u16string wide(narrow.size(), u'\0');
  for (std::size_t i = 0; i < narrow.size(); ++i) {
    // The sign is extended on purpose: 0xE9 becomes -23 and is stored as 0xFFE9, whose low byte is
    // 0xE9 again.
    const auto signedByte = static_cast<int8_t>(static_cast<unsigned char>(narrow[i]));
    wide[i] = static_cast<Unit16>(static_cast<uint16_t>(static_cast<int16_t>(signedByte)));
  }
  return wide;
}

Text StripQuotes(std::string_view text) {
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  // Emptiness is tested again because a lone quote is already gone by now.
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return Text::FromBytes(text);
}

int32_t IntegerValue(std::string_view text) {
  std::size_t i = 0;
  auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  uint32_t magnitude = 0;  // unsigned, so long digit runs wrap instead of overflowing
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // 4294967297 wraps to 1.
    magnitude = magnitude * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return static_cast<int32_t>(negative ? 0u - magnitude : magnitude);
}

int32_t TruncateToInt32(double value) {
  constexpr double kTwoTo63 = 9223372036854775808.0;
  // Casting a double outside the int64 range is undefined, so such values leave here.
  if (!std::isfinite(value) || std::fabs(value) >= kTwoTo63) return 0;
  const auto whole = static_cast<int64_t>(value);  // cuts toward zero
  // 4294967298.7 is cut to 4294967298 and gives 2; -1.5 gives -1.
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(whole)));
}

std::string DecimalText(int64_t value) {
  // The longest int64 takes 20 characters with its sign. No terminator is written, so the end
  // comes from result.ptr.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

}  // namespace dv
