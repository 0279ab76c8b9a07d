/*
 * Builds a move file's path from two host settings, then makes one forward pass over the file and
 * picks out the wanted lines.
 */
#include "movefile.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "diskfile.h"
#include "host.h"
#include "names.h"
#include "text.h"

namespace dv {
namespace {

constexpr int kLineBuffer = 100;  // one read takes at most 99 characters

}  // namespace

void ReadSpecialMoveLines(std::string_view fileName, std::span<const int32_t> wanted,
                          std::span<int32_t> values) {
  std::fill(values.begin(), values.end(), 0);
  std::string path;
  {
    // Both settings are read before the name is checked, so a refused name still costs two host
    // calls.
    const Text folder = host::ReadPathSetting(PathSetting::kGameFolder);
    const Text subfolder = host::ReadPathSetting(PathSetting::kMoveFolder);
    path.assign(folder.view()).append(subfolder.view()).append(fileName);
  }
  if (!names::IsSafeEntryPath(fileName)) return;
  // Reading stops at the highest wanted line; an empty list gives 0 and reads nothing.
  const int32_t lastWanted = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());

  const File file = OpenDiskFile(path);
  if (!file) return;
  char line[kLineBuffer];
  for (int32_t number = 1; number <= lastWanted; ++number) {
    if (!std::fgets(line, kLineBuffer, file.get())) break;
    // Wanted numbers may be unsorted or repeated.
    for (std::size_t i = 0; i < wanted.size() && i < values.size(); ++i) {
      if (wanted[i] == number) values[i] = IntegerValue(line);
    }
  }
}

}  // namespace dv
