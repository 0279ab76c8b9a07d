// The wizard's decisions called directly: licence text, program folder,
// gradient, confirmation, shortcut rule, the copy rules of the system-file
// step, the destination checks and the closing message. The overwrite
// policy on its own: installation_test.cpp.
#include <gtest/gtest.h>

#include <deque>

#include "driver.h"
#include "forms/formkit.h"
#include "forms/setup.h"
#include "modules/install_failures.h"
#include "modules/licence_text.h"
#include "modules/MODULE11.h"
#include "modules/MODULE11_install.h"

namespace {

using wiz::OverwriteAnswer;

// A carriage return ends a line, a line feed straight after it belongs to the same line end, and a
// missing last line end is added. A line feed anywhere else is ordinary text. So "one\r\n\nx\r\n"
// comes back unchanged: the first pair closes "one", and the second line is "\nx".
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
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::AgreementText(c.file), c.box) << c.name;
  }
}

// A licence longer than the box is given: its whole lines up to the limit,
// then an empty line and the note that the rest is in eula.txt.
TEST(FlowAgreementText, ALongLicenceIsCutAfterALineEndAndSaysWhereTheRestIs) {
  // The cut text already ends in a line end, so the leading "\r\n" here is what makes the empty
  // line before the note. When nothing at all can be shown, as with zero bytes only, the box
  // starts with that empty line.
  const std::string note = std::string("\r\n") + wiz::kLicenceCutNote + "\r\n";
  struct Case {
    const char* name;
    std::string file;
    // The limit counts bytes of the file, not of the box, where each bare carriage return grows to
    // two characters. "one\r\ntwo\r\n" has 10 bytes, so a limit of 9 drops only the last line feed
    // and the text still counts as whole. With "three\r\n" after it, a limit of 15 ends just
    // before the carriage return that would close "three", so that line is left out.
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
  // The case with a zero byte gives its length, 18, because a std::string built from the bare
  // literal would end at the zero and the case would test nothing beyond "tw".
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::LicenceBoxText(c.file, c.limit), c.box) << c.name;
  }
}

// Everything up to and including the last backslash is kept. File names are appended to folders
// directly, so the backslash has to be there, and for a program in a drive's root the one in "C:\"
// must not be doubled.
TEST(FlowProgramFolder, EndsWithExactlyOneBackslash) {
  EXPECT_EQ(wiz::ProgramFolder("C:\\instwiz.exe"), "C:\\");
  EXPECT_EQ(wiz::ProgramFolder("C:\\Medium\\Disk 1\\instwiz.exe"), "C:\\Medium\\Disk 1\\");
  EXPECT_EQ(wiz::ProgramFolder("\\\\server\\share\\instwiz.exe"), "\\\\server\\share\\");
}

// Band i has the blue value 255 - i, so band 128 gives 127 and band 255 is black. The pixel table
// below checks where those bands land.
TEST(FlowGradient, BandsRunFromBlueToBlackOverlappingByOneRow) {
  EXPECT_EQ(wiz::setup::GradientBandColour(0), RGB(0, 0, 255));
  EXPECT_EQ(wiz::setup::GradientBandColour(128), RGB(0, 0, 127));
  EXPECT_EQ(wiz::setup::GradientBandColour(255), RGB(0, 0, 0));

  wiz::form::WindowDC screen(nullptr);
  wiz::form::MemoryDC dc(screen.dc);
  // The bitmap is made from the screen's DC because a new memory DC holds a one-pixel monochrome
  // bitmap, and a bitmap compatible with that would have no colours. It is a little larger than
  // the painted area, so that the right and bottom edges can be checked as well.
  wiz::form::Bitmap bitmap(CreateCompatibleBitmap(screen.dc, 2010, 780));
  // Locals are destroyed in reverse order, so this selection goes before the bitmap does. GDI does
  // not delete a bitmap that is still selected into a DC.
  wiz::form::ScopedSelect selected(dc.dc, bitmap.get());
  RECT all{0, 0, 2010, 780};
  wiz::form::Brush white(CreateSolidBrush(RGB(255, 255, 255)));
  // The contents of a new bitmap are not defined. White occurs in no band, so a pixel that is
  // still white was not painted.
  FillRect(dc.dc, &all, white.get());
  wiz::setup::DrawGradient(dc.dc);

  // Band i starts at row 3 * i and is four rows high, and the next band paints over its last row.
  // Row 3 therefore shows 254 and row 6 shows 253. The last band starts at 765 and has nothing
  // after it, so it keeps all four rows, 765 to 768, and row 769 is white. Across, columns 0 to
  // 2000 are painted and 2001 is not.
  struct Pixel {
    int x, y;
    COLORREF colour;
  } pixels[] = {
      {0, 0, RGB(0, 0, 255)},      {2000, 0, RGB(0, 0, 255)},   {0, 2, RGB(0, 0, 255)},
      {0, 3, RGB(0, 0, 254)},      {1000, 5, RGB(0, 0, 254)},   {0, 6, RGB(0, 0, 253)},
      {0, 764, RGB(0, 0, 1)},      {0, 765, RGB(0, 0, 0)},      {2000, 768, RGB(0, 0, 0)},
      {2001, 0, RGB(255, 255, 255)}, {0, 769, RGB(255, 255, 255)},
  };
  for (const Pixel& p : pixels) {
    EXPECT_EQ(GetPixel(dc.dc, p.x, p.y), p.colour) << "at " << p.x << "," << p.y;
  }
}

