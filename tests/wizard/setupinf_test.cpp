// The wizard's reader of setup.inf: the line rule and limits over real files,
// the value it answers, and its one failure message seen from outside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "driver.h"
#include "modules/MODULE11.h"

namespace {

// Numbering starts at 0, so Names(51) ends with FILE50.DLL. Every name has its line end, which
// makes the text ready to follow a header or to be followed by more lines.
std::string Names(int count, const std::string& prefix = "FILE") {
  std::string text;
  for (int i = 0; i < count; ++i) text += prefix + std::to_string(i) + ".DLL\r\n";
  return text;
}

// lastIndex is the index of the last name, or -1 for none, so adding 1 gives the count and -1
// gives an empty list. Entries of systemFiles beyond it are left out of the comparison.
std::vector<std::string> Listed(const wiz::SetupInformation& info) {
  return std::vector<std::string>(info.systemFiles.begin(), info.systemFiles.begin() + (info.lastIndex + 1));
}

// One file content and what the reader must make of it. When ok is false, the remaining fields are
// not looked at.
struct ReadCase {
  const char* name;
  std::string content;
  bool ok;
  std::string title;
  std::string dest;
  std::vector<std::string> files;
};

std::vector<ReadCase> ReadCases() {
  // The lists sit around the limit of 51 names. fiftyOne matches Names(51), while fiftyAndBlank
  // reaches 51 with an empty entry, because a blank line counts as a name. That is why 51 names
  // and a blank line are one too many.
  std::vector<std::string> fifty;
  for (int i = 0; i < 50; ++i) fifty.push_back("FILE" + std::to_string(i) + ".DLL");
  std::vector<std::string> fiftyOne = fifty;
  fiftyOne.push_back("FILE50.DLL");
  std::vector<std::string> fiftyAndBlank = fifty;
  fiftyAndBlank.push_back("");
  // Title and folder are both required, even if empty; the names after them are optional.
  const std::string header = "Dravik 2.1\r\nC:\\Dravik2\\\r\n";
  // A carriage return ends a line and takes a line feed right after it along; any other line feed
  // belongs to the text. So "T\r\r\nD\r\n" reads as "T", an empty folder and the name "D", and a
  // file with bare line feeds is one line and fails. A line end at the very end starts no further
  // line. The explicit lengths in the last row keep its zero byte in the string.
  return {
      {"two lines", header, true, "Dravik 2.1", "C:\\Dravik2\\", {}},
      {"two lines without final line end", "Dravik 2.1\r\nC:\\Dravik2\\", true, "Dravik 2.1", "C:\\Dravik2\\", {}},
      {"one name", header + "VBRun60.exe\r\n", true, "Dravik 2.1", "C:\\Dravik2\\", {"VBRun60.exe"}},
      {"last name without line end", header + "A.DLL\r\nB.DLL", true, "Dravik 2.1", "C:\\Dravik2\\", {"A.DLL", "B.DLL"}},
      {"51 names", header + Names(51), true, "Dravik 2.1", "C:\\Dravik2\\", fiftyOne},
      {"52 names", header + Names(52), false, "", "", {}},
      {"51 names and a trailing blank line", header + Names(51) + "\r\n", false, "", "", {}},
      {"50 names and a trailing blank line", header + Names(50) + "\r\n", true, "Dravik 2.1", "C:\\Dravik2\\",
       fiftyAndBlank},
      {"blank line between names", header + "A.DLL\r\n\r\nB.DLL\r\n", true, "Dravik 2.1", "C:\\Dravik2\\",
       {"A.DLL", "", "B.DLL"}},
      {"names with blanks", header + " VBRun60.exe\r\nMY FILE.DLL \r\n", true, "Dravik 2.1", "C:\\Dravik2\\",
       {" VBRun60.exe", "MY FILE.DLL "}},
      {"values taken as they stand", "  Title  \r\nc:\\games\r\nvbrun60.EXE\r\n", true, "  Title  ", "c:\\games",
       {"vbrun60.EXE"}},
      {"bare line feeds make one line", "Dravik 2.1\nC:\\Dravik2\\\nA.DLL\n", false, "", "", {}},
      {"bare line feed inside a line", "T\r\nC:\\a\nb\\\r\nX\nY\r\n", true, "T", "C:\\a\nb\\", {"X\nY"}},
      {"carriage return alone ends a line", "T\rD\rF", true, "T", "D", {"F"}},
      {"CR CR LF gives an empty line", "T\r\r\nD\r\n", true, "T", "", {"D"}},
      {"LF before CR belongs to the line", "T\n\rD\r\n", true, "T\n", "D", {}},
      {"empty title and folder", "\r\n\r\n", true, "", "", {}},
      {"empty file", "", false, "", "", {}},
      {"one line", "Dravik 2.1\r\n", false, "", "", {}},
      {"one line without line end", "Dravik 2.1", false, "", "", {}},
      {"1,000-character title", std::string(1000, 'X') + "\r\nC:\\D\\\r\n", true, std::string(1000, 'X'),
       "C:\\D\\", {}},
      {"other bytes are ordinary", std::string("T\0\x1A\xE9\r\nD\r\n", 8), true, std::string("T\0\x1A\xE9", 4), "D",
       {}},
  };
}

TEST(SetupInformationParse, FilesAreReadWithTheWizardsLineRule) {
  drv::TempFolder folder;
  for (const ReadCase& c : ReadCases()) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(drv::WriteFile(folder / "setup.inf", c.content));
    // Each content is read from disk and from memory, and both ways must agree on success and on
    // the names.
    std::optional<wiz::SetupInformation> info = wiz::ParseSetupInformation(folder / "setup.inf");
    ASSERT_EQ(c.ok, info.has_value());
    std::optional<wiz::SetupInformation> fromText = wiz::ParseSetupText(c.content);
    ASSERT_EQ(c.ok, fromText.has_value());
    if (!c.ok) continue;
    EXPECT_EQ(c.title, info->title);
    EXPECT_EQ(c.dest, info->defaultDestFolder);
    // With no names expected this is -1, the value that marks an empty list.
    EXPECT_EQ(static_cast<int>(c.files.size()) - 1, info->lastIndex);
    EXPECT_EQ(c.files, Listed(*info));
    EXPECT_EQ(Listed(*info), Listed(*fromText));
  }
}

