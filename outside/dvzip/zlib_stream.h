// RAII owners of zlib's raw-deflate streams (no zlib or gzip wrapper, as in
// ZIP entries), kept alive across entries and reset for each.
#pragma once

#include <zlib.h>

namespace dvzip {

struct Inflater {
  Inflater() = default;
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  ~Inflater() { if (ready) inflateEnd(&stream); }
  // Prepares for a new entry; false if zlib cannot.
  bool Reset() {
    if (ready) return inflateReset(&stream) == Z_OK;
    stream = z_stream{};
    ready = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    return ready;
  }
  z_stream stream{};
  bool ready = false;
};

struct Deflater {
  Deflater() = default;
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  ~Deflater() { if (ready) deflateEnd(&stream); }
  bool Reset() {
    if (ready) return deflateReset(&stream) == Z_OK;
    stream = z_stream{};
    ready = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                         Z_DEFAULT_STRATEGY) == Z_OK;
    return ready;
  }
  z_stream stream{};
  bool ready = false;
};

}  // namespace dvzip
