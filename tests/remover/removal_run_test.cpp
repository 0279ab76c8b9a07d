// The removal of an installation from the list it left, over the system's
// calls under Wine: what the installation made goes, what the user added or
// changed stays and is named, a list altered by another program or a link
// inside the destination reaches nothing beyond it, and a removal stopped
// part way is finished by the next.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver.h"
#include "file_steps_list.h"
#include "installed.h"
#include "removal_run.h"
#include "small_drive.h"
#include "win_file_steps.h"

namespace {

using steps::Removed;

std::string Program() { return drv::FromHostPath(UNINSTALL_EXE); }

// The running program is never the one in the folder here.
const char kSelf[] = "C:\\windows\\temp\\~dvremove00000001.exe";

steps::Removal RemoveAll(const std::string& dest, const steps::RemovalStop& stop = {}) {
  const rem::ListedInstallation list = rem::ReadList(dest);
  EXPECT_EQ(list.problem, "");
  EXPECT_EQ(list.title, "Dravik Test");
  return rem::RemoveInstallation(dest, list, kSelf, {}, stop);
}

bool Told(const steps::Removal& removal, Removed what, const std::string& name) {
  return std::any_of(removal.told.begin(), removal.told.end(),
                     [&](const steps::RemovalTell& t) { return t.what == what && t.name == name; });
}

TEST(RemovalRun, ACleanRemovalLeavesTheParentAsItWasBeforeTheInstallation) {
  drv::TempFolder parent;
  ASSERT_TRUE(drv::WriteFile(parent / "other.txt", "another program's"));
  const std::vector<std::string> before = drv::TreeSnapshot(parent.path());
  const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
  ASSERT_FALSE(dest.empty());
  const steps::Removal removal = RemoveAll(dest);
  EXPECT_EQ(removal.untouched, "");
  EXPECT_TRUE(removal.left.empty());
  EXPECT_TRUE(Told(removal, Removed::kRemoved, rem::kProgramName));
  EXPECT_TRUE(Told(removal, Removed::kRemoved, rem::kListName));
  EXPECT_EQ(drv::TreeSnapshot(parent.path()), before);
}

// What the user added or changed, and what stays with it.
struct StayCase {
  const char* row;
  const char* path;  // below the destination
  bool added;        // added by the user, else an installed file changed
  std::vector<std::string> staying;  // what is left of the destination
};

TEST(RemovalRun, WhatTheUserAddedOrChangedStaysWithTheFoldersThatHoldIt) {
  const StayCase cases[] = {
      {"a saved game added", "games\\Ambrel2\\save1.sav", true,
       {"games\\", "games\\Ambrel2\\", "games\\Ambrel2\\save1.sav"}},
      {"a map the user changed", "maps\\m1.map", false, {"maps\\", "maps\\m1.map"}},
  };
  for (const StayCase& c : cases) {
    SCOPED_TRACE(c.row);
    drv::TempFolder parent;
    const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
    ASSERT_FALSE(dest.empty());
    Sleep(20);  // a write time of its own for the change
    ASSERT_TRUE(drv::WriteFile(dest + c.path, "the user's, much longer than it was"));
    const steps::Removal removal = RemoveAll(dest);
    EXPECT_TRUE(removal.left.empty());
    std::vector<std::string> left;
    drv::WalkTree(dest, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
      left.push_back(relative + ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? "\\" : ""));
    });
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, c.staying);
    EXPECT_EQ(drv::ReadFile(dest + c.path).value_or(""), "the user's, much longer than it was");
    if (!c.added) EXPECT_TRUE(Told(removal, Removed::kChanged, "m1.map"));
    EXPECT_TRUE(Told(removal, Removed::kFolderKept, c.added ? "Ambrel2" : "maps"));
  }
}

