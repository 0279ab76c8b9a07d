// The archive module's decisions and walks, with a recording library in place
// of dvzip.dll.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "forms/statusbar.h"
#include "modules/archive.h"
#include "recording_library.h"
#include "test_files.h"

namespace archive_test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsSubsetOf;
using ::testing::UnorderedElementsAreArray;

// --- Percentages ------------------------------------------------------------------

TEST(ArchivePercent, RoundsTheDoubleQuotientDown) {
  // The quotient is taken in floating point and then cut, so some whole percentages come out one
  // lower: 29/100 times 100 is 28.999999999999996, which gives 28, while 30/100 gives 30. Exact
  // integer arithmetic would give 29 and fail these cases. A total of 0 gives 0, and results
  // outside the scale are held at 0 or 100.
  struct Case {
    int done, total, expected;
  } cases[] = {
      {1, 3, 33},   {2, 3, 66},   {3, 3, 100},  {29, 100, 28}, {57, 100, 56}, {58, 100, 57},
      {30, 100, 30}, {100, 100, 100}, {1, 250, 0}, {2, 250, 0}, {3, 250, 1}, {250, 250, 100},
      {0, 5, 0},    {1, 1, 100},  {1, 7, 14},
      // Outside what a walk can produce: kept on the bar's scale.
      {5, 0, 0},    {7, 5, 100},  {-1, 5, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::ProgressPercent(c.done, c.total), c.expected) << c.done << "/" << c.total;
  }
}

// --- Entry names --------------------------------------------------------------------

TEST(ArchiveEntryName, FollowsTheBufferRules) {
  // 400 characters fill the name buffer without leaving a NUL, so the reader must find the end by
  // itself.
  const std::string full(400, 'x');
  struct Case {
    const char* label;
    std::string written;
    // The length the library claims for the name; nullopt means that the call failed.
    std::optional<int32_t> answer;
    std::string expected;
  } cases[] = {
      {"whole name", "maps/a.map", 10, "maps/a.map"},
      {"shorter length", "abcdef", 3, "abc"},
      {"zero length", "abc", 0, ""},
      {"negative length", "abc", -1, ""},
      {"call failed", "abc", std::nullopt, ""},
      {"full buffer without NUL", full, 400, full},
      {"length past the buffer", full, 100000, full},
      {"length past a NUL", std::string("abc\0def", 7), 7, "abc"},
  };
  for (const Case& c : cases) {
    EventLog log;
    RecordingLibrary library(log);
    // Starts at a value that is never asked for, so a lookup that does not happen fails the check
    // below.
    int32_t askedIndex = -1;
    library.getFile = [&](int32_t index, char* buffer) -> std::optional<int32_t> {
      askedIndex = index;
      EXPECT_EQ(buffer[0], '\0') << c.label << ": the buffer starts cleared";
      // Copies the text without a closing NUL; what follows it is whatever the caller left in the
      // buffer, hence the check that it starts cleared.
      std::memcpy(buffer, c.written.data(), c.written.size());
      return c.answer;
    };
    EXPECT_EQ(wiz::GetArchiveEntryName(library, 5), c.expected) << c.label;
    EXPECT_EQ(askedIndex, 5) << c.label;
  }
}

// --- ExtractArchive ---------------------------------------------------------------------

struct Extraction {
  // Must stay the first member: members are built in the order of declaration, and the library and
  // the display both take this log. Sharing it puts their events in one sequence, which is how the
  // tests check the order between them.
  EventLog log;
  RecordingLibrary library{log};
  RecordingDisplay display{log};
  void Run(const std::string& dest = "C:\\Dravik2\\") {
    wiz::ExtractArchive(library, display, "zip.zip", dest);
  }
  int Count(const std::string& prefix) const {
    int n = 0;
    // rfind from position 0 tests the start of the line only. Calls that failed count too, and a
    // prefix such as "ZIPGetFile" would also match "ZIPGetFileCount".
    for (const auto& e : log) n += e.rfind(prefix, 0) == 0;
    return n;
  }
};

std::vector<std::string> NumberedNames(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(std::string("f").append(std::to_string(i)).append(".dat"));
  return names;
}

TEST(ArchiveExtract, EmptyArchiveShowsAndClosesTheWindowOnly) {
  // The count is read before the window is shown, and with no entries the archive is still closed
  // before the window is unloaded.
  Extraction x;
  x.Run();
  EXPECT_THAT(x.log, ElementsAre("ZIPOpen(zip.zip)", "ZIPGetFileCount", "show", "ZIPClose", "unload"));
}

