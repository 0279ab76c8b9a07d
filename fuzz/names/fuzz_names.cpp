// The name rule for any bytes, checked against what its answers promise,
// with a plain model of how Windows reads a path written out here on its own:
// an accepted path never steps above its folder, no part of it is a device in
// any spelling or a name Windows rewrites (a final dot or blank), it holds no
// ":" (no stream) and no character file names cannot hold; an
// accepted bare name holds no separator and is an accepted path too; a device
// stays a device with an extension, a blank or a ":" after it; and no answer
// changes with the letter case or the kind of separator. The input is also
// split at its first line feed into two paths to check that joining accepted
// paths keeps them accepted and that an accepted join was made of accepted
// parts. A path the rule takes as already in the system's full form holds
// nothing the system would rewrite.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "names.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

std::vector<std::string_view> Components(std::string_view path) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// Every spelling Windows opens as a device, written out in full.
bool InDeviceList(const std::string& upper) {
  static const std::vector<std::string> devices = [] {
    std::vector<std::string> list = {"NUL", "CON", "AUX", "PRN", "CONIN$", "CONOUT$"};
    for (const char* stem : {"COM", "LPT"}) {
      for (char digit : std::string("123456789\xB9\xB2\xB3")) list.push_back(std::string(stem) + digit);
    }
    return list;
  }();
  for (const std::string& device : devices) {
    if (upper == device) return true;
  }
  return false;
}

// Windows compares the part before the first dot or colon, trailing blanks
// dropped, with its devices.
bool OpensDevice(std::string_view component) {
  std::string_view base = component.substr(0, component.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  return InDeviceList(Upper(base));
}

// A component of dots and blanks only, with two dots or more: Windows drops
// trailing dots and blanks and reads what is left of it as "..".
bool StepsUp(std::string_view component) {
  size_t dots = 0;
  for (char c : component) {
    if (c == '.') ++dots;
    else if (c != ' ') return false;
  }
  return dots >= 2;
}

// A component Windows keeps only in part: it drops a final dot or blank, so
// "a.txt." and "a.txt " open "a.txt". Place-holders of dots and blanks are
// the folder itself and are judged by StepsUp.
bool RewrittenByWindows(std::string_view component) {
  if (component.empty() || component.find_first_not_of(". ") == std::string_view::npos) return false;
  return component.back() == '.' || component.back() == ' ';
}

bool HasForbiddenCharacter(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>\"|?*").find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

void CheckPath(std::string_view path) {
  const bool safe = names::IsSafeEntryPath(path);
  Require(safe == names::IsSafeEntryPath(Upper(path)));
  Require(safe == names::IsSafeEntryPath(Lower(path)));
  std::string flipped(path);
  for (char& c : flipped) c = c == '/' ? '\\' : c == '\\' ? '/' : c;
  Require(safe == names::IsSafeEntryPath(flipped));
  if (!safe) return;
  Require(!path.empty() && !IsSeparator(path.front()));
  Require(path.find(':') == std::string_view::npos);
  Require(!HasForbiddenCharacter(path));
  int depth = 0;
  for (std::string_view part : Components(path)) {
    Require(!OpensDevice(part));
    Require(!RewrittenByWindows(part));
    if (StepsUp(part)) --depth;
    Require(depth >= 0);
  }
  // Below any folder it stays accepted.
  Require(names::IsSafeEntryPath("dir/" + std::string(path)));
}

void CheckBareName(std::string_view name) {
  const bool bare = names::IsBareFileName(name);
  Require(bare == names::IsBareFileName(Upper(name)));
  Require(bare == names::IsBareFileName(Lower(name)));
  if (!bare) return;
  for (char c : name) Require(!IsSeparator(c) && c != ':');
  Require(!OpensDevice(name) && !StepsUp(name) && !RewrittenByWindows(name));
  Require(name.find_first_not_of(". ") != std::string_view::npos);
  Require(names::IsSafeEntryPath(name));
}

void CheckDevice(std::string_view name) {
  const bool device = names::IsDeviceName(name);
  Require(device == OpensDevice(name));
  Require(device == names::IsDeviceName(Upper(name)));
  Require(device == names::IsDeviceName(Lower(name)));
  if (!device) return;
  for (const char* tail : {".txt", " ", ".", ":", " .dat"}) Require(names::IsDeviceName(std::string(name) + tail));
  Require(!names::IsBareFileName(name));
  Require(!names::IsSafeEntryPath(name));
  Require(!names::IsSafeEntryPath("data/" + std::string(name)));
  Require(!names::IsSafeEntryPath(std::string(name) + "/inside.txt"));
}

void CheckJoin(std::string_view first, std::string_view second) {
  const std::string joined = std::string(first) + "/" + std::string(second);
  const bool bothSafe = names::IsSafeEntryPath(first) && names::IsSafeEntryPath(second);
  if (bothSafe) Require(names::IsSafeEntryPath(joined));
  if (names::IsSafeEntryPath(joined)) {
    Require(names::IsSafeEntryPath(first));
    // Separators at its start only add empty components to the join.
    const size_t start = std::min(second.find_first_not_of("/\\"), second.size());
    Require(start == second.size() || names::IsSafeEntryPath(second.substr(start)));
  }
}

// A path taken as already in the system's full form holds nothing the
// system would resolve or rewrite: a drive, then parts that stay where they
// are and are kept as written, in ASCII, with "\\" alone between them.
void CheckFullForm(std::string_view path) {
  if (!names::IsInSystemFullForm(path)) return;
  Require(path.size() >= 3 && path[0] >= 'A' && path[0] <= 'Z' && path.substr(1, 2) == ":\\");
  for (char c : path) Require(c != '/' && static_cast<unsigned char>(c) < 0x80);
  const std::string_view rest = path.substr(3);
  if (rest.empty()) return;  // a drive's root
  std::vector<std::string_view> parts = Components(rest);
  if (rest.back() == '\\') parts.pop_back();  // a folder's final separator
  for (std::string_view part : parts) {
    Require(!part.empty() && part.find_first_not_of(". ") != std::string_view::npos);
    Require(!OpensDevice(part) && !RewrittenByWindows(part) && !HasForbiddenCharacter(part));
  }
  Require(names::IsSafeEntryPath(rest));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckPath(input);
  CheckBareName(input);
  CheckDevice(input);
  CheckFullForm(input);
  const size_t cut = input.find('\n');
  if (cut != std::string_view::npos) CheckJoin(input.substr(0, cut), input.substr(cut + 1));
  return 0;
}