// The line break is a bare carriage return, as in the closing message, and the folder is shown
// with its trailing backslash.
TEST(FlowConfirmation, FolderFollowsTheQuestionAfterACarriageReturn) {
  EXPECT_EQ(wiz::ConfirmationText("C:\\Dravik2\\"),
            "Is This Information Correct?\rInstallation Directory: C:\\Dravik2\\");
}

// The parts of the message have a fixed order: the record, then the archive, then the files. At
// most ten files are named and the rest only counted. A name over 60 characters is cut to 57 plus
// "...", which makes 60 again. Carriage returns, line feeds and tabs in a name become "?", since a
// carriage return in it would otherwise look like the start of another entry.
TEST(FlowClosingMessage, SaysWhatWasNotInstalled) {
  // Two more than the ten that are named, so the message has to end in "and 2 more" while its
  // heading still says 12.
  std::vector<std::string> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back(std::string("f").append(std::to_string(i)).append(".dll"));
  struct Case {
    const char* name;
    std::vector<std::string> notInstalled;
    const char* unreadableArchive;
    std::string message;
    // The temporary folder whose record could not be written, and the system's reason ("": it is full).
    const char* recordFolder = nullptr;
    // This and the folder have defaults so that rows without a record error can leave both out. A
    // null folder means that RecordNotWritten is not called for the row.
    const char* recordReason = "";
  } cases[] = {
      {"nothing failed", {}, nullptr, "Setup Complete!!!"},
      {"one file", {"data/maps/start.map"}, nullptr,
       "Setup Not Complete!!!\r1 file was not installed:\rdata/maps/start.map"},
      {"two files", {"a.dll", "Dravik.exe"}, nullptr,
       "Setup Not Complete!!!\r2 files were not installed:\ra.dll\rDravik.exe"},
      {"archive unreadable", {}, "zip.zip",
       "Setup Not Complete!!!\rzip.zip could not be read: nothing was unpacked from it."},
      {"archive unreadable and a shared file", {"VBRun60.exe"}, "zip.zip",
       "Setup Not Complete!!!\rzip.zip could not be read: nothing was unpacked from it.\r"
       "1 file was not installed:\rVBRun60.exe"},
      {"ten named, two more", twelve, nullptr,
       "Setup Not Complete!!!\r12 files were not installed:\rf1.dll\rf2.dll\rf3.dll\rf4.dll\rf5.dll"
       "\rf6.dll\rf7.dll\rf8.dll\rf9.dll\rf10.dll\rand 2 more"},
      {"long name cut, line breaks shown as ?", {std::string(100, 'x'), "a\rb\nc\td"}, nullptr,
       "Setup Not Complete!!!\r2 files were not installed:\r" + std::string(57, 'x') + "...\ra?b?c?d"},
      {"name exactly 60 characters kept", {std::string(60, 'y')}, nullptr,
       "Setup Not Complete!!!\r1 file was not installed:\r" + std::string(60, 'y')},
      {"the temporary folder full", {"a.dll", "Dravik.exe"}, nullptr,
       "Setup Not Complete!!!\rThe temporary folder T:\\Temp\\ is full: Setup could not keep the record of the "
       "installation there, and installed nothing after that.\r2 files were not installed:\ra.dll\rDravik.exe",
       "T:\\Temp\\"},
      {"the record refused otherwise", {"a.dll"}, nullptr,
       "Setup Not Complete!!!\rSetup could not write the record of the installation in the temporary folder "
       "C:\\Temp\\ (Access denied.), and installed nothing after that.\r1 file was not installed:\ra.dll",
       "C:\\Temp\\", "Access denied."},
  };
  for (const Case& c : cases) {
    wiz::InstallFailures failures;
    // The failures are reported in the reverse of the order in which the message lists them, so
    // the rows also show that the order comes from ClosingMessage and not from the calls.
    for (const std::string& n : c.notInstalled) failures.NotInstalled(n);
    if (c.unreadableArchive) failures.ArchiveUnreadable(c.unreadableArchive);
    if (c.recordFolder) failures.RecordNotWritten(c.recordFolder, c.recordReason);
    // An unreadable archive counts as a failure by itself, even when no file is named: the row
    // with only "zip.zip" expects Any() to be true.
    EXPECT_EQ(failures.Any(), c.message != "Setup Complete!!!") << c.name;
    EXPECT_EQ(wiz::ClosingMessage(failures), c.message) << c.name;
  }
}

