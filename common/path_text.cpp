#include "path_text.h"

#include <algorithm>

namespace pathtext {

namespace {
// Position of the last separator, or npos.
size_t LastSeparator(std::string_view path) { return path.find_last_of("\\/"); }
}  // namespace

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

std::string FolderOf(std::string_view path) {
  const size_t p = LastSeparator(path);
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

// A file in a drive's root gives "C:", which Windows reads as the current folder of that drive;
// FolderOf keeps the separator.
std::string FolderOfTrimmed(std::string_view path) {
  const size_t p = LastSeparator(path);
  return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p));
}

std::string FileNameOf(std::string_view path) {
  const size_t p = LastSeparator(path);
  return p == std::string_view::npos ? std::string() : std::string(path.substr(p + 1));
}

std::string ExtensionOf(std::string_view path) {
  for (size_t i = path.size(); i-- > 0;) {
    // A separator met before any dot ends the search, so a dot in a folder's name is not taken for
    // an extension.
    if (IsSeparator(path[i])) return {};
    if (path[i] == '.') return std::string(path.substr(i + 1));
  }
  return {};
}

std::string Join(std::string_view folder, std::string_view name) {
  std::string joined(folder);
  if (!joined.empty() && !IsSeparator(joined.back())) joined += '\\';
  return joined.append(name);
}

std::string WithTrailingSeparator(std::string_view path) {
  std::string out(path);
  if (out.empty() || !IsSeparator(out.back())) out += '\\';
  return out;
}

bool IsFullPath(std::string_view path) {
  // The separator is required because "C:a" depends on the current folder of drive C.
  const bool drive = path.size() >= 3 && ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')) &&
                     path[1] == ':' && IsSeparator(path[2]);
  const bool network = path.size() >= 3 && IsSeparator(path[0]) && IsSeparator(path[1]) && !IsSeparator(path[2]);
  return drive || network;
}

char FoldCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string FoldCase(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldCase(c);
  return folded;
}

bool SameFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

bool StartsWithFolded(std::string_view path, std::string_view prefix) {
  // The match is by characters, not components: "C:\ab" starts with "C:\a" unless the prefix ends
  // with a separator.
  return !prefix.empty() && path.size() >= prefix.size() && SameFolded(path.substr(0, prefix.size()), prefix);
}

namespace {
bool IsMessageBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One run of non-blank characters, broken into lines of at most maxRun.
void AppendBrokenRun(std::string& out, std::string_view run, size_t maxRun) {
  while (run.size() > maxRun) {
    size_t cut = maxRun;
    // The separator stays at the end of its line. With maxRun 5, "ab\cdefgh" is cut after "ab\",
    // then after "cdefg", leaving "h". The cut is at least 1, so the loop ends.
    for (size_t i = maxRun; i > 0; --i) {
      if (IsSeparator(run[i - 1])) {
        cut = i;
        break;
      }
    }
    out.append(run.substr(0, cut));
    out += '\r';
    run.remove_prefix(cut);
  }
  out.append(run);
}
}  // namespace

std::string BrokenForMessage(std::string_view text, size_t maxRun) {
  // Zero would divide by zero below and cut nothing off a run, without end.
  if (maxRun == 0) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / maxRun + 1);
  size_t i = 0;
  while (i < text.size()) {
    if (IsMessageBlank(text[i])) {
      out += text[i++];
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsMessageBlank(text[end])) ++end;
    AppendBrokenRun(out, text.substr(i, end - i), maxRun);
    i = end;
  }
  return out;
}

std::string LongForm(std::string_view path) {
  // A "?" is in no name: a path holding one is the long or device form already.
  if (path.size() <= kAnsiPathLimit || !IsFullPath(path) || path.find_first_of("/?") != std::string_view::npos) {
    return {};
  }
  const bool network = path[0] == '\\';
  // Every part after the root read as written: none that the system would drop or resolve.
  size_t start = network ? 2 : 3;
  while (start < path.size()) {
    const size_t end = std::min(path.find('\\', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == ".." || part.back() == '.' || part.back() == ' ') return {};
    start = end + 1;
  }
  return network ? "\\\\?\\UNC\\" + std::string(path.substr(2)) : "\\\\?\\" + std::string(path);
}

}  // namespace pathtext
