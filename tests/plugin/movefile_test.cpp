// Reading special-move files, and getspecialmoves.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>

#include "plugin_test.h"
#include "scripted_world.h"

namespace dvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// What the plug-in read from a move file, as far as its commands show it:
// lines 5, 6 and 8 through usespecialmove (what the target loses from its
// health, what the source pays, what the target loses from its power), and
// lines 9 and 10 through getspecialmoves, which lists a move whose line reads 1.
struct MoveReading {
  int64_t power = 0;
  int64_t cost = 0;
  int64_t drain = 0;
  bool menu = false;
  bool battle = false;
  bool operator==(const MoveReading&) const = default;
};

std::ostream& operator<<(std::ostream& out, const MoveReading& r) {
  return out << "{power " << r.power << ", cost " << r.cost << ", drain " << r.drain << ", menu "
             << r.menu << ", battle " << r.battle << "}";
}

constexpr MoveReading kNotRead{};
constexpr MoveReading kRead{1, 2, 3, true, true};  // MoveFile(1, 2, 3, 1, 1)

// Hero (party 0) uses the move named by move$ on the Orc (enemy 0).
class PluginMoveFileTest : public PluginTest {
 protected:
  TempDir dir;
  void SetUp() override {
    PointMoveFolderAt(host, dir);
    host.SetPartyHandle(0, "Hero");
    host.SetEnemyHandle(0, "Orc");
    host.SetCharacterText(CharacterText::kPowerVariable, 0, 0, "hero_sp!");
    host.SetCharacterText(CharacterText::kMaxPowerVariable, 0, 0, "hero_maxsp!");
  }

  // fileName must hold ".spc": neither command reads any other name.
  MoveReading Read(const std::string& fileName) {
    // A value v >= 0 shows as the loss from INT32_MAX (the loss from 0 is
    // cut to 0), v < 0 as the gain from 0 (the result from INT32_MAX is cut
    // at the maximum): their sum is v, for every v above INT32_MIN.
    const std::array<int64_t, 3> high = Losses(fileName, INT32_MAX);
    const std::array<int64_t, 3> low = Losses(fileName, 0);
    return {high[0] + low[0], high[1] + low[1], high[2] + low[2], Listed(fileName, "menu"),
            Listed(fileName, "battle")};
  }

 private:
  // The Orc's health and power and the Hero's power all start at `start`,
  // every maximum at INT32_MAX; what each lost to the move.
  std::array<int64_t, 3> Losses(const std::string& fileName, int32_t start) {
    host.SetText("move$", fileName);
    Enemy& orc = host.enemies[0];
    orc.numbers[EnemyNumber::kHealth] = orc.numbers[EnemyNumber::kPower] = start;
    orc.numbers[EnemyNumber::kMaxHealth] = orc.numbers[EnemyNumber::kMaxPower] = INT32_MAX;
    host.SetNumber("hero_sp!", start);
    host.SetNumber("hero_maxsp!", INT32_MAX);
    host.Clear();
    EXPECT_EQ(Run("#usespecialmove(Hero, move$, Orc)"), 1) << fileName;
    EXPECT_THAT(host.CallsTo("LoadSpecialMoveFile"), ElementsAre("LoadSpecialMoveFile(" + Printable(Units(fileName)) + ")"));
    ExpectFolderAskedOnce(fileName);
    return {int64_t{start} - orc.numbers[EnemyNumber::kHealth], int64_t{start} - static_cast<int64_t>(host.Number("hero_sp!")),
            int64_t{start} - orc.numbers[EnemyNumber::kPower]};
  }

  bool Listed(const std::string& fileName, const std::string& context) {
    host.SetCharacterText(CharacterText::kSpecialMoveFile, 1, 0, fileName);
    const std::string variable = "Hero[" + context + "specialmove]1$";
    host.texts.erase(Units(variable));
    host.Clear();
    EXPECT_EQ(Run("#getspecialmoves(" + context + ", Hero)"), 1) << fileName;
    ExpectFolderAskedOnce(fileName);
    return host.HasText(variable);
  }

