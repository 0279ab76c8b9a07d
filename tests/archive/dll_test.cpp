// The module against real libraries: the dvzip.dll stand-in on archives made
// here, a library that lacks operations, no library at all, and the start-up
// probe run as a separate program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dvzip.h"
#include "recording_library.h"
#include "statusbar.h"
#include "test_files.h"
#include "zip_fixture.h"

namespace archive_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

[[maybe_unused]] std::string ProgramFolder() {
  // The extra zeroed byte keeps the path terminated even when it fills MAX_PATH characters.
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  // Keeps the trailing backslash, so callers can append a file name directly. Without any
  // backslash, npos + 1 wraps to 0 and the result is empty.
  return folder.substr(0, folder.find_last_of('\\') + 1);
}

// --- Loading ----------------------------------------------------------------------

TEST(ArchiveLibraryLoad, MissingLibraryFailsEveryCall) {
  // Constructing the object with a name that cannot be loaded must not fail by itself; each
  // operation afterwards has to report false.
  wiz::DvzipDll library("no_such_archive_library.dll");
  char buffer[wiz::kEntryNameBuffer + 1] = {};
  EXPECT_FALSE(library.Test());
  EXPECT_FALSE(library.Open("zip.zip"));
  EXPECT_FALSE(library.GetFileCount());
  EXPECT_FALSE(library.GetFile(0, buffer));
  EXPECT_FALSE(library.Extract("a", "C:\\a"));
  EXPECT_FALSE(library.Close());
  EXPECT_FALSE(library.Create("new.zip", 1));
  EXPECT_FALSE(library.Add("a", "a"));
  EXPECT_FALSE(library.CloseNew());
}

TEST(ArchiveLibraryLoad, MissingOperationFailsOnlyThatCall) {
  wiz::DvzipDll library("dvzip_partial.dll");
  // This library lacks the test, open and extract operations but still answers for the count,
  // names and closing, so one missing function must not disable the others.
  EXPECT_FALSE(library.Test());
  EXPECT_FALSE(library.Open("zip.zip"));
  EXPECT_EQ(library.GetFileCount(), 3);
  EXPECT_EQ(wiz::GetArchiveEntryName(library, 1), "two/2.txt");
  EXPECT_EQ(library.Close(), 1);
  EXPECT_FALSE(library.Extract("one.txt", "C:\\x"));

  // Extraction carries on over the calls that cannot be made.
  EventLog log;
  RecordingDisplay display(log);
  wiz::ExtractArchive(library, display, "zip.zip", "C:\\D\\");
  // Percentages are cut, not rounded: entry 1 of 3 gives 33, entry 2 gives 66 and the last gives
  // 100. The display is unloaded even though nothing could be extracted.
  EXPECT_THAT(log, ElementsAre("show", "status 33 Extracting one.txt", "status 66 Extracting two/2.txt",
                               "status 100 Extracting three.txt", "unload"));
}

#ifdef DV_HAVE_DVZIP

// --- The dvzip.dll stand-in ------------------------------------------------------------

std::string Binary(size_t size, unsigned seed) {
  // Repeatable data that differs by seed. As 131 is odd, any 256 consecutive bytes hold every
  // value once, zero and line-end bytes included, so a text-mode copy would show up. Seed 1 starts
  // 7, 138, 13.
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed * 7) % 256);
  return data;
}

