// The file steps' engine over the system's calls (win_file_steps.h), under
// Wine: a replaced file kept and put back or removed, a record left by a
// kill settled at the next start, a folder that is not the checked one any
// more never written into, identities read from handles.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "driver.h"
#include "file_steps.h"
#include "win_file_steps.h"

namespace {

using steps::Failure;

struct Journal final : steps::Journal {
  std::vector<steps::Line> lines;
  void Append(const steps::Line& line) override { lines.push_back(line); }
};

// Names of the installation's own left anywhere below `folder`.
std::vector<std::string> OwnNamesBelow(const std::string& folder) {
  std::vector<std::string> found;
  drv::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
    if (std::string(entry.cFileName).rfind("~dv", 0) == 0) found.push_back(relative);
  });
  return found;
}

struct EndCase {
  bool finish;
  const char* userFileAfter;  // content of a.txt
  bool subFolderAfter;
};

TEST(WinFileSteps, AReplacedFileIsKeptThenPutBackOrRemoved) {
  const EndCase cases[] = {{false, "user's a", false}, {true, "ours", true}};
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.finish ? "normal end" : "cancel");
    drv::TempFolder dest;
    ASSERT_TRUE(drv::WriteFile(dest / "a.txt", "user's a"));
    // A read-only file of the user's is kept and removed all the same.
    ASSERT_TRUE(SetFileAttributesA((dest / "a.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    winfile::FileStepsSystem fs;
    Journal journal;
    steps::Installation installation(fs, journal, "W1");
    const int top = installation.Folder(dest.path(), {});
    const int sub = installation.Folder(dest.path(), {"sub"});
    ASSERT_GE(top, 0);
    ASSERT_GE(sub, 0);
    EXPECT_EQ(installation.PlaceFile(top, "A.TXT", "ours"), Failure::kNone);
    EXPECT_EQ(installation.PlaceFile(sub, "b.txt", "ours b"), Failure::kNone);
    const steps::Report report = c.finish ? installation.Finish() : installation.Cancel();
    EXPECT_TRUE(report.unsettled.empty());
    EXPECT_EQ(drv::ReadFile(dest / "a.txt").value_or("<none>"), c.userFileAfter);
    EXPECT_EQ(drv::IsFolder(dest / "sub"), c.subFolderAfter);
    EXPECT_EQ(OwnNamesBelow(dest.path()), std::vector<std::string>{});
    if (!c.finish) {
      // Back under its own name, as the folder held it.
      EXPECT_EQ(drv::ListFolder(dest.path()), std::vector<std::string>{"a.txt"});
      ASSERT_EQ(report.told.size(), 1u);
      EXPECT_EQ(report.told[0].told, steps::Told::kPutBack);
    }
  }
}

TEST(WinFileSteps, ARecordLeftByAKillIsSettledAtTheNextStart) {
  drv::TempFolder dest;
  ASSERT_TRUE(drv::WriteFile(dest / "a.txt", "user's a"));
  Journal journal;
  {
    winfile::FileStepsSystem fs;
    steps::Installation installation(fs, journal, "W2");
    const int top = installation.Folder(dest.path(), {});
    EXPECT_EQ(installation.PlaceFile(top, "a.txt", "ours"), Failure::kNone);
    const int deep = installation.Folder(dest.path(), {"deep", "er"});
    ASSERT_GE(deep, 0);
    EXPECT_EQ(installation.PlaceFile(deep, "small.txt", "whole"), Failure::kNone);
  }
  // The kill came while the next entry was being written: its line is in
  // the record, the file cut short under the name it was written under.
  steps::Line begun = journal.lines.back();
  begun.kind = steps::LineKind::kFileBegun;
  begun.entry += 1;
  begun.name = "big.dat";
  begun.temp = "~dvnewW2_99.tmp";
  journal.lines.push_back(begun);
  ASSERT_TRUE(drv::WriteFile(dest / "deep\\er\\~dvnewW2_99.tmp", "cut sh"));

  winfile::FileStepsSystem next;
  const steps::Report report = steps::Settle(next, journal.lines);
  EXPECT_TRUE(report.unsettled.empty());
  EXPECT_EQ(drv::ListFolder(dest.path()), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(drv::ReadFile(dest / "a.txt").value_or("<none>"), "user's a");
}

TEST(WinFileSteps, AFolderThatIsNotTheCheckedOneIsNeverWrittenInto) {
  drv::TempFolder dest;
  winfile::FileStepsSystem fs;
  Journal journal;
  steps::Installation installation(fs, journal, "W3");
  const int sub = installation.Folder(dest.path(), {"p", "sub"});
  ASSERT_GE(sub, 0);
  // Another program moves the folder's parent away and puts another folder
  // of that name in its place. Windows refuses to move a folder while a
  // folder below it is held open; Wine moves it.
  const bool moved = MoveFileExA((dest / "p").c_str(), (dest / "moved").c_str(), 0) != 0;
  std::printf("the system %s the move\n", moved ? "made" : "refused");
  if (moved) {
    ASSERT_TRUE(drv::MakeFolders(dest / "p\\sub"));
    EXPECT_EQ(installation.PlaceFile(sub, "a.txt", "ours"), Failure::kNotChecked);
    EXPECT_EQ(drv::ListFolder(dest / "p\\sub"), std::vector<std::string>{});
    EXPECT_EQ(drv::ListFolder(dest / "moved\\sub"), std::vector<std::string>{});
  } else {
    EXPECT_EQ(installation.PlaceFile(sub, "a.txt", "ours"), Failure::kNone);
  }
  const steps::Report report = installation.Cancel();
  EXPECT_TRUE(report.unsettled.empty());
}

TEST(WinFileSteps, AFolderIsKnownByItsVolumeAndNumberWhateverItsSpelling) {
  drv::TempFolder dest;
  ASSERT_TRUE(drv::MakeFolders(dest / "Sub"));
  winfile::FileStepsSystem fs;
  const steps::Opened plain = fs.OpenRoot(dest / "Sub");
  std::string other = dest / "x\\..\\.\\sUB\\";
  const steps::Opened spelled = fs.OpenRoot(other);
  ASSERT_EQ(plain.failure, Failure::kNone);
  ASSERT_EQ(spelled.failure, Failure::kNone);
  EXPECT_EQ(plain.folder->Id(), spelled.folder->Id());
  const steps::Opened top = fs.OpenRoot(dest.path());
  ASSERT_EQ(top.failure, Failure::kNone);
  EXPECT_FALSE(top.folder->Id() == plain.folder->Id());
  // A file is no folder to act in.
  ASSERT_TRUE(drv::WriteFile(dest / "f.txt", "x"));
  EXPECT_EQ(fs.OpenRoot(dest / "f.txt").failure, Failure::kNotChecked);
  EXPECT_EQ(top.folder->OpenChild("f.txt").failure, Failure::kNotChecked);
  EXPECT_EQ(top.folder->OpenChild("none").failure, Failure::kMissing);
}

}  // namespace