TEST(ArchiveExtract, ThreeEntriesInIndexOrder) {
  // Each status line comes before its extraction. Successful name lookups leave no line in the
  // log, so only the opening, the count, the extractions and the close appear for the library.
  Extraction x;
  x.library.entries = {"readme.txt", "data/a.map", "z.bin"};
  x.Run();
  EXPECT_THAT(x.log, ElementsAre("ZIPOpen(zip.zip)", "ZIPGetFileCount", "show",
                                 "status 33 Extracting readme.txt",
                                 "ZIPExtract(readme.txt -> C:\\Dravik2\\readme.txt)",
                                 "status 66 Extracting data/a.map",
                                 "ZIPExtract(data/a.map -> C:\\Dravik2\\data/a.map)",
                                 "status 100 Extracting z.bin",
                                 "ZIPExtract(z.bin -> C:\\Dravik2\\z.bin)", "ZIPClose", "unload"));
}

TEST(ArchiveExtract, PercentagesForLargeArchives) {
  // The percentage counts the entry being shown as done, so index i is checked as i + 1 of the
  // count. With 100 entries, index 28 is 29/100 and shows 28 again, then index 29 jumps to 30.
  struct Case {
    int count;
    std::vector<std::pair<int, int>> indexToPercent;
  } cases[] = {
      {100, {{0, 1}, {27, 28}, {28, 28}, {29, 30}, {55, 56}, {56, 56}, {57, 57}, {58, 59}, {99, 100}}},
      {250, {{0, 0}, {1, 0}, {2, 1}, {4, 2}, {248, 99}, {249, 100}}},
      {1, {{0, 100}}},
  };
  for (const Case& c : cases) {
    Extraction x;
    x.library.entries = NumberedNames(c.count);
    x.Run();
    // Asserted first, because the loop below indexes into the recorded lists.
    ASSERT_EQ(x.display.percents.size(), static_cast<size_t>(c.count));
    for (auto [index, percent] : c.indexToPercent) {
      EXPECT_EQ(x.display.percents[static_cast<size_t>(index)], percent) << "count " << c.count << " index " << index;
      EXPECT_EQ(x.display.texts[static_cast<size_t>(index)], "Extracting f" + std::to_string(index) + ".dat");
    }
    // Rounding may repeat or skip a value, but the bar must never move back.
    EXPECT_TRUE(std::is_sorted(x.display.percents.begin(), x.display.percents.end())) << c.count;
    EXPECT_EQ(x.Count("ZIPExtract"), c.count);
  }
}

TEST(ArchiveExtract, ForwardSlashesArePassedUnchanged) {
  // The entry name is joined to the destination as it stands, which leaves mixed slashes in the
  // target path.
  Extraction x;
  x.library.entries = {"data/maps/a.map"};
  x.Run("C:\\Dravik2\\");
  EXPECT_THAT(x.log, testing::Contains("ZIPExtract(data/maps/a.map -> C:\\Dravik2\\data/maps/a.map)"));
}

TEST(ArchiveExtract, EscapingEntriesAreShownButNotUnpacked) {
  // Refused entries keep their place in the count: 7 entries give steps of 1/7, so the second one
  // shows 28 although it is not unpacked. Only the first and last names stay inside the
  // destination and reach the library.
  Extraction x;
  x.library.entries = {"ok.txt", "../evil.txt", "C:\\evil.txt", "\\\\server\\share\\x",
                       "/etc/passwd", "sub\\..\\..\\x", "fine/also.txt"};
  x.Run("C:\\D\\");
  EXPECT_THAT(x.display.texts,
              ElementsAre("Extracting ok.txt", "Extracting ../evil.txt", "Extracting C:\\evil.txt",
                          "Extracting \\\\server\\share\\x", "Extracting /etc/passwd",
                          "Extracting sub\\..\\..\\x", "Extracting fine/also.txt"));
  EXPECT_THAT(x.display.percents, ElementsAre(14, 28, 42, 57, 71, 85, 100));
  EXPECT_EQ(x.Count("ZIPExtract"), 2);
  EXPECT_THAT(x.log, testing::Contains("ZIPExtract(ok.txt -> C:\\D\\ok.txt)"));
  EXPECT_THAT(x.log, testing::Contains("ZIPExtract(fine/also.txt -> C:\\D\\fine/also.txt)"));
  EXPECT_EQ(x.log.back(), "unload");
}

