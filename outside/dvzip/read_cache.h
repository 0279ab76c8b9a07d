// A window of an input file kept in memory, so that the small reads of
// headers and of many small neighbouring entries cost no system call each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "file_io.h"

namespace dvzip {

struct ReadCache {
  static constexpr size_t kCapacity = 128 * 1024;

  // Points at the bytes from offset on: at least one and at most maxBytes
  // (fewer when the window ends first). Null at end of file or on error.
  const unsigned char* Peek(const InputFile& file, uint64_t offset, size_t maxBytes, size_t& got);
  // Copies exactly n bytes at offset; false on any shortfall.
  bool Read(const InputFile& file, uint64_t offset, void* out, size_t n);
  void Clear() { length = 0; }

  std::vector<unsigned char> buffer;
  uint64_t start = 0;
  size_t length = 0;
};

}  // namespace dvzip
