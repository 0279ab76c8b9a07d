// What the file access does the same way on every system, over the
// system-specific pieces in file_io_posix.cpp and file_io_win32.cpp.
#include "file_io.h"

namespace dvzip {

bool InputFile::ReadAt(uint64_t offset, void* buffer, size_t n) const {
  auto* p = static_cast<unsigned char*>(buffer);
  while (n > 0) {
    long long got = ReadSomeAt(offset, p, n);
    if (got <= 0) return false;
    p += got;
    n -= static_cast<size_t>(got);
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

}  // namespace dvzip
