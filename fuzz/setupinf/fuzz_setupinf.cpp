// The wizard's setup.inf reader against a plain character-by-character
// reading of the same bytes: same lines, same limits, for any bytes at all.
// The reader pulls the bytes in pieces of a size the input chooses and under
// a size limit the input chooses: a file within the limit must read exactly
// as the plain reading says, a longer one must be refused, and the reader
// must never take in more than the limit allows or than the lines it may hold
// need.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "modules/setupinf_text.h"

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

// How many bytes a reader must see to give its answer: the lines the file
// may hold (two and 51 names) and one byte more, which tells whether another
// line starts; the whole file when it holds no more lines than that.
size_t BytesNeeded(const std::string& bytes) {
  const int kMostLines = 2 + wiz::kSystemFileSlots;
  int ended = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != '\r') continue;
    if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    if (++ended == kMostLines) return std::min(bytes.size(), i + 2);
  }
  return bytes.size();
}

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // The first byte chooses the limit (255: none worth speaking of), the
  // second the size of the pieces the reader is handed.
  const size_t limit = data[0] == 255 ? wiz::kSetupReadLimit : data[0] * size_t{16};
  const size_t piece = 1 + data[1] % 64;
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  size_t given = 0;
  const wiz::SetupByteSource source = [&](char* into, size_t room) -> std::optional<size_t> {
    Require(room > 0);
    const size_t n = std::min({room, piece, bytes.size() - given});
    bytes.copy(into, n, given);
    given += n;
    return n;
  };
  const std::optional<wiz::SetupInformation> info = wiz::ReadSetupText(source, limit);
  Require(given <= limit + 1);
  Require(given < BytesNeeded(bytes) + piece);

  const std::optional<wiz::SetupInformation> inMemory = wiz::ParseSetupText(bytes);
  const std::vector<std::string> lines = SplitLines(bytes);
  const bool readable = lines.size() >= 2 && lines.size() - 2 <= static_cast<size_t>(wiz::kSystemFileSlots);
  Require(inMemory.has_value() == readable);
  Require(info.has_value() == (readable && bytes.size() <= limit));
  if (!inMemory) return 0;

  for (const wiz::SetupInformation* read : {&*inMemory, info ? &*info : nullptr}) {
    if (!read) continue;
    Require(read->title == lines[0]);
    Require(read->defaultDestFolder == lines[1]);
    Require(read->lastIndex == static_cast<int>(lines.size()) - 3);
    for (int k = 0; k <= read->lastIndex; ++k) Require(read->systemFiles[k] == lines[k + 2]);
    for (int k = read->lastIndex + 1; k < wiz::kSystemFileSlots; ++k) Require(read->systemFiles[k].empty());
  }
  return 0;
}
