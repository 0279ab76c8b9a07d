/*
 * Builds the command line and the file name of the remover's copy, and recognises both again.
 * CopyCommandLine and ParseCopyArguments are two halves of one format, as are CopyName and
 * IsCopyName, so a change to one half needs the same change in the other. Parsing is strict: a
 * line that departs from the format gives nullopt, which WinMain takes as a start by the user.
 */
#include "copy_arguments.h"

#include <charconv>
#include <cstdio>
#include <vector>

#include "path_text.h"

namespace rem {
namespace {

constexpr std::string_view kPrefix = "~dvremove";
constexpr std::string_view kSuffix = ".exe";

// Blank-separated words; a word in double quotes may hold blanks. Nullopt
// when a quote is left open.
std::optional<std::vector<std::string>> Words(std::string_view line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (line[i] == '"') {
      const size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      word = std::string(line.substr(i + 1, close - i - 1));
      i = close + 1;
      // A closing quote must end the word: "a"b is refused, not split in two.
      if (i < line.size() && line[i] != ' ' && line[i] != '\t') return std::nullopt;
    } else {
      const size_t end = line.find_first_of(" \t", i);
      word = std::string(line.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
      i = end == std::string_view::npos ? line.size() : end;
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

std::string CopyCommandLine(std::string_view program, std::string_view folder, unsigned long after) {
  // Without its last "\": before a quote it would escape it for most readers.
  while (!folder.empty() && pathtext::IsSeparator(folder.back())) folder.remove_suffix(1);
  std::string line = "\"";
  line += program;
  line += "\" /from \"";
  line += folder;
  line += "\" /after ";
  line += std::to_string(after);
  return line;
}

std::optional<CopyArguments> ParseCopyArguments(std::string_view commandLine) {
  const std::optional<std::vector<std::string>> words = Words(commandLine);
  // The program's path is word 0, so a line made by CopyCommandLine has exactly five words.
  if (!words || words->size() != 5 || (*words)[1] != "/from" || (*words)[3] != "/after") return std::nullopt;
  CopyArguments arguments;
  arguments.folder = pathtext::WithTrailingSeparator((*words)[2]);
  if (!pathtext::IsFullPath(arguments.folder)) return std::nullopt;
  const std::string& pid = (*words)[4];
  const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), arguments.after);
  // For an unsigned number from_chars accepts no sign or leading blank and reports overflow; the
  // end check refuses "12x".
  if (error != std::errc() || end != pid.data() + pid.size() || pid.empty()) return std::nullopt;
  return arguments;
}

std::string CopyName(unsigned long number) {
  // Eight digits and the terminator; the mask keeps it at eight where unsigned long is wider than
  // 32 bits. 0x1a2b gives "~dvremove00001a2b.exe".
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08lx", number & 0xffffffffUL);
  return std::string(kPrefix) + hex + std::string(kSuffix);
}

bool IsCopyName(std::string_view name) {
  // 9 + 8 + 4 = 21 characters. Checked first, so that the substr calls below stay in range and
  // exactly eight characters are left for the digits.
  if (name.size() != kPrefix.size() + 8 + kSuffix.size()) return false;
  if (!pathtext::SameFolded(name.substr(0, kPrefix.size()), kPrefix)) return false;
  if (!pathtext::SameFolded(name.substr(name.size() - kSuffix.size()), kSuffix)) return false;
  for (char c : name.substr(kPrefix.size(), 8))
    if (!IsHex(c)) return false;
  return true;
}

}  // namespace rem