std::string WithBackslashes(std::string name) {
  // Archive names use forward slashes, while the folder listings compared with them use
  // backslashes.
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

TEST(ArchiveRealLibrary, UnpacksNestedFoldersByteForByte) {
  TempFolder work;
  // The entries cover a file at the top, nested folders, an empty file and one of 70000 bytes,
  // which is more than a 16-bit size can hold.
  const std::vector<ZipEntry> entries = {
      {"readme.txt", "Dravik\r\n"},
      {"data/maps/a.map", Binary(5000, 1)},
      {"data/maps/deep/b.bin", Binary(70000, 2)},
      {"docs/guide.txt", "guide"},
      {"empty.txt", ""},
  };
  ASSERT_TRUE(WriteStoredZip(work / "zip.zip", entries));
  const std::string dest = work / "Dravik2\\";
  ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
  {
    CurrentFolderScope inside(work.path());
    wiz::ExtractArchive("zip.zip", dest);  // the bare name, as the installation passes it
  }
  // This overload of ExtractArchive brings its own display, so the status window must be gone once
  // it returns.
  EXPECT_EQ(wiz::statusbar::Window(), nullptr);
  std::vector<std::string> expected;
  for (const ZipEntry& e : entries) expected.push_back(WithBackslashes(e.name));
  // ElementsAreArray compares position by position, so the names have to be in the sorted order of
  // the listing.
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(ListTree(dest), ElementsAreArray(expected));
  for (const ZipEntry& e : entries) {
    std::string data;
    ASSERT_TRUE(ReadFile(dest + WithBackslashes(e.name), data)) << e.name;
    // Comparing inside EXPECT_TRUE keeps a failure from printing up to 70000 bytes of binary data.
    EXPECT_TRUE(data == e.data) << e.name << " differs";
  }
}

TEST(ArchiveRealLibrary, EscapingNamesWriteNothingOutsideTheDestination) {
  // The archive lives in a separate folder, so the sandbox listing shows nothing but what
  // extraction wrote.
  TempFolder sandbox, archives;
  const std::string dest = sandbox / "dest\\";
  ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
  const std::string driveRoot = sandbox.path().substr(0, 3);  // "C:\"
  // The process id keeps test programs running at the same time from sharing a name in the drive's
  // root.
  const std::string rootName = "dvarch_escape_" + std::to_string(GetCurrentProcessId()) + ".txt";
  // The names try parent steps with either slash, a climb that first enters a folder, a full path,
  // a root path with either slash, and a drive letter without a slash. Good entries stand first
  // and last, which shows that extraction goes on after a refused one.
  const std::vector<ZipEntry> entries = {
      {"good.txt", "good"},
      {"../evil1.txt", "evil"},
      {"..\\evil2.txt", "evil"},
      {"sub/../../evil3.txt", "evil"},
      {sandbox / "evil4.txt", "evil"},
      {"\\" + rootName, "evil"},
      {"/" + rootName, "evil"},
      {driveRoot.substr(0, 2) + rootName, "evil"},
      {"fine/also.txt", "fine"},
  };
  ASSERT_TRUE(WriteStoredZip(archives / "zip.zip", entries));
  EventLog log;
  RecordingDisplay display(log);
  wiz::ExtractArchive(wiz::DvzipLibrary(), display, archives / "zip.zip", dest);

  EXPECT_EQ(display.texts.size(), entries.size()) << "every entry shows its status line";
  EXPECT_THAT(ListTree(sandbox.path()), ElementsAre("dest\\fine\\also.txt", "dest\\good.txt"));
  EXPECT_FALSE(Exists(driveRoot + rootName));
  EXPECT_THAT(ListTree(archives.path()), ElementsAre("zip.zip"));
}

TEST(ArchiveRealLibrary, UnreadableArchivesUnpackNothing) {
  TempFolder work;
  // The file starts with the signature of a zip entry but has no valid contents after it;
  // missing.zip is never created.
  ASSERT_TRUE(WriteFile(work / "damaged.zip", "PK\x03\x04 this is not an archive"));
  for (const char* archive : {"missing.zip", "damaged.zip"}) {
    const std::string dest = work / (std::string(archive) + ".out\\");
    CreateDirectoryA(dest.c_str(), nullptr);
    EventLog log;
    RecordingDisplay display(log);
    CurrentFolderScope inside(work.path());
    wiz::ExtractArchive(wiz::DvzipLibrary(), display, archive, dest);
    // Showing and unloading the display must stay paired even when the archive cannot be read.
    EXPECT_EQ(log.front(), "show") << archive;
    EXPECT_EQ(log.back(), "unload") << archive;
    EXPECT_THAT(ListTree(dest), ElementsAre()) << archive;
  }
}

TEST(ArchiveRealLibrary, CreatedArchiveHoldsTheWholeTree) {
  TempFolder tree, out;
  const std::vector<ZipEntry> files = {
      {"a.txt", "alpha"}, {"sub\\b.txt", "beta"}, {"sub\\deeper\\c.bin", Binary(3000, 3)}};
  for (const ZipEntry& f : files) ASSERT_TRUE(WriteFile(tree / f.name, f.data));
  {
    CurrentFolderScope inside(tree.path());
    // The new archive lies in the tree being packed, so it could pick itself up; the count of 3
    // below shows that it does not.
    wiz::CreateArchive("packed.zip", true, true);  // inside the folder it packs
  }
  EXPECT_EQ(wiz::statusbar::Window(), nullptr);

  wiz::DvzipDll reader;
  reader.Open(tree / "packed.zip");
  ASSERT_EQ(reader.GetFileCount(), 3);
  // A set makes the check independent of the order in which the files were packed. Together with
  // the count, three distinct names also rule out duplicates.
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) names.insert(WithBackslashes(wiz::GetArchiveEntryName(reader, i)));
  reader.Close();
  EXPECT_THAT(names, ElementsAre("a.txt", "sub\\b.txt", "sub\\deeper\\c.bin"));

  EventLog log;
  RecordingDisplay display(log);
  wiz::ExtractArchive(wiz::DvzipLibrary(), display, tree / "packed.zip", out.path());
  for (const ZipEntry& f : files) {
    std::string data;
    ASSERT_TRUE(ReadFile(out / f.name, data)) << f.name;
    EXPECT_TRUE(data == f.data) << f.name;
  }
}

#endif  // DV_HAVE_DVZIP

#ifdef DV_HAVE_PROBE

// --- The start-up probe, run as its own program -------------------------------------------

struct MessageBoxSeen {
  bool shown = false;
  std::string text;
  std::vector<std::string> buttons;
  bool icon = false;
  // Starts as STILL_ACTIVE, so a probe that never started cannot pass for one that ended with a
  // code of its own.
  DWORD exitCode = STILL_ACTIVE;
};

