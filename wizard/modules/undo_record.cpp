// Record lines: "<crc32 as 8 hex digits> <kind>\t<field>\t...\n", the check
// taken over everything between the blank and the line end.
#include "modules/undo_record.h"

#include <zlib.h>

#include <array>
#include <charconv>
#include <cstdio>

namespace wiz {

namespace {

// Converts RecordLine values to checksummed text lines and back. EncodeRecordLine builds the
// payload field by field and puts its check in front; ReadRecord cuts the text at line feeds,
// ParseLine verifies each check, and ParseFields rebuilds the values. Both directions share the
// word tables below, whose order must match the RecordKind and RootRole enumerators, because an
// index is cast to the enum and back. A change to the fields of one kind has to be made in
// EncodeRecordLine and ParseFields alike.
constexpr std::array<std::string_view, 9> kKindWords = {"begin", "root", "folder",      "new", "aside",
                                                         "made",  "done", "folderaside", "kept"};
constexpr std::array<std::string_view, 3> kRoleWords = {"destination", "system", "desktop"};
constexpr size_t kCheckDigits = 8;
constexpr uint64_t kRecordVersion = 2;
constexpr size_t kTokenDigits = 32;

// The inner crc32 call with a null buffer returns zlib's starting value, which the outer call then
// carries over the text.
uint32_t Check(std::string_view text) {
  return static_cast<uint32_t>(
      crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size())));
}

// A tab would split the field in two on reading, a line feed would end the line early, and
// ParseLine refuses a carriage return.
bool Recordable(std::string_view field) { return field.find_first_of("\t\r\n") == std::string_view::npos; }

// The result holds at least one element, even for empty text, so f[0] can be read unchecked. Empty
// fields are kept: "new\t" gives "new" and "". The views point into `text` and must not outlive
// it.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  for (;;) {
    const size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A decimal number of at most 20 digits, the whole field, nothing else.
std::optional<uint64_t> Number(std::string_view field) {
  uint64_t value = 0;
  const char* end = field.data() + field.size();
  // Twenty digits is the length of the largest uint64_t, 18446744073709551615; a larger number of
  // the same length is caught below as a from_chars range error.
  if (field.empty() || field.size() > 20) return std::nullopt;
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  // Comparing `stop` with `end` refuses trailing text: "12x" parses as 12 but stops one character
  // early.
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// A CRC-32 as exactly 8 lower-case hexadecimal digits: one spelling, so that
// a line read back writes the same bytes.
std::optional<uint32_t> SumField(std::string_view field) {
  if (field.size() != 8 || field.find_first_not_of("0123456789abcdef") != std::string_view::npos) return std::nullopt;
  uint32_t value = 0;
  // The result needs no check, since eight hexadecimal digits parse and fit in 32 bits.
  std::from_chars(field.data(), field.data() + field.size(), value, 16);
  return value;
}

// Zero padding gives the fixed width SumField demands: 0x1f becomes "0000001f". The ninth byte
// holds the terminator.
std::string SumText(uint32_t sum) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(sum));
  return text;
}

template <size_t N>
std::optional<size_t> WordIndex(const std::array<std::string_view, N>& words, std::string_view word) {
  for (size_t i = 0; i < N; ++i) {
    if (words[i] == word) return i;
  }
  return std::nullopt;
}

// The fields of one line after its check, as a RecordLine.
std::optional<RecordLine> ParseFields(std::string_view payload) {
  const std::vector<std::string_view> f = SplitFields(payload);
  const std::optional<size_t> kind = WordIndex(kKindWords, f[0]);
  if (!kind) return std::nullopt;
  RecordLine line;
  line.kind = static_cast<RecordKind>(*kind);
  // Stores field i as the path and yields false when it is empty. It does not check that the field
  // exists, so each case tests the field count first.
  const auto path = [&](size_t i) { return f[i].empty() ? false : (line.path = std::string(f[i]), true); };
  switch (line.kind) {
    case RecordKind::kBegin: {
      // The count is tested before any index is used. Number may return nullopt, which compares
      // unequal to the version, so an unreadable version is refused like a different one.
      if (f.size() != 4 || Number(f[1]) != kRecordVersion || !IsTokenText(f[3])) return std::nullopt;
      const std::optional<uint64_t> time = Number(f[2]);
      if (!time) return std::nullopt;
      line.time = *time;
      line.token = std::string(f[3]);
      return line;
    }
    case RecordKind::kRoot: {
      // A wrong field count leaves `role` empty, and the next line then returns before path(2) can
      // index past the end.
      const std::optional<size_t> role = f.size() == 3 ? WordIndex(kRoleWords, f[1]) : std::nullopt;
      if (!role || !path(2)) return std::nullopt;
      line.role = static_cast<RootRole>(*role);
      return line;
    }
    case RecordKind::kFolder:
    case RecordKind::kNew:
      if (f.size() != 2 || !path(1)) return std::nullopt;
      return line;
    case RecordKind::kFolderAside:
    case RecordKind::kKept:
      if (f.size() != 3 || !path(1) || f[2].empty()) return std::nullopt;
      line.aside = std::string(f[2]);
      return line;
    case RecordKind::kAside: {
      const std::optional<uint64_t> size = f.size() == 5 ? Number(f[3]) : std::nullopt;
      const std::optional<uint64_t> time = f.size() == 5 ? Number(f[4]) : std::nullopt;
      if (!size || !time || !path(1) || f[2].empty()) return std::nullopt;
      line.aside = std::string(f[2]);
      line.size = *size;
      line.time = *time;
      return line;
    }
    case RecordKind::kMade: {
      // A fifth field is the optional sum. If present but malformed, the whole line is refused
      // rather than read as one without a sum.
      const bool summed = f.size() == 5;
      const std::optional<uint64_t> size = f.size() == 4 || summed ? Number(f[2]) : std::nullopt;
      const std::optional<uint64_t> time = f.size() == 4 || summed ? Number(f[3]) : std::nullopt;
      if (!size || !time || !path(1)) return std::nullopt;
      line.size = *size;
      line.time = *time;
      if (summed) {
        line.sum = SumField(f[4]);
        if (!line.sum) return std::nullopt;
      }
      return line;
    }
    case RecordKind::kDone:
      if (f.size() != 1) return std::nullopt;
      return line;
  }
  return std::nullopt;
}

