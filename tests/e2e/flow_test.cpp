// The wizard's decisions called directly: licence text, program folder,
// gradient, confirmation, shortcut rule, overwrite answers and the copy
// rules of the system-file step.
#include <gtest/gtest.h>

#include <deque>

#include "MODULE11.h"
#include "MODULE11_install.h"
#include "driver.h"
#include "eula.h"
#include "formkit.h"
#include "setup.h"

namespace {

using wiz::OverwriteAnswer;

// Calls the wizard's decisions directly and compares texts, colours, flags and files with what is
// expected. The text, folder, gradient and shortcut tests are plain input and output. The
// overwrite and system-file tests also work through variables of namespace wiz (the three folders,
// the overwrite flags, the file list), which outlive a test, so they have to be set before the
// call that reads them. Copies are made with real files in temporary folders, and a scripted
// question gives the answers a user would click.
TEST(FlowAgreementText, EveryLineClosedByCarriageReturnAndLineFeed) {
  struct Case {
    const char* name;
    std::string file;
    std::string box;
  } cases[] = {
      {"empty file", "", ""},
      {"two lines with CR LF", "one\r\ntwo\r\n", "one\r\ntwo\r\n"},
      {"last line without line end", "one\r\ntwo", "one\r\ntwo\r\n"},
      {"bare carriage returns", "one\rtwo\r", "one\r\ntwo\r\n"},
      {"blank line kept", "one\r\n\r\ntwo\r\n", "one\r\n\r\ntwo\r\n"},
      {"bare line feed is part of the line", "one\ntwo\r\n", "one\ntwo\r\n"},
      {"line feed after CR LF starts a line", "one\r\n\nx\r\n", "one\r\n\nx\r\n"},
      {"only a line end", "\r\n", "\r\n"},
  };
  // A carriage return ends a line and takes one line feed after it along. In "one\r\n\nx\r\n" the
  // second line feed therefore opens the next line, and "one\ntwo" stays a single line.
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::eula::AgreementText(c.file), c.box) << c.name;
  }
}

// A licence longer than the box is given: its whole lines up to the limit,
// then an empty line and the note that the rest is in eula.txt.
TEST(FlowAgreementText, ALongLicenceIsCutAfterALineEndAndSaysWhereTheRestIs) {
  // The shown text already ends with a line end, so the note's leading one makes the empty line
  // between them.
  const std::string note = std::string("\r\n") + wiz::eula::kLicenceCutNote + "\r\n";
  struct Case {
    const char* name;
    std::string file;
    // Counted in bytes of the file, not of the box: "one\r\ntwo" has 8 and fits a limit of 8,
    // though its box text has 10.
    size_t limit;
    std::string box;
  } cases[] = {
      {"within the limit: as always", "one\r\ntwo\r\n", 10, "one\r\ntwo\r\n"},
      {"exactly at the limit", "one\r\ntwo\r\n", 10, "one\r\ntwo\r\n"},
      {"only the last line feed beyond", "one\r\ntwo\r\n", 9, "one\r\ntwo\r\n"},
      {"last line without line end, exactly at the limit", "one\r\ntwo", 8, "one\r\ntwo\r\n"},
      {"cut after the last whole line", "one\r\ntwo\r\nthree\r\n", 12, "one\r\ntwo\r\n" + note},
      {"a line that reaches the limit is not shown", "one\r\ntwo\r\nthree\r\n", 15,
       "one\r\ntwo\r\n" + note},
      {"bare carriage returns end lines too", "one\rtwo\rthree\r", 9, "one\r\ntwo\r\n" + note},
      {"an empty line before the cut stays", "one\r\rtwo\r", 5, "one\r\n\r\n" + note},
      {"no line end within the limit: cut at the limit", "abcdefghij\r\n", 4, "abcd\r\n" + note},
      {"a zero byte ends what is shown", std::string("one\r\ntw\0o\r\nthree\r\n", 18), 12,
       "one\r\ntw\r\n" + note},
      {"zero bytes only", std::string(100, '\0'), 10, note},
  };
  // With limit 12 the three-line text is first cut to "one\r\ntwo\r\nth", then back to its last
  // line end, which drops "th". With limit 15 all of "three" fits but its line end does not, so it
  // goes too. In the zero-byte row the cut after a whole line still contains the zero, which then
  // shortens the second line to "tw".
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::eula::LicenceBoxText(c.file, c.limit), c.box) << c.name;
  }
}

