// The list's text read from any bytes: never a crash, whatever reads writes
// back the same bytes and reads again the same, and what does not read
// keeps no line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_steps_list.h"

namespace {
void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "steps list: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const steps::ListText read = steps::DecodeList(text);
  if (!read.problem.empty()) {
    Check(read.lines.empty(), "a list that does not read keeps lines");
    return 0;
  }
  const std::optional<std::string> again = steps::EncodeList(read.lines);
  Check(again.has_value(), "a list read cannot be written");
  Check(*again == text, "a list read writes back other bytes");
  const steps::ListText twice = steps::DecodeList(*again);
  Check(twice.problem.empty() && twice.lines == read.lines, "a list written reads otherwise");
  return 0;
}