TEST(ArchiveExtract, FailingStepsAreSkipped) {
  struct Case {
    const char* label;
    // Names of the library calls that fail in this case.
    std::set<std::string> failing;
    // The count the library reports although nothing was opened.
    std::optional<int32_t> countWithoutOpen;
    std::vector<std::string> expected;
  } cases[] = {
      {"ZIPOpen fails, nothing open",
       {"ZIPOpen"}, 0,
       {"ZIPOpen(zip.zip) failed", "ZIPGetFileCount", "show", "ZIPClose", "unload"}},
      {"ZIPGetFileCount fails",
       {"ZIPGetFileCount"}, std::nullopt,
       {"ZIPOpen(zip.zip)", "ZIPGetFileCount failed", "show", "ZIPClose", "unload"}},
      {"library missing altogether",
       {"ZIPOpen", "ZIPGetFileCount", "ZIPClose"}, std::nullopt,
       {"ZIPOpen(zip.zip) failed", "ZIPGetFileCount failed", "show", "ZIPClose failed", "unload"}},
      {"every extraction fails",
       {"ZIPExtract"}, std::nullopt,
       {"ZIPOpen(zip.zip)", "ZIPGetFileCount", "show", "status 50 Extracting a", "ZIPExtract(a -> C:\\D\\a) failed",
        "status 100 Extracting b", "ZIPExtract(b -> C:\\D\\b) failed", "ZIPClose", "unload"}},
      {"names cannot be read",
       {"ZIPGetFile"}, std::nullopt,
       {"ZIPOpen(zip.zip)", "ZIPGetFileCount", "show", "ZIPGetFile failed", "status 50 Extracting ",
        "ZIPExtract( -> C:\\D\\)", "ZIPGetFile failed", "status 100 Extracting ", "ZIPExtract( -> C:\\D\\)",
        "ZIPClose", "unload"}},
  };
  for (const Case& c : cases) {
    // The failures never cut the sequence short: the close is tried even if the opening failed,
    // and the unload always comes last. When a name cannot be read it becomes empty, so this
    // variant still asks for an extraction with the bare destination "C:\D\" as its target.
    Extraction x;
    x.library.entries = {"a", "b"};
    x.library.failing = c.failing;
    x.library.countWithoutOpen = c.countWithoutOpen;
    x.Run("C:\\D\\");
    EXPECT_THAT(x.log, ElementsAreArray(c.expected)) << c.label;
  }
}

TEST(ArchiveExtract, RecordsWhatItCouldNotUnpack) {
  struct Case {
    const char* label;
    std::set<std::string> failing;
    // What ZIPOpen returns when the call itself works; an answer of 0 must count as an archive
    // that could not be read.
    std::optional<int32_t> openAnswer;
    // Entries the library turns down one by one, unlike a ZIPExtract that cannot be called for any
    // entry.
    std::set<std::string> refused;
    std::vector<std::string> notInstalled;
    // The archive's name when it could not be opened or counted. In those cases no single entries
    // are recorded.
    std::string unreadable;
  } cases[] = {
      {"only the escaping name left out", {}, std::nullopt, {}, {"../c.txt"}, ""},
      {"ZIPOpen answers 0", {}, 0, {}, {}, "zip.zip"},
      {"ZIPOpen cannot be called", {"ZIPOpen"}, std::nullopt, {}, {}, "zip.zip"},
      {"ZIPGetFileCount cannot be called", {"ZIPGetFileCount"}, std::nullopt, {}, {}, "zip.zip"},
      {"one entry refused by the library", {}, std::nullopt, {"data/b.map"}, {"data/b.map", "../c.txt"}, ""},
      {"ZIPExtract cannot be called", {"ZIPExtract"}, std::nullopt, {},
       {"a.txt", "data/b.map", "../c.txt", "d.txt"}, ""},
      {"names cannot be read", {"ZIPGetFile"}, std::nullopt, {},
       {"entry 1 of zip.zip", "entry 2 of zip.zip", "entry 3 of zip.zip", "entry 4 of zip.zip"}, ""},
  };
  for (const Case& c : cases) {
    Extraction x;
    // "../c.txt" would leave the destination: never unpacked, always recorded.
    x.library.entries = {"a.txt", "data/b.map", "../c.txt", "d.txt"};
    x.library.failing = c.failing;
    x.library.openAnswer = c.openAnswer;
    x.library.refusedEntries = c.refused;
    wiz::InstallFailures failures;
    wiz::ExtractArchive(x.library, x.display, "zip.zip", "C:\\D\\", failures);
    // Compared in order, so the failures must be recorded in the order of the entries.
    EXPECT_THAT(failures.named(), ElementsAreArray(c.notInstalled)) << c.label;
    EXPECT_EQ(failures.count(), c.notInstalled.size()) << c.label;
    EXPECT_EQ(failures.unreadableArchive(), c.unreadable) << c.label;
  }
}

