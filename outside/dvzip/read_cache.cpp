/*
 * Serves reads from one window of file bytes, refilled from the requested offset whenever that
 * lies outside it; Read copies through Peek piece by piece. The window does not record its file,
 * so Clear must come before reading another one.
 */
#include "read_cache.h"

#include <cstring>

namespace dvzip {

const unsigned char* ReadCache::Peek(const InputFile& file, uint64_t offset, size_t maxBytes,
                                     size_t& got) {
  got = 0;
  if (maxBytes == 0) return nullptr;
  if (offset < start || offset >= start + length) {
    if (buffer.size() < kCapacity) buffer.resize(kCapacity);
    length = 0;
    start = offset;
    while (length < kCapacity) {
      long long n = file.ReadSomeAt(offset + length, buffer.data() + length, kCapacity - length);
      if (n < 0) {
        // Drops what was read before the error, so a later Peek starts afresh.
        length = 0;
        return nullptr;
      }
      if (n == 0) break;
      length += static_cast<size_t>(n);
    }
    if (length == 0) return nullptr;
  }
  size_t inside = static_cast<size_t>(offset - start);
  // Near the window's end this gives less than asked, and Read comes back for the rest.
  got = length - inside < maxBytes ? length - inside : maxBytes;
  return buffer.data() + inside;
}

bool ReadCache::Read(const InputFile& file, uint64_t offset, void* out, size_t n) {
  auto* dst = static_cast<unsigned char*>(out);
  while (n > 0) {
    size_t got = 0;
    const unsigned char* p = Peek(file, offset, n, got);
    if (!p) return false;
    std::memcpy(dst, p, got);
    dst += got;
    offset += got;
    n -= got;
  }
  return true;
}

}  // namespace dvzip
