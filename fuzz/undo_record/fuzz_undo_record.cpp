// The record reader on any text at all: what it accepts comes line for line
// from the text, reads back the same once written again, and is written in
// exactly the bytes it was read from, but for the two spellings the reader
// also takes (capital check digits, numbers with leading zeros).
// The first byte chooses how the rest is read: as the record's bytes, or as
// lines that get a correct check each, so that the fields are reached.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record_text.h"

namespace {

using fuzzrec::Require;

// Whether a line is written in the one form the writer uses: small check
// digits and no number with a leading zero (a field of digits only is taken
// for a number, which passes over some paths).
bool WriterForm(std::string_view line) {
  if (line.substr(0, 8).find_first_of("ABCDEF") != std::string_view::npos) return false;
  for (size_t start = 9; start <= line.size();) {
    const size_t end = std::min(line.find('\t', start), line.size());
    const std::string_view field = line.substr(start, end - start);
    if (field.size() > 1 && field[0] == '0' && field.find_first_not_of("0123456789") == std::string_view::npos) {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::string text = (data[0] & 1) ? fuzzrec::WithChecks(rest) : std::string(rest);
  const wiz::RecordReading reading = wiz::ReadRecord(text);

  // The complete lines of the text, each without its line end.
  std::vector<std::string_view> complete;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    complete.push_back(std::string_view(text).substr(start, end - start));
  }
  const bool endsCut = !text.empty() && text.back() != '\n';

  Require(reading.problem.empty() == (!reading.lines.empty() && !reading.cutShort), "problem and lines disagree");
  Require(!reading.cutShort || endsCut, "cut short where the text ends in a line end");
  if (reading.lines.empty()) return 0;
  Require(reading.lines.size() == complete.size(), "not every complete line read");

  std::string written;
  for (size_t i = 0; i < reading.lines.size(); ++i) {
    const wiz::RecordLine& line = reading.lines[i];
    Require((line.kind == wiz::RecordKind::kBegin) == (i == 0), "a begin line that is not the first");
    Require(line.kind != wiz::RecordKind::kBegin || wiz::IsTokenText(line.token), "a begin line without its token");
    const std::optional<std::string> encoded = wiz::EncodeRecordLine(line);
    Require(encoded.has_value(), "a line read that cannot be written");
    if (WriterForm(complete[i])) {
      Require(*encoded == std::string(complete[i]) + '\n', "a line written in other bytes than it was read from");
    }
    written += *encoded;
  }

  // Written again, the lines read back the same and write the same bytes.
  const wiz::RecordReading again = wiz::ReadRecord(written);
  Require(again.problem.empty() && again.lines.size() == reading.lines.size(), "the written lines do not read");
  std::string rewritten;
  for (size_t i = 0; i < again.lines.size(); ++i) {
    Require(fuzzrec::SameLine(again.lines[i], reading.lines[i]), "a line reads back otherwise");
    rewritten += wiz::EncodeRecordLine(again.lines[i]).value();
  }
  Require(rewritten == written, "writing is not settled after one round");
  return 0;
}
