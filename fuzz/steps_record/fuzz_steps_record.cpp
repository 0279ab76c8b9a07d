// The record's text read from any bytes: never a crash, and whatever reads
// writes back the same bytes (up to a last line cut short, which ends the
// lines before it), and reads again the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "file_steps_record.h"

namespace {
void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "steps record: %s\n", what);
  std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const steps::RecordText read = steps::DecodeRecord(text);
  if (!read.problem.empty() && !read.cutShort) {
    Check(read.token.empty() && read.lines.empty(), "a record that does not read keeps lines");
    return 0;
  }
  const std::optional<std::string> again = steps::EncodeRecord(read.token, read.lines);
  Check(again.has_value(), "a record read cannot be written");
  const std::string whole = read.cutShort ? text.substr(0, text.rfind('\n') + 1) : text;
  Check(*again == whole, "a record read writes back other bytes");
  const steps::RecordText twice = steps::DecodeRecord(*again);
  Check(twice.problem.empty() && twice.token == read.token && twice.lines == read.lines, "a record written reads otherwise");
  return 0;
}