// Shortcuts are wanted if the box was not edited, or if the destination equals the default apart
// from letter case. Nothing else is evened out before comparing: "C:\Dravik2" and "C:\Dravik2\"
// differ, so with an edited box that pair gives no shortcuts.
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
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::ShortcutsWanted(c.defaultDest, c.dest, c.edited), c.wanted) << c.name;
  }
}

// The whole wording is pinned here, double blanks included. The copy tests below compare what was
// asked with OverwritePromptFor itself, so they would not notice a change of wording.
TEST(FlowOverwritePrompt, TextNamesTheFileAsPassed) {
  EXPECT_EQ(wiz::OverwritePromptFor("a.dll"),
            "The file a.dll already exists on your system.  It may be an outdated version.  You "
            "may choose not to re-install the file.  If you do not re-install, and the software "
            "produces strange errors, run setup again and choose to overwrite this file.  Setup "
            "will automatically reloacte the file into your installation folder if you select No.");
}

// Answers from a list and remembers what it was asked.
struct ScriptedQuestion : wiz::OverwriteQuestion {
  std::deque<OverwriteAnswer> answers;
  std::vector<std::string> asked;
  // With no answers left the reply is Closed, which the copy rules treat like No. A test that
  // expects no question can therefore leave the list empty and check that asked stayed empty, and
  // an unexpected question cannot block the run.
  OverwriteAnswer Ask(const std::string& promptText) override {
    asked.push_back(promptText);
    if (answers.empty()) return OverwriteAnswer::Closed;
    OverwriteAnswer a = answers.front();
    answers.pop_front();
    return a;
  }
};

// The contents of the files tell the copies apart: the medium holds "new a.dll" and so on, and the
// tests put "old" files into the system folder where a question is wanted. The system and
// destination folders start out empty.
class FlowCopyWithOverwritePrompt : public ::testing::Test {
 protected:
  // This must stay the first member: the three paths below are built from it, and members are
  // initialised in the order of their declaration. Those paths keep a trailing backslash because
  // file names are appended to them without a separator.
  drv::TempFolder root{"dvflow"};
  std::string source = root / "source\\";
  std::string system = root / "system\\";
  std::string dest = root / "dest\\";
  wiz::Installation inst;  // as the driver builds it, before the first question

