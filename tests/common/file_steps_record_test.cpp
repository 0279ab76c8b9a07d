// The record's text (file_steps_record.h) and the seal rule
// (file_steps_seal.h): what reads back, what does not, and which lines of a
// planted or damaged record may be acted on.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "file_steps_record.h"
#include "file_steps_seal.h"

namespace steps {
// Lines in a failure's message: as the record spells them.
void PrintTo(const Line& line, std::ostream* out) { *out << EncodeLine(line).value_or("<no text>"); }
}  // namespace steps

namespace {

using steps::Line;
using steps::LineKind;

Line FolderLine(int number, int parent, const std::string& name, bool made = false) {
  Line line;
  line.kind = LineKind::kFolder;
  line.number = number;
  line.parent = parent;
  line.name = name;
  line.made = made;
  line.stamp.id = {0x1234ABCDu, 1000u + static_cast<unsigned>(number)};
  if (made) line.temp = "~dvdir5A1B2C3D_" + std::to_string(number) + ".tmp";
  return line;
}
Line FileLine(LineKind kind, int folder, int entry, const std::string& name, const std::string& temp) {
  Line line;
  line.kind = kind;
  line.folder = folder;
  line.entry = entry;
  line.name = name;
  line.temp = temp;
  if (kind != LineKind::kFileBegun) line.stamp = {{0x1234ABCDu, 77}, 18446744073709551615ull, 133000000000000000ull};
  return line;
}
Line EndLine() {
  Line line;
  line.kind = LineKind::kEnd;
  return line;
}

std::string Text(const std::string& token, const std::vector<Line>& lines) {
  const std::optional<std::string> text = steps::EncodeRecord(token, lines);
  EXPECT_TRUE(text.has_value());
  return text.value_or("");
}

TEST(StepsRecord, EveryKindOfLineReadsBackAsWritten) {
  const std::vector<Line> lines{
      FolderLine(0, -1, "C:\\Program Files\\Dravik2\\"), FolderLine(1, 0, "Data \xE9t\xE9", true),
      [] {
        Line begun = FolderLine(2, 1, "maps", true);
        begun.kind = LineKind::kFolderBegun;
        begun.stamp = {};
        return begun;
      }(),
      FileLine(LineKind::kFileBegun, 1, 0, "readme.txt", "~dvnew5A1B2C3D_3.tmp"),
      FileLine(LineKind::kFileWritten, 1, 0, "readme.txt", "~dvnew5A1B2C3D_3.tmp"),
      FileLine(LineKind::kAside, 1, 0, "README.TXT", "~dvkept5A1B2C3D_5.tmp"), EndLine()};
  const std::string text = Text("5A1B2C3D", lines);
  const steps::RecordText read = steps::DecodeRecord(text);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.token, "5A1B2C3D");
  EXPECT_EQ(read.lines, lines);
  EXPECT_EQ(steps::EncodeRecord(read.token, read.lines), text);
  // A name no Windows name can be is not written.
  Line tab = lines[1];
  tab.name = "a\tb";
  EXPECT_FALSE(steps::EncodeLine(tab).has_value());
  EXPECT_FALSE(steps::EncodeHeader("not a token").has_value());
  EXPECT_EQ(steps::SealName("5A1B2C3D"), "~dvseal5A1B2C3D.tmp");
  EXPECT_EQ(steps::Crc32("123456789"), 0xCBF43926u);  // the check value of CRC-32
}