// The line's text without its line end, or nullopt when its check fails.
std::optional<RecordLine> ParseLine(std::string_view text) {
  // The shortest acceptable text is ten characters: eight digits, the blank and one character of
  // payload.
  if (text.size() < kCheckDigits + 2 || text[kCheckDigits] != ' ') return std::nullopt;
  uint32_t written = 0;
  const char* digitsEnd = text.data() + kCheckDigits;
  const auto [stop, error] = std::from_chars(text.data(), digitsEnd, written, 16);
  // A non-hexadecimal character among the eight makes from_chars stop before digitsEnd, so a
  // partly read check is not compared.
  if (error != std::errc() || stop != digitsEnd) return std::nullopt;
  const std::string_view payload = text.substr(kCheckDigits + 1);
  // A carriage return is in no name the writer takes: such a line would read
  // as a change that no seal can repeat.
  if (Check(payload) != written || payload.find('\r') != std::string_view::npos) return std::nullopt;
  return ParseFields(payload);
}

}  // namespace

std::optional<std::string> EncodeRecordLine(const RecordLine& line) {
  std::string payload(kKindWords[static_cast<size_t>(line.kind)]);
  // Appends a tab and the field, or returns false and leaves the payload as it was. Empty fields
  // are refused here because ParseFields would not accept an empty path or aside. The && chains
  // below stop at the first refusal, and the partial payload is then dropped.
  const auto add = [&payload](std::string_view field) {
    if (field.empty() || !Recordable(field)) return false;
    payload += '\t';
    payload += field;
    return true;
  };
  bool ok = true;
  switch (line.kind) {
    case RecordKind::kBegin:
      ok = IsTokenText(line.token) && add(std::to_string(kRecordVersion)) && add(std::to_string(line.time)) &&
           add(line.token);
      break;
    case RecordKind::kRoot: ok = add(kRoleWords[static_cast<size_t>(line.role)]) && add(line.path); break;
    case RecordKind::kFolder:
    case RecordKind::kNew: ok = add(line.path); break;
    case RecordKind::kFolderAside:
    case RecordKind::kKept: ok = add(line.path) && add(line.aside); break;
    case RecordKind::kAside:
      ok = add(line.path) && add(line.aside) && add(std::to_string(line.size)) && add(std::to_string(line.time));
      break;
    case RecordKind::kMade:
      // Without a sum the line has four fields, with one it has five; ParseFields tells the two
      // forms apart by that count.
      ok = add(line.path) && add(std::to_string(line.size)) && add(std::to_string(line.time)) &&
           (!line.sum || add(SumText(*line.sum)));
      break;
    case RecordKind::kDone: break;
  }
  if (!ok) return std::nullopt;
  char check[kCheckDigits + 1];
  std::snprintf(check, sizeof check, "%08x", static_cast<unsigned>(Check(payload)));
  return std::string(check) + ' ' + payload + '\n';
}

bool IsTokenText(std::string_view token) {
  return token.size() == kTokenDigits && token.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// Named by the token's tag, as the kept copies are: the name only finds the
// seal; what it holds (the begin line with the whole token) is what counts.
std::string SealFileName(std::string_view token) { return "~dvseal" + std::string(token.substr(0, 8)) + ".tmp"; }

RecordReading ReadRecord(std::string_view text) {
  RecordReading reading;
  size_t start = 0;
  size_t number = 0;
  // Text ending in a line feed leaves `start` equal to the size, so the loop ends without
  // reporting a cut. A blank line is not skipped: it fails ParseLine and the record is refused.
  while (start < text.size()) {
    ++number;
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      // The write in flight when the machine stopped: the lines before it stand.
      reading.cutShort = true;
      reading.problem = "its line " + std::to_string(number) + " is cut short";
      break;
    }
    const std::optional<RecordLine> line = ParseLine(text.substr(start, end - start));
    // True when the first line is not a begin line, or when a later one is, so a record holds
    // exactly one, at its head.
    const bool misplacedBegin = line && (line->kind == RecordKind::kBegin) != (number == 1);
    if (!line || misplacedBegin) {
      // One bad line discards the good ones before it too, unlike a cut last line, which keeps
      // them.
      reading.lines.clear();
      reading.problem = "its line " + std::to_string(number) + " does not read";
      return reading;
    }
    reading.lines.push_back(*line);
    start = end + 1;
  }
  if (reading.lines.empty() && reading.problem.empty()) reading.problem = "it is empty";
  if (reading.lines.empty() && reading.cutShort) reading.cutShort = false;  // nothing before it stands
  return reading;
}

}  // namespace wiz