  // The folder is asked for once per reading, whether or not the file is read.
  void ExpectFolderAskedOnce(const std::string& fileName) {
    EXPECT_THAT(host.CallsTo("ReadPathSetting"), ElementsAre("ReadPathSetting(GameFolder)", "ReadPathSetting(MoveFolder)"))
        << fileName;
  }
};

TEST_F(PluginMoveFileTest, ReadsTheWantedLinesAsIntegers) {
  dir.Write("moves/a.spc", MoveFile({"1", "2", "3", "4", "  -15 points", "+6", "7", "8x", "1", "0\r", "11"}));
  EXPECT_EQ(Read("a.spc"), (MoveReading{-15, 6, 8, true, false}));
}

TEST_F(PluginMoveFileTest, LinesLongerThan99CharactersCountAsSeveral) {
  const struct {
    size_t length;  // of line 1, before its line break
    int32_t line5;  // what is read as line 5
  } cases[] = {{98, 5}, {99, 4}, {150, 4}, {197, 4}, {198, 3}, {199, 3}, {500, 0}};
  for (const auto& c : cases) {
    dir.Write("moves/long.spc", MoveFile({std::string(c.length, 'a'), "2", "3", "4", "5", "6"}));
    EXPECT_EQ(Read("long.spc").power, c.line5) << c.length;
  }
  // A long wanted line still gives its leading number.
  dir.Write("moves/num.spc", MoveFile({"1", "2", "3", "4", "7" + std::string(300, ' '), "6"}));
  EXPECT_EQ(Read("num.spc").power, 7);
}

TEST_F(PluginMoveFileTest, LinesPastTheEndOfTheFileGiveZero) {
  dir.Write("moves/short.spc", MoveFile({"1", "2", "3", "4", "5", "6"}));
  EXPECT_EQ(Read("short.spc"), (MoveReading{5, 6, 0, false, false}));
  dir.Write("moves/nolf.spc", "1\n2\n3\n4\n5\n6\n7\n8\n1");
  EXPECT_EQ(Read("nolf.spc"), (MoveReading{5, 6, 8, true, false}));
  dir.Write("moves/empty.spc", "");
  EXPECT_EQ(Read("empty.spc"), kNotRead);
}

TEST_F(PluginMoveFileTest, MissingFilesAndFoldersGiveZero) {
  EXPECT_EQ(Read("nothere.spc"), kNotRead);
  dir.Write("moves/a.spc", MoveFile(1, 2, 3, 1, 1));
  EXPECT_EQ(Read("a.spc"), kRead);
  host.pathSettings[PathSetting::kMoveFolder] = Units("no such folder/");
  EXPECT_EQ(Read("a.spc"), kNotRead);
}

// Here backslashes and drive colons are ordinary characters of a file name,
// so each name below reaches an existing file when joined to the folder: the
// name alone keeps the ones that would leave it on Windows unread.
TEST_F(PluginMoveFileTest, NamesThatLeaveTheMoveFolderAreNotRead) {
  const struct {
    std::string name;
    std::string reached;  // what folder + name opens, relative to the game folder
    bool leaves;
  } cases[] = {
      {"a.spc", "moves/a.spc", false},           {"sub\\a.spc", "moves/sub\\a.spc", false},
      {"..a.spc", "moves/..a.spc", false},       {"a..spc", "moves/a..spc", false},
      {"sub/ok.spc", "moves/sub/ok.spc", false}, {"../a.spc", "a.spc", true},
      {"..\\a.spc", "moves/..\\a.spc", true},    {"sub/../../a.spc", "a.spc", true},
      {"/etc/a.spc", "moves/etc/a.spc", true},   {"\\a.spc", "moves/\\a.spc", true},
      {"C:\\a.spc", "moves/C:\\a.spc", true},    {"c:a.spc", "moves/c:a.spc", true},
      {dir.path() + "secret.spc", "moves" + dir.path() + "secret.spc", true},
  };
  for (const auto& c : cases) dir.Write(c.reached, MoveFile(1, 2, 3, 1, 1));
  for (const auto& c : cases) EXPECT_EQ(Read(c.name), c.leaves ? kNotRead : kRead) << c.name;
}

