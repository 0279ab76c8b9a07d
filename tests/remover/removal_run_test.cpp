// The remover's removal over the system's calls under Wine: its own program
// and list go last, and the destination the installation made goes once
// empty; a removal stopped part way keeps both, and the next run finishes.
// What a removal itself removes and leaves is tested with the list on disk
// (WinRemovalList.*).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver.h"
#include "file_steps_list.h"
#include "installed.h"
#include "removal_run.h"
#include "win_removal_list.h"

namespace {

using steps::Removed;

std::string Program() { return drv::FromHostPath(UNINSTALL_EXE); }

// The running program is never the one in the folder here.
const char kSelf[] = "C:\\windows\\temp\\~dvremove00000001.exe";

steps::Removal RemoveAll(const std::string& dest, const steps::RemovalStop& stop = {}) {
  const steps::ListText list = rem::ReadList(dest);
  EXPECT_EQ(list.problem, "");
  EXPECT_EQ(list.title, "Dravik Test");
  return rem::RemoveInstallation(dest, kSelf, {}, stop);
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
  EXPECT_TRUE(Told(removal, Removed::kRemoved, winfile::kRemoverName));
  EXPECT_TRUE(Told(removal, Removed::kRemoved, winfile::kRemovalListName));
  EXPECT_EQ(drv::TreeSnapshot(parent.path()), before);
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
  EXPECT_TRUE(drv::PathExists(dest + winfile::kRemoverName));
  EXPECT_TRUE(drv::PathExists(dest + winfile::kRemovalListName));
  EXPECT_TRUE(drv::PathExists(dest + "readme.txt"));  // placed first, removed last
  const steps::Removal finished = RemoveAll(dest);
  EXPECT_FALSE(finished.stopped);
  EXPECT_TRUE(finished.left.empty());
  EXPECT_EQ(drv::TreeSnapshot(parent.path()), before);
}

// A remover another program replaced is not the installation's any more:
// it stays, named, and everything else goes.
TEST(RemovalRun, ARemoverProgramChangedSinceStaysAndIsNamed) {
  drv::TempFolder parent;
  const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
  ASSERT_FALSE(dest.empty());
  Sleep(20);
  ASSERT_TRUE(drv::WriteFile(dest + winfile::kRemoverName, "another program's"));
  const steps::Removal removal = RemoveAll(dest);
  EXPECT_TRUE(removal.left.empty());
  EXPECT_TRUE(Told(removal, Removed::kChanged, winfile::kRemoverName));
  EXPECT_EQ(drv::ListFolder(dest), std::vector<std::string>{winfile::kRemoverName});
  EXPECT_EQ(drv::ReadFile(dest + winfile::kRemoverName).value_or(""), "another program's");
}

}  // namespace