  // Tests with several rows also call this at the start of each row. It gives a fresh inst and
  // rewrites the files on the medium, but it does not empty the system or destination folder, so
  // such tests have to put those right themselves.
  void SetUp() override {
    drv::MakeFolders(source);
    drv::MakeFolders(system);
    drv::MakeFolders(dest);
    inst = wiz::Installation{source, {}, dest, system, ""};
    for (const char* name : {"a.dll", "b.dll", "c.dll"}) {
      drv::WriteFile(source + name, std::string("new ") + name);
    }
  }

  // lastIndex is the index of the last entry and not a count, so an empty list gives -1. The size
  // is cast before the subtraction to keep that in signed arithmetic. Entries beyond lastIndex are
  // not cleared, so call this on a freshly built inst.
  void SetSharedFiles(const std::vector<std::string>& entries) {
    inst.setup.lastIndex = static_cast<int>(entries.size()) - 1;
    for (size_t k = 0; k < entries.size(); ++k) inst.setup.systemFiles[k] = entries[k];
  }

  // A file that cannot be read yields "<missing>", so the comparison fails with a readable text
  // instead of needing a check of its own.
  std::string Read(const std::string& path) { return drv::ReadFile(path).value_or("<missing>"); }
};

TEST_F(FlowCopyWithOverwritePrompt, AbsentTargetIsCopiedWithoutAsking) {
  ScriptedQuestion q;
  inst.overwrite = wiz::OverwritePolicy::kNoToAll;  // no part when there is nothing to overwrite
  wiz::CopyWithOverwritePrompt(inst, "a.dll", system + "a.dll", q);
  EXPECT_TRUE(q.asked.empty());
  EXPECT_EQ(Read(system + "a.dll"), "new a.dll");
  // Had the "no to all" policy been applied, the file would have gone here instead of to the
  // system folder.
  EXPECT_FALSE(drv::PathExists(dest + "a.dll"));
}

// Yes replaces the system copy and leaves the destination alone. No and Closed keep the system
// copy and put the new file into the destination. An answer "to all" also settles the later files
// without a question: with "yes, then no to all", a.dll goes to the system folder, b.dll is asked
// about and goes to the destination, and c.dll follows it unasked, which makes two prompts.
TEST_F(FlowCopyWithOverwritePrompt, AnswersDecideWhereEachFileGoes) {
  struct Case {
    const char* name;
    std::vector<OverwriteAnswer> answers;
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
    // An answer "to all" lasts as long as inst does. Without a new one, the row after "yes to all"
    // would ask nothing.
    SetUp();
    for (const char* n : names) {
      drv::WriteFile(system + n, std::string("old ") + n);
      // Copies that an earlier row declined are still in the destination and would fail the check
      // that a replaced file is absent there.
      DeleteFileA((dest + n).c_str());
    }
    ScriptedQuestion q;
    q.answers.assign(c.answers.begin(), c.answers.end());
    for (const char* n : names) wiz::CopyWithOverwritePrompt(inst, n, system + n, q);
    // This has to be an ASSERT, because the next line reads the first prompt and there is none if
    // nothing was asked.
    ASSERT_EQ(q.asked.size(), c.prompts) << c.name;
    EXPECT_EQ(q.asked[0], wiz::OverwritePromptFor("a.dll")) << c.name;
    for (int i = 0; i < 3; ++i) {
      const std::string n = names[i];
      if (c.inSystem[i]) {
        EXPECT_EQ(Read(system + n), "new " + n) << c.name << " " << n;
        EXPECT_FALSE(drv::PathExists(dest + n)) << c.name << " " << n;
      } else {
        EXPECT_EQ(Read(system + n), "old " + n) << c.name << " " << n;
        EXPECT_EQ(Read(dest + n), "new " + n) << c.name << " " << n;
      }
    }
  }
}

// The answer No protects only the system copy. A file of the same name in the destination is
// overwritten by the new one.
TEST_F(FlowCopyWithOverwritePrompt, NoReplacesAnOlderFileInTheDestination) {
  drv::WriteFile(system + "a.dll", "old");
  drv::WriteFile(dest + "a.dll", "stale");
  ScriptedQuestion q;
  q.answers = {OverwriteAnswer::No};
  wiz::CopyWithOverwritePrompt(inst, "a.dll", system + "a.dll", q);
  EXPECT_EQ(Read(dest + "a.dll"), "new a.dll");
}