// Windows opens these names as devices wherever they stand, and the engine
// would wait on the read; here they are ordinary files, which shows that the
// name alone keeps them unread.
TEST_F(PluginMoveFileTest, DeviceNamesAreNotRead) {
  const struct {
    const char* name;
    bool device;
  } cases[] = {
      {"COM1.spc", true},      {"CON.spc", true},      {"nul.spc", true},       {"LPT1.txt.spc", true},
      {"AUX.spc", true},       {"CONIN$.spc", true},   {"COM1 .spc", true},     {"conout$.spc", true},
      {"Prn..spc", true},      {"com9.spc", true},     {"lPt5  .x.spc", true},  {"aux  .spc", true},
      {"sub/con.spc", true},   {"Nul\\a.spc", true},   {"com\xB9.spc", true},   {"LPT\xB3.spc", true},
      {"com10.spc", false},    {"com0.spc", false},    {"lpt.spc", false},      {"console.spc", false},
      {"nul1.spc", false},     {"xcon.spc", false},    {"con_x.spc", false},    {" con.spc", false},
      {"conin.spc", false},    {"fire.spc", false},    {".spc", false},         {"sub/ok.spc", false},
      {"com\xB4.spc", false},
  };
  for (const auto& c : cases) {
    dir.Write(std::string("moves/") + c.name, MoveFile(1, 2, 3, 1, 1));
    EXPECT_EQ(Read(c.name), c.device ? kNotRead : kRead) << c.name;
  }
}

