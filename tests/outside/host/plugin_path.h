// Paths of the test's files as the program under test must spell them: under
// Wine an absolute host path becomes a Z:\ path.
#pragma once

#include <string>

namespace dv::engine::test {

inline std::string HostPath(std::string path) {
#if defined(_WIN32)
  if (!path.empty() && path[0] == '/') {
    for (char& c : path) c = c == '/' ? '\\' : c;
    path = "Z:" + path;
  }
#endif
  return path;
}

}  // namespace dv::engine::test
