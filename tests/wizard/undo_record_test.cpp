// The record's lines: every kind reads back as written, and any change to a
// written line, or a line cut short, is seen.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>

#include "modules/undo_record.h"

namespace wiz {
namespace {

// Builds sample records in memory, encodes them to text and passes that text to ReadRecord, whole,
// damaged, cut short or put together wrongly. EveryKind supplies the lines and Text joins their
// encoded forms, so the tests share one well-formed record and each changes its own copy. A
// reading is judged by three results together: the problem text, the lines returned and whether
// the end was cut short. The last two tests check the encoder's refusals and the token rules
// directly, without reading a record.
RecordLine Line(RecordKind kind, std::string path = {}, std::string aside = {}) {
  RecordLine line;
  line.kind = kind;
  line.path = std::move(path);
  line.aside = std::move(aside);
  return line;
}

// The order matters: begin comes first because a record that starts otherwise is refused, and a
// later test takes index 0 as the begin line and index 3 as the kNew line.
std::vector<RecordLine> EveryKind() {
  RecordLine begin = Line(RecordKind::kBegin);
  begin.time = 133475000000000000ull;
  begin.token = "0123456789abcdef0123456789abcdef";
  RecordLine root = Line(RecordKind::kRoot, "C:\\windows\\system32\\");
  root.role = RootRole::kSystem;
  RecordLine made = Line(RecordKind::kMade, "C:\\Dravik2\\maps\\a.map");
  made.size = 4096;
  made.time = 133475000000000123ull;
  RecordLine aside = Line(RecordKind::kAside, "C:\\Dravik2\\b.txt", "C:\\Dravik2\\~dvkept7_1.tmp");
  aside.size = 77;
  aside.time = 133474000000000000ull;
  return {begin, root, Line(RecordKind::kFolder, "C:\\Dravik2\\maps\\"), Line(RecordKind::kNew, "C:\\Dravik2\\maps\\a.map"),
          made, aside, Line(RecordKind::kFolderAside, "C:\\Dravik2\\sounds\\", "C:\\Dravik2\\~dvkept7_2.tmp\\"),
          Line(RecordKind::kKept, "C:\\Dravik2\\b.txt", "C:\\Dravik2\\~dvkept7_1.tmp"), Line(RecordKind::kDone)};
}

std::string Text(const std::vector<RecordLine>& lines) {
  std::string text;
  // value() throws when the encoder refuses a line, so a bad sample fails the test instead of
  // quietly shortening the record.
  for (const RecordLine& line : lines) text += EncodeRecordLine(line).value();
  return text;
}

TEST(UndoRecord, EveryKindReadsBackAsWritten) {
  const std::vector<RecordLine> lines = EveryKind();
  const RecordReading reading = ReadRecord(Text(lines));
  EXPECT_EQ(reading.problem, "");
  // Stops the test on a mismatch, since the loop indexes both lists by the same i.
  ASSERT_EQ(reading.lines.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(reading.lines[i].kind, lines[i].kind);
    EXPECT_EQ(reading.lines[i].path, lines[i].path);
    EXPECT_EQ(reading.lines[i].aside, lines[i].aside);
    EXPECT_EQ(reading.lines[i].role, lines[i].role);
    EXPECT_EQ(reading.lines[i].time, lines[i].time);
    EXPECT_EQ(reading.lines[i].size, lines[i].size);
    EXPECT_EQ(reading.lines[i].token, lines[i].token);
  }
}

TEST(UndoRecord, AnyChangedByteOfACompleteLineStopsTheWholeRecord) {
  const std::string text = Text(EveryKind());
  for (size_t i = 0; i < text.size(); ++i) {
    for (char to : {'0', 'x', '\t', '\\'}) {
      std::string damaged = text;
      // Writing the same byte again would leave the record intact, and it would rightly read
      // without a problem.
      if (damaged[i] == to) continue;
      damaged[i] = to;
      const RecordReading reading = ReadRecord(damaged);
      SCOPED_TRACE(damaged);
      // The only change that can still read is a line end turned into
      // something else in the last line, which then is cut short.
      if (reading.cutShort) {
        // The last byte is the final line end. Without it the last line counts as unfinished, not
        // as damaged.
        EXPECT_EQ(i, text.size() - 1);
        continue;
      }
      EXPECT_NE(reading.problem, "");
      // Damage in a late line also discards the good lines before it.
      EXPECT_TRUE(reading.lines.empty());
    }
  }
}

TEST(UndoRecord, ALastLineCutShortEndsTheLinesBeforeIt) {
  const std::string text = Text(EveryKind());
  // Searching from size - 2 steps over the final line end and finds the one before it. With
  // "a\nbc\n", size 5, the search starts at 3, finds 1, and the last line starts at 2.
  const size_t lastLineStart = text.rfind('\n', text.size() - 2) + 1;
  // Starts one byte into the last line, because a cut exactly at its start would leave only
  // complete lines. The longest cut lacks nothing but the line end.
  for (size_t cut = lastLineStart + 1; cut < text.size(); ++cut) {
    const RecordReading reading = ReadRecord(std::string_view(text).substr(0, cut));
    EXPECT_TRUE(reading.cutShort);
    EXPECT_NE(reading.problem, "");
    // Unlike damage, a cut keeps the earlier lines: 8 of the 9 here, with the problem still
    // reported.
    EXPECT_EQ(reading.lines.size(), EveryKind().size() - 1);
  }
}

TEST(UndoRecord, ReadsNothingFromWhatIsNotAFullRecord) {
  const std::string begin = EncodeRecordLine(EveryKind()[0]).value();
  const std::string change = EncodeRecordLine(EveryKind()[3]).value();
  // Lines with a correct check whose fields are not what this wizard writes.
  const auto checked = [](std::string payload) {
    // Eight hex digits and the terminating zero.
    char check[9];
    // The check covers the payload alone, not the space before it or the line end. Being correct,
    // it leaves the fields as the only reason for refusal.
    std::snprintf(check, sizeof check, "%08x", static_cast<unsigned>(crc32(0, reinterpret_cast<const Bytef*>(payload.data()),
                                                                          static_cast<uInt>(payload.size()))));
    return std::string(check) + " " + payload + "\n";
  };
  const std::string oldVersion = checked("begin\t1\t133475000000000000");
  // Has the full 32 digits, so only the capitals are wrong.
  const std::string badToken = checked("begin\t2\t133475000000000000\t0123456789ABCDEF0123456789ABCDEF");
  const std::string shortToken = checked("begin\t2\t133475000000000000\t0123");
  const std::string carriageReturn = checked("new\tC:\\a\rb");
  // A begin line must come first and only once, and an empty text is a problem too, not an empty
  // record.
  for (const std::string& text : {std::string(), std::string("\n"), change + begin, change, begin + begin,
                                   std::string("00000000 begin\t1\t5\n"), std::string("not a record at all\n"), oldVersion,
                                   badToken, shortToken, begin + carriageReturn}) {
    SCOPED_TRACE(text);
    const RecordReading reading = ReadRecord(text);
    EXPECT_NE(reading.problem, "");
    EXPECT_TRUE(reading.lines.empty());
  }
}

TEST(UndoRecord, NamesThatALineCannotHoldAreNotRecorded) {
  // A tab separates fields and a newline ends the line, so either inside a path would change how
  // the line is split.
  for (const char* path : {"", "C:\\a\tb", "C:\\a\nb", "C:\\a\rb"}) {
    EXPECT_FALSE(EncodeRecordLine(Line(RecordKind::kNew, path)).has_value()) << path;
  }
  // An aside line needs both names; the path alone is not enough.
  EXPECT_FALSE(EncodeRecordLine(Line(RecordKind::kAside, "C:\\a", "")).has_value());
  EXPECT_FALSE(EncodeRecordLine(Line(RecordKind::kBegin)).has_value());  // no token
}

// Short, as the kept copies' names are: the tag, the token's first 8 digits.
TEST(UndoRecord, ASealIsNamedByItsInstallationsTag) {
  EXPECT_EQ(SealFileName("0123456789abcdef0123456789abcdef"), "~dvseal01234567.tmp");
  EXPECT_TRUE(IsTokenText("0123456789abcdef0123456789abcdef"));
  // In turn: empty, too short, capitals, a last character that is no hex digit, and 33 digits
  // instead of 32.
  for (const char* token : {"", "0123", "0123456789ABCDEF0123456789ABCDEF", "0123456789abcdef0123456789abcdeg",
                            "0123456789abcdef0123456789abcdef0"}) {
    EXPECT_FALSE(IsTokenText(token)) << token;
  }
}

}  // namespace
}  // namespace wiz
