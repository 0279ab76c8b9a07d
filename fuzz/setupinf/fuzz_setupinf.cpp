// The wizard's setup.inf line rule against a plain character-by-character
// reading of the same bytes: same lines, same limits, for any bytes at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "setupinf_text.h"

namespace {

// A carriage return ends a line and swallows one line feed right after it;
// whatever follows the last line end is one more line if it is not empty.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::string current;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') {
      current += bytes[i];
      continue;
    }
    lines.push_back(current);
    current.clear();
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<wiz::SetupInformation> info = wiz::ParseSetupText(bytes);
  const std::vector<std::string> lines = SplitLines(bytes);

  const bool readable = lines.size() >= 2 && lines.size() - 2 <= static_cast<size_t>(wiz::kSystemFileSlots);
  Require(info.has_value() == readable);
  if (!info) return 0;

  Require(info->title == lines[0]);
  Require(info->defaultDestFolder == lines[1]);
  Require(info->lastIndex == static_cast<int>(lines.size()) - 3);
  for (int k = 0; k <= info->lastIndex; ++k) Require(info->systemFiles[k] == lines[k + 2]);
  for (int k = info->lastIndex + 1; k < wiz::kSystemFileSlots; ++k) Require(info->systemFiles[k].empty());
  return 0;
}