TEST(FlowProgramFolder, EndsWithExactlyOneBackslash) {
  // In a drive's root the backslash is already part of the folder, so adding another without
  // looking would give two.
  EXPECT_EQ(wiz::setup::ProgramFolder("C:\\instwiz.exe"), "C:\\");
  EXPECT_EQ(wiz::setup::ProgramFolder("C:\\Medium\\Disk 1\\instwiz.exe"), "C:\\Medium\\Disk 1\\");
  EXPECT_EQ(wiz::setup::ProgramFolder("\\\\server\\share\\instwiz.exe"), "\\\\server\\share\\");
}

TEST(FlowGradient, BandsRunFromBlueToBlackOverlappingByOneRow) {
  EXPECT_EQ(wiz::setup::GradientBandColour(0), RGB(0, 0, 255));
  // The blue part is 255 minus the band's number: band 128 gives 127.
  EXPECT_EQ(wiz::setup::GradientBandColour(128), RGB(0, 0, 127));
  EXPECT_EQ(wiz::setup::GradientBandColour(255), RGB(0, 0, 0));

  wiz::form::WindowDC screen(nullptr);
  wiz::form::MemoryDC dc(screen.dc);
  // Larger than the painted area, so that the pixels just outside it, column 2001 and row 769, can
  // still be read. It is made from the screen's DC because a new memory DC holds a monochrome
  // bitmap, and a bitmap compatible with that would have no colours.
  wiz::form::Bitmap bitmap(CreateCompatibleBitmap(screen.dc, 2010, 780));
  // Declared after the bitmap and the DC, so its destructor runs before theirs; Windows does not
  // delete a bitmap that is still selected into a DC.
  wiz::form::ScopedSelect selected(dc.dc, bitmap.get());
  RECT all{0, 0, 2010, 780};
  // White does not occur in the gradient, so a pixel that is still white was not painted.
  wiz::form::Brush white(CreateSolidBrush(RGB(255, 255, 255)));
  FillRect(dc.dc, &all, white.get());
  wiz::setup::DrawGradient(dc.dc);

  struct Pixel {
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {0, 0, RGB(0, 0, 255)},      {2000, 0, RGB(0, 0, 255)},   {0, 2, RGB(0, 0, 255)},
      {0, 3, RGB(0, 0, 254)},      {1000, 5, RGB(0, 0, 254)},   {0, 6, RGB(0, 0, 253)},
      {0, 764, RGB(0, 0, 1)},      {0, 765, RGB(0, 0, 0)},      {2000, 768, RGB(0, 0, 0)},
      {2001, 0, RGB(255, 255, 255)}, {0, 769, RGB(255, 255, 255)},
  };
  // Band i starts at row 3 * i and is four rows high, and the next band paints over its last row.
  // Row 3 thus shows band 1 (254), row 764 band 254 (1), and the last band fills rows 765 to 768.
  // Neighbouring bands differ by one step of blue, so the check needs a screen with eight bits per
  // colour.
  for (const Pixel& p : pixels) {
    EXPECT_EQ(GetPixel(dc.dc, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
  }
}

TEST(FlowConfirmation, FolderFollowsTheQuestionAfterACarriageReturn) {
  EXPECT_EQ(wiz::ConfirmationText("C:\\Dravik2\\"),
            "Is This Information Correct?\rInstallation Directory: C:\\Dravik2\\");
}

TEST(FlowShortcutRule, DefaultFolderInAnyCaseOrUntouchedBox) {
  struct Case {
    const char* name;
    const char* defaultDest;
    const char* dest;
    bool edited;
    bool wanted;
  } cases[] = {
      {"default kept", "C:\\Dravik2\\", "C:\\Dravik2\\", true, true},
      {"default in other case", "C:\\Dravik2\\", "c:\\DRAVIK2\\", true, true},
      {"other folder, edited", "C:\\Dravik2\\", "D:\\Games\\", true, false},
      {"other folder, not edited", "C:\\Dravik2\\", "D:\\Games\\", false, true},
      {"default without backslash never equals", "C:\\Dravik2", "C:\\Dravik2\\", true, false},
      {"default without backslash, not edited", "C:\\Dravik2", "C:\\Dravik2\\", false, true},
  };
  // Shortcuts are wanted if the box was not edited or if both folders are equal apart from case.
  // The comparison is of text: "C:\\Dravik2" and "C:\\Dravik2\\" name the same folder but differ,
  // so an edited box gives no shortcuts there.
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::ShortcutsWanted(c.defaultDest, c.dest, c.edited), c.wanted) << c.name;
  }
}

