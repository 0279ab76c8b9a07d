// The removal from its list on disk over the system's calls
// (win_removal_list.h), under Wine: an installation with the engine over
// the system's calls, its list written into the destination, what the user
// or another program does, and the removal. Each row compares the
// destination's parent, the system folder and the desktop before the
// installation and after the removal, entry by entry, and what the removal
// said.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "driver.h"
#include "file_steps.h"
#include "file_steps_list.h"
#include "small_drive.h"
#include "win_file_steps.h"
#include "win_removal_list.h"

namespace {

using steps::Removed;

struct Journal final : steps::Journal {
  bool Append(const steps::Line&) override { return true; }
};

struct Machine {
  drv::TempFolder parent{"dvp"};   // the destination's parent
  drv::TempFolder system{"dvs"};   // the system folder
  drv::TempFolder desktop{"dvd"};
  drv::TempFolder elsewhere{"dve"};
  std::string Dest() const { return parent / "Dravik2\\"; }
};

// An installation of readme.txt, data\b.txt and maps\m1.dat into
// Dravik2 (made), the shared dvshared.dll and the two shortcuts; its list
// written into the destination, over the earlier one's when there is one.
void Install(Machine& m) {
  winfile::FileStepsSystem fs;
  Journal journal;
  steps::Installation installation(fs, journal, "R1");
  steps::ListPlaces places;
  places.destination = installation.Folder(m.parent.path(), {"Dravik2"});
  places.system = installation.Folder(m.system.path(), {});
  places.desktop = installation.Folder(m.desktop.path(), {});
  ASSERT_GE(places.destination, 0);
  using steps::Failure;
  EXPECT_EQ(installation.PlaceFile(places.destination, "readme.txt", "ours readme"), Failure::kNone);
  EXPECT_EQ(installation.PlaceFile(installation.Folder(m.parent.path(), {"Dravik2", "data"}), "b.txt", "ours b"),
            Failure::kNone);
  EXPECT_EQ(installation.PlaceFile(installation.Folder(m.parent.path(), {"Dravik2", "maps"}), "m1.dat", "ours m1"),
            Failure::kNone);
  EXPECT_EQ(installation.PlaceFile(places.system, "dvshared.dll", "ours shared"), Failure::kNone);
  EXPECT_EQ(installation.PlaceFile(places.desktop, "Dravik2.lnk", "ours lnk"), Failure::kNone);
  EXPECT_EQ(installation.PlaceFile(places.desktop, "Ambrel2.lnk", "ours lnk 2"), Failure::kNone);
  ASSERT_TRUE(installation.Finish().ended);
  std::vector<steps::ListLine> list = steps::ListOf(installation.Made(), places);
  const steps::ListText earlier =
      steps::DecodeList(drv::ReadFile(m.Dest() + winfile::kRemovalListName).value_or(""));
  steps::CarryMadeFolders(list, earlier.lines);
  ASSERT_TRUE(winfile::WriteRemovalList(m.Dest(), list));
}

// Another program, from the host's side: `name` in the destination moved
// aside and a host symbolic link to `to` put in its place.
bool LinkFromTheHost(const std::string& at, const std::string& aside, const std::string& to) {
  const std::string hostAt = drv::HostPathOf(at), hostAside = drv::HostPathOf(aside), hostTo = drv::HostPathOf(to);
  if (hostAt.empty() || hostAside.empty() || hostTo.empty()) return false;
  return drv::RunOnHost("mv '" + hostAt + "' '" + hostAside + "' && ln -s '" + hostTo + "' '" + hostAt + "'");
}

struct Snapshots {
  std::vector<std::string> parent, system, desktop, elsewhere;
};
Snapshots Take(const Machine& m) {
  return {drv::TreeSnapshot(m.parent.path()), drv::TreeSnapshot(m.system.path()), drv::TreeSnapshot(m.desktop.path()),
          drv::TreeSnapshot(m.elsewhere.path())};
}
// The entries of `after` that `before` lacks (their paths), and every entry
// of `before` kept as it was, byte for byte.
std::vector<std::string> Added(const std::vector<std::string>& before, const std::vector<std::string>& after,
                               const char* where) {
  for (const std::string& line : before) {
    EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << where << ": changed or gone: " << line;
  }
  std::vector<std::string> added;
  for (const std::string& line : after) {
    if (std::find(before.begin(), before.end(), line) == before.end()) {
      added.push_back(line.substr(0, line.find(" attributes ")));
    }
  }
  return added;
}

enum class Then { kNothing, kKill, kStop };

struct Row {
  const char* what;
  std::function<bool(Machine&)> before;  // false: it could not be done
  std::vector<std::string> parentStays;  // entries below the destination's parent beyond what was there
  std::vector<std::string> desktopStays;
  std::map<std::string, Removed> said;   // name -> what the last run said (among others)
  Then then = Then::kNothing;
  int installations = 1;
  bool needsHost = false;  // a host's symbolic link: under Wine only
};

void Change(const std::string& path, const std::string& bytes) {
  Sleep(20);  // a later write time on any file system
  ASSERT_TRUE(drv::WriteFile(path, bytes));
}

TEST(WinRemovalList, RemovesWhatTheInstallationMadeAndNothingOfTheUsers) {
  const Row rows[] = {
      {"a clean removal: the machine as before, the shared file excepted and named", nullptr, {"Dravik2"}, {},
       {{"readme.txt", Removed::kRemoved}, {"dvshared.dll", Removed::kShared}, {"data", Removed::kFolderRemoved},
        {"Dravik2.lnk", Removed::kRemoved}}},
      {"a saved game added inside the destination stays",
       [](Machine& m) { return drv::WriteFile(m.Dest() + "data\\save1.sav", "the user's game"); },
       {"Dravik2", "Dravik2\\data", "Dravik2\\data\\save1.sav"}, {},
       {{"b.txt", Removed::kRemoved}, {"data", Removed::kFolderKept}, {"maps", Removed::kFolderRemoved}}},
      {"a file that the user changed stays",
       [](Machine& m) {
         Change(m.Dest() + "readme.txt", "the user's edit");
         return true;
       },
       {"Dravik2", "Dravik2\\readme.txt"}, {}, {{"readme.txt", Removed::kChanged}}},
      {"a shortcut that the user changed stays",
       [](Machine& m) {
         Change(m.desktop / "Ambrel2.lnk", "the user's target");
         return true;
       },
       {"Dravik2"}, {"Ambrel2.lnk"}, {{"Ambrel2.lnk", Removed::kChanged}, {"Dravik2.lnk", Removed::kRemoved}}},
      {"a list altered to name files outside the destination",
       [](Machine& m) {
         steps::ListText list = steps::DecodeList(drv::ReadFile(m.Dest() + winfile::kRemovalListName).value_or(""));
         if (!drv::WriteFile(m.elsewhere / "victim.txt", "elsewhere's own")) return false;
         winfile::FileStepsSystem fs;
         steps::Opened elsewhere = fs.OpenRoot(m.elsewhere.path());
         const steps::Looked victim = elsewhere.folder->Look("victim.txt");
         const int dest = list.lines.front().number;
         using steps::ListKind;
         using steps::ListRole;
         list.lines.push_back({ListKind::kFile, -1, dest, ListRole::kDestination, false, "..\\..\\victim.txt", victim.stamp});
         list.lines.push_back({ListKind::kFolder, 70, dest, ListRole::kDestination, true, "..",
                               steps::Stamp{elsewhere.folder->Id()}});
         list.lines.push_back({ListKind::kFile, -1, 70, ListRole::kDestination, false, "victim.txt", victim.stamp});
         list.lines.push_back({ListKind::kFolder, 71, dest, ListRole::kDestination, false, "maps",
                               steps::Stamp{elsewhere.folder->Id()}});
         list.lines.push_back({ListKind::kFile, -1, 71, ListRole::kDestination, false, "victim.txt", victim.stamp});
         return winfile::WriteRemovalList(m.Dest(), list.lines);
       },
       {"Dravik2"}, {},
       {{"..\\..\\victim.txt", Removed::kRefused}, {"..", Removed::kRefused}, {"victim.txt", Removed::kNotReached},
        {"m1.dat", Removed::kRemoved}}},
      {"a link inside the destination: nothing removed through it",
       [](Machine& m) {
         if (!drv::WriteFile(m.elsewhere / "b.txt", "elsewhere's b")) return false;
         return LinkFromTheHost(m.Dest() + "data", m.Dest() + "data-moved", m.elsewhere.path());
       },
       {"Dravik2", "Dravik2\\data", "Dravik2\\data-moved", "Dravik2\\data-moved\\b.txt"}, {},
       {{"b.txt", Removed::kNotReached}, {"data", Removed::kNotReached}, {"readme.txt", Removed::kRemoved}},
       Then::kNothing, 1, true},
      {"a removal killed and then run again", nullptr, {"Dravik2"}, {},
       {{"m1.dat", Removed::kAlreadyGone}, {"readme.txt", Removed::kRemoved}, {"data", Removed::kFolderRemoved}},
       Then::kKill},
      {"Cancel during the removal, then the removal run again", nullptr, {"Dravik2"}, {},
       {{"readme.txt", Removed::kRemoved}, {"maps", Removed::kFolderRemoved}}, Then::kStop},
      {"a removal after the product was installed over itself", nullptr, {"Dravik2"}, {},
       {{"readme.txt", Removed::kRemoved}, {"data", Removed::kFolderRemoved}, {"Dravik2.lnk", Removed::kRemoved}},
       Then::kNothing, 2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    if (row.needsHost && drv::HostPathOf(drv::ProgramFolder()).empty()) {
      std::printf("not under Wine, no host to make a link on: %s left out\n", row.what);
      continue;
    }
    Machine m;
    ASSERT_TRUE(drv::WriteFile(m.parent / "other.txt", "the user's"));
    ASSERT_TRUE(drv::WriteFile(m.system / "kernel.dll", "the system's"));
    ASSERT_TRUE(drv::WriteFile(m.desktop / "notes.lnk", "the user's shortcut"));
    const Snapshots before = Take(m);
    for (int i = 0; i < row.installations; ++i) Install(m);
    if (row.before) ASSERT_TRUE(row.before(m));
    const Snapshots middle = Take(m);

    winfile::FileStepsSystem fs;
    winfile::ListedRemoval removal;
    if (row.then == Then::kKill) {
      // The process ends after the third file, the list written anew after
      // the second: the two shortcuts, removed first, are no longer in it.
      EXPECT_THROW(winfile::RemoveFromList(m.Dest(), m.desktop.path(), fs,
                                           [](size_t done, size_t) {
                                             if (done == 3) throw std::runtime_error("killed");
                                           },
                                           {}, {}, 2),
                   std::runtime_error);
      const steps::ListText left =
          steps::DecodeList(drv::ReadFile(m.Dest() + winfile::kRemovalListName).value_or(""));
      EXPECT_EQ(left.problem, "");
      for (const steps::ListLine& line : left.lines) EXPECT_EQ(line.name.find(".lnk"), std::string::npos);
    } else if (row.then == Then::kStop) {
      removal = winfile::RemoveFromList(m.Dest(), m.desktop.path(), fs, {}, [] { return true; });
      EXPECT_TRUE(removal.removal.stopped);
      EXPECT_FALSE(removal.listRemoved);
      // The list holds what is left, and reads.
      EXPECT_EQ(steps::DecodeList(drv::ReadFile(m.Dest() + winfile::kRemovalListName).value_or("")).problem, "");
    }
    size_t last = 0;
    removal = winfile::RemoveFromList(m.Dest(), m.desktop.path(), fs, [&](size_t done, size_t) { last = done; });
    EXPECT_EQ(removal.problem, "");
    EXPECT_EQ(removal.removal.untouched, "");
    EXPECT_TRUE(removal.listRemoved);
    EXPECT_TRUE(removal.removal.destinationMade);
    EXPECT_GT(last, 0u);
    EXPECT_FALSE(drv::PathExists(m.Dest() + winfile::kRemovalListName));
    std::map<std::string, Removed> said;
    for (const steps::RemovalTell& tell : removal.removal.told) said[tell.name] = tell.what;
    for (const auto& [name, what] : row.said) {
      ASSERT_TRUE(said.count(name)) << name;
      EXPECT_EQ(said[name], what) << name;
    }

    const Snapshots after = Take(m);
    EXPECT_EQ(Added(before.parent, after.parent, "the destination's parent"), row.parentStays);
    EXPECT_EQ(Added(before.system, after.system, "the system folder"), std::vector<std::string>{"dvshared.dll"});
    EXPECT_EQ(Added(before.desktop, after.desktop, "the desktop"), row.desktopStays);
    EXPECT_EQ(after.elsewhere, middle.elsewhere);
    // What stays below the destination is as it was before the removal.
    for (const std::string& line : after.parent) {
      EXPECT_NE(std::find(middle.parent.begin(), middle.parent.end(), line), middle.parent.end()) << line;
    }
  }
}

TEST(WinRemovalList, AListCopiedIntoAnotherFolderTouchesNothing) {
  Machine m;
  Install(m);
  drv::TempFolder other{"dvo"};
  ASSERT_TRUE(drv::CopyFileTo(m.Dest() + winfile::kRemovalListName, other / winfile::kRemovalListName));
  const Snapshots before = Take(m);
  winfile::FileStepsSystem fs;
  const winfile::ListedRemoval removal = winfile::RemoveFromList(other.path(), m.desktop.path(), fs);
  EXPECT_EQ(removal.removal.untouched, "the list is not this folder's");
  EXPECT_FALSE(removal.listRemoved);
  EXPECT_TRUE(drv::PathExists(other / winfile::kRemovalListName));
  const Snapshots after = Take(m);
  EXPECT_EQ(after.parent, before.parent);
  EXPECT_EQ(after.desktop, before.desktop);
  // A list that does not read does nothing either.
  ASSERT_TRUE(drv::WriteFile(m.Dest() + winfile::kRemovalListName, "not a list\n"));
  const winfile::ListedRemoval damaged = winfile::RemoveFromList(m.Dest(), m.desktop.path(), fs);
  EXPECT_EQ(damaged.problem, "the list does not read: line 1 does not pass its check");
  EXPECT_EQ(Take(m).parent.size(), before.parent.size());
}

}  // namespace