BOOL CALLBACK CollectChild(HWND child, LPARAM param) {
  auto* seen = reinterpret_cast<MessageBoxSeen*>(param);
  char cls[32] = {}, text[512] = {};
  GetClassNameA(child, cls, sizeof(cls));
  GetWindowTextA(child, text, sizeof(text));
  const LONG style = GetWindowLongA(child, GWL_STYLE);
  // lstrcmpiA returns 0 for equal names, hence the negation. Hidden buttons are left out, so the
  // list holds what a user could press.
  if (!lstrcmpiA(cls, "Button")) {
    if (style & WS_VISIBLE) seen->buttons.push_back(text);
  } else if (!lstrcmpiA(cls, "Static")) {
    if ((style & SS_TYPEMASK) == SS_ICON) {
      // A static control of icon type counts only when it is visible and really holds an image.
      seen->icon |= (style & WS_VISIBLE) && SendMessageA(child, STM_GETICON, 0, 0) != 0;
    } else if (text[0]) {
      seen->text += text;
    }
  }
  // TRUE keeps the enumeration going to the next child; FALSE would end it early.
  return TRUE;
}

// Starts the probe program in `folder`, answers its message box with OK (if
// one shows) and waits for its end.
MessageBoxSeen RunProbe(const std::string& folder) {
  MessageBoxSeen seen;
  // The folder must end with a backslash, as nothing is inserted before the program name.
  const std::string program = folder + "archive_probe.exe";
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  std::string commandLine = "\"" + program + "\"";
  if (!CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(),
                      &startup, &process)) {
    ADD_FAILURE() << "cannot start " << program;
    return seen;
  }
  // Polls for up to about 20 seconds, 400 rounds of 50 ms, until the box appears or the process
  // ends.
  for (int attempt = 0; attempt < 400; ++attempt) {
    HWND box = FindWindowA("#32770", "SETUP");
    if (box) {
      DWORD owner = 0;
      GetWindowThreadProcessId(box, &owner);
      // Another program may have a dialog with the same title, so the box counts only if the
      // started process owns it.
      if (owner == process.dwProcessId) {
        seen.shown = true;
        EnumChildWindows(box, CollectChild, reinterpret_cast<LPARAM>(&seen));
        // The box is read before it is answered, because OK destroys its controls. Posting returns
        // at once instead of waiting for the other process.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        break;
      }
    }
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) break;
  }
  // Covers the time between the answer and the end of the process; after a further 20 seconds the
  // probe is stopped so it does not outlive the test.
  if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
    ADD_FAILURE() << "the probe did not end";
    TerminateProcess(process.hProcess, 1);
  }
  GetExitCodeProcess(process.hProcess, &seen.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return seen;
}

TEST(ArchiveProbe, UnusableLibraryEndsTheWizardAfterItsMessage) {
  struct Case {
    const char* label;
    const char* library;  // copied in as dvzip.dll; nullptr for none
  } cases[] = {{"dvzip.dll absent", nullptr}, {"ZIPTest missing", "dvzip_partial.dll"}};
  for (const Case& c : cases) {
    TempFolder folder;
    // The probe runs from a fresh folder, so the only dvzip.dll beside it is the one the case puts
    // there.
    ASSERT_TRUE(CopyFileA((ProgramFolder() + "archive_probe.exe").c_str(), (folder / "archive_probe.exe").c_str(),
                          FALSE));
    if (c.library) {
      ASSERT_TRUE(CopyFileA((ProgramFolder() + c.library).c_str(), (folder / "dvzip.dll").c_str(), FALSE));
    }
    const MessageBoxSeen seen = RunProbe(folder.path());
    EXPECT_TRUE(seen.shown) << c.label;
    EXPECT_EQ(seen.text, "Could not initialise dvzip.dll.  Try opening zip.zip and install manually") << c.label;
    EXPECT_THAT(seen.buttons, ElementsAre("OK")) << c.label;
    EXPECT_FALSE(seen.icon) << c.label;
    // The probe returns 42 when it gets past the library check, as the test of the usable library
    // shows.
    EXPECT_NE(seen.exitCode, 42u) << c.label << ": the program must end at the probe";
    EXPECT_NE(seen.exitCode, static_cast<DWORD>(STILL_ACTIVE)) << c.label;
  }
}

#ifdef DV_HAVE_DVZIP
TEST(ArchiveProbe, UsableLibraryPassesSilently) {
  TempFolder folder;
  for (const char* file : {"archive_probe.exe", "dvzip.dll"}) {
    ASSERT_TRUE(CopyFileA((ProgramFolder() + file).c_str(), (folder / file).c_str(), FALSE));
  }
  // With no box to answer, the polling in RunProbe ends when the process does.
  const MessageBoxSeen seen = RunProbe(folder.path());
  EXPECT_FALSE(seen.shown);
  EXPECT_EQ(seen.exitCode, 42u);
}
#endif

#endif  // DV_HAVE_PROBE

}  // namespace
}  // namespace archive_test