TEST(FlowOverwritePrompt, TextNamesTheFileAsPassed) {
  EXPECT_EQ(wiz::OverwritePromptFor("a.dll"),
            "The file a.dll already exists on your system.  It may be an outdated version.  You "
            "may choose not to re-install the file.  If you do not re-install, and the software "
            "produces strange errors, run setup again and choose to overwrite this file.  Setup "
            "will automatically reloacte the file into your installation folder if you select No.");
}

TEST(FlowOverwriteAnswers, SetTheFlagsOfTheirButton) {
  struct Case {
    OverwriteAnswer answer;
    // Some rows start with flags set, to show what an answer clears: No resets OverwriteThis, and
    // NoToAll resets both overwrite flags before SkipAll counts. Closed leaves even the mixed
    // state {1, 0, 1} as it was.
    int before[3];  // OverwriteThis, OverwriteAll, SkipAll
    int after[3];
  } cases[] = {
      {OverwriteAnswer::Yes, {0, 0, 0}, {1, 0, 0}},
      {OverwriteAnswer::YesToAll, {0, 0, 0}, {1, 1, 0}},
      {OverwriteAnswer::No, {1, 0, 0}, {0, 0, 0}},
      {OverwriteAnswer::NoToAll, {1, 1, 0}, {0, 0, 1}},
      {OverwriteAnswer::Closed, {0, 0, 0}, {0, 0, 0}},
      {OverwriteAnswer::Closed, {1, 0, 1}, {1, 0, 1}},
  };
  for (const Case& c : cases) {
    wiz::OverwriteThis = c.before[0];
    wiz::OverwriteAll = c.before[1];
    wiz::SkipAll = c.before[2];
    wiz::ApplyOverwriteAnswer(c.answer);
    EXPECT_EQ(wiz::OverwriteThis, c.after[0]) << static_cast<int>(c.answer);
    EXPECT_EQ(wiz::OverwriteAll, c.after[1]) << static_cast<int>(c.answer);
    EXPECT_EQ(wiz::SkipAll, c.after[2]) << static_cast<int>(c.answer);
  }
}

