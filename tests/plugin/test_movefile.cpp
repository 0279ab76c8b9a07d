// Reading special-move files, and getspecialmoves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "plugin_test.h"
#include "movefile.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for the reading tests. Each test writes files under moves/ in its own temporary folder,
// then compares what comes back through Read.
class PluginMoveFileTest : public PluginTest {
 protected:
  TempDir dir;
  void SetUp() override { PointMoveFolderAt(host, dir); }

  std::array<int32_t, 5> Read(const std::string& name) {
    const std::array<int32_t, 5> lines = {5, 6, 8, 9, 10};
    std::array<int32_t, 5> values{-99, -99, -99, -99, -99};
    dv::ReadSpecialMoveLines(name, lines, values);
    ExpectBalanced();
    return values;
  }
};

TEST_F(PluginMoveFileTest, ReadsTheWantedLinesAsIntegers) {
  dir.Write("moves/a.spc", MoveFile({"1", "2", "3", "4", "  -15 points", "+6", "7", "8x", "1", "0\r", "11"}));
  EXPECT_EQ(Read("a.spc"), (std::array<int32_t, 5>{-15, 6, 8, 1, 0}));
  EXPECT_THAT(host.calls, ElementsAre("ReadPathSetting(15)", "ReadPathSetting(3)"));
}

TEST_F(PluginMoveFileTest, LinesLongerThan99CharactersCountAsSeveral) {
  const struct {
    size_t length;  // of line 1, before its line break
    int32_t line5;  // what is read as line 5
  } cases[] = {{98, 5}, {99, 4}, {150, 4}, {197, 4}, {198, 3}, {199, 3}, {500, 0}};
  for (const auto& c : cases) {
    dir.Write("moves/long.spc", MoveFile({std::string(c.length, 'a'), "2", "3", "4", "5", "6"}));
    EXPECT_EQ(Read("long.spc")[0], c.line5) << c.length;
  }
  // A long wanted line still gives its leading number.
  dir.Write("moves/num.spc", MoveFile({"1", "2", "3", "4", "7" + std::string(300, ' '), "6"}));
  // The fifth read is the 7 and 98 spaces; the remaining spaces fall into later reads and cannot
  // disturb it.
  EXPECT_EQ(Read("num.spc")[0], 7);
}

