// The list a removal works from (file_steps_list.h): what the engine's
// lines put in it, what reads back, and what does not (damaged, hand-typed,
// or a record's text in its place, and the reverse).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "file_steps_list.h"
#include "file_steps_record.h"

namespace steps {
void PrintTo(const ListLine& line, std::ostream* out) {
  *out << EncodeList({line}).value_or("<no text>").substr(17);
}
}  // namespace steps

namespace {

using steps::Line;
using steps::LineKind;
using steps::ListKind;
using steps::ListLine;
using steps::ListRole;

// What Installation::Made() gives: folder lines with their ids, file lines with their stamps.
Line MadeLine(LineKind kind, int number, int parent, const std::string& name, bool made = false) {
  Line line{kind, -1, -1, -1, -1, made, name, "", {}};
  if (kind == LineKind::kFolder) {
    line.number = number;
    line.parent = parent;
    line.stamp.id = {7, 100u + static_cast<unsigned>(number)};
  } else {
    line.entry = number;
    line.folder = parent;
    line.stamp = {{7, 200u + static_cast<unsigned>(number)}, 10u + static_cast<unsigned>(number), 1000u};
  }
  return line;
}
Line FolderLine(int number, int parent, const std::string& name, bool made) {
  return MadeLine(LineKind::kFolder, number, parent, name, made);
}
Line FileLine(int folder, int entry, const std::string& name) {
  return MadeLine(LineKind::kFileWritten, entry, folder, name);
}

// An installation into C:\Program Files\Dravik2 (made), its folder data
// (made) and maps (found), a shared file and the two shortcuts.
std::vector<Line> Made() {
  return {FolderLine(0, -1, "C:\\", false),  FolderLine(1, 0, "Program Files", false),
          FolderLine(2, 1, "Dravik2", true), FolderLine(3, 2, "data", true),
          FolderLine(4, 2, "maps", false),   FolderLine(5, -1, "SYS", false),
          FolderLine(6, -1, "C:\\Windows\\Desktop\\", false),
          FileLine(2, 0, "readme.txt"),      FileLine(3, 1, "b.txt"),
          FileLine(4, 2, "m1.dat"),          FileLine(5, 3, "dvshared.dll"),
          FileLine(6, 4, "Dravik2.lnk"),     FileLine(6, 5, "Ambrel2.lnk"),
          FileLine(1, 6, "above.txt")};
}

TEST(StepsList, HoldsTheDestinationsTreeTheSharedFilesAndTheShortcutsOnly) {
  const std::vector<ListLine> list = steps::ListOf(Made(), {2, 6, 5});
  const auto stamp = [](unsigned entry) { return steps::Stamp{{7, 200 + entry}, 10 + entry, 1000}; };
  const auto id = [](unsigned number) { return steps::Stamp{{7, 100 + number}, 0, 0}; };
  const std::vector<ListLine> expected{
      {ListKind::kRoot, 2, -1, ListRole::kDestination, true, "C:\\Program Files\\Dravik2", id(2)},
      {ListKind::kRoot, 6, -1, ListRole::kDesktop, false, "C:\\Windows\\Desktop\\", id(6)},
      {ListKind::kRoot, 5, -1, ListRole::kSystem, false, "SYS", id(5)},
      {ListKind::kFolder, 3, 2, ListRole::kDestination, true, "data", id(3)},
      {ListKind::kFolder, 4, 2, ListRole::kDestination, false, "maps", id(4)},
      {ListKind::kFile, -1, 2, ListRole::kDestination, false, "readme.txt", stamp(0)},
      {ListKind::kFile, -1, 3, ListRole::kDestination, false, "b.txt", stamp(1)},
      {ListKind::kFile, -1, 4, ListRole::kDestination, false, "m1.dat", stamp(2)},
      {ListKind::kFile, -1, 5, ListRole::kDestination, false, "dvshared.dll", stamp(3)},
      {ListKind::kFile, -1, 6, ListRole::kDestination, false, "Dravik2.lnk", stamp(4)},
      {ListKind::kFile, -1, 6, ListRole::kDestination, false, "Ambrel2.lnk", stamp(5)},
  };
  EXPECT_EQ(list, expected);
  // Without a destination there is nothing to list.
  EXPECT_TRUE(steps::ListOf(Made(), {-1, 6, 5}).empty());
  EXPECT_TRUE(steps::ListOf(Made(), {9, 6, 5}).empty());
}

TEST(StepsList, ReadsBackAsWrittenAndOnlyThat) {
  const std::vector<ListLine> list = steps::ListOf(Made(), {2, 6, 5});
  const std::optional<std::string> text = steps::EncodeList(list);
  ASSERT_TRUE(text.has_value());
  const steps::ListText read = steps::DecodeList(*text);
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.lines, list);
  EXPECT_EQ(steps::EncodeList(read.lines), text);
  // An empty list reads (every line was done).
  EXPECT_EQ(steps::DecodeList(*steps::EncodeList({})).problem, "");
  // A name no Windows name can be is not written.
  std::vector<ListLine> tab = list;
  tab.back().name = "a\tb";
  EXPECT_FALSE(steps::EncodeList(tab).has_value());