// Answers from a list and remembers what it was asked.
struct ScriptedQuestion : wiz::OverwriteQuestion {
  std::deque<OverwriteAnswer> answers;
  // Its length is the number of prompts shown, which tells whether a "to all" answer really
  // stopped the questions.
  std::vector<std::string> asked;
  OverwriteAnswer Ask(const std::string& promptText) override {
    asked.push_back(promptText);
    // An unexpected extra question gets an answer instead of reading from an empty deque, which is
    // undefined; the test then notices it by the length of asked.
    if (answers.empty()) return OverwriteAnswer::Closed;
    OverwriteAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

class FlowCopyWithOverwritePrompt : public ::testing::Test {
 protected:
  // Has to stay above the three paths: members are initialised in the order of their declaration,
  // and the paths are built from root.
  drv::TempFolder root{"dvflow"};
  // The closing backslash is needed, because the tests append file names directly.
  std::string source = root / "source\\";
  std::string system = root / "system\\";
  std::string dest = root / "dest\\";

  // Runs before each test and is called again by the test that loops over answers. It renews the
  // source files and flags but leaves files in system and dest alone.
  void SetUp() override {
    drv::MakeFolders(source);
    drv::MakeFolders(system);
    drv::MakeFolders(dest);
    wiz::SourceFolder = source;
    wiz::DestFolder = dest;
    wiz::SystemFolder = system;
    wiz::OverwriteThis = wiz::OverwriteAll = wiz::SkipAll = 0;
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
      // The content carries origin and name, so "new a.dll" found in a folder proves which file
      // was copied there.
      drv::WriteFile(source + name, std::string("new ") + name);
    }
  }

  std::string Read(const std::string& path) { return drv::ReadFile(path).value_or("<missing>"); }
};

TEST_F(FlowCopyWithOverwritePrompt, AbsentTargetIsCopiedWithoutAsking) {
  ScriptedQuestion q;
  wiz::SkipAll = 1;  // flags play no part when there is nothing to overwrite
  wiz::CopyWithOverwritePrompt("a.dll", system + "a.dll", q);
  EXPECT_TRUE(q.asked.empty());
  EXPECT_EQ(Read(system + "a.dll"), "new a.dll");
  EXPECT_FALSE(drv::PathExists(dest + "a.dll"));
}

TEST_F(FlowCopyWithOverwritePrompt, AnswersDecideWhereEachFileGoes) {
  struct Case {
    const char* name;
    std::vector<OverwriteAnswer> answers;
    // Number of questions for three files. In "yes, then no to all" the second answer also settles
    // c.dll, so two are asked.
    size_t prompts;
    bool inSystem[3];  // the new file replaced the system copy
  } cases[] = {
      {"yes each time", {OverwriteAnswer::Yes, OverwriteAnswer::Yes, OverwriteAnswer::Yes}, 3, {true, true, true}},
      {"no each time", {OverwriteAnswer::No, OverwriteAnswer::No, OverwriteAnswer::No}, 3, {false, false, false}},
      {"yes to all at once", {OverwriteAnswer::YesToAll}, 1, {true, true, true}},
      {"no to all at once", {OverwriteAnswer::NoToAll}, 1, {false, false, false}},
      {"closed each time", {OverwriteAnswer::Closed, OverwriteAnswer::Closed, OverwriteAnswer::Closed}, 3, {false, false, false}},
      {"yes, then no to all", {OverwriteAnswer::Yes, OverwriteAnswer::NoToAll}, 2, {true, false, false}},
      {"no, then yes to all", {OverwriteAnswer::No, OverwriteAnswer::YesToAll}, 2, {false, true, true}},
  };
  const char* names[] = {"a.dll", "b.dll", "c.dll"};
  for (const Case& c : cases) {
    // Clears the flags that a "to all" answer of the previous case left set; otherwise the next
    // case would not be asked at all. The loop below then restores the old system files and
    // empties the destination.
    SetUp();
    for (const char* n : names) {
      drv::WriteFile(system + n, std::string("old ") + n);
      DeleteFileA((dest + n).c_str());
    }
    ScriptedQuestion q;
    q.answers.assign(c.answers.begin(), c.answers.end());
    for (const char* n : names) wiz::CopyWithOverwritePrompt(n, system + n, q);
    // Asserted, because the next line reads the first element, which does not exist if nothing was
    // asked.
    ASSERT_EQ(q.asked.size(), c.prompts) << c.name;
    EXPECT_EQ(q.asked[0], wiz::OverwritePromptFor("a.dll")) << c.name;
    for (int i = 0; i < 3; ++i) {
      const std::string n = names[i];
      if (c.inSystem[i]) {
        EXPECT_EQ(Read(system + n), "new " + n) << c.name << " " << n;
        EXPECT_FALSE(drv::PathExists(dest + n)) << c.name << " " << n;
      } else {
        // A file that is not overwritten is not lost: the system copy stays old and the new one
        // goes to the destination. Closing the question has the same effect as No here, since all
        // flags start at 0.
        EXPECT_EQ(Read(system + n), "old " + n) << c.name << " " << n;
        EXPECT_EQ(Read(dest + n), "new " + n) << c.name << " " << n;
      }
    }
  }
}

TEST_F(FlowCopyWithOverwritePrompt, NoReplacesAnOlderFileInTheDestination) {
  drv::WriteFile(system + "a.dll", "old");
  drv::WriteFile(dest + "a.dll", "stale");
  ScriptedQuestion q;
  q.answers = {OverwriteAnswer::No};
  wiz::CopyWithOverwritePrompt("a.dll", system + "a.dll", q);
  EXPECT_EQ(Read(dest + "a.dll"), "new a.dll");
}

TEST_F(FlowCopyWithOverwritePrompt, MissingSourceChangesNothing) {
  drv::WriteFile(system + "gone.dll", "old");
  ScriptedQuestion q;
  // Even with consent to overwrite, the old file has to survive when there is nothing to copy.
  q.answers = {OverwriteAnswer::Yes};
  wiz::CopyWithOverwritePrompt("gone.dll", system + "gone.dll", q);
  EXPECT_EQ(Read(system + "gone.dll"), "old");
}

TEST_F(FlowCopyWithOverwritePrompt, RuntimeEntryGoesToTheDestinationInAnyCase) {
  struct Case {
    const char* name;
    bool runtimePresent;
    // Order matters: in the row without the runtime, a.dll stands before it and is copied, while
    // b.dll after it is not, because the failed runtime copy ends the whole step.
    std::vector<std::string> entries;
    std::vector<std::string> inSystem;
    std::vector<std::string> notInSystem;
    bool runtimeInDest;
  } cases[] = {
      {"upper case entry", true, {"a.dll", "VBRUN60.EXE", "b.dll"}, {"a.dll", "b.dll"}, {"VBRun60.exe"}, true},
      {"mixed case entry", true, {"vbRun60.Exe"}, {}, {"VBRun60.exe", "vbRun60.Exe"}, true},
      {"leading blank is an ordinary name", true, {" VBRun60.exe"}, {" VBRun60.exe"}, {}, false},
      {"missing runtime ends the step", false, {"a.dll", "VBRun60.exe", "b.dll"}, {"a.dll"}, {"b.dll"}, false},
      {"empty list copies nothing", true, {}, {}, {"a.dll"}, false},
  };
  for (const Case& c : cases) {
    // A new, empty folder for each case: no target exists yet, so no overwrite question comes up,
    // and files of an earlier case cannot satisfy the checks.
    drv::TempFolder folder{"dvsys"};
    wiz::SourceFolder = source;
    wiz::SystemFolder = folder.path();
    wiz::DestFolder = dest;
    // The destination is shared by all cases, so a runtime left by the previous one would be
    // mistaken for a fresh copy.
    DeleteFileA((dest + "VBRun60.exe").c_str());
    DeleteFileA((source + "VBRun60.exe").c_str());
    if (c.runtimePresent) drv::WriteFile(source + "VBRun60.exe", "runtime");
    // With the leading blank this is a different file. Its own content would show up in the last
    // check if it were taken for the runtime.
    drv::WriteFile(source + " VBRun60.exe", "blank runtime");
    // Index of the last entry, not a count: two entries give 1, an empty list gives -1. It also
    // shuts out names that a longer earlier case left in the higher slots of the list.
    wiz::SystemFileLast = static_cast<int>(c.entries.size()) - 1;
    for (size_t k = 0; k < c.entries.size(); ++k) wiz::SystemFileList[k] = c.entries[k];
    wiz::CopySystemFiles();
    for (const std::string& n : c.inSystem) EXPECT_TRUE(drv::PathExists(folder / n)) << c.name << " " << n;
    for (const std::string& n : c.notInSystem) EXPECT_FALSE(drv::PathExists(folder / n)) << c.name << " " << n;
    EXPECT_EQ(drv::PathExists(dest + "VBRun60.exe"), c.runtimeInDest) << c.name;
    if (c.runtimeInDest) {
      EXPECT_EQ(Read(dest + "VBRun60.exe"), "runtime") << c.name;
    }
  }
}

}  // namespace
