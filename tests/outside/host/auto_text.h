// Automation strings as the plug-in hands them to the host: SysAllocString
// under Windows, the same layout (32-bit byte length, then the units and a
// zero unit) natively.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
// oleauto.h needs windows.h first.
#include <oleauto.h>
#endif

#include "host_services.h"
#include "units.h"

namespace dv::engine::test {

class AutoText {
 public:
  explicit AutoText(std::string_view bytes) : AutoText(ToUnits(std::string(bytes))) {}
  explicit AutoText(const std::u16string& units) {
#if defined(_WIN32)
    text_ = reinterpret_cast<AutoString>(SysAllocString(reinterpret_cast<const OLECHAR*>(units.c_str())));
#else
    uint32_t bytes = static_cast<uint32_t>(units.size() * sizeof(char16_t));
    block_ = static_cast<char*>(std::malloc(sizeof bytes + bytes + sizeof(char16_t)));
    std::memcpy(block_, &bytes, sizeof bytes);
    std::memcpy(block_ + sizeof bytes, units.c_str(), bytes + sizeof(char16_t));
    text_ = reinterpret_cast<AutoString>(block_ + sizeof bytes);
#endif
  }
  ~AutoText() {
#if defined(_WIN32)
    SysFreeString(reinterpret_cast<BSTR>(text_));
#else
    std::free(block_);
#endif
  }
  AutoText(const AutoText&) = delete;
  AutoText& operator=(const AutoText&) = delete;
  operator AutoString() const { return text_; }

 private:
  AutoString text_ = nullptr;
#if !defined(_WIN32)
  char* block_ = nullptr;
#endif
};

}  // namespace dv::engine::test