TEST_F(FlowCopyWithOverwritePrompt, MissingSourceChangesNothing) {
  drv::WriteFile(system + "gone.dll", "old");
  ScriptedQuestion q;
  q.answers = {OverwriteAnswer::Yes};
  // SetUp puts no gone.dll on the medium. The user's Yes cannot be carried out, so the result is
  // false and the old file must survive the attempt.
  EXPECT_FALSE(wiz::CopyWithOverwritePrompt(inst, "gone.dll", system + "gone.dll", q));
  EXPECT_EQ(Read(system + "gone.dll"), "old");
  EXPECT_EQ(drv::ListFolder(system), std::vector<std::string>{"gone.dll"}) << "a temporary was left behind";
}

// The result says whether the file was installed at all, not whether it went to the system folder:
// a declined file that reaches the destination also counts as true.
TEST_F(FlowCopyWithOverwritePrompt, AnswersWhereTheFileWent) {
  drv::WriteFile(system + "b.dll", "old");
  ScriptedQuestion q;
  q.answers = {OverwriteAnswer::No};
  // a.dll is not in the system folder yet, so no question is asked and the answer No is still in
  // the list for b.dll.
  EXPECT_TRUE(wiz::CopyWithOverwritePrompt(inst, "a.dll", system + "a.dll", q));
  EXPECT_TRUE(wiz::CopyWithOverwritePrompt(inst, "b.dll", system + "b.dll", q));
  EXPECT_EQ(Read(dest + "b.dll"), "new b.dll");
  // "No" with a destination that cannot take the file: installed nowhere.
  inst.DestFolder = root / "missing\\";
  drv::WriteFile(system + "c.dll", "old");
  q.answers = {OverwriteAnswer::No};
  EXPECT_FALSE(wiz::CopyWithOverwritePrompt(inst, "c.dll", system + "c.dll", q));
  EXPECT_EQ(Read(system + "c.dll"), "old");
}

