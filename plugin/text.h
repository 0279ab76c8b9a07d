// Narrow texts and the conversions between them and the host's 16-bit texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host_services.h"

namespace dv {

// An owned narrow text: bytes ending with a zero byte, released exactly once
// (move-only). An empty Text may hold no storage; view() is "" then.
class Text {
 public:
  Text() = default;
  static Text FromBytes(std::string_view bytes);
  // Storage for size bytes plus the terminator, to be filled by the caller.
  static Text OfSize(std::size_t size);
  Text(Text&& other) noexcept : data_(other.data_), size_(other.size_) {
    other.data_ = nullptr;
    other.size_ = 0;
  }
  Text& operator=(Text&& other) noexcept;
  Text(const Text&) = delete;
  Text& operator=(const Text&) = delete;
  ~Text();

  char* data() { return data_; }
  std::string_view view() const { return data_ ? std::string_view(data_, size_) : std::string_view(); }
  const char* c_str() const { return data_ ? data_ : ""; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  bool Contains(std::string_view part) const { return view().find(part) != std::string_view::npos; }
  bool operator==(std::string_view other) const { return view() == other; }

  // Lower-cases A to Z in place; every other byte stays.
  void LowerInPlace();

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
};

// Low 8 bits of every unit before the zero unit; an absent text is empty.
// A unit with a zero low byte ends the text there, as the zero byte would.
Text NarrowText(HostText wide);
// Every byte before the zero byte as a signed 8-bit value, so 0x80..0xFF
// become 0xFF80..0xFFFF and NarrowText gives the same bytes back.
std::u16string WidenText(std::string_view narrow);
// Drops one leading and then one trailing double quote, if present.
Text StripQuotes(std::string_view text);

// The usual text-to-integer rule: white space skipped, optional sign, decimal
// digits up to the first other byte, 0 without digits. Values beyond 32 bits
// keep their low 32 bits.
int32_t IntegerValue(std::string_view text);

// A double cut toward zero, low 32 bits kept; NaN, infinities and magnitudes
// of 2^63 or more give 0.
int32_t TruncateToInt32(double value);

// Decimal form: "-" for negatives, no plus sign, no leading zeros.
std::string DecimalText(int64_t value);

// A to Z lowered, every other byte unchanged.
char LowerAscii(char c);

}  // namespace dv