TEST(SetupInformationParse, UnopenableFilesFail) {
  drv::TempFolder folder;
  EXPECT_FALSE(wiz::ParseSetupInformation(folder / "setup.inf").has_value()) << "missing";
  // The name exists this time but belongs to a folder, so the failure comes from opening it and
  // not from a missing entry.
  ASSERT_TRUE(CreateDirectoryA((folder / "setup.inf").c_str(), nullptr));
  EXPECT_FALSE(wiz::ParseSetupInformation(folder / "setup.inf").has_value()) << "a folder";
  EXPECT_FALSE(wiz::ParseSetupInformation(folder / "no such folder\\setup.inf").has_value());
}

TEST(SetupInformationParse, AFileOpenForWritingElsewhereIsStillRead) {
  drv::TempFolder folder;
  ASSERT_TRUE(drv::WriteFile(folder / "setup.inf", "T\r\nD\r\n"));
  // The writer lets others read, but Windows also checks the other direction: a reader that does
  // not itself share writing is refused while this handle is open.
  drv::OwnedHandle writer(CreateFileA((folder / "setup.inf").c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(writer);
  std::optional<wiz::SetupInformation> info = wiz::ParseSetupInformation(folder / "setup.inf");
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ("T", info->title);
}

// --- Reading only what the lines need --------------------------------------------

// Hands out `content` (or, past its end, `filler` without end) in pieces of
// at most `piece` bytes and counts what it handed out; a read error after
// `failAfter` bytes.
struct CountingSource {
  std::string content;
  // Without a value the source ends where content ends; with one it never ends.
  std::optional<char> filler;
  size_t piece = 7;
  // The default is beyond any count reached here, so no error occurs unless a test asks for one.
  size_t failAfter = SIZE_MAX;
  size_t given = 0;
  // The returned function holds a pointer to this object, so the object must outlive it and stay
  // where it is. In return the test can read given afterwards.
  wiz::SetupByteSource Source() {
    return [this](char* into, size_t room) -> std::optional<size_t> {
      // No value means a read error, while 0 bytes means the end. The check also keeps failAfter -
      // given below from wrapping.
      if (given >= failAfter) return std::nullopt;
      size_t n = std::min({room, piece, failAfter - given});
      // The inner min keeps the subtraction from going below zero. Once all of content is out, n
      // becomes 0 and signals the end.
      if (!filler) n = std::min(n, content.size() - std::min(given, content.size()));
      // The filler is reached only past the end of content, and the line above prevents that when
      // there is none.
      for (size_t i = 0; i < n; ++i) into[i] = given + i < content.size() ? content[given + i] : *filler;
      given += n;
      return n;
    };
  }
};

TEST(SetupInformationStream, FilesWithinTheLimitReadAsInMemoryAndLongerOnesAreRefused) {
  const std::string header = "Dravik 2.1\r\nC:\\Dravik2\\\r\n";
  const std::string threeNames = header + Names(3);
  struct Case {
    const char* name;
    std::string content;
    size_t limit;
  } cases[] = {
      {"well within", threeNames, 1000},
      {"exactly at the limit", threeNames, threeNames.size()},
      {"over in the middle of the last name", threeNames, threeNames.size() - 4},
      {"only the last line feed over", threeNames, threeNames.size() - 1},
      {"last line without line end, exactly at the limit", header + "A.DLL", header.size() + 5},
      {"last line without line end, one byte over", header + "A.DLL", header.size() + 4},
      {"title longer than the limit", std::string(500, 'T') + "\r\nD\r\n", 100},
      {"52 names within the limit", header + Names(52), 100000},
      {"one line within the limit", "Dravik 2.1\r\n", 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Pieces of 1 byte part each carriage return from its line feed, 5 cuts at changing places,
    // and the largest hands over everything the reader has room for. The result must not depend on
    // it.
    for (size_t piece : {size_t{1}, size_t{5}, size_t{1} << 20}) {
      CountingSource source{c.content, std::nullopt, piece};
      const std::optional<wiz::SetupInformation> streamed = wiz::ReadSetupText(source.Source(), c.limit);
      // The parser working in memory has no limit here and serves as the reference, so streaming
      // may differ from it only when the content does not fit.
      const std::optional<wiz::SetupInformation> whole = wiz::ParseSetupText(c.content);
      const bool fits = c.content.size() <= c.limit;
      ASSERT_EQ(streamed.has_value(), fits && whole.has_value()) << "pieces of " << piece;
      // One byte beyond the limit is allowed, as that is how the reader learns that the file is
      // longer.
      EXPECT_LE(source.given, c.limit + 1) << "read past the limit";
      if (!streamed) continue;
      EXPECT_EQ(streamed->title, whole->title);
      EXPECT_EQ(streamed->defaultDestFolder, whole->defaultDestFolder);
      EXPECT_EQ(Listed(*streamed), Listed(*whole));
    }
  }
}

TEST(SetupInformationStream, StopsReadingOnceTheAnswerIsKnown) {
  const std::string header = "Dravik 2.1\r\nC:\\Dravik2\\\r\n";
  struct Case {
    const char* name;
    std::string start;  // followed by bytes without end
    char filler;
    size_t piece;
    // The most bytes the reader may take before it gives up. For the names that is the header of
    // 25 bytes, 51 names of 602 bytes and the first byte of the next, 628 in all; pieces of 1 byte
    // make the count exact. The endless lines may go one byte past the limit, even when the source
    // offers far larger pieces.
    size_t mostRead;
  } cases[] = {
      // The 52nd name starts: one byte of it is enough.
      {"names without end", header + Names(52), 'X', 1, header.size() + Names(51).size() + 1},
      {"a title without end", "", 'T', 1 << 16, wiz::kSetupReadLimit + 1},
      {"a folder line without end", "Dravik 2.1\r\n", '\0', 1 << 16, wiz::kSetupReadLimit + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingSource source{c.start, c.filler, c.piece};
    // Called without a limit, so the reader's own applies. A reader that waited for the end of the
    // data would never return here.
    EXPECT_FALSE(wiz::ReadSetupText(source.Source()).has_value());
    EXPECT_LE(source.given, c.mostRead);
  }
}

TEST(SetupInformationStream, AReadErrorIsAFailureWhereverItFalls) {
  const std::string content = "Dravik 2.1\r\nC:\\Dravik2\\\r\nA.DLL\r\n";
  // Stops at every position, including before the first byte, between a carriage return and its
  // line feed, and after the two required lines. What was read by then could be a valid answer,
  // but a failed read must not pass as a shorter file.
  for (size_t at = 0; at < content.size(); ++at) {
    CountingSource source{content, std::nullopt, 3, at};
    EXPECT_FALSE(wiz::ReadSetupText(source.Source()).has_value()) << "error after " << at << " bytes";
  }
  // The content is 32 bytes and the error is set after 33. The source therefore reports the end at
  // 32 and never gets to the error; set at 32, it would have failed instead of ending.
  CountingSource whole{content, std::nullopt, 3, content.size() + 1};
  EXPECT_TRUE(wiz::ReadSetupText(whole.Source()).has_value()) << "an error after the end is never met";
}

// Files of gigabytes on disk, their zero bytes never written: the reader
// answers from their first lines alone.
TEST(SetupInformationParse, HugeFilesAreRefusedWithoutBeingReadWhole) {
  constexpr uint64_t kHuge = uint64_t{3} << 29;  // 1.5 GB
  const std::string header = "Dravik 2.1\r\nC:\\Dravik2\\\r\n";
  struct Case {
    const char* name;
    std::string start;
    uint64_t size;
  } cases[] = {
      {"zero bytes only", "", kHuge},
      {"two lines, then zero bytes", header + "A.DLL\r\n", kHuge},
      {"52 names, then zero bytes", header + Names(52), kHuge},
      {"one byte more than the reader takes", header + "A.DLL\r\n", wiz::kSetupReadLimit + 1},
  };
  drv::TempFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets the size without writing all the bytes, which keeps a file of this size quick to make.
    ASSERT_TRUE(drv::WriteFileOfSize(folder / "setup.inf", c.start, c.size));
    EXPECT_FALSE(wiz::ParseSetupInformation(folder / "setup.inf").has_value());
  }
}

TEST(SetupInformationParse, AFileOfExactlyTheLimitIsReadWhole) {
  drv::TempFolder folder;
  const std::string tail = "\r\nC:\\Dravik2\\\r\nA.DLL\r\n";
  // The title takes up whatever the tail leaves, so the file has exactly the permitted size.
  // Together with the case of one more byte above, this fixes the limit from both sides.
  const std::string title(wiz::kSetupReadLimit - tail.size(), 'T');
  ASSERT_TRUE(drv::WriteFile(folder / "setup.inf", title + tail));
  const std::optional<wiz::SetupInformation> info = wiz::ParseSetupInformation(folder / "setup.inf");
  ASSERT_TRUE(info.has_value());
  // Compared inside EXPECT_TRUE so that a failure reports the length and not the whole title.
  EXPECT_TRUE(info->title == title) << "title of " << info->title.size() << " characters";
  EXPECT_EQ(info->defaultDestFolder, "C:\\Dravik2\\");
  EXPECT_EQ(Listed(*info), std::vector<std::string>{"A.DLL"});
}

TEST(SetupInformationRead, ReadsTheSetupFileOfTheSourceFolder) {
  drv::TempFolder folder;
  ASSERT_TRUE(drv::WriteFile(folder / "setup.inf", "Dravik 2.1\r\nC:\\Dravik2\\\r\nA.DLL\r\nVBRun60.exe\r\n"));
  const wiz::SetupInformation first = wiz::ReadSetupInformation(folder.path());
  EXPECT_EQ("Dravik 2.1", first.title);
  EXPECT_EQ("C:\\Dravik2\\", first.defaultDestFolder);
  EXPECT_EQ(1, first.lastIndex);
  EXPECT_EQ("A.DLL", first.systemFiles[0]);
  EXPECT_EQ("VBRun60.exe", first.systemFiles[1]);

  // The second file is shorter and lists no names. Its -1 shows that each call reads afresh and
  // keeps nothing of the first answer.
  ASSERT_TRUE(drv::WriteFile(folder / "setup.inf", "Other\r\nD:\\\r\n"));
  const wiz::SetupInformation second = wiz::ReadSetupInformation(folder.path());
  EXPECT_EQ("Other", second.title);
  EXPECT_EQ(-1, second.lastIndex);
}

// --- The failure, seen from outside -------------------------------------------

const std::string kProbe = drv::FromHostPath(WIZARD_PROBE_EXE);

TEST(SetupInformationRead, EveryFailureShowsOneMessageAndEndsAtOnce) {
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no setup.inf at all
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"empty", std::string()},
      {"one line", std::string("Dravik 2.1\r\n")},
      {"52 names", "Dravik 2.1\r\nC:\\Dravik2\\\r\n" + Names(52)},
      {"bare line feeds", std::string("Dravik 2.1\nC:\\Dravik2\\\n")},
      {"larger than the reader takes", "Dravik 2.1\r\nC:\\Dravik2\\\r\n" + std::string(wiz::kSetupReadLimit, 'X')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    drv::TempFolder folder;
    // Without content no file is written, which is the missing case.
    if (c.content) {
      ASSERT_TRUE(drv::WriteFile(folder / "setup.inf", *c.content));
    }
    // A failing read ends the whole process, so it cannot be called from the test itself without
    // ending the test run.
    drv::ChildProcess probe = drv::StartProcess(drv::Quote(kProbe) + " read " + drv::Quote(folder.path()));
    ASSERT_TRUE(probe.started());
    std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("SETUP", probe.id());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ("Could not open setup.inf!!!", box->text);
    EXPECT_EQ(std::vector<std::string>{"OK"}, box->buttons);
    EXPECT_FALSE(box->hasIcon);
    // The box waits for an answer, so the process can end only after the button is pressed; the
    // exit is waited for next, for at most 20 seconds.
    ASSERT_TRUE(drv::PressButton(box->hwnd, "OK"));
    ASSERT_TRUE(probe.WaitForExit(20000));
    // 0 is also different from the 2 that the probe ends with after a successful read, so the two
    // outcomes cannot be confused.
    EXPECT_EQ(std::optional<DWORD>(0), probe.ExitCode()) << "the wizard ends at once";
    // The probe writes this file once the call has returned, so its absence shows that control
    // never came back.
    EXPECT_FALSE(drv::PathExists(folder / "probe.out")) << "ReadSetupInformation returned after failing";
  }
}

TEST(SetupInformationRead, ASuccessfulReadShowsNothingAndReturns) {
  drv::TempFolder folder;
  // The largest list that is accepted, so that success is seen right at the limit.
  ASSERT_TRUE(drv::WriteFile(folder / "setup.inf", "Dravik 2.1\r\nC:\\Dravik2\\\r\n" + Names(51)));
  // Runs without anyone to press a button: a message box would keep the probe from ending within
  // the 20 seconds.
  std::optional<DWORD> code = drv::RunToEnd(drv::Quote(kProbe) + " read " + drv::Quote(folder.path()), {}, {}, 20000);
  EXPECT_EQ(std::optional<DWORD>(2), code);
  std::optional<std::string> out = drv::ReadFile(folder / "probe.out");
  ASSERT_TRUE(out.has_value());
  // Found at position 0, so nothing may come before the title. The 51 names give 50 as the last
  // index.
  EXPECT_EQ(0u, out->find("title=Dravik 2.1\r\ndest=C:\\Dravik2\\\r\nlast=50\r\nfile=FILE0.DLL\r\n"));
  // The last name must be there too, which a list cut short by one would lack.
  EXPECT_NE(std::string::npos, out->find("file=FILE50.DLL\r\n"));
}

}  // namespace
