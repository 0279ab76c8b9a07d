#include "names.h"

#include <algorithm>
#include <cstring>

namespace names {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsUpper(std::string_view text, std::string_view upper) {
  if (text.size() != upper.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (UpperAscii(text[i]) != upper[i]) return false;
  }
  return true;
}

// Only dots and blanks (or nothing): Windows drops trailing dots and blanks
// from a component, so such a run means the folder itself or, with two dots
// or more, its parent.
bool IsDotsAndBlanks(std::string_view component) {
  return component.find_first_not_of(". ") == std::string_view::npos;
}

bool HoldsOnlyNameCharacters(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20 || std::strchr("<>:\"/\\|?*", c)) return false;
  }
  return true;
}

}  // namespace

bool IsDeviceName(std::string_view name) {
  // The part Windows compares with its devices: up to the first dot or colon,
  // less trailing blanks ("com1 .txt" and "COM1:" are "COM1").
  std::string_view base = name.substr(0, name.find_first_of(".:"));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  for (std::string_view device : {"NUL", "CON", "AUX", "PRN", "CONIN$", "CONOUT$"}) {
    if (EqualsUpper(base, device)) return true;
  }
  if (base.size() != 4) return false;
  const std::string_view stem = base.substr(0, 3);
  const unsigned char digit = static_cast<unsigned char>(base[3]);
  const bool numbered = (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  return numbered && (EqualsUpper(stem, "COM") || EqualsUpper(stem, "LPT"));
}

bool IsBareFileName(std::string_view name) {
  // Windows drops a final dot or blank ("a.txt." opens "a.txt"): such a name
  // is another file's, and a record that kept it would not see that file.
  const bool rewritten = !name.empty() && (name.back() == '.' || name.back() == ' ');
  return !IsDotsAndBlanks(name) && !rewritten && HoldsOnlyNameCharacters(name) && !IsDeviceName(name);
}

bool IsSafeEntryPath(std::string_view path) {
  if (path.empty() || IsSeparator(path.front()) || path.find(':') != std::string_view::npos) return false;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    const std::string_view component = path.substr(start, end - start);
    // At most one dot among blanks: the folder itself, never its parent.
    const bool staysInPlace = IsDotsAndBlanks(component) && component.find('.') == component.rfind('.');
    if (!staysInPlace && !IsBareFileName(component)) return false;
    start = end + 1;
  }
  return true;
}

bool IsInSystemFullForm(std::string_view path) {
  if (path.size() < 3 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':' || path[2] != '\\') return false;
  // Past ASCII, a byte "\\" may be the second half of a character in a
  // double-byte code page: the system reads such a path, not this rule.
  for (char c : path) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  size_t start = 3;
  while (start < path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    if (!IsBareFileName(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace names
