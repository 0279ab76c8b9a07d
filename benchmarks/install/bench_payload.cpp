#include "bench_payload.h"

#include <windows.h>

#include <optional>

#include "driver.h"
#include "handles.h"

namespace bench {
namespace {

void ReadTree(const std::string& folder, const std::string& relative, Payload& payload) {
  WIN32_FIND_DATAA found;
  const winfile::FindHandle search{FindFirstFileA((folder + relative + "*").c_str(), &found)};
  if (!search.valid()) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      payload.folders.push_back(relative + name);
      ReadTree(folder, relative + name + "\\", payload);
    } else if (std::optional<std::string> bytes = drv::ReadFile(folder + relative + name)) {
      payload.files.push_back({relative + name, std::move(*bytes)});
    }
  } while (FindNextFileA(search.get(), &found));
}

}  // namespace

double NowMs() {
  static const double ticksPerMs = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart) / 1000.0;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / ticksPerMs;
}

Payload ReadPayload(const std::string& folder) {
  Payload payload;
  ReadTree(folder, "", payload);
  return payload;
}

}  // namespace bench