// A file that its owner holds open against reading is still there: the user
// is asked, and a file that cannot be replaced stays whole.
TEST_F(FlowCopyWithOverwritePrompt, UnreadableTargetIsAskedAbout) {
  drv::WriteFile(system + "a.dll", "old locked");
  // A share mode of 0 refuses every other attempt to open the file for as long as this handle is
  // open. A check that tried to read the target would take it for absent.
  drv::OwnedHandle locked(CreateFileA((system + "a.dll").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(locked);
  ScriptedQuestion q;
  q.answers = {OverwriteAnswer::Yes};
  // Whether a file held open like this can be replaced is left open. The test only requires that
  // the result matches what is in the folder afterwards.
  const bool installed = wiz::CopyWithOverwritePrompt(inst, "a.dll", system + "a.dll", q);
  EXPECT_EQ(q.asked, std::vector<std::string>{wiz::OverwritePromptFor("a.dll")});
  // The file has to be released before Read, which would otherwise be refused as well and yield
  // "<missing>".
  locked = drv::OwnedHandle();
  EXPECT_EQ(Read(system + "a.dll"), installed ? "new a.dll" : "old locked");
  EXPECT_EQ(drv::ListFolder(system), std::vector<std::string>{"a.dll"}) << "a temporary was left behind";
}

// An entry that equals VBRun60.exe in any letter case goes to the destination and not to the
// system folder. If it is missing from the medium, the step ends there: after a.dll is copied, the
// runtime, b.dll and c.dll are reported. A missing ordinary file is reported alone and the entries
// after it are still copied.
TEST_F(FlowCopyWithOverwritePrompt, RuntimeEntryGoesToTheDestinationInAnyCase) {
  struct Case {
    const char* name;
    bool runtimePresent;
    std::vector<std::string> entries;
    std::vector<std::string> inSystem;
    std::vector<std::string> notInSystem;
    bool runtimeInDest;
    std::vector<std::string> notInstalled;
  } cases[] = {
      {"upper case entry", true, {"a.dll", "VBRUN60.EXE", "b.dll"}, {"a.dll", "b.dll"}, {"VBRun60.exe"}, true, {}},
      {"mixed case entry", true, {"vbRun60.Exe"}, {}, {"VBRun60.exe", "vbRun60.Exe"}, true, {}},
      {"leading blank is an ordinary name", true, {" VBRun60.exe"}, {" VBRun60.exe"}, {}, false, {}},
      // The runtime and every entry after it are reported, blank lines aside.
      {"missing runtime ends the step", false, {"a.dll", "VBRun60.exe", "b.dll", "", "c.dll"}, {"a.dll"},
       {"b.dll", "c.dll"}, false, {"VBRun60.exe", "b.dll", "c.dll"}},
      {"empty list copies nothing", true, {}, {}, {"a.dll"}, false, {}},
      {"blank line names no file", true, {"", "a.dll"}, {"a.dll"}, {}, false, {}},
      {"missing shared file", true, {"gone.dll", "a.dll"}, {"a.dll"}, {"gone.dll"}, false, {"gone.dll"}},
  };
  for (const Case& c : cases) {
    // Each row gets its own system folder, so no file from an earlier row is there to cause a
    // question.
    drv::TempFolder folder{"dvsys"};
    inst = wiz::Installation{source, {}, dest, folder.path(), ""};
    DeleteFileA((dest + "VBRun60.exe").c_str());
    // The medium and the destination are shared by the rows, so the runtime is removed from both
    // and put back only where the row wants it. Deleting a file that is not there just fails, and
    // that is ignored.
    DeleteFileA((source + "VBRun60.exe").c_str());
    if (c.runtimePresent) drv::WriteFile(source + "VBRun60.exe", "runtime");
    // The contents differ from the real runtime, and the name with the leading blank has to exist
    // on the medium, or that row would report a missing file.
    drv::WriteFile(source + " VBRun60.exe", "blank runtime");
    SetSharedFiles(c.entries);
    wiz::InstallFailures failures;
    ScriptedQuestion q;  // nothing is there to ask about
    wiz::CopySystemFiles(inst, q, failures);
    EXPECT_TRUE(q.asked.empty()) << c.name;
    EXPECT_EQ(failures.named(), c.notInstalled) << c.name;
    for (const std::string& n : c.inSystem) EXPECT_TRUE(drv::PathExists(folder / n)) << c.name << " " << n;
    for (const std::string& n : c.notInSystem) EXPECT_FALSE(drv::PathExists(folder / n)) << c.name << " " << n;
    EXPECT_EQ(drv::PathExists(dest + "VBRun60.exe"), c.runtimeInDest) << c.name;
    if (c.runtimeInDest) {
      EXPECT_EQ(Read(dest + "VBRun60.exe"), "runtime") << c.name;
    }
  }
}

// The destination typed as the system folder, in any spelling: "No" would
// send the new copy onto the very file the user chose to keep, which stays
// as it is and counts as in place.
TEST_F(FlowCopyWithOverwritePrompt, DestinationThatIsTheSystemFolderKeepsTheUsersFile) {
  // None of the spellings equals the system path as text, yet they lead to the same folder, so
  // comparing strings, even without regard to case, would not be enough. The cast to unsigned char
  // is needed because toupper is undefined for negative values.
  std::string upper = system;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // This turns "...\system\" into ".../system/./", with every separator changed.
  std::string slashes = system + ".\\";
  for (char& c : slashes) c = c == '\\' ? '/' : c;
  struct Case {
    const char* name;
    std::string dest;
    std::vector<OverwriteAnswer> answers;
    const char* system[2];  // the two files in the system folder afterwards
  } cases[] = {
      {"no each time", system, {OverwriteAnswer::No, OverwriteAnswer::No}, {"old a.dll", "old b.dll"}},
      {"other letter case, no to all", upper, {OverwriteAnswer::NoToAll}, {"old a.dll", "old b.dll"}},
      {"other spelling, closed", slashes, {OverwriteAnswer::Closed, OverwriteAnswer::Closed}, {"old a.dll", "old b.dll"}},
      {"other letter case, yes then no", upper, {OverwriteAnswer::Yes, OverwriteAnswer::No}, {"new a.dll", "old b.dll"}},
      {"yes to all", system, {OverwriteAnswer::YesToAll}, {"new a.dll", "new b.dll"}},
  };
  for (const Case& c : cases) {
    SetUp();
    drv::WriteFile(system + "a.dll", "old a.dll");
    drv::WriteFile(system + "b.dll", "old b.dll");
    inst.DestFolder = c.dest;
    ScriptedQuestion q;
    q.answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_TRUE(wiz::CopyWithOverwritePrompt(inst, "a.dll", system + "a.dll", q)) << c.name;
    EXPECT_TRUE(wiz::CopyWithOverwritePrompt(inst, "b.dll", system + "b.dll", q)) << c.name;
    // Each row lists exactly the answers that get used, so a "to all" row expects one question for
    // its two files.
    EXPECT_EQ(q.asked.size(), c.answers.size()) << c.name;
    EXPECT_EQ(Read(system + "a.dll"), c.system[0]) << c.name;
    EXPECT_EQ(Read(system + "b.dll"), c.system[1]) << c.name;
    // The full listing also shows that no temporary file and no second copy was left in the
    // folder.
    EXPECT_EQ(drv::ListFolder(system), (std::vector<std::string>{"a.dll", "b.dll"})) << c.name;
  }
}

// The destination typed as the medium's own folder: the runtime installer
// and a declined file would be copied onto themselves. That is no copy and
// no failure, and the later shared files still go in.
TEST_F(FlowCopyWithOverwritePrompt, DestinationThatIsTheSourceFolderCopiesNothingOntoItself) {
  drv::WriteFile(source + "VBRun60.exe", "runtime");
  drv::WriteFile(system + "a.dll", "old a.dll");
  // The second spelling ends in "\source\.\", the same folder under another text. The loop
  // variable hides the fixture's dest, which plays no part in this test.
  for (std::string dest : {source, source.substr(0, source.size() - 1) + "\\.\\"}) {
    SCOPED_TRACE(dest);
    // The first pass installs b.dll. Left in place, it would bring up a second question in the
    // next pass.
    DeleteFileA((system + "b.dll").c_str());
    inst = wiz::Installation{source, {}, dest, system, ""};
    // The runtime stands before b.dll on purpose: if copying it onto itself counted as a failure,
    // the step would end there and b.dll would not reach the system folder.
    SetSharedFiles({"a.dll", "VBRun60.exe", "b.dll"});
    wiz::InstallFailures failures;
    ScriptedQuestion q;
    q.answers = {OverwriteAnswer::No};
    wiz::CopySystemFiles(inst, q, failures);
    EXPECT_EQ(failures.count(), 0u) << (failures.named().empty() ? "" : failures.named().front());
    EXPECT_EQ(q.asked, std::vector<std::string>{wiz::OverwritePromptFor("a.dll")});
    EXPECT_EQ(Read(system + "a.dll"), "old a.dll");
    EXPECT_EQ(Read(system + "b.dll"), "new b.dll");
    // The files on the medium must still have their contents, since opening a file for writing as
    // its own copy could empty it.
    EXPECT_EQ(Read(source + "a.dll"), "new a.dll");
    EXPECT_EQ(Read(source + "VBRun60.exe"), "runtime");
    EXPECT_EQ(drv::ListFolder(source), (std::vector<std::string>{"VBRun60.exe", "a.dll", "b.dll", "c.dll"}));
  }
}

// Names from setup.inf are joined to three folders: only a bare file name may
// be, anything else is reported and nothing is written for it.
TEST_F(FlowCopyWithOverwritePrompt, OnlyBareSharedFileNamesAreCopied) {
  // The system folder lies one level down in a temporary folder of its own, so that a name that
  // climbs out lands where the test can see it: "x\..\..\evil.dll" would end up beside "system".
  drv::TempFolder folder{"dvsys"};
  const std::string system = folder / "system\\";
  drv::MakeFolders(system);
  inst.SystemFolder = system;
  drv::WriteFile(source + "ok.dll", "ok");
  // The list covers names that climb out, names with either kind of slash, drive and server paths,
  // the two dot names, device names in any case and with an extension, and a wildcard. Windows may
  // take "con.dll" for the console and not for a file.
  const std::vector<std::string> refused = {
      "x\\..\\..\\evil.dll", "..\\evil.dll", "sub/evil.dll", "C:evil.dll", "C:\\evil.dll",
      "\\\\server\\share\\evil.dll", "..", ".", "NUL", "con.dll", "COM1", "lpt9.txt", "evil?.dll"};
  std::vector<std::string> entries = refused;
  // The good name comes last, which shows that a refused entry does not end the step as a missing
  // runtime does.
  entries.push_back("ok.dll");
  SetSharedFiles(entries);
  wiz::InstallFailures failures;
  ScriptedQuestion q;  // nothing is there to ask about
  wiz::CopySystemFiles(inst, q, failures);
  EXPECT_TRUE(q.asked.empty());
  EXPECT_EQ(drv::ListFolder(system), std::vector<std::string>{"ok.dll"});
  EXPECT_EQ(failures.count(), refused.size());
  // All 13 refusals are counted, but only the first ten are kept by name, here up to "con.dll".
  // The closing message gets its "and ... more" from that difference.
  EXPECT_EQ(failures.named(), std::vector<std::string>(refused.begin(), refused.begin() + 10));
  EXPECT_EQ(drv::ListFolder(folder.path()), std::vector<std::string>{"system"}) << "written beside the system folder";
  // The same names joined to the destination would climb to this folder, so it is checked as well.
  EXPECT_FALSE(drv::PathExists(root / "evil.dll"));
  EXPECT_EQ(drv::ListFolder(dest), std::vector<std::string>{});
}

// --- The destination ----------------------------------------------------------

TEST(FlowDestination, RefusedBeforeAnythingIsCopiedAndLeavesNoFolderItMade) {
  // The rows share this folder and run in order, so what an accepted row creates stays for the
  // rows after it. That is why the row that makes "new" comes last.
  drv::TempFolder root{"dvdest"};
  drv::WriteFile(root / "file.txt", "a file");
  drv::MakeFolders(root / "there\\");
  // The host's /sys takes no new file, even from root.
  const std::string unwritable = drv::FromHostPath("/sys/");
  struct Case {
    std::string folder;
    // No value means that the folder is accepted. "D:x\" and "\Dravik2\" are refused along with
    // the plain relative path because they depend on the current folder or the current drive.
    std::optional<std::string> refusal;
    std::vector<std::string> afterwards;  // the entries of root
  } cases[] = {
      {"Dravik2\\", wiz::kNotFullPathMessage, {"file.txt", "there"}},
      {"D:x\\", wiz::kNotFullPathMessage, {"file.txt", "there"}},
      {"\\Dravik2\\", wiz::kNotFullPathMessage, {"file.txt", "there"}},
      {root / "file.txt\\", wiz::kNotAFolderMessage, {"file.txt", "there"}},
      {root / "file.txt\\sub\\", wiz::kNotAFolderMessage, {"file.txt", "there"}},
      {root / "made\\bad|name\\", wiz::kBadFolderMessage, {"file.txt", "there"}},
      {unwritable, wiz::kNotWritableMessage, {"file.txt", "there"}},
      {unwritable + "dravik\\", wiz::kNotWritableMessage, {"file.txt", "there"}},
      {root / "there\\", std::nullopt, {"file.txt", "there"}},
      {root / "new\\deeper\\", std::nullopt, {"file.txt", "new", "there"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::PrepareDestination(c.folder), c.refusal) << c.folder;
    // In the row with "made\bad|name\" the first part is a valid name, but the folder "made" must
    // not be there after the refusal.
    EXPECT_EQ(drv::ListFolder(root.path()), c.afterwards) << c.folder;
    if (!c.refusal) {
      // Accepting a destination also creates it, missing parents included, as "new\deeper\" shows,
      // and leaves it empty.
      EXPECT_TRUE(drv::IsFolder(c.folder)) << c.folder;
      EXPECT_EQ(drv::ListFolder(c.folder), std::vector<std::string>{}) << "the probe was left behind";
    }
  }
  // This path is outside root, so the listings above cannot show whether a folder was left there.
  EXPECT_FALSE(drv::PathExists(unwritable + "dravik"));
}

}  // namespace
