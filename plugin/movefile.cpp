#include "movefile.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "diskfile.h"
#include "host.h"
#include "text.h"

namespace dv {
namespace {

constexpr int kLineBuffer = 100;  // one read takes at most 99 characters

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsLower(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerAscii(text[i]) != lower[i]) return false;
  }
  return true;
}

// The part Windows compares with its device names: up to the first dot, less
// trailing blanks ("com1 .spc" is "com1").
bool IsDevicePart(std::string_view part) {
  part = part.substr(0, part.find('.'));
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
    if (EqualsLower(part, device)) return true;
  }
  if (part.size() != 4) return false;
  // COM and LPT with 1 to 9, or the superscripts 1, 2, 3 of the ANSI code page.
  const std::string_view stem = part.substr(0, 3);
  const unsigned char digit = static_cast<unsigned char>(part[3]);
  const bool numbered = (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  return numbered && (EqualsLower(stem, "com") || EqualsLower(stem, "lpt"));
}

}  // namespace

bool NamesDevice(std::string_view fileName) {
  std::size_t start = 0;
  while (start <= fileName.size()) {
    const std::size_t end = std::min(fileName.find_first_of("\\/", start), fileName.size());
    if (IsDevicePart(fileName.substr(start, end - start))) return true;
    start = end + 1;
  }
  return false;
}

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
  if (LeavesMoveFolder(fileName) || NamesDevice(fileName)) return;
  const int32_t lastWanted = wanted.empty() ? 0 : *std::max_element(wanted.begin(), wanted.end());

  const File file = OpenDiskFile(path);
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