TEST(ArchiveExtract, OpenFailingUsesWhateverCountTheLibraryReports) {
  Extraction x;
  x.library.entries = {"a", "b"};
  x.library.failing = {"ZIPOpen"};
  // A negative count must mean no entries at all: no status line is shown, yet the close is still
  // called once.
  x.library.countWithoutOpen = -1;  // a library may answer -1 for "nothing open"
  x.Run();
  EXPECT_EQ(x.Count("status"), 0);
  EXPECT_EQ(x.Count("ZIPClose"), 1);
}

TEST(ArchiveExtract, UsesTheStatusWindowWhileItRuns) {
  // With 0 entries the window keeps its starting texts; with 3 it holds those of the last entry.
  for (int count : {0, 3}) {
    EventLog log;
    RecordingLibrary library(log);
    library.entries = NumberedNames(count);
    bool visibleAtClose = false;
    std::string percAtClose, labelAtClose;
    wiz::statusbar::ProgressWindow progress;
    // The window is gone once ExtractArchive returns, so its state is read from inside the close
    // call, the last library call made while it is still up.
    library.onCall = [&](const std::string& op) {
      if (op != "ZIPClose") return;
      HWND window = progress.Window();
      // Inside this callback a failing ASSERT leaves just the callback, which protects the window
      // calls below.
      ASSERT_NE(window, nullptr);
      visibleAtClose = IsWindowVisible(window);
      char text[64] = {};
      GetDlgItemTextA(window, wiz::statusbar::kPerc, text, sizeof(text));
      percAtClose = text;
      GetDlgItemTextA(window, wiz::statusbar::kLabel1, text, sizeof(text));
      labelAtClose = text;
    };
    wiz::ExtractArchive(library, progress, "zip.zip", "C:\\D\\");
    EXPECT_TRUE(visibleAtClose) << count;
    // The starting text "0 %" has no leading space, unlike the text set by a status update, so the
    // two also tell whether an update took place.
    EXPECT_EQ(percAtClose, count ? " 100 %" : "0 %") << count;
    EXPECT_EQ(labelAtClose, count ? "Extracting f2.dat" : "") << count;
    EXPECT_EQ(progress.Window(), nullptr) << "unloaded at the end, count " << count;
  }
}

// --- Archive creation -----------------------------------------------------------------

