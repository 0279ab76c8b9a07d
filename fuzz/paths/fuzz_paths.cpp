// Paths as text for any bytes, checked against what the answers promise:
// the folder and the file name put back together give the path, the file
// name and the extension hold no separator, an extension follows the last
// dot of the last component; a joined path splits into what it was joined
// from; a final separator is added once; the case rule changes ASCII
// letters only, and the comparisons agree with it; a full path stays full
// in any letter case, with either separator and with more after it. The
// input is split at its first line feed into two paths for the pairs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "path_text.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool HasSeparator(std::string_view s) { return s.find_first_of("\\/") != std::string_view::npos; }

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

void CheckSplit(std::string_view path) {
  const std::string folder = pathtext::FolderOf(path), trimmed = pathtext::FolderOfTrimmed(path);
  const std::string file = pathtext::FileNameOf(path), extension = pathtext::ExtensionOf(path);
  Require(!HasSeparator(file) && !HasSeparator(extension));
  if (HasSeparator(path)) {
    Require(folder + file == path);
    Require(folder.size() == trimmed.size() + 1 && folder.compare(0, trimmed.size(), trimmed) == 0);
    Require(pathtext::IsSeparator(folder.back()));
  } else {
    Require(folder.empty() && trimmed.empty() && file.empty());
  }
  // The extension is what follows the last dot of the last component.
  const size_t lastSeparator = path.find_last_of("\\/");
  const std::string_view last = lastSeparator == std::string_view::npos ? path : path.substr(lastSeparator + 1);
  const size_t dot = last.rfind('.');
  Require(extension == (dot == std::string_view::npos ? std::string_view() : last.substr(dot + 1)));
}

void CheckSeparator(std::string_view path) {
  const std::string ended = pathtext::WithTrailingSeparator(path);
  Require(ended.compare(0, path.size(), path) == 0 && pathtext::IsSeparator(ended.back()));
  Require(ended.size() <= path.size() + 1);
  Require(pathtext::WithTrailingSeparator(ended) == ended);
}

void CheckCase(std::string_view text) {
  const std::string folded = pathtext::FoldCase(text);
  Require(folded.size() == text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    Require(c >= 'a' && c <= 'z' ? folded[i] == c - 'a' + 'A' : folded[i] == c);
    Require(pathtext::FoldCase(c) == folded[i]);
  }
  Require(pathtext::FoldCase(folded) == folded);
  Require(pathtext::SameFolded(text, Lower(text)) && pathtext::SameFolded(text, folded));
}

void CheckFullPath(std::string_view path) {
  const bool full = pathtext::IsFullPath(path);
  std::string flipped(path);
  for (char& c : flipped) c = c == '/' ? '\\' : c == '\\' ? '/' : c;
  Require(full == pathtext::IsFullPath(flipped));
  Require(full == pathtext::IsFullPath(pathtext::FoldCase(path)));
  Require(full == pathtext::IsFullPath(Lower(path)));
  if (full) Require(pathtext::IsFullPath(std::string(path) + "x\\y"));
}

void CheckPair(std::string_view a, std::string_view b) {
  const std::string joined = pathtext::Join(a, b);
  Require(joined.compare(0, a.size(), a) == 0);
  Require(joined.size() >= b.size() && joined.compare(joined.size() - b.size(), b.size(), b) == 0);
  if (!a.empty() && !HasSeparator(b)) {
    Require(pathtext::FolderOf(joined) == pathtext::WithTrailingSeparator(a));
    Require(pathtext::FileNameOf(joined) == b);
  }
  const std::string foldedA = pathtext::FoldCase(a), foldedB = pathtext::FoldCase(b);
  Require(pathtext::SameFolded(a, b) == (foldedA == foldedB));
  Require(pathtext::StartsWithFolded(a, b) == (!b.empty() && foldedA.compare(0, foldedB.size(), foldedB) == 0 &&
                                               foldedA.size() >= foldedB.size()));
  Require(pathtext::StartsWithFolded(joined, a) == !a.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  CheckSplit(input);
  CheckSeparator(input);
  CheckCase(input);
  CheckFullPath(input);
  const size_t cut = input.find('\n');
  if (cut != std::string_view::npos) CheckPair(input.substr(0, cut), input.substr(cut + 1));
  return 0;
}