  const std::string header = *steps::EncodeList({});
  const std::string line = text->substr(header.size(), text->find('\n', header.size()) + 1 - header.size());
  const auto body = [](const std::string& checked) { return checked.substr(9, checked.size() - 10); };
  const std::string record = *steps::EncodeRecord("5A1B2C3D", {Made()[0], Made()[7]});
  struct Case {
    const char* what;
    std::string text;
    const char* problem;
  };
  const Case cases[] = {
      {"nothing", "", "the list is empty"},
      {"a record", record, "the first line is no list's"},
      {"a record's lines under a list's first line", header + record.substr(record.find('\n') + 1),
       "line 2 is no line of a list"},
      {"a last line cut short", header + line.substr(0, line.size() - 1), "line 2 is cut short"},
      {"a byte changed", header + line.substr(0, 20) + "x" + line.substr(21), "line 2 does not pass its check"},
      {"a number spelt otherwise, its check made again", header + steps::CheckedLine("root\t02" + body(line).substr(6)),
       "line 2 is no line of a list"},
      {"an unknown kind", header + steps::CheckedLine("drive" + body(line).substr(4)), "line 2 is no line of a list"},
      {"a role beyond the three", header + steps::CheckedLine("root\t2\t-1\t3\t1\t7\t102\t0\t0\tX"),
       "line 2 is no line of a list"},
      {"a field too few", header + steps::CheckedLine("file\t-1\t2\t0\t0\t7\t200\t10\t1000"),
       "line 2 is no line of a list"},
      {"a blank line", header + "\n", "line 2 does not pass its check"},
  };
  for (const Case& c : cases) {
    const steps::ListText bad = steps::DecodeList(c.text);
    EXPECT_EQ(bad.problem, c.problem) << c.what;
    EXPECT_TRUE(bad.lines.empty()) << c.what;
  }
  // Nor does a list read as a record.
  EXPECT_EQ(steps::DecodeRecord(*text).problem, "the first line is no record's");
  EXPECT_EQ(steps::DecodeRecord(*steps::EncodeRecord("T", {}) + line).problem, "line 2 is no line of a record");
}

// The product's title rides in the first line, for the remover's question;
// a first line with anything else after the kind word is no list's.
TEST(StepsList, TheTitleReadsBackAndNothingElseFollowsTheKindWord) {
  const std::vector<steps::ListLine> list = {
      {steps::ListKind::kRoot, 0, -1, steps::ListRole::kDestination, true, "C:\\Dravik2\\", {{1, 2}, 0, 0}}};
  for (const char* title : {"", "Dravik Development System 2.1", "\xc4rger \xfc" "ber Dravik"}) {
    const std::optional<std::string> text = steps::EncodeList(list, title);
    ASSERT_TRUE(text) << title;
    const steps::ListText read = steps::DecodeList(*text);
    EXPECT_EQ(read.problem, "") << title;
    EXPECT_EQ(read.title, title);
    EXPECT_EQ(read.lines, list);
  }
  for (const char* title : {"a\tb", "a\rb", "a\nb"}) EXPECT_FALSE(steps::EncodeList(list, title)) << title;
  for (const char* header : {"dvlist1\t", "dvlist10", "dvlist1 x", "dvlist1\tx\ty"}) {
    const std::string text = steps::CheckedLine(header);
    EXPECT_EQ(steps::DecodeList(text).problem, "the first line is no list's") << header;
  }
}

}  // namespace
