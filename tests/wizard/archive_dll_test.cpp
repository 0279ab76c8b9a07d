// The module against real libraries: the dvzip.dll stand-in on archives made
// here, a library that lacks operations, no library at all, and the start-up
// probe run as a separate program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "forms/statusbar.h"
#include "modules/archive.h"
#include "recording_library.h"
#include "test_files.h"
#include "zip_builder.h"

namespace archive_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// --- Loading ----------------------------------------------------------------------

TEST(ArchiveLibraryLoad, MissingLibraryFailsEveryCall) {
  // Constructing the wrapper for a library that does not exist must not fail by itself; the
  // failure shows in the result of each call.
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
  // This library answers the count, the entry names and the close, but the test, open and extract
  // calls cannot be made on it.
  wiz::DvzipDll library("dvzip_partial.dll");
  EXPECT_FALSE(library.Test());
  EXPECT_FALSE(library.Open("zip.zip"));
  EXPECT_EQ(library.GetFileCount(), 3);
  EXPECT_EQ(wiz::GetArchiveEntryName(library, 1), "two/2.txt");
  EXPECT_EQ(library.Close(), 1);
  EXPECT_FALSE(library.Extract("one.txt", "C:\\x"));

  // Extraction carries on over the calls that cannot be made.
  EventLog log;
  // Only the display writes to this log, as the library here is a real one. Opening fails, yet the
  // walk still uses the count of 3, which gives 33, 66 and 100 percent.
  RecordingDisplay display(log);
  wiz::ExtractArchive(library, display, "zip.zip", "C:\\D\\");
  EXPECT_THAT(log, ElementsAre("show", "status 33 Extracting one.txt", "status 66 Extracting two/2.txt",
                               "status 100 Extracting three.txt", "unload"));
}

// --- The dvzip.dll stand-in ------------------------------------------------------------

std::string Binary(size_t size, unsigned seed) {
  // 131 is odd, so any 256 bytes in a row hold every byte value once, NUL, CR and LF among them;
  // code that stops at a NUL or translates line ends would change the data. Seed 1 starts 7, 138,
  // 13.
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 131 + seed * 7) % 256);
  return data;
}

// Archive names may use either slash, while the folder listings compared here use backslashes.
std::string WithBackslashes(std::string name) {
  std::replace(name.begin(), name.end(), '/', '\\');
  return name;
}

TEST(ArchiveRealLibrary, UnpacksNestedFoldersByteForByte) {
  drv::TempFolder work{"dvarch"};
  const std::vector<testzip::ZipEntry> entries = {
      {"readme.txt", "Dravik\r\n"},
      {"data/maps/a.map", Binary(5000, 1)},
      {"data/maps/deep/b.bin", Binary(70000, 2)},
      {"docs/guide.txt", "guide"},
      {"empty.txt", ""},
  };
  // The sizes include an empty file and one of 70000 bytes, more than 16 bits can count.
  ASSERT_TRUE(drv::WriteFile(work / "zip.zip", testzip::WriteZip(entries, testzip::ZipMethod::Stored).bytes));
  const std::string dest = work / "Dravik2\\";
  ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
  wiz::statusbar::ProgressWindow progress;
  {
    // The bare archive name below is looked up in the current folder, so this must be in place
    // before the extraction.
    CurrentFolderScope inside(work.path());
    wiz::InstallFailures failures;
    // The bare name, as the installation passes it.
    wiz::ExtractArchive(wiz::DvzipLibrary(), progress, "zip.zip", dest, failures);
    // This closing text stands for an empty failure record, so it also proves that no entry was
    // reported as left out.
    EXPECT_EQ(wiz::ClosingMessage(failures), "Setup Complete!!!");
  }
  EXPECT_EQ(progress.Window(), nullptr);
  std::vector<std::string> expected;
  for (const testzip::ZipEntry& e : entries) expected.push_back(WithBackslashes(e.name));
  // Sorted only after the slashes are changed, because they order differently: "a/x" comes before
  // "a0", but "a\x" comes after it.
  std::sort(expected.begin(), expected.end());
  EXPECT_THAT(ListTree(dest), ElementsAreArray(expected));
  for (const testzip::ZipEntry& e : entries) {
    const std::optional<std::string> data = drv::ReadFile(dest + WithBackslashes(e.name));
    ASSERT_TRUE(data) << e.name;
    // Comparing inside EXPECT_TRUE keeps up to 70000 binary bytes out of the failure message.
    EXPECT_TRUE(*data == e.bytes) << e.name << " differs";
  }
}