// A list that another program rewrote to name a file outside the
// destination, with that file's true identity: nothing outside is touched.
TEST(RemovalRun, AListAlteredToNameAFileOutsideTheDestinationReachesNothingThere) {
  drv::TempFolder parent;
  drv::TempFolder elsewhere;
  ASSERT_TRUE(drv::WriteFile(elsewhere / "system.dll", "the system's"));
  const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
  ASSERT_FALSE(dest.empty());
  rem::ListedInstallation list = rem::ReadList(dest);
  ASSERT_EQ(list.problem, "");
  // Its identity as another program would read it, through the engine's own look.
  winfile::FileStepsSystem fs;
  steps::Opened other = fs.OpenRoot(elsewhere.path());
  ASSERT_TRUE(other.folder);
  const steps::Looked victim = other.folder->Look("system.dll");
  ASSERT_EQ(victim.kind, steps::Kind::kFile);
  const std::vector<std::vector<steps::ListLine>> planted = {
      // a second destination root
      {{steps::ListKind::kRoot, 90, -1, steps::ListRole::kDestination, false, elsewhere.path(),
        {other.folder->Id(), 0, 0}},
       {steps::ListKind::kFile, -1, 90, steps::ListRole::kDestination, false, "system.dll", victim.stamp}},
      // a folder that climbs out of the destination
      {{steps::ListKind::kFolder, 91, 0, steps::ListRole::kDestination, false, "..", {other.folder->Id(), 0, 0}},
       {steps::ListKind::kFile, -1, 91, steps::ListRole::kDestination, false, "system.dll", victim.stamp}},
  };
  for (const std::vector<steps::ListLine>& lines : planted) {
    std::vector<steps::ListLine> altered = list.lines;
    altered.insert(altered.end(), lines.begin(), lines.end());
    const std::optional<std::string> text = steps::EncodeList(altered, list.title);
    if (!text) continue;  // a name the list cannot even hold
    ASSERT_TRUE(drv::WriteFile(dest + rem::kListName, *text));
    RemoveAll(dest);
    EXPECT_EQ(drv::ReadFile(elsewhere / "system.dll").value_or("<gone>"), "the system's");
    // Put the installation back for the next row.
    drv::RemoveTree(dest);
    ASSERT_EQ(rmt::Install(parent.path(), rmt::Payload(), Program()), dest);
    list = rem::ReadList(dest);
  }
}

TEST(RemovalRun, ALinkInsideTheDestinationIsNeverFollowed) {
  if (drv::HostPathOf(drv::ProgramFolder()).empty()) GTEST_SKIP() << "not under Wine: no host to make a link on";
  drv::TempFolder parent;
  drv::TempFolder elsewhere;
  const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
  ASSERT_FALSE(dest.empty());
  // maps\ moved elsewhere, a link in its place: the map there is the
  // installation's, but reached through the link.
  const std::string at = drv::HostPathOf(dest + "maps");
  const std::string to = drv::HostPathOf(elsewhere / "maps");
  ASSERT_TRUE(drv::RunOnHost("mv '" + at + "' '" + to + "' && ln -s '" + to + "' '" + at + "'"));
  const std::vector<std::string> before = drv::TreeSnapshot(elsewhere.path());
  const steps::Removal removal = RemoveAll(dest);
  EXPECT_EQ(drv::TreeSnapshot(elsewhere.path()), before);
  EXPECT_FALSE(Told(removal, Removed::kRemoved, "m1.map"));
  EXPECT_FALSE(drv::PathExists(dest + "readme.txt"));
}

TEST(RemovalRun, AStoppedRemovalLeavesAListThatTheNextRunFinishes) {
  drv::TempFolder parent;
  const std::vector<std::string> before = drv::TreeSnapshot(parent.path());
  const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
  ASSERT_FALSE(dest.empty());
  int asked = 0;
  const steps::Removal stopped = RemoveAll(dest, [&] { return ++asked > 1; });
  EXPECT_TRUE(stopped.stopped);
  EXPECT_FALSE(stopped.left.empty());
  // The program and its list stay to be run again.
  EXPECT_TRUE(drv::PathExists(dest + rem::kProgramName));
  EXPECT_TRUE(drv::PathExists(dest + rem::kListName));
  EXPECT_TRUE(drv::PathExists(dest + "readme.txt"));  // placed first, removed last
  const steps::Removal finished = RemoveAll(dest);
  EXPECT_FALSE(finished.stopped);
  EXPECT_TRUE(finished.left.empty());
  EXPECT_EQ(drv::TreeSnapshot(parent.path()), before);
}

}  // namespace
