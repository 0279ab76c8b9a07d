#include "movefile.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "host.h"
#include "text.h"

namespace dv {
namespace {

constexpr int kLineBuffer = 100;  // one read takes at most 99 characters

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

bool LeavesMoveFolder(std::string_view fileName) {
  if (fileName.empty()) return false;
  if (fileName.front() == '\\' || fileName.front() == '/') return true;
  if (fileName.find(':') != std::string_view::npos) return true;
  std::size_t start = 0;
  while (start <= fileName.size()) {
    const std::size_t end = std::min(fileName.find_first_of("\\/", start), fileName.size());
    if (fileName.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

void ReadSpecialMoveLines(std::string_view fileName, std::span<const int32_t> wanted,
                          std::span<int32_t> values) {
  std::fill(values.begin(), values.end(), 0);
  std::string path;
  {
    const Text folder = host::ReadPathSetting(PathSetting::kGameFolder);
    const Text subfolder = host::ReadPathSetting(PathSetting::kMoveFolder);
    path.assign(folder.view()).append(subfolder.view()).append(fileName);
  }
  if (LeavesMoveFolder(fileName)) return;
  const int32_t lastWanted = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());

  File file(std::fopen(path.c_str(), "r"));
  if (!file) return;
  char line[kLineBuffer];
  for (int32_t number = 1; number <= lastWanted; ++number) {
    if (!std::fgets(line, kLineBuffer, file.get())) break;
    for (std::size_t i = 0; i < wanted.size() && i < values.size(); ++i) {
      if (wanted[i] == number) values[i] = IntegerValue(line);
    }
  }
}

}  // namespace dv
