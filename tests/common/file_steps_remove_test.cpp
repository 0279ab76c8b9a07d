// The removal from an installation's list (file_steps_remove.h) against
// the model file system: an installation to its normal end, its list, what
// the user or another program does before the removal, and what the
// removal leaves and says. Then a kill at every call, and a stop between
// every two files, each finished by a second run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "file_steps.h"
#include "file_steps_list.h"
#include "file_steps_remove.h"
#include "model_fs.h"

namespace {

using fsmodel::Model;
using steps::Failure;
using steps::ListKind;
using steps::ListLine;
using steps::ListRole;
using steps::Removed;

struct Journal final : steps::Journal {
  bool Append(const steps::Line&) override { return true; }
};

struct Machine {
  Model model;
  int programs = -1;
  int elsewhere = -1;
  int desktop = -1;
  int system = -1;
  std::vector<ListLine> list;
  int Dest() const { return model.Find(programs, "Dravik2"); }
  // The live node at a "\"-separated path below Program Files, or -1.
  int At(const std::string& path) const {
    int at = programs;
    for (size_t start = 0; at >= 0;) {
      const size_t slash = path.find('\\', start);
      at = model.Find(at, path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
      if (slash == std::string::npos) break;
      start = slash + 1;
    }
    return at;
  }
};

// C:\Program Files\Dravik2 made by the installation with readme.txt,
// data\b.txt and maps\m1.dat; the shared dvshared.dll in the system
// folder; the two shortcuts on the desktop, where the user keeps notes.lnk.
// `times` installations one over the other; the list is the last one's.
void Install(Machine& m, int times = 1) {
  const int c = m.model.AddVolume();
  const int top = m.model.Top(c);
  m.model.AddRoot("C:\\", top);
  m.programs = m.model.AddFolder(top, "Program Files");
  const int windows = m.model.AddFolder(top, "Windows");
  m.system = m.model.AddFolder(windows, "System32");
  m.model.AddRoot("SYS", m.system);
  m.desktop = m.model.AddFolder(windows, "Desktop");
  m.model.AddRoot("DESK", m.desktop);
  m.model.AddFile(m.desktop, "notes.lnk", "the user's shortcut");
  m.elsewhere = m.model.AddFolder(top, "Elsewhere");
  m.model.AddFile(m.elsewhere, "b.txt", "elsewhere's own");
  for (int time = 0; time < times; ++time) {
    Journal journal;
    steps::Installation installation(m.model, journal, "T" + std::to_string(time));
    steps::ListPlaces places;
    places.destination = installation.Folder("C:\\", {"Program Files", "Dravik2"});
    places.system = installation.Folder("SYS", {});
    places.desktop = installation.Folder("DESK", {});
    installation.PlaceFile(places.destination, "readme.txt", "ours readme");
    installation.PlaceFile(installation.Folder("C:\\", {"Program Files", "Dravik2", "data"}), "b.txt", "ours b");
    installation.PlaceFile(installation.Folder("C:\\", {"Program Files", "Dravik2", "maps"}), "m1.dat", "ours m1");
    installation.PlaceFile(places.system, "dvshared.dll", "ours shared");
    installation.PlaceFile(places.desktop, "Dravik2.lnk", "ours lnk");
    installation.PlaceFile(places.desktop, "Ambrel2.lnk", "ours lnk 2");
    ASSERT_TRUE(installation.Finish().ended);
    const std::vector<ListLine> earlier = m.list;
    m.list = steps::ListOf(installation.Made(), places);
    steps::CarryMadeFolders(m.list, earlier);
  }
  m.model.AddRoot("DEST", m.Dest());
}

steps::Removal RemoveAll(Machine& m, const std::string& destination = "DEST") {
  return steps::RemoveListed(m.model, m.list, {destination, "DESK"});
}

std::map<std::string, Removed> Said(const steps::Removal& removal) {
  std::map<std::string, Removed> said;
  for (const steps::RemovalTell& tell : removal.told) said[tell.folderPath + "|" + tell.name] = tell.what;
  return said;
}

const std::string kDest = "C:\\Program Files\\Dravik2";

TEST(StepsRemove, InstalledMadeListsWhatStaysOnlyAfterANormalEnd) {
  Model model;
  const int c = model.AddVolume();
  model.AddRoot("C:\\", model.Top(c));
  Journal journal;
  steps::Installation cancelled(model, journal, "T1");
  const int folder = cancelled.Folder("C:\\", {"Dravik2"});
  cancelled.PlaceFile(folder, "a.txt", "a");
  EXPECT_TRUE(cancelled.Made().empty());
  cancelled.Cancel();
  EXPECT_TRUE(cancelled.Made().empty());
  // A case twin replaces the file of an earlier entry: only the later one stays, and is listed.
  steps::Installation twins(model, journal, "T2");
  const int dest = twins.Folder("C:\\", {"Dravik2"});
  twins.PlaceFile(dest, "readme.txt", "first");
  twins.PlaceFile(dest, "README.TXT", "second");
  EXPECT_TRUE(twins.Made().empty());
  ASSERT_TRUE(twins.Finish().ended);
  std::vector<std::string> files;
  for (const steps::Line& line : twins.Made()) {
    if (line.kind == steps::LineKind::kFileWritten) files.push_back(line.name);
    if (line.kind == steps::LineKind::kFolder && line.name == "Dravik2") EXPECT_TRUE(line.made);
  }
  EXPECT_EQ(files, std::vector<std::string>{"README.TXT"});
  EXPECT_EQ(model.nodes[model.Find(model.Find(model.Top(c), "Dravik2"), "readme.txt")].content, "second");
}

// One row of the table: what happens between the installation and the
// removal, what must be there after it, and what it must say.
struct Row {
  const char* what;
  std::function<void(Machine&)> before;
  std::vector<std::string> stays;                  // below Program Files; "" for none
  std::map<std::string, Removed> said;             // folder|name -> what the removal said (among others)
  int installations = 1;
};

TEST(StepsRemove, RemovesWhatTheInstallationMadeAndNothingOfTheUsers) {
  const Row rows[] = {
      {"a clean removal: the machine as before, the shared file excepted and named",
       nullptr,
       {},
       {{kDest + "|readme.txt", Removed::kRemoved}, {kDest + "\\data|b.txt", Removed::kRemoved},
        {"C:\\Program Files\\Dravik2|data", Removed::kFolderRemoved}, {"SYS|dvshared.dll", Removed::kShared},
        {"DESK|Dravik2.lnk", Removed::kRemoved}, {"DESK|Ambrel2.lnk", Removed::kRemoved}}},
      {"a saved game added inside the destination stays, with its folder",
       [](Machine& m) { m.model.AddFile(m.At("Dravik2\\data"), "save1.sav", "the user's game"); },
       {"Dravik2\\data", "Dravik2\\data\\save1.sav"},
       {{kDest + "|data", Removed::kFolderKept}, {kDest + "\\data|b.txt", Removed::kRemoved},
        {kDest + "|maps", Removed::kFolderRemoved}}},
      {"a file the user changed stays",
       [](Machine& m) {
         fsmodel::Node& readme = m.model.nodes[m.At("Dravik2\\readme.txt")];
         readme.content = "the user's edit";
         readme.written = m.model.Tick();
       },
       {"Dravik2\\readme.txt"},
       {{kDest + "|readme.txt", Removed::kChanged}, {kDest + "\\maps|m1.dat", Removed::kRemoved}}},
      {"a shortcut the user changed stays",
       [](Machine& m) {
         fsmodel::Node& shortcut = m.model.nodes[m.model.Find(m.desktop, "Dravik2.lnk")];
         shortcut.content = "the user's target";
         shortcut.written = m.model.Tick();
       },
       {"Desktop\\Dravik2.lnk"},
       {{"DESK|Dravik2.lnk", Removed::kChanged}, {"DESK|Ambrel2.lnk", Removed::kRemoved}}},
      {"a file of the same name put in place of the installation's stays",
       [](Machine& m) {
         m.model.nodes[m.At("Dravik2\\maps\\m1.dat")].alive = false;
         m.model.AddFile(m.At("Dravik2\\maps"), "M1.DAT", "the user's map");
       },
       {"Dravik2\\maps", "Dravik2\\maps\\M1.DAT"},
       {{kDest + "\\maps|m1.dat", Removed::kChanged}, {kDest + "|maps", Removed::kFolderKept}}},
      {"a list altered to name files outside the destination: each line refused, nothing touched",
       [](Machine& m) {
         const steps::Stamp victim = m.model.StampOf(m.model.Find(m.elsewhere, "b.txt"));
         const steps::Stamp notes = m.model.StampOf(m.model.Find(m.desktop, "notes.lnk"));
         const int dest = m.list.front().number;
         int desktop = -1;
         for (const ListLine& line : m.list) {
           if (line.kind == ListKind::kRoot && line.role == ListRole::kDesktop) desktop = line.number;
         }
         m.list.push_back({ListKind::kFile, -1, dest, ListRole::kDestination, false, "..\\..\\Elsewhere\\b.txt", victim});
         m.list.push_back({ListKind::kFolder, 90, dest, ListRole::kDestination, true, "..", m.model.StampOf(m.elsewhere)});
         m.list.push_back({ListKind::kFile, -1, 90, ListRole::kDestination, false, "b.txt", victim});
         m.list.push_back({ListKind::kFile, -1, desktop, ListRole::kDestination, false, "notes.lnk", notes});
         m.list.push_back({ListKind::kFolder, 91, desktop, ListRole::kDestination, true, "Sub", m.model.StampOf(m.elsewhere)});
         m.list.push_back({ListKind::kRoot, 92, -1, ListRole::kDestination, false, "C:\\Elsewhere",
                           m.model.StampOf(m.elsewhere)});
         m.list.push_back({ListKind::kFile, -1, 92, ListRole::kDestination, false, "b.txt", victim});
         // Found by identity alone, under the name of one of the destination's folders.
         m.list.push_back({ListKind::kFolder, 93, dest, ListRole::kDestination, false, "maps", m.model.StampOf(m.elsewhere)});
         m.list.push_back({ListKind::kFile, -1, 93, ListRole::kDestination, false, "b.txt", victim});
       },
       {},
       {{kDest + "|..\\..\\Elsewhere\\b.txt", Removed::kRefused}, {kDest + "|..", Removed::kRefused},
        {"|b.txt", Removed::kRefused}, {"DESK|notes.lnk", Removed::kRefused}, {"DESK|Sub", Removed::kRefused},
        {"|C:\\Elsewhere", Removed::kRefused}, {kDest + "\\maps|b.txt", Removed::kNotReached},
        {kDest + "\\data|b.txt", Removed::kRemoved}}},
      {"a link inside the destination: nothing removed through it",
       [](Machine& m) {
         fsmodel::Node& data = m.model.nodes[m.At("Dravik2\\data")];
         data.name = "data-moved";
         m.model.AddLink(m.Dest(), "data", m.elsewhere);
       },
       {"Dravik2\\data-moved", "Dravik2\\data-moved\\b.txt"},
       {{kDest + "\\data|b.txt", Removed::kNotReached}, {kDest + "|data", Removed::kNotReached},
        {kDest + "|readme.txt", Removed::kRemoved}}},
      {"a removal after the product was installed over itself",
       nullptr,
       {},
       {{kDest + "|readme.txt", Removed::kRemoved}, {kDest + "|data", Removed::kFolderRemoved},
        {"DESK|Dravik2.lnk", Removed::kRemoved}},
       2},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m;
    Install(m, row.installations);
    if (row.before) row.before(m);
    const steps::Removal removal = RemoveAll(m);
    EXPECT_EQ(removal.untouched, "");
    EXPECT_TRUE(removal.left.empty());
    EXPECT_TRUE(removal.destinationMade);
    const std::map<std::string, Removed> said = Said(removal);
    for (const auto& [what, how] : row.said) {
      const auto found = said.find(what);
      ASSERT_NE(found, said.end()) << what;
      EXPECT_EQ(found->second, how) << what;
    }
    // What stays below the destination and of the installation's on the
    // desktop is what the row names; the shared file and the user's stay.
    std::vector<std::string> stays;
    for (size_t i = 0; i < m.model.nodes.size(); ++i) {
      const fsmodel::Node& node = m.model.nodes[i];
      if (!node.alive || node.kind == steps::Kind::kLink || static_cast<int>(i) == m.Dest()) continue;
      if (node.parent == m.desktop) {
        if (node.byEngine) stays.push_back("Desktop\\" + node.name);
        continue;
      }
      std::string path = node.name;
      int at = node.parent;
      for (; at >= 0 && at != m.programs; at = m.model.nodes[at].parent) path = m.model.nodes[at].name + "\\" + path;
      if (at == m.programs && path.rfind("Dravik2\\", 0) == 0) stays.push_back(path);
    }
    EXPECT_EQ(stays, row.stays);
    EXPECT_EQ(m.model.nodes[m.model.Find(m.system, "dvshared.dll")].content, "ours shared");
    EXPECT_EQ(m.model.nodes[m.model.Find(m.desktop, "notes.lnk")].content, "the user's shortcut");
    EXPECT_EQ(m.model.nodes[m.model.Find(m.elsewhere, "b.txt")].content, "elsewhere's own");
    EXPECT_GE(m.Dest(), 0);
  }
}

TEST(StepsRemove, AListFromAnotherFolderOrWithoutADestinationTouchesNothing) {
  struct Case {
    const char* what;
    std::string destination;
    std::function<void(std::vector<ListLine>&)> alter;
    const char* untouched;
  };
  const Case cases[] = {
      {"copied into another folder", "C:\\", nullptr, "the list is not this folder's"},
      {"no destination", "DEST", [](std::vector<ListLine>& list) { list.erase(list.begin()); },
       "the list names no destination"},
      {"its folder away", "NOWHERE", nullptr, "the folder cannot be reached now"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    Install(m);
    const std::vector<fsmodel::Node> before = m.model.nodes;
    std::vector<ListLine> list = m.list;
    if (c.alter) c.alter(list);
    const steps::Removal removal = steps::RemoveListed(m.model, list, {c.destination, "DESK"});
    EXPECT_EQ(removal.untouched, c.untouched);
    EXPECT_EQ(removal.left, list);
    for (size_t i = 0; i < before.size(); ++i) {
      EXPECT_EQ(m.model.nodes[i].alive, before[i].alive) << before[i].name;
    }
  }
}

// A hostile list's chain of folders as deep as its lines go: refused past
// any real depth, never followed to its end.
TEST(StepsRemove, AChainDeeperThanAnyPathIsRefused) {
  Machine m;
  Install(m);
  const std::vector<fsmodel::Node> before = m.model.nodes;
  std::vector<ListLine> list = m.list;
  int parent = list.front().number;
  for (int level = 0; level < 20000; ++level) {
    list.push_back({ListKind::kFolder, 5000 + level, parent, ListRole::kDestination, true, "d",
                    m.model.StampOf(m.elsewhere)});
    parent = 5000 + level;
  }
  list.push_back({ListKind::kFile, -1, parent, ListRole::kDestination, false, "b.txt",
                  m.model.StampOf(m.model.Find(m.elsewhere, "b.txt"))});
  const steps::Removal removal = steps::RemoveListed(m.model, list, {"DEST", "DESK"});
  int deep = 0;
  for (const steps::RemovalTell& tell : removal.told) deep += tell.reason == "a folder deeper than any path";
  EXPECT_EQ(deep, 1);
  EXPECT_TRUE(removal.left.empty());
  EXPECT_EQ(m.model.nodes[m.model.Find(m.elsewhere, "b.txt")].content, "elsewhere's own");
  EXPECT_EQ(m.At("Dravik2\\readme.txt"), -1);
}

// A stop between every two files, or a kill at every call, then a second
// run on what the first left: the removal ends as an uninterrupted one.
TEST(StepsRemove, AStoppedOrKilledRemovalIsFinishedByASecondRun) {
  Machine whole;
  Install(whole);
  const steps::Removal uninterrupted = RemoveAll(whole);
  std::vector<bool> aliveAfter;
  for (const fsmodel::Node& node : whole.model.nodes) aliveAfter.push_back(node.alive);

  for (const int mode : {0, 1, 2}) {  // a stop; a kill; a kill with the list written anew after every file
    const bool kill = mode > 0;
    bool interrupted = true;
    for (long at = 1; interrupted; ++at) {
      SCOPED_TRACE((kill ? "killed at call " : "stopped after file ") + std::to_string(at) +
                   (mode == 2 ? ", the list written anew as it goes" : ""));
      Machine m;
      Install(m);
      interrupted = false;
      const long start = m.model.calls;
      m.model.hook = [&](Model& model) {
        if (kill && !interrupted && model.calls - start >= at) {
          interrupted = true;
          throw fsmodel::Killed{};
        }
        return Failure::kNone;
      };
      std::vector<ListLine> list = m.list;
      std::vector<std::pair<size_t, size_t>> progress;
      long asked = 0;
      const steps::RemovalCheckpoint checkpoint{[&](const std::vector<ListLine>& left) {
                                                  const steps::ListText read = steps::DecodeList(*steps::EncodeList(left));
                                                  EXPECT_EQ(read.problem, "");
                                                  list = read.lines;
                                                },
                                                mode == 2 ? 1u : 0u};
      try {
        const steps::Removal first = steps::RemoveListed(
            m.model, std::vector<ListLine>(list), {"DEST", "DESK"},
            [&](size_t done, size_t total) { progress.push_back({done, total}); },
            [&] { return !kill && ++asked == at; }, checkpoint);
        if (first.stopped) {
          interrupted = true;
          EXPECT_EQ(progress.size(), static_cast<size_t>(at));
          EXPECT_FALSE(first.left.empty());
          // The list rewritten with what is left reads as a list.
          const steps::ListText read = steps::DecodeList(*steps::EncodeList(first.left));
          EXPECT_EQ(read.problem, "");
          list = read.lines;
        } else {
          EXPECT_TRUE(first.left.empty());
        }
      } catch (const fsmodel::Killed&) {
      }
      m.model.hook = {};
      for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].first, progress[i - 1].first + 1);
        EXPECT_EQ(progress[i].second, progress[0].second);
      }
      if (interrupted) {
        const steps::Removal second = steps::RemoveListed(m.model, list, {"DEST", "DESK"});
        EXPECT_EQ(second.untouched, "");
        EXPECT_TRUE(second.left.empty());
        for (const steps::RemovalTell& tell : second.told) {
          EXPECT_NE(tell.what, Removed::kChanged) << tell.name;
          EXPECT_NE(tell.what, Removed::kNotReached) << tell.name;
        }
      }
      ASSERT_EQ(m.model.nodes.size(), aliveAfter.size());
      for (size_t i = 0; i < aliveAfter.size(); ++i) {
        EXPECT_EQ(m.model.nodes[i].alive, aliveAfter[i]) << m.model.nodes[i].name;
      }
    }
  }
  EXPECT_EQ(uninterrupted.left.size(), 0u);
}

}  // namespace