TEST(ArchiveRealLibrary, EscapingNamesWriteNothingOutsideTheDestination) {
  // The archive lives in a folder of its own, so the listing of the sandbox shows nothing but what
  // the extraction wrote. The destination lies one level down, which puts a file that climbs out
  // with ".." inside the listed area.
  drv::TempFolder sandbox{"dvarch"}, archives{"dvarch"};
  const std::string dest = sandbox / "dest\\";
  ASSERT_TRUE(CreateDirectoryA(dest.c_str(), nullptr));
  const std::string driveRoot = sandbox.path().substr(0, 3);  // "C:\"
  // The process id keeps files of other test runs in the drive root from being taken for this
  // run's.
  const std::string rootName = "dvarch_escape_" + std::to_string(GetCurrentProcessId()) + ".txt";
  // The bad names climb with either slash, climb after first going down ("sub/../../" ends one
  // level above the destination), give a full path, start at the root, or name a drive without a
  // backslash. Good entries come first and last, so the walk must also carry on after a refusal.
  const std::vector<testzip::ZipEntry> entries = {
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
  ASSERT_TRUE(drv::WriteFile(archives / "zip.zip", testzip::WriteZip(entries, testzip::ZipMethod::Stored).bytes));
  EventLog log;
  RecordingDisplay display(log);
  wiz::ExtractArchive(wiz::DvzipLibrary(), display, archives / "zip.zip", dest);

  EXPECT_EQ(display.texts.size(), entries.size()) << "every entry shows its status line";
  EXPECT_THAT(ListTree(sandbox.path()), ElementsAre("dest\\fine\\also.txt", "dest\\good.txt"));
  EXPECT_FALSE(drv::PathExists(driveRoot + rootName));
  EXPECT_THAT(ListTree(archives.path()), ElementsAre("zip.zip"));
}

TEST(ArchiveRealLibrary, UnreadableArchivesUnpackNothing) {
  drv::TempFolder work{"dvarch"};
  // The text starts with a local header signature but has no directory or end record behind it.
  ASSERT_TRUE(drv::WriteFile(work / "damaged.zip", "PK\x03\x04 this is not an archive"));
  for (const char* archive : {"missing.zip", "damaged.zip"}) {
    const std::string dest = work / (std::string(archive) + ".out\\");
    CreateDirectoryA(dest.c_str(), nullptr);
    EventLog log;
    RecordingDisplay display(log);
    CurrentFolderScope inside(work.path());
    wiz::ExtractArchive(wiz::DvzipLibrary(), display, archive, dest);
    // Only the first and last events are checked, since the display must be shown and unloaded
    // whatever happens to the archive in between.
    EXPECT_EQ(log.front(), "show") << archive;
    EXPECT_EQ(log.back(), "unload") << archive;
    EXPECT_THAT(ListTree(dest), ElementsAre()) << archive;
  }
}

TEST(ArchiveRealLibrary, CreatedArchiveHoldsTheWholeTree) {
  drv::TempFolder tree{"dvarch"}, out{"dvarch"};
  const std::vector<testzip::ZipEntry> files = {
      {"a.txt", "alpha"}, {"sub\\b.txt", "beta"}, {"sub\\deeper\\c.bin", Binary(3000, 3)}};
  for (const testzip::ZipEntry& f : files) ASSERT_TRUE(WriteFileAndFolders(tree / f.name, f.bytes));
  wiz::statusbar::ProgressWindow progress;
  {
    CurrentFolderScope inside(tree.path());
    // The new archive appears in the very folder being packed, so it must leave itself out; the
    // count of 3 below checks that.
    wiz::CreateArchive(wiz::DvzipLibrary(), progress, "packed.zip", true, true);  // inside the folder it packs
  }
  EXPECT_EQ(progress.Window(), nullptr);

  wiz::DvzipDll reader;
  reader.Open(tree / "packed.zip");
  ASSERT_EQ(reader.GetFileCount(), 3);
  // The set puts the names in sorted order, so the check does not depend on the order in which the
  // folder was walked.
  std::set<std::string> names;
  for (int i = 0; i < 3; ++i) names.insert(WithBackslashes(wiz::GetArchiveEntryName(reader, i)));
  reader.Close();
  EXPECT_THAT(names, ElementsAre("a.txt", "sub\\b.txt", "sub\\deeper\\c.bin"));

  EventLog log;
  RecordingDisplay display(log);
  wiz::ExtractArchive(wiz::DvzipLibrary(), display, tree / "packed.zip", out.path());
  for (const testzip::ZipEntry& f : files) {
    const std::optional<std::string> data = drv::ReadFile(out / f.name);
    ASSERT_TRUE(data) << f.name;
    EXPECT_TRUE(*data == f.bytes) << f.name;
  }
}

// --- The start-up probe, run as its own program -------------------------------------------

struct ProbeRun {
  std::optional<drv::MessageBoxInfo> box;  // the message box, answered with OK
  // Stays empty when the program could not be started.
  std::optional<DWORD> exitCode;
};

// Starts the probe program in `folder`, answers its message box (if one
// shows) and waits for its end.
ProbeRun RunProbe(const drv::TempFolder& folder) {
  ProbeRun run;
  drv::ChildProcess probe = drv::StartProcess(drv::Quote(folder / "wizard_probe.exe") + " archive", folder.path());
  if (!probe.started()) {
    // ASSERT macros work only in functions that return void, so failures here are added by hand
    // and the partial result is returned.
    ADD_FAILURE() << "cannot start the probe, error " << probe.startError();
    return run;
  }
  // Up to 200 waits of 100 ms, about 20 seconds, stopping as soon as a box is found. The box
  // blocks the probe until OK is pressed, so it has to be answered before the final wait.
  for (int attempt = 0; attempt < 200 && !run.box; ++attempt) {
    run.box = drv::WaitForMessageBox("SETUP", probe.id(), 100);
    if (run.box) {
      EXPECT_TRUE(drv::PressButton(run.box->hwnd, "OK"));
    }
    // A probe that ends without showing a box leaves the loop here instead of using up all the
    // attempts.
    if (probe.WaitForExit(0)) break;
  }
  if (!probe.WaitForExit(drv::kDefaultWaitMs)) ADD_FAILURE() << "the probe did not end";
  run.exitCode = probe.ExitCode();
  return run;
}

// A failing ASSERT leaves only this helper, not the test that called it.
void CopyBeside(const drv::TempFolder& folder, const char* file, const char* as) {
  ASSERT_TRUE(drv::CopyFileTo(drv::ProgramFolder() + file, folder / as)) << file;
}

// The probe program, copied in where the library it looks for is placed.
void CopyProbe(const drv::TempFolder& folder) {
  ASSERT_TRUE(drv::CopyFileTo(drv::FromHostPath(WIZARD_PROBE_EXE), folder / "wizard_probe.exe"));
}

TEST(ArchiveProbe, UnusableLibraryEndsTheWizardAfterItsMessage) {
  // The partial library loads, but its test call cannot be made, so it must be treated like an
  // absent one.
  struct Case {
    const char* label;
    const char* library;  // copied in as dvzip.dll; nullptr for none
  } cases[] = {{"dvzip.dll absent", nullptr}, {"ZIPTest missing", "dvzip_partial.dll"}};
  for (const Case& c : cases) {
    drv::TempFolder folder{"dvarch"};
    CopyProbe(folder);
    if (c.library) CopyBeside(folder, c.library, "dvzip.dll");
    const ProbeRun run = RunProbe(folder);
    ASSERT_TRUE(run.box) << c.label;
    EXPECT_EQ(run.box->text, "Could not initialise dvzip.dll.  Try opening zip.zip and install manually") << c.label;
    EXPECT_THAT(run.box->buttons, ElementsAre("OK")) << c.label;
    EXPECT_FALSE(run.box->hasIcon) << c.label;
    ASSERT_TRUE(run.exitCode) << c.label;
    // The probe program returns 42 only after the check has returned to it, so another code means
    // that the check ended the program.
    EXPECT_NE(*run.exitCode, 42u) << c.label << ": the program must end at the probe";
  }
}

TEST(ArchiveProbe, UsableLibraryPassesSilently) {
  drv::TempFolder folder{"dvarch"};
  CopyProbe(folder);
  CopyBeside(folder, "dvzip.dll", "dvzip.dll");
  const ProbeRun run = RunProbe(folder);
  EXPECT_FALSE(run.box);
  // Together with the missing box, 42 shows that the check returned normally.
  EXPECT_EQ(run.exitCode, 42u);
}

}  // namespace
}  // namespace archive_test
