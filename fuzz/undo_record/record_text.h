// Helpers the record fuzz targets share: lines given a correct check each,
// so that fuzzed text reaches past the line check, and a line's fields.
#pragma once

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "modules/undo_record.h"

namespace fuzzrec {

// Each line of `lines` with "<crc32> " in front; a last line without a line
// end stays without one.
inline std::string WithChecks(std::string_view lines) {
  std::string text;
  size_t start = 0;
  while (start < lines.size()) {
    size_t end = lines.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = lines.size();
    const std::string_view payload = lines.substr(start, end - start);
    char check[16];
    std::snprintf(check, sizeof check, "%08lx ",
                  crc32(0, reinterpret_cast<const Bytef*>(payload.data()), static_cast<uInt>(payload.size())));
    text += check;
    text += payload;
    if (!last) text += '\n';
    start = end + 1;
  }
  return text;
}

inline void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

inline bool SameLine(const wiz::RecordLine& a, const wiz::RecordLine& b) {
  return a.kind == b.kind && a.path == b.path && a.aside == b.aside && a.role == b.role && a.time == b.time &&
         a.size == b.size && a.token == b.token;
}

}  // namespace fuzzrec