TEST(StepsRecord, ADamagedOrHandTypedLineDoesNotRead) {
  const std::vector<Line> lines{FolderLine(0, -1, "D:\\Games\\"), FolderLine(1, 0, "Dravik2", true),
                                FileLine(LineKind::kFileBegun, 1, 0, "a.txt", "~dvnewT_2.tmp")};
  const std::string good = Text("T", lines);
  const size_t second = good.find('\n') + 1;
  const size_t third = good.find('\n', second) + 1;
  const std::string thirdLine = good.substr(third, good.find('\n', third) - third + 1);
  // A line spelled otherwise than the writer spells it, with a check that holds.
  const auto typed = [](const std::string& body) {
    char sum[9];
    std::snprintf(sum, sizeof sum, "%08x", static_cast<unsigned>(steps::Crc32(body)));
    return std::string(sum) + " " + body + "\n";
  };
  struct Case {
    const char* what;
    std::string text;
    size_t linesLeft;  // a last line cut short ends the lines before it
  };
  std::string flipped = good;
  flipped[third + 12] ^= 0x01;
  std::string badSum = good;
  badSum[second] = badSum[second] == '0' ? '1' : '0';
  const Case cases[] = {
      {"a byte changed", flipped, 0},
      {"a check that does not match", badSum, 0},
      {"a check in capitals", good.substr(0, second) + [&] {
         std::string line = good.substr(second, third - second);
         for (size_t i = 0; i < 8; ++i) line[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
         return line;
       }() + good.substr(third), good.substr(second, 8).find_first_of("abcdef") == std::string::npos ? 3u : 0u},
      {"a number spelled -0", good.substr(0, third) + typed("filebegun\t-0\t-1\t1\t0\t0\t0\t0\t0\t0\ta.txt\t~dvnewT_2.tmp"), 0},
      {"a field too many", good + typed("end\t-1\t-1\t-1\t-1\t0\t0\t0\t0\t0\t\t\tx"), 0},
      {"an unknown kind", good + typed("remove\t-1\t-1\t-1\t-1\t0\t0\t0\t0\t0\t\t"), 0},
      {"a carriage return before the line end", good.substr(0, third) + thirdLine.substr(0, thirdLine.size() - 1) +
                                                    "\r\n",
       0},
      {"no first line", good.substr(second), 0},
      {"another first line", typed("dvsteps2\tT") + good.substr(second), 0},
      {"a token that is none", typed("dvsteps1\tT.x") + good.substr(second), 0},
      {"empty", "", 0},
      {"the last line cut short", good.substr(0, good.size() - 5), 2},
      {"the last line without its line end", good.substr(0, good.size() - 1), 2},
      {"the first line cut short", good.substr(0, second - 3), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const steps::RecordText read = steps::DecodeRecord(c.text);
    if (c.linesLeft == 3) {
      EXPECT_EQ(read.problem, "");
      continue;
    }
    EXPECT_NE(read.problem, "");
    ASSERT_EQ(read.lines.size(), c.linesLeft);
    EXPECT_EQ(read.cutShort, c.linesLeft > 0);
    for (size_t i = 0; i < c.linesLeft; ++i) EXPECT_EQ(read.lines[i], lines[i]);
  }
  EXPECT_EQ(steps::DecodeRecord(good).problem, "");
}

// --- The seal rule ------------------------------------------------------------

// An installation into Dravik2 with a shared file in the system folder.
const std::vector<Line> kRecord{
    FolderLine(0, -1, "C:\\Program Files\\"),                                       // 0
    FolderLine(1, 0, "Dravik2", true),                                              // 1
    FolderLine(2, -1, "C:\\Windows\\SysWOW64\\"),                                   // 2
    FileLine(LineKind::kFileBegun, 1, 0, "readme.txt", "~dvnew5A1B2C3D_3.tmp"),     // 3
    FileLine(LineKind::kFileWritten, 1, 0, "readme.txt", "~dvnew5A1B2C3D_3.tmp"),   // 4
    FileLine(LineKind::kFileBegun, 2, 1, "dvshared.dll", "~dvnew5A1B2C3D_5.tmp"),   // 5
    FileLine(LineKind::kFileWritten, 2, 1, "dvshared.dll", "~dvnew5A1B2C3D_5.tmp"), // 6
    FileLine(LineKind::kAside, 2, 1, "dvshared.dll", "~dvkept5A1B2C3D_7.tmp"),      // 7
    EndLine(),                                                                      // 8
};
// The seals as the journal writes them: each root's lines, and the end in every root.
const std::vector<size_t> kSealOf0{0, 1, 3, 4, 8};
const std::vector<size_t> kSealOf2{2, 5, 6, 7, 8};

std::string SealText(const std::vector<Line>& record, const std::vector<size_t>& lines,
                     const std::string& token = "5A1B2C3D") {
  std::vector<Line> held;
  for (size_t at : lines) held.push_back(record[at]);
  return Text(token, held);
}

struct SealCase {
  const char* what;
  std::vector<Line> record;
  std::map<int, std::string> seals;
  std::set<size_t> counted;  // the lines that may be acted on
};

std::vector<Line> With(std::vector<Line> record, const std::vector<Line>& more) {
  record.insert(record.end() - 1, more.begin(), more.end());  // before the end
  return record;
}

TEST(StepsSeal, OnlyLinesThatTheSealInTheirRootRepeatsCount) {
  const std::map<int, std::string> sealed{{0, SealText(kRecord, kSealOf0)}, {2, SealText(kRecord, kSealOf2)}};
  const Line planted = FileLine(LineKind::kAside, 2, 9, "kernel32.dll", "~dvkept5A1B2C3D_9.tmp");
  const Line otherRoot = FolderLine(3, 0, "Elsewhere", true);
  const Line inOtherRoot = FileLine(LineKind::kFileBegun, 3, 10, "x.dll", "~dvnew5A1B2C3D_10.tmp");
  const Line renumbered = FolderLine(1, 2, "Dravik2", true);
  const Line loop = FolderLine(4, 4, "loop", true);
  std::vector<Line> chain = With(kRecord, {otherRoot, inOtherRoot});  // 8, 9; the end at 10
  std::string cut = SealText(kRecord, kSealOf0);
  cut.resize(cut.size() - 4);  // the end's line, cut short
  std::string damaged = SealText(kRecord, kSealOf0);
  damaged[damaged.find('\n') + 15] ^= 0x02;
  const SealCase cases[] = {
      {"every line sealed", kRecord, sealed, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"a record without seals", kRecord, {}, {}},
      {"a line for the system folder that no seal there repeats", With(kRecord, {planted}), sealed,
       {0, 1, 2, 3, 4, 5, 6, 7, 9}},
      {"a folder chain that leads to another root: sealed in the system folder only", chain,
       {{0, SealText(kRecord, kSealOf0)}, {2, SealText(chain, {2, 5, 6, 7, 8, 9, 10})}}, {0, 1, 2, 3, 4, 5, 6, 7, 10}},
      {"a root whose seal has another token", kRecord,
       {{0, SealText(kRecord, kSealOf0)}, {2, SealText(kRecord, kSealOf2, "FFFF0000")}}, {0, 1, 3, 4, 8}},
      {"an end that one root's seal does not hold", kRecord,
       {{0, SealText(kRecord, kSealOf0)}, {2, SealText(kRecord, {2, 5, 6, 7})}}, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"a folder's number given again to a folder in another root", With(kRecord, {renumbered}),
       {{0, SealText(kRecord, kSealOf0)}, {2, SealText(With(kRecord, {renumbered}), {2, 5, 6, 7, 8, 9})}},
       {0, 1, 2, 3, 4, 5, 6, 7, 9}},
      {"a folder that is its own parent", With(kRecord, {loop}), sealed, {0, 1, 2, 3, 4, 5, 6, 7, 9}},
      {"a seal cut short: its last line counts nowhere", kRecord, {{0, cut}, {2, SealText(kRecord, kSealOf2)}},
       {0, 1, 2, 3, 4, 5, 6, 7}},
      {"a damaged seal: nothing in its root counts", kRecord, {{0, damaged}, {2, SealText(kRecord, kSealOf2)}},
       {2, 5, 6, 7, 8}},
      {"a line twice in the record, once in the seal", With(kRecord, {kRecord[7]}), sealed,
       {0, 1, 2, 3, 4, 5, 6, 7, 9}},
      {"the seal of one root laid in the other", kRecord,
       {{0, SealText(kRecord, kSealOf2)}, {2, SealText(kRecord, kSealOf0)}}, {}},
  };
  for (const SealCase& c : cases) {
    SCOPED_TRACE(c.what);
    const steps::Sealed result = steps::SealedLines("5A1B2C3D", c.record, c.seals);
    std::vector<Line> expected;
    for (size_t at : c.counted) expected.push_back(c.record[at]);
    EXPECT_EQ(result.lines, expected);
    // Every other line is named, with its reason.
    ASSERT_EQ(result.refused.size(), c.record.size() - c.counted.size());
    for (const steps::Refusal& refusal : result.refused) {
      EXPECT_FALSE(c.counted.count(refusal.at)) << refusal.at;
      EXPECT_EQ(refusal.line, c.record[refusal.at]);
      EXPECT_NE(refusal.why, "") << refusal.at;
    }
  }
  // The journal routes each line to the seals the rule reads it from.
  const std::map<int, std::vector<Line>> routed = steps::SealsOf(kRecord);
  ASSERT_EQ(routed.size(), 2u);
  for (const auto& [root, held] : std::map<int, std::vector<size_t>>{{0, kSealOf0}, {2, kSealOf2}}) {
    std::vector<Line> expected;
    for (size_t at : held) expected.push_back(kRecord[at]);
    EXPECT_EQ(routed.at(root), expected) << root;
  }
  const std::vector<Line> roots = steps::RootLines(kRecord);
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_EQ(roots[0].name, "C:\\Program Files\\");
  EXPECT_EQ(roots[1].name, "C:\\Windows\\SysWOW64\\");
}

}  // namespace