TEST_F(PluginMoveFileTest, LinesPastTheEndOfTheFileGiveZero) {
  dir.Write("moves/short.spc", MoveFile({"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Read("short.spc"), (std::array<int32_t, 5>{5, 6, 0, 0, 0}));
  dir.Write("moves/nolf.spc", "1\n2\n3\n4\n5\n6\n7\n8\n9");
  EXPECT_EQ(Read("nolf.spc"), (std::array<int32_t, 5>{5, 6, 8, 9, 0}));
  dir.Write("moves/empty.spc", "");
  EXPECT_EQ(Read("empty.spc"), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
}

TEST_F(PluginMoveFileTest, MissingFilesAndFoldersGiveZero) {
  EXPECT_EQ(Read("nothere.spc"), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Read(""), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));  // the folder itself
  // Path setting 3 supplies the move folder, so changing it hides a.spc even though that file
  // exists under moves/.
  host.pathSettings[3] = Units("no such folder/");
  dir.Write("moves/a.spc", MoveFile(1, 2, 3, 4, 5));
  EXPECT_EQ(Read("a.spc"), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
}

TEST_F(PluginMoveFileTest, NamesThatLeaveTheMoveFolderAreNotRead) {
  // This file really exists one level above the move folder, so the zeros for "../secret.spc" come
  // from refusing the name, not from a failed open.
  dir.Write("secret.spc", MoveFile(1, 2, 3, 4, 5));
  dir.Write("moves/sub/ok.spc", MoveFile(1, 2, 3, 4, 5));
  EXPECT_EQ(Read("../secret.spc"), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Read(dir.path() + "secret.spc"), (std::array<int32_t, 5>{0, 0, 0, 0, 0}));
  EXPECT_EQ(Read("sub/ok.spc"), (std::array<int32_t, 5>{1, 2, 3, 4, 5}));
  const struct {
    const char* name;
    // Two dots count only as a whole path part, so "..a.spc" and "a..spc" stay inside. Both slash
    // directions separate parts, and a leading slash or a drive letter leaves the folder.
    bool leaves;
  } cases[] = {{"a.spc", false}, {"sub\\a.spc", false}, {"..a.spc", false}, {"a..spc", false},
               {"..", true},      {"../a.spc", true},    {"..\\a.spc", true}, {"sub/../../a.spc", true},
               {"/etc/a.spc", true}, {"\\a.spc", true},  {"C:\\a.spc", true}, {"c:a.spc", true}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(dv::LeavesMoveFolder(c.name), c.leaves) << c.name;
}

// Windows opens these names as devices wherever they stand, and the engine
// would wait on the read; here they are ordinary files, which shows that the
// name alone keeps them unread.
TEST_F(PluginMoveFileTest, DeviceNamesAreNotRead) {
  const std::array<int32_t, 5> kNotRead{0, 0, 0, 0, 0}, kRead{1, 2, 3, 4, 5};
  const struct {
    const char* name;
    // The expected rule: within a path part, the text before the first dot, less its trailing
    // spaces, is compared without regard to case. "lPt5  .x.spc" thus becomes "lPt5" and matches,
    // while a leading space or an extra letter or digit does not. A folder part counts too, as in
    // "Nul\\a.spc". The bytes B9 and B3 are superscript digits, which Windows accepts as port
    // numbers; B4 is not a digit.
    bool device;
  } cases[] = {
      {"COM1", true},          {"CON", true},          {"nul.spc", true},       {"LPT1.txt", true},
      {"AUX", true},           {"CONIN$", true},       {"COM1 .spc", true},     {"conout$.spc", true},
      {"Prn.", true},          {"com9.spc", true},     {"lPt5  .x.spc", true},  {"aux  ", true},
      {"sub/con.spc", true},   {"Nul\\a.spc", true},   {"com\xB9.spc", true},   {"LPT\xB3", true},
      {"com10.spc", false},    {"com0.spc", false},    {"lpt.spc", false},      {"console.spc", false},
      {"nul1.spc", false},     {"xcon.spc", false},    {"con_x.spc", false},    {" con.spc", false},
      {"conin.spc", false},    {"fire.spc", false},    {".spc", false},         {"sub/ok.spc", false},
      {"com\xB4.spc", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dv::NamesDevice(c.name), c.device) << c.name;
    dir.Write(std::string("moves/") + c.name, MoveFile(1, 2, 3, 4, 5));
    host.Clear();
    EXPECT_EQ(Read(c.name), c.device ? kNotRead : kRead) << c.name;
    // Both path settings are read even for a refused name, so the host sees the same calls either
    // way.
    EXPECT_THAT(host.calls, ElementsAre("ReadPathSetting(15)", "ReadPathSetting(3)")) << c.name;
  }
  EXPECT_FALSE(dv::NamesDevice(""));
}

// Only a regular file is read: a pipe (with or without a writer, which must
// not be waited for) and a folder count as files that cannot be opened.
TEST_F(PluginMoveFileTest, OnlyRegularFilesAreRead) {
  const std::array<int32_t, 5> kNotRead{0, 0, 0, 0, 0}, kRead{1, 2, 3, 4, 5};
  const std::string moves = dir.path() + "moves/";
  dir.Write("moves/a.spc", MoveFile(1, 2, 3, 4, 5));
  // The pipe has no writer yet, so a plain blocking open for reading would hang the test here.
  ASSERT_EQ(::mkfifo((moves + "pipe.spc").c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(moves + "folder.spc"));
  std::filesystem::create_symlink(moves + "a.spc", moves + "link.spc");
  std::filesystem::create_symlink(moves + "pipe.spc", moves + "pipelink.spc");

  EXPECT_EQ(Read("pipe.spc"), kNotRead);
  // Links are judged by what they point to: this one leads to the pipe and is refused, while
  // link.spc leads to a regular file and is read.
  EXPECT_EQ(Read("pipelink.spc"), kNotRead);
  EXPECT_EQ(Read("folder.spc"), kNotRead);
  EXPECT_EQ(Read("link.spc"), kRead);
  // With a move file's bytes waiting in the pipe.
  const int pipe = ::open((moves + "pipe.spc").c_str(), O_RDWR | O_NONBLOCK);
  // Opening for both reading and writing succeeds at once on Linux without another party, and the
  // open descriptor keeps the written bytes in the pipe.
  ASSERT_GE(pipe, 0);
  const std::string bytes = MoveFile(1, 2, 3, 4, 5);
  ASSERT_EQ(::write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  // Reading the pipe would now yield 1 to 5, so zeros prove that it was refused for its kind and
  // not for being empty.
  EXPECT_EQ(Read("pipe.spc"), kNotRead);
  ::close(pipe);
}

TEST_F(PluginMoveFileTest, BinaryContentNeverReadsPastTheBuffer) {
  std::string bytes;
  for (int round = 0; round < 40; ++round) {
    // 37 is odd, so each round holds all 256 byte values once, and the round number shifts where
    // the line breaks and zero bytes fall.
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>((b * 37 + round) & 0xFF));
  }
  dir.Write("moves/bin.spc", bytes);
  (void)Read("bin.spc");
  dir.Write("moves/zeros.spc", std::string("1\n2\n3\n4\n12\0" "34\n\0\0\0\n", 19));
  const auto values = Read("zeros.spc");
  EXPECT_EQ(values[0], 12);
  EXPECT_EQ(values[1], 0);
}

TEST_F(PluginMoveFileTest, TenMegabyteFilesAreReadOnlyAsFarAsNeeded) {
  dir.Write("moves/big.spc", std::string(10 * 1024 * 1024, '7'));
  // Read 5 is characters 397..495, 99 sevens: their low 32 bits.
  EXPECT_EQ(Read("big.spc")[0], 1908874353);
  // All five wanted lines come before the huge tail, which must not alter them.
  std::string lines = MoveFile(3, 4, 5, 1, 1);
  lines += std::string(10 * 1024 * 1024, 'x');
  dir.Write("moves/tail.spc", lines);
  EXPECT_EQ(Read("tail.spc"), (std::array<int32_t, 5>{3, 4, 5, 1, 1}));
}

// ---- getspecialmoves ----

class PluginMoveListTest : public PluginTest {
 protected:
  TempDir dir;
  void SetUp() override {
    SetUpRichWorld(host, dir);
    // Clears entries 1 to 6 of member 0, so that names from the shared setup cannot lengthen a
    // list that a test sets. The key is text kind, entry, member.
    for (int i = 1; i <= 6; ++i) host.characterTexts.erase({11, i, 0});
  }
  // Entries are numbered from 1, hence the i + 1.
  void SetMoves(int member, std::vector<std::string> names) {
    for (size_t i = 0; i < names.size(); ++i) host.SetCharacterText(11, static_cast<int>(i + 1), member, names[i]);
  }
};

TEST_F(PluginMoveListTest, ListsMarkedMovesWithoutGapsUnderTheLowerCaseWord) {
  dir.Write("moves/a.spc", MoveFile(0, 0, 0, 1, 0));
  dir.Write("moves/b.spc", MoveFile(0, 0, 0, 0, 1));
  dir.Write("moves/c.spc", MoveFile(0, 0, 0, 1, 1));
  dir.Write("moves/d.spc", MoveFile(0, 0, 0, 2, 1));
  SetMoves(1, {"a.spc", "b.spc", "c.spc", "d.spc"});
  host.SetCharacterText(11, 0, 1, "zero.spc");  // entry 0 is never read
  dir.Write("moves/zero.spc", MoveFile(0, 0, 0, 1, 1));

  EXPECT_EQ(Run("#getspecialmoves(MENU, Mage)"), 1);
  EXPECT_THAT(host.CallsTo("WriteTextVariable"),
              ElementsAre("WriteTextVariable(Mage[menuspecialmove]1$,a.spc)",
                          "WriteTextVariable(Mage[menuspecialmove]2$,c.spc)"));
  host.Clear();
  EXPECT_EQ(Run("#getspecialmoves(Battle, Mage)"), 1);
  EXPECT_THAT(host.CallsTo("WriteTextVariable"),
              ElementsAre("WriteTextVariable(Mage[battlespecialmove]1$,b.spc)",
                          "WriteTextVariable(Mage[battlespecialmove]2$,c.spc)",
                          "WriteTextVariable(Mage[battlespecialmove]3$,d.spc)"));
  // The fifth entry is read because only an entry without the ending tells the command that the
  // list is over.
  EXPECT_THAT(host.CallsTo("ReadCharacterText"),
              ElementsAre("ReadCharacterText(11,1,1)", "ReadCharacterText(11,2,1)", "ReadCharacterText(11,3,1)",
                          "ReadCharacterText(11,4,1)", "ReadCharacterText(11,5,1)"));
  EXPECT_THAT(host.CallsTo("LoadSpecialMoveFile"), IsEmpty());
}

// The ending is matched by case: "b.SPC" ends the list although its file exists, and the valid
// third entry is never asked for.
TEST_F(PluginMoveListTest, TheListStopsAtTheFirstEntryWithoutSpc) {
  dir.Write("moves/a.spc", MoveFile(0, 0, 0, 1, 1));
  dir.Write("moves/b.SPC", MoveFile(0, 0, 0, 1, 1));
  SetMoves(0, {"a.spc", "b.SPC", "a.spc"});
  EXPECT_EQ(Run("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), ElementsAre("WriteTextVariable(Hero[menuspecialmove]1$,a.spc)"));
  EXPECT_THAT(host.CallsTo("ReadCharacterText"), ElementsAre("ReadCharacterText(11,1,0)", "ReadCharacterText(11,2,0)"));
}

TEST_F(PluginMoveListTest, ReadsEntries1To200AtMost) {
  dir.Write("moves/a.spc", MoveFile(0, 0, 0, 1, 1));
  SetMoves(0, std::vector<std::string>(250, "a.spc"));
  EXPECT_EQ(Run("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_EQ(host.CallsTo("ReadCharacterText").back(), "ReadCharacterText(11,200,0)");
  EXPECT_EQ(host.CallsTo("WriteTextVariable").size(), 200u);
  // Two path settings for each of the 200 files; nothing is cached, even though every entry names
  // the same file.
  EXPECT_EQ(host.CallsTo("ReadPathSetting").size(), 400u);
}

TEST_F(PluginMoveListTest, AMoveWhoseFileIsMissingOrShortIsNotListed) {
  dir.Write("moves/yes.spc", MoveFile(0, 0, 0, 1, 1));
  dir.Write("moves/short.spc", MoveFile({"1", "2", "3", "4", "5", "6", "7", "8", "1"}));  // ends after line 9
  SetMoves(0, {"yes.spc", "gone.spc", "short.spc", "yes.spc"});
  EXPECT_EQ(Run("#getspecialmoves(battle, Hero)"), 1);
  EXPECT_THAT(host.CallsTo("WriteTextVariable"),
              ElementsAre("WriteTextVariable(Hero[battlespecialmove]1$,yes.spc)",
                          "WriteTextVariable(Hero[battlespecialmove]2$,yes.spc)"));
}

TEST_F(PluginMoveListTest, ALongLineShiftsTheCounting) {
  // Line 1 of 150 characters counts as two lines, so the 9th read is line 8.
  dir.Write("moves/long.spc", MoveFile({std::string(150, 'x'), "2", "3", "4", "5", "6", "7", "1", "0", "0"}));
  SetMoves(0, {"long.spc"});
  EXPECT_EQ(Run("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), ElementsAre("WriteTextVariable(Hero[menuspecialmove]1$,long.spc)"));
}

TEST_F(PluginMoveListTest, UnknownMembersAndWordsEndSilently) {
  dir.Write("moves/a.spc", MoveFile(0, 0, 0, 1, 1));
  SetMoves(0, {"a.spc"});
  // Member names are matched by case, so "hero" does not find Hero, although the list word accepts
  // any case.
  for (const char* line : {"#getspecialmoves(menu, hero)", "#getspecialmoves(menu, Nobody)",
                           "#getspecialmoves(item, Hero)", "#getspecialmoves(\"\", Hero)"}) {
    EXPECT_EQ(Run(line), 1);
  }
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), IsEmpty());
  // The word and the member are settled before any entry is read.
  EXPECT_THAT(host.CallsTo("ReadCharacterText"), IsEmpty());
  EXPECT_THAT(host.messages, IsEmpty());
}

}  // namespace
}  // namespace dvtest
