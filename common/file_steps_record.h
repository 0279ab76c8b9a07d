// The record of the file steps as text: a first line with the
// installation's token, then each steps::Line as one text line with a
// CRC-32 of its own, so that a line damaged on disk, cut short or typed by
// hand does not read. Windows-free; the journal (win_steps_journal.h)
// writes and reads the files.
//
//   "<crc32, 8 lower-case hex digits> <kind>\t<field>\t...\n"
//
// the check taken over everything between the blank and the line end.
#pragma once

#include <charconv>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_steps.h"

namespace steps {

std::uint32_t Crc32(std::string_view bytes);

// A token: 1 to 32 letters and digits (the caller draws one at random for
// each installation; 8 hex digits keep the names it is part of short).
bool IsToken(std::string_view token);

// The first line; nullopt for a text that is no token.
std::optional<std::string> EncodeHeader(std::string_view token);
// One line, ending in "\n"; nullopt when a name holds a tab or a line end
// (Windows names hold neither).
std::optional<std::string> EncodeLine(const Line& line);
// The whole text: the header and every line; nullopt as above.
std::optional<std::string> EncodeRecord(std::string_view token, const std::vector<Line>& lines);

struct RecordText {
  std::string token;
  std::vector<Line> lines;
  // Empty when every line read cleanly. Otherwise what was wrong, and
  // `token` and `lines` are empty, except that a last line cut short (no
  // line end: the write in flight when the process stopped) only ends the
  // lines before it.
  std::string problem;
  bool cutShort = false;
};
// Reads only what it would write itself: a line that does not encode back
// to the same bytes does not read.
RecordText DecodeRecord(std::string_view text);

// The pieces of a line with its check, for the texts that share the form
// (the removal's list, file_steps_list.h): the line of a body, ending in
// "\n"; the body of a line (without its "\n") whose check holds; a body's
// fields between tabs; a field as a whole decimal number.
std::string CheckedLine(std::string_view body);
std::optional<std::string_view> CheckedBody(std::string_view line);
std::vector<std::string_view> SplitFields(std::string_view body);
template <typename Number>
void AppendFields(std::string& body, std::initializer_list<Number> numbers) {
  for (const Number number : numbers) {
    body += '\t';
    body += std::to_string(number);
  }
}
// Each line of a text of such lines in turn: `take(number, body, line)`
// gets the body of each whole line whose check holds (`line` with its
// "\n", `number` from 0) and answers "" or a problem that stops there.
struct CheckedText {
  std::string problem;  // "" once every line was taken
  size_t lines = 0;     // the lines taken
  bool cutShort = false;  // the problem is a last line without its end
};
CheckedText ReadCheckedLines(std::string_view text,
                             const std::function<std::string(size_t number, std::string_view body,
                                                             std::string_view line)>& take);
template <typename Number>
bool ReadNumber(std::string_view field, Number& value) {
  if (field.empty() || field.size() > 20) return false;
  const auto [stop, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  return error == std::errc() && stop == field.data() + field.size();
}

// The seal of a root folder: "~dvseal<token>.tmp".
std::string SealName(std::string_view token);

}  // namespace steps
