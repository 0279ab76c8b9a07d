// The paths module: platform folders, the short form, the existence test,
// the splitters and running a program to its end.
#include <gtest/gtest.h>

#include <algorithm>

#include "driver.h"
#include "modules/paths.h"

namespace {

// Asks the platform directly, so that the wizard's answer is held against the system's own. Both
// folder queries passed in return the length without the terminating zero, and that length sizes
// the string; a failed query returns 0 and gives an empty text.
std::string Expected(UINT(WINAPI* query)(LPSTR, UINT)) {
  char buffer[MAX_PATH * 2] = {};
  const UINT n = query(buffer, sizeof buffer);
  return std::string(buffer, n);
}

TEST(PathsFolders, SystemAndWindowsFoldersEndWithOneBackslash) {
  const std::string system = wiz::GetSystemFolder();
  const std::string windows = wiz::GetWindowsFolder();
  EXPECT_EQ(Expected(GetSystemDirectoryA) + "\\", system);
  EXPECT_EQ(Expected(GetWindowsDirectoryA) + "\\", windows);
  for (const std::string& folder : {system, windows}) {
    EXPECT_TRUE(drv::IsFolder(folder)) << folder;
    ASSERT_GE(folder.size(), 2u);
    EXPECT_NE('\\', folder[folder.size() - 2]) << folder;
  }
}

TEST(PathsFolders, TempFolderIsThePlatformsText) {
  char buffer[MAX_PATH * 2] = {};
  // This call takes the size before the buffer, the reverse of the two folder queries, so Expected
  // cannot make it. The platform's text already ends with a backslash, so none is added before
  // comparing.
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  EXPECT_EQ(std::string(buffer, n), wiz::GetTempFolder());
  EXPECT_EQ('\\', wiz::GetTempFolder().back());
}

TEST(PathsShortPath, ExistingLongNamesGetTheirShortForm) {
  drv::TempFolder folder;
  // Both the folder and the file get blanks and more than eight characters, so a part left in its
  // long form shows up in the checks below.
  ASSERT_TRUE(drv::MakeFolders(folder / "Long Folder Name"));
  const std::string file = folder / "Long Folder Name\\file with a long name.text";
  ASSERT_TRUE(drv::WriteFile(file, "x"));
  const std::string shortPath = wiz::GetShortPath(file);
  ASSERT_FALSE(shortPath.empty());
  EXPECT_EQ(std::string::npos, shortPath.find(' ')) << shortPath;
  EXPECT_EQ(std::optional<std::string>("x"), drv::ReadFile(shortPath)) << "the short form names the same file";
  const std::string lastPart = wiz::GetPathFileName(shortPath);
  // A short name has at most 8 characters, a dot and 3 more, which makes 12.
  EXPECT_LE(lastPart.size(), 12u) << lastPart;

  // Only something that exists has a short form; a missing file gives the empty text rather than
  // the long path back.
  EXPECT_EQ("", wiz::GetShortPath(folder / "missing file.txt"));
}

TEST(PathsFileFound, OnlyReadableFilesAreFound) {
  drv::TempFolder folder;
  ASSERT_TRUE(drv::WriteFile(folder / "there.txt", "x"));
  ASSERT_TRUE(drv::WriteFile(folder / "empty.txt", ""));
  ASSERT_TRUE(drv::MakeFolders(folder / "sub"));
  struct Case {
    std::string path;
    bool found;
  };
  // An empty file counts as found and letter case does not matter. A folder is not a file, with or
  // without its final backslash, and a missing parent folder or an empty path is a plain no.
  const Case cases[] = {
      {folder / "there.txt", true},  {folder / "empty.txt", true}, {folder / "THERE.TXT", true},
      {folder / "missing.txt", false}, {folder / "sub", false},     {folder / "sub\\", false},
      {folder / "sub\\x\\y.txt", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, wiz::FileFound(c.path)) << c.path;

  // A file that its writer keeps locked against reading is not there.
  drv::OwnedHandle locked(CreateFileA((folder / "there.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  // Share mode 0 refuses each further open for as long as this handle lives, so FileFound cannot
  // open the file for reading.
  ASSERT_TRUE(locked);
  EXPECT_FALSE(wiz::FileFound(folder / "there.txt"));
  // The lock has to be gone before the next check, which expects the same file to be found again.
  locked = drv::OwnedHandle();
  EXPECT_TRUE(wiz::FileFound(folder / "there.txt")) << "the test leaves no handle open";
}

TEST(PathsFilePresent, ReadableOrNotButNeverAFolder) {
  drv::TempFolder folder;
  ASSERT_TRUE(drv::WriteFile(folder / "there.txt", "x"));
  ASSERT_TRUE(drv::MakeFolders(folder / "sub"));
  drv::OwnedHandle locked(CreateFileA((folder / "there.txt").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  // The same lock that makes FileFound say no. The two functions differ on just this point:
  // FilePresent asks whether a file is there, not whether it can be read.
  ASSERT_TRUE(locked);
  EXPECT_TRUE(wiz::FilePresent(folder / "there.txt")) << "a file locked against reading is still there";
  EXPECT_FALSE(wiz::FilePresent(folder / "sub"));
  EXPECT_FALSE(wiz::FilePresent(folder / "missing.txt"));
  EXPECT_FALSE(wiz::FilePresent(""));
}

TEST(PathsFullPath, DriveWithRootOrNetworkShare) {
  struct Case {
    std::string path;
    bool full;
  };
  // Full means a letter, a colon and a separator, or a server with a share. "D:x\" depends on the
  // current folder of D: and "\Dravik2\" on the current drive, so neither is full. "\\\x" has an
  // empty server name, and "1:" is no drive letter.
  const Case cases[] = {
      {"C:\\Dravik2\\", true}, {"c:/games/", true},   {"Z:\\", true},        {"\\\\server\\share\\x\\", true},
      {"Dravik2\\", false},     {"D:x\\", false},      {"D:", false},          {"\\Dravik2\\", false},
      {"/games/", false},       {"\\\\\\x", false},     {"1:\\x", false},       {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(wiz::IsFullPath(c.path), c.full) << '"' << c.path << '"';
}

// A path the name rule takes as already full comes back from the system
// unchanged; every other form is resolved by it.
TEST(PathsFullPath, OneFormAsTheSystemResolvesIt) {
  // The returned length leaves out the terminating zero, so it can size the string directly.
  const auto system = [](const std::string& path) {
    char buffer[MAX_PATH * 2] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), sizeof buffer, buffer, nullptr);
    return std::string(buffer, n);
  };
  // These look as if they might need work but do not: several dots inside a name, a blank in a
  // folder, a tilde from a short name. The first check proves that the system leaves them alone,
  // the second that FullPath agrees.
  for (const char* path : {"C:\\Games\\Dravik2\\bin\\dravik.exe", "Z:\\a b\\c.d.e", "C:\\PROGRA~1\\x.txt"}) {
    EXPECT_EQ(system(path), path);
    EXPECT_EQ(wiz::FullPath(path), path);
  }
  // Each row has one feature that rules out taking the path as it is: forward slashes, a doubled
  // separator, a "." or ".." part, a trailing dot, trailing blanks. A final separator survives, as
  // in the first row.
  const struct {
    const char* given;
    const char* full;
  } resolved[] = {
      {"C:/Games/Dravik2/", "C:\\Games\\Dravik2\\"},  {"C:\\Games\\\\Dravik2\\x", "C:\\Games\\Dravik2\\x"},
      {"C:\\Games\\.\\x", "C:\\Games\\x"},        {"C:\\Games\\old\\..\\x", "C:\\Games\\x"},
      {"C:\\bin\\dravik.exe.", "C:\\bin\\dravik.exe"}, {"C:\\bin\\dravik.exe  ", "C:\\bin\\dravik.exe"},
  };
  for (const auto& c : resolved) EXPECT_EQ(wiz::FullPath(c.given), c.full) << c.given;
}

// Gives `good` bytes in small pieces, then fails the read.
struct FailingSource : wiz::ByteSource {
  std::string good;
  // Counts the bytes handed out so far; a test also reads it to see whether the source was used at
  // all.
  size_t at = 0;
  bool Read(char* buffer, unsigned long size, unsigned long* got) override {
    // The smallest of the caller's room, 7 and what is left. As n never exceeds the rest, at stays
    // within good and the subtraction cannot wrap. 5000 bytes go out as 714 pieces of 7 and one of
    // 2; the read after that has n = 0 and fails.
    const size_t n = std::min<size_t>({size, 7, good.size() - at});
    std::copy_n(good.data() + at, n, buffer);
    at += n;
    *got = static_cast<unsigned long>(n);
    return n > 0;  // the medium fails where the good bytes end
  }
};

TEST(PathsCopyFileWhole, OldFileStaysWholeWhenTheSourceFailsPartWay) {
  drv::TempFolder folder;
  const std::string target = folder / "shared.dll";
  // Much longer than the 5000 new bytes, so writing straight into the target would leave a
  // shortened or mixed file that the comparison catches.
  const std::string old(100000, 'o');
  ASSERT_TRUE(drv::WriteFile(target, old));
  FailingSource source;
  source.good = std::string(5000, 'n');
  EXPECT_FALSE(wiz::CopyFileWhole(source, target));
  // Without this, a copy that gave up before its first read would pass the checks on the old file
  // and prove nothing.
  EXPECT_GT(source.at, 0u) << "the source was never read";
  // Compared inside EXPECT_TRUE so that a failure does not print 100000 characters.
  EXPECT_TRUE(drv::ReadFile(target) == old) << "the old file was damaged";
  EXPECT_EQ(drv::ListFolder(folder.path()), std::vector<std::string>{"shared.dll"}) << "a temporary was left";

  // A new file that fails is not made at all.
  FailingSource again;
  // Seven bytes, exactly one piece: the first read succeeds and the second fails, so the failure
  // comes after data has arrived.
  again.good = "partial";
  EXPECT_FALSE(wiz::CopyFileWhole(again, folder / "new.dll"));
  EXPECT_EQ(drv::ListFolder(folder.path()), std::vector<std::string>{"shared.dll"});
}

TEST(PathsCopyFileWhole, ReplacesOrMakesTheTarget) {
  drv::TempFolder folder;
  // The explicit length of 4 keeps the zero byte, where a plain literal would end at once.
  // Together with the line end and the 0xFF byte it shows any text conversion on the way.
  const std::string data = std::string(200000, 'd') + std::string("\0\r\n\xff", 4);
  ASSERT_TRUE(drv::WriteFile(folder / "source.bin", data));
  ASSERT_TRUE(drv::WriteFile(folder / "old.bin", "old"));
  EXPECT_TRUE(wiz::CopyFileWhole(folder / "source.bin", folder / "old.bin"));
  EXPECT_TRUE(wiz::CopyFileWhole(folder / "source.bin", folder / "new.bin"));
  ASSERT_TRUE(drv::WriteFile(folder / "empty.src", ""));
  // A source of no bytes is a success and still makes the target, unlike a read that fails.
  EXPECT_TRUE(wiz::CopyFileWhole(folder / "empty.src", folder / "empty.bin"));
  EXPECT_EQ(drv::ReadFile(folder / "empty.bin"), std::optional<std::string>(""));
  EXPECT_TRUE(drv::ReadFile(folder / "old.bin") == data);
  EXPECT_TRUE(drv::ReadFile(folder / "new.bin") == data);
  // One failure on each side: a source that is missing and a target folder that is missing. The
  // first names an existing target, whose content is checked again below.
  EXPECT_FALSE(wiz::CopyFileWhole(folder / "missing.bin", folder / "old.bin"));
  EXPECT_FALSE(wiz::CopyFileWhole(folder / "source.bin", folder / "no folder\\x.bin"));
  EXPECT_TRUE(drv::ReadFile(folder / "old.bin") == data);
  // The whole listing is compared, so a leftover temporary or a half-made target from either
  // failure would show.
  EXPECT_EQ(drv::ListFolder(folder.path()),
            (std::vector<std::string>{"empty.bin", "empty.src", "new.bin", "old.bin", "source.bin"}));
}

// One file in other spellings, by another name (a link, the short form),
// and held open by its owner; other files and missing ones.
TEST(PathsSameFile, SpellingsAndOtherNamesOfOneFile) {
  drv::TempFolder folder;
  const std::string file = folder / "Shared Library.dll";
  ASSERT_TRUE(drv::WriteFile(file, "shared"));
  ASSERT_TRUE(drv::WriteFile(folder / "other.dll", "other"));
  ASSERT_TRUE(drv::MakeFolders(folder / "sub"));
  // A hard link gives one file a second name. The two paths have nothing in common beyond the
  // folder, so only the file's identity can tell that they match.
  ASSERT_TRUE(CreateHardLinkA((folder / "linked.dll").c_str(), file.c_str(), nullptr));
  std::string upper = file;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 are where char is signed.
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  std::string slashes = folder / "sub\\..\\.\\Shared Library.dll";
  // Turns the separators of the whole path round, those of the scratch folder included, on top of
  // the dot parts put in above.
  for (char& c : slashes) c = c == '\\' ? '/' : c;
  struct Case {
    const char* name;
    std::string other;
    bool same;
  } cases[] = {
      {"itself", file, true},
      {"other letter case", upper, true},
      {"other separators, dots", slashes, true},
      {"trailing dot", file + ".", true},
      {"a second link to it", folder / "linked.dll", true},
      {"another file", folder / "other.dll", false},
      {"a missing file", folder / "missing.dll", false},
      {"the folder", folder.path(), false},
  };
  // Each pair is asked both ways, since the answer must not depend on which path comes first.
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::SameFile(file, c.other), c.same) << c.name << ": " << c.other;
    EXPECT_EQ(wiz::SameFile(c.other, file), c.same) << c.name << " (the other way round)";
  }
  // A volume may keep no short names, in which case there is nothing to compare and the check is
  // left out.
  const std::string shortForm = wiz::GetShortPath(file);
  if (!shortForm.empty()) {
    EXPECT_TRUE(wiz::SameFile(shortForm, file)) << shortForm;
  }
  // A missing file is itself in any letter case, and no other.
  EXPECT_TRUE(wiz::SameFile(folder / "missing.dll", folder / "MISSING.DLL"));
  EXPECT_FALSE(wiz::SameFile(folder / "missing.dll", folder / "gone.dll"));
  // Its owner holding it open without sharing does not hide it.
  drv::OwnedHandle locked(CreateFileA(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  // The handle shares nothing, so opening the file for reading is refused under either name. The
  // names differ too, so SameFile must still learn the identity of both.
  ASSERT_TRUE(locked);
  EXPECT_TRUE(wiz::SameFile(file, folder / "linked.dll"));
}

// Copied onto itself, in any spelling, a file stays as it is and counts as
// in place (the medium's folder chosen as the destination).
TEST(PathsCopyFileWhole, OntoItselfIsNoCopy) {
  drv::TempFolder folder;
  const std::string file = folder / "VBRun60.exe";
  ASSERT_TRUE(drv::WriteFile(file, "runtime"));
  std::string upper = file;
  for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  // Replacing a file by itself could destroy the only copy, so the match has to be noticed for
  // equal paths, for another letter case and for a "." part.
  EXPECT_TRUE(wiz::CopyFileWhole(file, file));
  EXPECT_TRUE(wiz::CopyFileWhole(file, upper));
  EXPECT_TRUE(wiz::CopyFileWhole(upper, folder / ".\\VBRun60.exe"));
  EXPECT_EQ(drv::ReadFile(file), std::optional<std::string>("runtime"));
  EXPECT_EQ(drv::ListFolder(folder.path()), std::vector<std::string>{"VBRun60.exe"});
  // Two spellings of one path are not enough for success: the file has to exist. The listing below
  // shows that the attempt made nothing.
  EXPECT_FALSE(wiz::CopyFileWhole(folder / "missing.exe", folder / "MISSING.EXE"));
  EXPECT_EQ(drv::ListFolder(folder.path()), std::vector<std::string>{"VBRun60.exe"});
}

TEST(PathsSplit, FolderFileNameAndExtension) {
  struct Case {
    // The folder keeps its final separator and trimmed is the same text without it.
    std::string path, folder, trimmed, fileName, extension;
  };
  // The last separator of either kind splits the path. Without one, folder and file name are both
  // empty, yet the extension is still found: "b.txt" gives "", "", "" and "txt". Only the last dot
  // counts, so "archive.tar.gz" gives "gz", and a dot in a folder does not, so
  // "C:\my.folder\readme" has no extension.
  const Case cases[] = {
      {"C:\\a\\b.txt", "C:\\a\\", "C:\\a", "b.txt", "txt"},
      {"b.txt", "", "", "", "txt"},
      {"archive.tar.gz", "", "", "", "gz"},
      {"C:\\my.folder\\readme", "C:\\my.folder\\", "C:\\my.folder", "readme", ""},
      {"C:\\a\\name.", "C:\\a\\", "C:\\a", "name.", ""},
      {"D:/games/new", "D:/games/", "D:/games", "new", ""},
      {"C:\\dir\\", "C:\\dir\\", "C:\\dir", "", ""},
      {"a/b\\c.d", "a/b\\", "a/b", "c.d", "d"},
      {"\\", "\\", "", "", ""},
      {".profile", "", "", "", "profile"},
      {"C:\\Dir.Ext\\File.TXT", "C:\\Dir.Ext\\", "C:\\Dir.Ext", "File.TXT", "TXT"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.folder, wiz::GetPathFolder(c.path));
    EXPECT_EQ(c.trimmed, wiz::GetPathFolderTrimmed(c.path));
    EXPECT_EQ(c.fileName, wiz::GetPathFileName(c.path));
    EXPECT_EQ(c.extension, wiz::GetPathExtension(c.path));
  }
}

// --- RunAndWait ---------------------------------------------------------------

const std::string kRecorder = drv::FromHostPath(FAKE_INSTWIZ_EXE);

// Runs with the test's own folder switched to a scratch folder, as the
// wizard's folder is what the started program inherits.
class RunAndWaitTest : public ::testing::Test {
 protected:
  // The old folder is saved before the switch so that TearDown can return to it. If the switch
  // fails, the assertion keeps the test body from running.
  void SetUp() override {
    saved_ = drv::CurrentFolder();
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.path().c_str()));
  }
  // Leaving the scratch folder comes first, as Windows does not delete a folder that is a
  // process's current one, and folder_ is destroyed only after this. The variables are removed
  // because later child processes would inherit them.
  void TearDown() override {
    SetCurrentDirectoryA(saved_.c_str());
    SetEnvironmentVariableA("FAKE_EXIT_CODE", nullptr);
    SetEnvironmentVariableA("FAKE_RUN_DELAY_MS", nullptr);
  }
  drv::TempFolder folder_;
  std::string saved_;
};

TEST_F(RunAndWaitTest, ReturnsTheExitCodeOnceTheProgramHasEnded) {
  // Half a second of delay makes an early return visible: the log would not be written yet when
  // the test reads it.
  ASSERT_TRUE(SetEnvironmentVariableA("FAKE_RUN_DELAY_MS", "500"));
  // A process's exit code is an unsigned 32-bit number, so -5 travels as 4294967291 and has to
  // come back as -5. The last value is the largest positive one.
  for (const char* code : {"0", "3", "-5", "2147483647"}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(SetEnvironmentVariableA("FAKE_EXIT_CODE", code));
    // Removes the line of the previous round, so that the count of 1 below speaks for this run
    // alone.
    DeleteFileA((folder_ / "runs.log").c_str());
    EXPECT_EQ(std::stol(code), wiz::RunAndWait(drv::Quote(kRecorder) + " /x \"y z\""));
    // The recorder writes its line as it ends: it must be there already.
    auto runs = drv::ReadRunLog(folder_ / "runs.log");
    ASSERT_TRUE(runs.has_value());
    ASSERT_EQ(1u, runs->size());
    EXPECT_EQ("/x \"y z\"", runs->front().arguments);
    // The recorded folder has no final backslash while the scratch path has one, so it is added
    // before comparing.
    EXPECT_EQ(folder_.path(), runs->front().folder + "\\") << "the program inherits the wizard's folder";
  }
}

TEST_F(RunAndWaitTest, AProgramThatCannotStartGivesTheFailureValueAtOnce) {
  EXPECT_EQ(wiz::kProgramNotStarted, wiz::RunAndWait("Z:\\no\\such\\program.exe"));
  EXPECT_EQ(wiz::kProgramNotStarted, wiz::RunAndWait(""));
  // This file exists but is no executable image, so the start fails for another reason than a
  // missing file.
  ASSERT_TRUE(drv::WriteFile(folder_ / "notes.txt", "not a program"));
  EXPECT_EQ(wiz::kProgramNotStarted, wiz::RunAndWait(folder_ / "notes.txt"));
}

TEST_F(RunAndWaitTest, LeavesNoHandleOpen) {
  // Once every handle to an ended process or thread is closed, its id no
  // longer opens anything.
  ASSERT_EQ(0, wiz::RunAndWait(drv::Quote(kRecorder)));
  auto runs = drv::ReadRunLog(folder_ / "runs.log");
  ASSERT_TRUE(runs.has_value());
  ASSERT_EQ(1u, runs->size());
  // Process id 0 can never be opened, so a log without a real id would pass the check below
  // without testing anything.
  ASSERT_NE(0u, runs->front().processId);
  bool processOpens = true, threadOpens = true;
  // The system may let go of an ended process a little late, so the ids are tried up to 40 times,
  // 50 ms apart, about two seconds in all. Each probing handle is a temporary that closes within
  // its own statement; kept open, it would itself hold the process or thread alive.
  for (int i = 0; i < 40 && (processOpens || threadOpens); ++i) {
    processOpens = static_cast<bool>(drv::OwnedHandle(OpenProcess(SYNCHRONIZE, FALSE, runs->front().processId)));
    threadOpens = static_cast<bool>(drv::OwnedHandle(OpenThread(SYNCHRONIZE, FALSE, runs->front().threadId)));
    if (processOpens || threadOpens) Sleep(50);
  }
  EXPECT_FALSE(processOpens) << "the process handle was left open";
  EXPECT_FALSE(threadOpens) << "the thread handle was left open";
}

}  // namespace