// Only a regular file is read: a pipe (with or without a writer, which must
// not be waited for) and a folder count as files that cannot be opened.
TEST_F(PluginMoveFileTest, OnlyRegularFilesAreRead) {
  const std::string moves = dir.path() + "moves/";
  dir.Write("moves/a.spc", MoveFile(1, 2, 3, 1, 1));
  ASSERT_EQ(::mkfifo((moves + "pipe.spc").c_str(), 0600), 0);
  ASSERT_TRUE(std::filesystem::create_directory(moves + "folder.spc"));
  std::filesystem::create_symlink(moves + "a.spc", moves + "link.spc");
  std::filesystem::create_symlink(moves + "pipe.spc", moves + "pipelink.spc");

  EXPECT_EQ(Read("pipe.spc"), kNotRead);
  EXPECT_EQ(Read("pipelink.spc"), kNotRead);
  EXPECT_EQ(Read("folder.spc"), kNotRead);
  EXPECT_EQ(Read("link.spc"), kRead);
  // With a move file's bytes waiting in the pipe.
  const int pipe = ::open((moves + "pipe.spc").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(pipe, 0);
  const std::string bytes = MoveFile(1, 2, 3, 1, 1);
  ASSERT_EQ(::write(pipe, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  EXPECT_EQ(Read("pipe.spc"), kNotRead);
  ::close(pipe);
}

TEST_F(PluginMoveFileTest, BinaryContentNeverReadsPastTheBuffer) {
  std::string bytes;
  for (int round = 0; round < 40; ++round) {
    for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>((b * 37 + round) & 0xFF));
  }
  dir.Write("moves/bin.spc", bytes);
  (void)Read("bin.spc");
  dir.Write("moves/zeros.spc", std::string("1\n2\n3\n4\n12\0" "34\n\0\0\0\n", 19));
  const MoveReading reading = Read("zeros.spc");
  EXPECT_EQ(reading.power, 12);
  EXPECT_EQ(reading.cost, 0);
}

TEST_F(PluginMoveFileTest, TenMegabyteFilesAreReadOnlyAsFarAsNeeded) {
  dir.Write("moves/big.spc", std::string(10 * 1024 * 1024, '7'));
  // Read 5 is characters 397..495, 99 sevens: their low 32 bits.
  EXPECT_EQ(Read("big.spc").power, 1908874353);
  std::string lines = MoveFile(3, 4, 5, 1, 1);
  lines += std::string(10 * 1024 * 1024, 'x');
  dir.Write("moves/tail.spc", lines);
  EXPECT_EQ(Read("tail.spc"), (MoveReading{3, 4, 5, true, true}));
}

// ---- getspecialmoves ----

class PluginMoveListTest : public PluginTest {
 protected:
  TempDir dir;
  void SetUp() override {
    SetUpRichWorld(host, dir);
    for (int i = 1; i <= 6; ++i) host.characterTexts.erase({CharacterText::kSpecialMoveFile, i, 0});
  }
  void SetMoves(int member, std::vector<std::string> names) {
    for (size_t i = 0; i < names.size(); ++i) host.SetCharacterText(CharacterText::kSpecialMoveFile, static_cast<int>(i + 1), member, names[i]);
  }
};

TEST_F(PluginMoveListTest, ListsMarkedMovesWithoutGapsUnderTheLowerCaseWord) {
  dir.Write("moves/a.spc", MoveFile(0, 0, 0, 1, 0));
  dir.Write("moves/b.spc", MoveFile(0, 0, 0, 0, 1));
  dir.Write("moves/c.spc", MoveFile(0, 0, 0, 1, 1));
  dir.Write("moves/d.spc", MoveFile(0, 0, 0, 2, 1));
  SetMoves(1, {"a.spc", "b.spc", "c.spc", "d.spc"});
  host.SetCharacterText(CharacterText::kSpecialMoveFile, 0, 1, "zero.spc");  // entry 0 is never read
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
  EXPECT_THAT(host.CallsTo("ReadCharacterText"),
              ElementsAre("ReadCharacterText(SpecialMoveFile,1,1)", "ReadCharacterText(SpecialMoveFile,2,1)", "ReadCharacterText(SpecialMoveFile,3,1)",
                          "ReadCharacterText(SpecialMoveFile,4,1)", "ReadCharacterText(SpecialMoveFile,5,1)"));
  EXPECT_THAT(host.CallsTo("LoadSpecialMoveFile"), IsEmpty());
}

TEST_F(PluginMoveListTest, TheListStopsAtTheFirstEntryWithoutSpc) {
  dir.Write("moves/a.spc", MoveFile(0, 0, 0, 1, 1));
  dir.Write("moves/b.SPC", MoveFile(0, 0, 0, 1, 1));
  SetMoves(0, {"a.spc", "b.SPC", "a.spc"});
  EXPECT_EQ(Run("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), ElementsAre("WriteTextVariable(Hero[menuspecialmove]1$,a.spc)"));
  EXPECT_THAT(host.CallsTo("ReadCharacterText"), ElementsAre("ReadCharacterText(SpecialMoveFile,1,0)", "ReadCharacterText(SpecialMoveFile,2,0)"));
}

TEST_F(PluginMoveListTest, ReadsEntries1To200AtMost) {
  dir.Write("moves/a.spc", MoveFile(0, 0, 0, 1, 1));
  SetMoves(0, std::vector<std::string>(250, "a.spc"));
  EXPECT_EQ(Run("#getspecialmoves(menu, Hero)"), 1);
  EXPECT_EQ(host.CallsTo("ReadCharacterText").back(), "ReadCharacterText(SpecialMoveFile,200,0)");
  EXPECT_EQ(host.CallsTo("WriteTextVariable").size(), 200u);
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
  for (const char* line : {"#getspecialmoves(menu, hero)", "#getspecialmoves(menu, Nobody)",
                           "#getspecialmoves(item, Hero)", "#getspecialmoves(\"\", Hero)"}) {
    EXPECT_EQ(Run(line), 1);
  }
  EXPECT_THAT(host.CallsTo("WriteTextVariable"), IsEmpty());
  EXPECT_THAT(host.CallsTo("ReadCharacterText"), IsEmpty());
  EXPECT_THAT(host.messages, IsEmpty());
}

}  // namespace
}  // namespace dvtest