// a.txt, b.txt, out.zip (the archive), hidden.txt (hidden), sub\c.txt,
// sub\out.zip (another file of that name), sub\deeper\d.txt
struct PackTree {
  drv::TempFolder root{"dvarch"};
  PackTree() {
    for (const char* name : {"a.txt", "b.txt", "out.zip", "hidden.txt", "sub\\c.txt", "sub\\out.zip",
                             "sub\\deeper\\d.txt"}) {
      WriteFileAndFolders(root / name, name);
    }
    // Set after the file is written; the counts and packing lists below leave hidden files out.
    SetFileAttributesA((root / "hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
};

TEST(ArchiveIsFolder, AnswersWithoutMovingTheCurrentFolder) {
  PackTree tree;
  // The relative names in the cases are resolved against this folder.
  CurrentFolderScope inside(tree.root.path());
  const std::string before = drv::CurrentFolder();
  struct Case {
    const char* name;
    bool folder;
  } cases[] = {{"sub", true}, {"sub\\deeper", true}, {"a.txt", false}, {"missing", false}, {"", false}};
  // Missing and empty names must answer false just like a plain file, and the current folder is
  // compared after each question, since a later relative lookup would go wrong if it had moved.
  for (const Case& c : cases) {
    EXPECT_EQ(wiz::IsFolder(c.name), c.folder) << c.name;
    EXPECT_EQ(drv::CurrentFolder(), before) << c.name;
  }
}

TEST(ArchiveCountFiles, CountsWhatWouldBeAdded) {
  PackTree tree;
  CurrentFolderScope inside(tree.root.path());
  // A full path, so that only the out.zip at the top is meant and not the one in sub.
  const std::string archive = tree.root / "out.zip";
  // The top folder holds a.txt, b.txt and out.zip, which makes 3; going down adds c.txt, the other
  // out.zip and d.txt, which makes 6. Naming the archive takes exactly one off each count. The
  // hidden file is never counted.
  EXPECT_EQ(wiz::CountFolderFiles(false), 3);
  EXPECT_EQ(wiz::CountFolderFiles(true), 6);
  EXPECT_EQ(wiz::CountFolderFiles(false, archive), 2);
  EXPECT_EQ(wiz::CountFolderFiles(true, archive), 5);
  EXPECT_EQ(drv::CurrentFolder(), tree.root.path());
}

TEST(ArchiveCreate, PacksTheTreeWithFolderPaths) {
  // Each file is passed under its bare name together with the entry name that carries its folder
  // path, so c.txt is stored as sub\c.txt. The percentages open with a 0 before the first file,
  // then step by the number of files: 5 files give 20 each.
  struct Case {
    bool recurse, mode;
    std::vector<std::string> adds;
    std::vector<int> percents;
  } cases[] = {
      {false, true, {"ZIPAdd(a.txt as a.txt)", "ZIPAdd(b.txt as b.txt)"}, {0, 50, 100}},
      {true, false,
       {"ZIPAdd(a.txt as a.txt)", "ZIPAdd(b.txt as b.txt)", "ZIPAdd(c.txt as sub\\c.txt)",
        "ZIPAdd(out.zip as sub\\out.zip)", "ZIPAdd(d.txt as sub\\deeper\\d.txt)"},
       {0, 20, 40, 60, 80, 100}},
  };
  for (const Case& c : cases) {
    PackTree tree;
    CurrentFolderScope inside(tree.root.path());
    EventLog log;
    RecordingLibrary library(log);
    RecordingDisplay display(log);
    // Every file handed to ZIPAdd must exist relative to the current folder.
    std::vector<std::string> missing;
    // Runs during the call, when the walk's current folder is the one that matters. The bare file
    // name is cut from the latest status text, after its last backslash or space, and must be
    // found from there.
    library.onCall = [&](const std::string& op) {
      if (op == "ZIPAdd" && !display.texts.empty()) {
        const std::string& text = display.texts.back();
        const std::string file = text.substr(text.find_last_of("\\ ") + 1);
        if (!drv::PathExists(file)) missing.push_back(text);
      }
    };
    wiz::CreateArchive(library, display, "out.zip", c.recurse, c.mode);

    EXPECT_EQ(log.front(), std::string("ZIPCreate(out.zip, ") + (c.mode ? "1" : "0") + ")");
    EXPECT_EQ(log[1], "show");
    // The opening status carries no text, which is why the check of the "Adding" lines starts at
    // index 1.
    EXPECT_EQ(log[2], "status 0 ");
    // Creation unloads the window before it closes the new archive, the reverse of the order in
    // extraction.
    EXPECT_EQ(log[log.size() - 2], "unload");
    EXPECT_EQ(log.back(), "ZIPCloseNew");
    std::vector<std::string> adds;
    for (const auto& e : log) {
      if (e.rfind("ZIPAdd", 0) == 0) adds.push_back(e);
    }
    // The order in which a folder lists its files is left to the file system, so the additions are
    // compared without order, while the percentages must rise in sequence.
    EXPECT_THAT(adds, UnorderedElementsAreArray(c.adds)) << "recurse " << c.recurse;
    EXPECT_THAT(display.percents, ElementsAreArray(c.percents)) << "recurse " << c.recurse;
    EXPECT_THAT(missing, ElementsAre());
    // The walk goes down into the subfolders and has to come back to where it began.
    EXPECT_EQ(drv::CurrentFolder(), tree.root.path());
    // Each status line names the entry that follows it.
    for (size_t i = 1; i < display.texts.size(); ++i) {
      EXPECT_EQ(display.texts[i].rfind("Adding ", 0), 0u) << display.texts[i];
    }
  }
}

TEST(ArchiveCreate, ArchiveOutsideTheFolderLeavesNothingOut) {
  PackTree tree;
  drv::TempFolder elsewhere{"dvarch"};
  CurrentFolderScope inside(tree.root.path());
  EventLog log;
  RecordingLibrary library(log);
  RecordingDisplay display(log);
  // The archive has the same file name as a file in the tree but lies in another folder. What is
  // left out is decided by the full path, so both out.zip files in the tree are packed.
  wiz::CreateArchive(library, display, elsewhere / "out.zip", true, true);
  EXPECT_EQ(display.percents.size(), 7u);  // the 0 first, then six files
  EXPECT_EQ(display.percents.back(), 100);
  EXPECT_THAT(log, testing::Contains("ZIPAdd(out.zip as out.zip)"));
}

}  // namespace
}  // namespace archive_test
