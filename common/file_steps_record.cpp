/*
 * Writes and reads the installation's record as text, one checksummed line for each step under a
 * header that carries a token. Encoding joins the fields with tabs and puts the checksum in front;
 * decoding runs ReadCheckedLines, which verifies each line before a callback interprets it. The
 * list's code uses the same loop and helpers with a callback of its own. A record may lose an
 * unfinished last line and still be read, but other damage refuses it whole.
 */
#include "file_steps_record.h"

#include <array>
#include <charconv>
#include <cstdio>

namespace steps {

namespace {

// Builds the byte table of the reflected CRC-32 at compile time. For i = 128, seven shifts bring
// the bit down to 1 and the eighth step yields the polynomial itself, so table[128] is 0xEDB88320.
constexpr std::array<std::uint32_t, 256> MakeTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t c = i;
    for (int bit = 0; bit < 8; ++bit) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kTable = MakeTable();

// Indexed by LineKind's value in both directions, so a new kind needs its word at the same
// position.
constexpr std::array<std::string_view, 6> kKindWords = {"folder", "folderbegun", "filebegun",
                                                         "written", "aside",      "end"};
constexpr std::string_view kHeaderWord = "dvsteps1";
constexpr size_t kCheckDigits = 8;

bool Recordable(std::string_view field) { return field.find_first_of("\t\r\n") == std::string_view::npos; }

// The sum covers the body only, not the space or the line end. For the body 123456789 the line is
// "cbf43926 123456789" and a line end.
std::string Checked(const std::string& body) {
  char sum[kCheckDigits + 1];
  std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(Crc32(body)));
  return std::string(sum) + " " + body + "\n";
}

// The body of a line whose check holds, or nullopt.
std::optional<std::string_view> Body(std::string_view line) {
  if (line.size() < kCheckDigits + 1 || line[kCheckDigits] != ' ') return std::nullopt;
  const std::string_view sum = line.substr(0, kCheckDigits);
  // from_chars would also take capitals and would stop quietly at a bad character. Checking all
  // eight digits first keeps one spelling and lets its result go unchecked, as eight hex digits
  // fit 32 bits.
  if (sum.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  std::uint32_t value = 0;
  std::from_chars(sum.data(), sum.data() + sum.size(), value, 16);
  const std::string_view body = line.substr(kCheckDigits + 1);
  if (Crc32(body) != value) return std::nullopt;
  return body;
}

// Keeps empty fields, so n tabs give n + 1 fields and a line with an empty temp still has its
// twelve. The views point into `text`, which must outlive them.
std::vector<std::string_view> Fields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

std::optional<Line> ReadLine(std::string_view body) {
  const std::vector<std::string_view> f = Fields(body);
  if (f.size() != 12) return std::nullopt;
  Line line;
  size_t kind = 0;
  while (kind < kKindWords.size() && kKindWords[kind] != f[0]) ++kind;
  if (kind == kKindWords.size()) return std::nullopt;
  line.kind = static_cast<LineKind>(kind);
  int made = 0;
  if (!ReadNumber(f[1], line.number) || !ReadNumber(f[2], line.parent) || !ReadNumber(f[3], line.folder) || !ReadNumber(f[4], line.entry) ||
      !ReadNumber(f[5], made) || made < 0 || made > 1 || !ReadNumber(f[6], line.stamp.id.volume) ||
      !ReadNumber(f[7], line.stamp.id.number) || !ReadNumber(f[8], line.stamp.size) || !ReadNumber(f[9], line.stamp.written)) {
    return std::nullopt;
  }
  line.made = made == 1;
  line.name = std::string(f[10]);
  line.temp = std::string(f[11]);
  return line;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) c = kTable[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

// Letters and digits only, so a token can neither break the header's two fields nor bring a path
// separator into a file name.
bool IsToken(std::string_view token) {
  if (token.empty() || token.size() > 32) return false;
  for (const char c : token) {
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

std::optional<std::string> EncodeHeader(std::string_view token) {
  if (!IsToken(token)) return std::nullopt;
  return Checked(std::string(kHeaderWord) + "\t" + std::string(token));
}

std::optional<std::string> EncodeLine(const Line& line) {
  const auto kind = static_cast<size_t>(line.kind);
  if (kind >= kKindWords.size() || !Recordable(line.name) || !Recordable(line.temp)) return std::nullopt;
  std::string body(kKindWords[kind]);
  AppendFields<long long>(body, {line.number, line.parent, line.folder, line.entry, line.made});
  AppendFields(body, {line.stamp.id.volume, line.stamp.id.number, line.stamp.size, line.stamp.written});
  body += '\t';
  body += line.name;
  body += '\t';
  body += line.temp;
  return Checked(body);
}

std::optional<std::string> EncodeRecord(std::string_view token, const std::vector<Line>& lines) {
  std::optional<std::string> text = EncodeHeader(token);
  // A refused token leaves `text` empty, which skips the loop and is returned as it is. One line
  // that cannot be encoded gives up the whole record.
  for (size_t i = 0; text && i < lines.size(); ++i) {
    const std::optional<std::string> line = EncodeLine(lines[i]);
    if (!line) return std::nullopt;
    *text += *line;
  }
  return text;
}

RecordText DecodeRecord(std::string_view text) {
  RecordText read;
  const CheckedText checked = ReadCheckedLines(text, [&read](size_t number, std::string_view body,
                                                             std::string_view line) -> std::string {
    if (number == 0) {
      const std::vector<std::string_view> f = Fields(body);
      if (f.size() != 2 || f[0] != kHeaderWord || !IsToken(f[1])) return "the first line is no record's";
      read.token = std::string(f[1]);
      return "";
    }
    const std::optional<Line> decoded = ReadLine(body);
    // One spelling of each line: what does not write back the same is refused.
    if (!decoded || EncodeLine(*decoded) != std::string(line)) {
      return "line " + std::to_string(number + 1) + " is no line of a record";
    }
    read.lines.push_back(*decoded);
    return "";
  });
  // A last line cut short is the write in flight when the process stopped:
  // the lines before stand.
  if (checked.cutShort && checked.lines > 0) {
    read.problem = checked.problem;
    read.cutShort = true;
    return read;
  }
  std::string problem = checked.cutShort ? "the first line is cut short" : checked.problem;
  if (problem.empty() && checked.lines == 0) problem = "the record is empty";
  // Starting from a fresh RecordText drops the token and the lines accepted before the bad one, so
  // a refused record hands out nothing but its problem.
  if (!problem.empty()) {
    read = RecordText{};
    read.problem = std::move(problem);
  }
  return read;
}

// Calls `take` with the line's index from 0, its body, and the line with its end; an empty answer
// means go on, other text stops the loop and becomes the problem. The count rises only after a
// line is accepted, so on a stop `lines` is the number of good lines before it.
CheckedText ReadCheckedLines(std::string_view text,
                             const std::function<std::string(size_t number, std::string_view body,
                                                             std::string_view line)>& take) {
  CheckedText checked;
  for (size_t start = 0; start < text.size(); ++checked.lines) {
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      checked.problem = "line " + std::to_string(checked.lines + 1) + " is cut short";
      checked.cutShort = true;
      return checked;
    }
    const std::string_view line = text.substr(start, end - start + 1);
    start = end + 1;
    const std::optional<std::string_view> body = Body(line.substr(0, line.size() - 1));
    checked.problem = body ? take(checked.lines, *body, line)
                           : "line " + std::to_string(checked.lines + 1) + " does not pass its check";
    if (!checked.problem.empty()) return checked;
  }
  return checked;
}

std::string CheckedLine(std::string_view body) { return Checked(std::string(body)); }
// Expects the line without its line end, which would otherwise count as part of the body and fail
// the sum.
std::optional<std::string_view> CheckedBody(std::string_view line) { return Body(line); }
std::vector<std::string_view> SplitFields(std::string_view body) { return Fields(body); }

// The token goes in unchecked, so it should be one that passes IsToken.
std::string SealName(std::string_view token) { return "~dvseal" + std::string(token) + ".tmp"; }

}  // namespace steps
