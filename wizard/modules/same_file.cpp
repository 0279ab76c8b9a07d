// Whether two paths name one file, by identity or by full path.
#include "modules/same_file.h"

#include <vector>

#include "path_text.h"

namespace wiz {

namespace {

using pathtext::IsSeparator;

// "\\server\share" or "C:": the part of a full path that ".." never leaves.
size_t RootLength(std::string_view path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t end = 2;
    for (int part = 0; part < 2; ++part) {
      while (end < path.size() && IsSeparator(path[end])) ++end;
      while (end < path.size() && !IsSeparator(path[end])) ++end;
    }
    return end;
  }
  if (path.size() >= 2 && path[1] == ':') return 2;
  return 0;
}

}  // namespace

std::string PathKey(std::string_view fullPath) {
  const size_t rootLength = RootLength(fullPath);
  std::string key;
  for (char c : fullPath.substr(0, rootLength)) key += IsSeparator(c) ? '\\' : pathtext::FoldCase(c);

  std::vector<std::string> parts;
  std::string_view rest = fullPath.substr(rootLength);
  while (!rest.empty()) {
    const size_t end = rest.find_first_of("\\/");
    std::string part(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
    if (part.empty()) continue;  // "", "." and parts of dots and blanks only
    parts.push_back(pathtext::FoldCase(part));
  }
  for (const std::string& part : parts) key += '\\' + part;
  return key;
}

bool SameFile(const FileFacts& a, const FileFacts& b) {
  if (a.identity && b.identity && *a.identity == *b.identity) return true;
  return !a.fullPath.empty() && !b.fullPath.empty() && PathKey(a.fullPath) == PathKey(b.fullPath);
}

}  // namespace wiz
