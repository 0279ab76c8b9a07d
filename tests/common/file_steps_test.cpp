// The file steps' engine against the model file system, one row per fault
// that review found: what another program does at one moment of the
// installation, how it ends (Cancel, a normal end, a kill and the next
// start), and what must hold afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "file_steps.h"
#include "model_fs.h"

namespace {

using fsmodel::Model;
using steps::Failure;
using steps::Kind;
using steps::Told;

// The ints are indexes into model.nodes, and -1 until Build fills them in. Rows use them to reach
// a folder directly, without opening a path through the engine's interface.
struct Machine {
  Model model;
  int top = -1;
  int programs = -1;
  int wow = -1;
  int elsewhere = -1;
  int dest = -1;  // the user's Dravik2 folder
};

void Build(Machine& m) {
  const int c = m.model.AddVolume();
  m.top = m.model.Top(c);
  m.model.AddRoot("C:\\", m.top);
  m.programs = m.model.AddFolder(m.top, "Program Files");
  m.dest = m.model.AddFolder(m.programs, "Dravik2");
  const int windows = m.model.AddFolder(m.top, "Windows");
  m.wow = m.model.AddFolder(windows, "SysWOW64");
  m.elsewhere = m.model.AddFolder(m.top, "Elsewhere");
  m.model.AddFile(m.elsewhere, "y.txt", "elsewhere's own");
  m.model.AddRoot("S:\\", m.programs);  // a second drive name
  m.model.AddRoot("SYS", m.wow);        // the redirected system folder
}

// Keeps the record in memory, in the order the engine appends it. Play declares it outside the try
// block, so the lines outlive an installation ended by a kill. Append reports success each time,
// so a refused line is not part of these tests.
struct Journal final : steps::Journal {
  std::vector<steps::Line> lines;
  bool Append(const steps::Line& line) override {
    lines.push_back(line);
    return true;
  }
};

// How Play ends the installation. Play compares only with kFinish, so kKill by itself kills
// nothing: the row's act must throw Killed, and if it did not, the run would end in Cancel.
enum class End { kCancel, kFinish, kKill };

// One file of the archive. The folders are one name per level, so {{"data", "x"}, "y.txt"} means
// data\x\y.txt below Dravik2, and an empty list means Dravik2 itself.
struct Entry {
  std::vector<std::string> folders;
  std::string name;
};

// One scenario for Play. The rows are filled in by position, so a field moved or inserted in the
// middle shifts the values of the rows below; a new field belongs at the end with a default, as
// `streamed` has.
struct Row {
  const char* what;
  std::function<void(Machine&)> before;     // the user's files
  std::vector<Entry> entries;               // below Dravik2
  bool viaSecondName = false;
  bool sharedYes = false;                   // dvshared.dll into the system folder
  // Acts before a call once `when` holds; may answer a fault for that call.
  std::function<bool(Machine&)> when;
  // Runs at most once in a Play. Its result answers the call about to be made: kNone lets it go
  // on, another value makes it fail, and throwing Killed ends the installation there. It must be
  // set whenever `when` is, because Play calls it without a test.
  std::function<Failure(Machine&)> act;
  End end = End::kCancel;
  // Needs a run that leaves a record behind, since Play expects the start with the disk away to
  // hand back a record that is not empty.
  bool awayAtNextStart = false;             // the destination's disk, at the first start
  // May be null only where the test makes its own checks after Play; the loops over rows call it
  // untested.
  std::function<void(Machine&, const std::vector<steps::Tell>&)> check;
  bool streamed = false;  // the entries are written by a writer at the engine's name (the archive library)
};

// Looks through the nodes of the whole machine, not one folder. Removed nodes stay in the list
// with `alive` false, so they must be skipped. The prefix "~dv" covers ~dvnew, ~dvdir and ~dvkept
// together.
bool Has(const Model& model, const std::string& prefix) {
  for (const fsmodel::Node& node : model.nodes) {
    if (node.alive && node.name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}
int CountTold(const std::vector<steps::Tell>& told, Told kind) {
  int count = 0;
  for (const steps::Tell& tell : told) count += tell.told == kind;
  return count;
}
std::string ContentAt(const Model& model, int folder, const std::string& name) {
  const int at = model.Find(folder, name);
  return at < 0 ? "<none>" : model.nodes[at].content;
}

// Plays one row from the user's files to the last start and returns what was told on the way, in
// order. The machine is changed in place, so the caller checks the files on it afterwards. Two
// rules are checked here for each row: the record ends up settled, and no temporary name stays
// behind unnamed.
std::vector<steps::Tell> Play(Machine& m, const Row& row) {
  if (row.before) row.before(m);
  bool acted = false;
  m.model.hook = [&](Model&) {
    if (acted || !row.when || !row.when(m)) return Failure::kNone;
    // Set before act runs, not after: act may throw, and it may call the model itself, which must
    // not set it off a second time.
    acted = true;
    return row.act(m);
  };
  Journal journal;
  std::vector<steps::Tell> told;
  std::vector<steps::Line> record;
  try {
    // Lives inside the try block, so it is gone before Settle runs below, as after a real end of
    // the program. A kill during Finish or Cancel is caught here too.
    steps::Installation installation(m.model, journal, "T1");
    const std::string root = row.viaSecondName ? "S:\\" : "C:\\";
    const std::vector<std::string> dest =
        row.viaSecondName ? std::vector<std::string>{"Dravik2"} : std::vector<std::string>{"Program Files", "Dravik2"};
    // The root SYS is the system folder itself, hence no names below it. The shared file goes in
    // before the entries.
    if (row.sharedYes) installation.PlaceFile(installation.Folder("SYS", {}), "dvshared.dll", "new shared");
    for (const Entry& entry : row.entries) {
      std::vector<std::string> names = dest;
      names.insert(names.end(), entry.folders.begin(), entry.folders.end());
      const int folder = installation.Folder(root, names);
      // A folder that cannot be had costs only its own entry; the later ones are still placed.
      // With a user's file at data\x, data\x\y.txt is dropped and data\b.txt still arrives.
      if (folder < 0) continue;
      if (row.streamed) {
        // The engine chooses the path and the callback creates the file there. The content is the
        // same as in the other branch, so a check need not know how the entry was written.
        installation.PlaceWritten(folder, entry.name, [&m, &entry](const std::string& path) {
          return m.model.WriteNew(path, "ours:" + entry.name);
        });
      } else {
        installation.PlaceFile(folder, entry.name, "ours:" + entry.name);
      }
    }
    steps::Report report = row.end == End::kFinish ? installation.Finish() : installation.Cancel();
    told = report.told;
    record = report.unsettled;
  } catch (const fsmodel::Killed&) {
    // A kill leaves no report, so the next start has only the lines journalled before it, and
    // nothing has been told yet.
    record = journal.lines;
  }
  // The starts below run without the row's fault. The hook also refers to locals of this function
  // and must not outlive it, while the machine does.
  m.model.hook = {};
  if (row.awayAtNextStart) {
    // The 1 must match the number AddVolume gives the volume in Build, which Machine does not
    // keep.
    m.model.SetAway(1, true);
    steps::Report away = steps::Settle(m.model, record);
    EXPECT_FALSE(away.unsettled.empty()) << row.what << ": the record must stay while its disk is away";
    told.insert(told.end(), away.told.begin(), away.told.end());
    // The next start works from what this one hands back, not from the earlier record.
    record = away.unsettled;
    m.model.SetAway(1, false);
  }
  // One start should be enough; a second is allowed when the first hands lines back. A record
  // still not empty after both fails the row.
  for (int start = 0; start < 2 && !record.empty(); ++start) {
    steps::Report report = steps::Settle(m.model, record);
    told.insert(told.end(), report.told.begin(), report.told.end());
    record = report.unsettled;
  }
  EXPECT_TRUE(record.empty()) << row.what << ": the record is not settled";
  // What the installation wrote under names of its own is gone, or named
  // where its folder could not be checked.
  for (const fsmodel::Node& node : m.model.nodes) {
    // Covers ~dvnew and ~dvdir only. Kept copies, ~dvkept, hold the user's content and are left to
    // the checks of the tests.
    if (!node.alive || (node.name.rfind("~dvnew", 0) != 0 && node.name.rfind("~dvdir", 0) != 0)) continue;
    bool named = false;
    for (const steps::Tell& tell : told) named = named || (tell.told == Told::kLeft && tell.kept == node.name);
    EXPECT_TRUE(named) << row.what << ": " << node.name;
  }
  return told;
}

// Used as `when`, it picks the first call made while a ~dvnew file exists, so the act falls
// between the creation of that file and the engine's next step.
bool TempWritten(Machine& m) { return Has(m.model, "~dvnew"); }

TEST(FileSteps, EachFaultFoundByReviewEndsWithNothingOfTheUsersLost) {
  const Row rows[] = {
      {"a file that appears after the folder was looked at is kept and comes back",
       {}, {{{}, "a.txt"}}, false, false, TempWritten,
       [](Machine& m) { m.model.AddFile(m.dest, "a.txt", "user's a"); return Failure::kNone; },
       End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>& told) {
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "user's a");
         // The file came after the look at the folder, yet it must have been moved aside and
         // returned, which is told exactly once.
         EXPECT_EQ(CountTold(told, Told::kPutBack), 1);
       }},
      {"a case twin after a failed entry: the user's file is kept and comes back",
       [](Machine& m) { m.model.AddFile(m.dest, "README.txt", "user's readme"); }, {{{}, "readme.txt"}, {{}, "README.TXT"}},
       false, false, [](Machine& m) { return Has(m.model, "~dvnew") == false && m.model.calls > 3; },
       [](Machine&) { return Failure::kFull; }, End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>&) {
         EXPECT_EQ(ContentAt(m.model, m.dest, "readme.txt"), "user's readme");
         // The lookup ignores case, so the content alone would not show a file that came back
         // under the archive's spelling. This compares the stored name.
         EXPECT_EQ(m.model.nodes[m.model.Find(m.dest, "readme.txt")].name, "README.txt");
       }},
      {"a normal end keeps the user's file data\\x where the archive makes a folder data/x/",
       [](Machine& m) { m.model.AddFile(m.model.AddFolder(m.dest, "data"), "x", "user's x"); },
       {{{"data", "x"}, "y.txt"}, {{"data"}, "b.txt"}}, false, false, nullptr, nullptr, End::kFinish, false,
       [](Machine& m, const std::vector<steps::Tell>&) {
         const int data = m.model.Find(m.dest, "data");
         EXPECT_EQ(ContentAt(m.model, data, "x"), "user's x");
         EXPECT_EQ(ContentAt(m.model, data, "b.txt"), "ours:b.txt");
       }},
      {"a disk away at the next start keeps the record and names the kept copy",
       [](Machine& m) { m.model.AddFile(m.dest, "a.txt", "user's a"); }, {{{}, "a.txt"}, {{}, "b.txt"}}, false, false,
       [](Machine& m) { return Has(m.model, "~dvkept"); }, [](Machine&) -> Failure { throw fsmodel::Killed{}; },
       End::kKill, true,
       [](Machine& m, const std::vector<steps::Tell>& told) {
         // Told by the start with the disk away; the start after it, with the disk back, returns
         // a.txt and clears the kept copy.
         EXPECT_GE(CountTold(told, Told::kWaiting), 1);
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "user's a");
         EXPECT_FALSE(Has(m.model, "~dvkept"));
       }},
      {"a destination under a second drive name is undone like any other",
       [](Machine& m) { m.model.AddFile(m.dest, "a.txt", "user's a"); }, {{{"maps"}, "m.dat"}, {{}, "a.txt"}}, true,
       false, nullptr, nullptr, End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>&) {
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "user's a");
         EXPECT_EQ(m.model.Find(m.dest, "maps"), -1);
       }},
      {"a shared file in the redirected system folder is undone",
       [](Machine& m) { m.model.AddFile(m.wow, "dvshared.dll", "user's dll"); }, {}, false, true, nullptr, nullptr,
       End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>&) { EXPECT_EQ(ContentAt(m.model, m.wow, "dvshared.dll"), "user's dll"); }},
      {"a kept copy another program removed is told as not put back",
       [](Machine& m) { m.model.AddFile(m.dest, "a.txt", "user's a"); }, {{{}, "a.txt"}, {{}, "b.txt"}}, false, false,
       [](Machine& m) { return Has(m.model, "~dvkept"); },
       [](Machine& m) {
         for (fsmodel::Node& node : m.model.nodes) {
           // Changes the node directly instead of calling the model, so the engine learns of the
           // loss only when it looks for the copy.
           if (node.name.rfind("~dvkept", 0) == 0) node.alive = false;
         }
         return Failure::kNone;
       },
       End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>& told) {
         EXPECT_EQ(CountTold(told, Told::kVanished), 1);
         // The installed a.txt is undone all the same, and with the kept copy gone nothing can
         // take its place.
         EXPECT_EQ(m.model.Find(m.dest, "a.txt"), -1);
       }},
      {"a folder that becomes a link is never written through",
       nullptr, {{{"data"}, "a.txt"}, {{"data"}, "y.txt"}}, false, false,
       [](Machine& m) { return m.model.Find(m.dest, "data") >= 0 && Has(m.model, "~dvnew"); },
       [](Machine& m) {
         const int data = m.model.Find(m.dest, "data");
         // The real folder lives on under another name while a link to Elsewhere takes its old
         // one. An engine that opened "data" again by path and followed it would leave a.txt in
         // Elsewhere or overwrite y.txt there, which is why the second entry has that name.
         m.model.nodes[data].name = "moved";
         m.model.AddLink(m.dest, "data", m.elsewhere);
         return Failure::kNone;
       },
       End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>&) {
         EXPECT_EQ(ContentAt(m.model, m.elsewhere, "y.txt"), "elsewhere's own");
         EXPECT_EQ(m.model.Find(m.elsewhere, "a.txt"), -1);
       }},
      {"an entry cut short by a kill is gone after the next start, with its folders",
       nullptr, {{{"deep", "er"}, "small.txt"}}, false, false, TempWritten,
       [](Machine&) -> Failure { throw fsmodel::Killed{}; }, End::kKill, false,
       [](Machine& m, const std::vector<steps::Tell>&) { EXPECT_EQ(m.model.Find(m.dest, "deep"), -1); }},
      {"a file the user changed since it was written stays and is named",
       nullptr, {{{}, "a.txt"}, {{}, "b.txt"}}, false, false,
       [](Machine& m) { return m.model.Find(m.dest, "a.txt") >= 0; },
       [](Machine& m) {
         fsmodel::Node& node = m.model.nodes[m.model.Find(m.dest, "a.txt")];
         node.content = "user's edit";
         // Both the content and the time of writing now differ from what the installation left, as
         // after a real edit.
         node.written = m.model.Tick();
         return Failure::kNone;
       },
       End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>& told) {
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "user's edit");
         EXPECT_EQ(CountTold(told, Told::kLeft), 1);
         // The unchanged b.txt is still removed: one edited file does not stop the undoing of the
         // others.
         EXPECT_EQ(m.model.Find(m.dest, "b.txt"), -1);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m;
    Build(m);
    const std::vector<steps::Tell> told = Play(m, row);
    row.check(m, told);
  }
}

TEST(FileSteps, ANormalEndReplacesOnlyWhatTheArchiveNames) {
  Machine m;
  Build(m);
  m.model.AddFile(m.dest, "a.txt", "user's a");
  m.model.AddFile(m.dest, "notes.txt", "user's notes");
  // The check is null because the test looks at the machine itself after Play.
  const Row row{"replace", nullptr, {{{}, "A.TXT"}, {{"maps"}, "m.dat"}}, false, false, nullptr, nullptr, End::kFinish, false, nullptr};
  const std::vector<steps::Tell> told = Play(m, row);
  EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "ours:A.TXT");
  EXPECT_EQ(ContentAt(m.model, m.dest, "notes.txt"), "user's notes");
  EXPECT_FALSE(Has(m.model, "~dvkept"));
  EXPECT_TRUE(told.empty());
}

// A kill at every call in turn, each followed by the next start: the
// installation is wholly undone, or wholly in place when the kill came
// after its normal end was recorded, and nothing is left aside.
TEST(FileSteps, AKillAtAnyCallIsUndoneAtTheNextStart) {
  for (const bool streamed : {false, true})
  for (const End end : {End::kCancel, End::kFinish}) {
    bool killed = true;
    // Moves the kill one call further each round. The loop ends with the first round in which `at`
    // lies beyond the last call: the hook never fires, `killed` stays false, and that round is
    // checked as the undisturbed run.
    for (long at = 1; killed; ++at) {
      SCOPED_TRACE("kill at call " + std::to_string(at) + (end == End::kFinish ? " of a normal end" : " of a cancel") +
                   (streamed ? ", streamed" : ""));
      Machine m;
      Build(m);
      m.model.AddFile(m.dest, "a.txt", "user's a");
      m.model.AddFile(m.model.AddFolder(m.dest, "data"), "b.txt", "user's b");
      killed = false;
      const Row row{"kill", nullptr, {{{}, "A.TXT"}, {{"data"}, "b.txt"}, {{"data", "new"}, "c.txt"}}, false, true,
                    [&](Machine& machine) { return machine.model.calls >= at; },
                    [&](Machine&) -> Failure {
                      killed = true;
                      throw fsmodel::Killed{};
                    },
                    end, false, nullptr, streamed};
      Play(m, row);
      // All or nothing: a kill once the normal end is recorded finishes it.
      const int data = m.model.Find(m.dest, "data");
      // The content of a.txt decides which outcome this round had; the other files must then agree
      // with it, so a mix of old and new fails.
      const bool replaced = ContentAt(m.model, m.dest, "a.txt") == "ours:A.TXT";
      // A cancel must restore the user's files, killed or not, and an undisturbed normal end must
      // replace them. Only a killed normal end may go either way, depending on whether the kill
      // came before or after the end was recorded.
      if (end == End::kCancel || !killed) {
        EXPECT_EQ(replaced, end == End::kFinish);
      }
      EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), replaced ? "ours:A.TXT" : "user's a");
      EXPECT_EQ(ContentAt(m.model, data, "b.txt"), replaced ? "ours:b.txt" : "user's b");
      EXPECT_EQ(m.model.Find(data, "new") >= 0, replaced);
      EXPECT_FALSE(Has(m.model, "~dvkept"));
    }
  }
}

// A streamed entry: another program acts between the writer's create and
// its write, while the file is held.
int Held(const Model& model) {
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    if (model.nodes[i].alive && model.nodes[i].held) return static_cast<int>(i);
  }
  return -1;
}

TEST(FileSteps, AStreamedEntryMeetsAnotherProgramBetweenItsCreateAndItsWrite) {
  // Picks the first call made while a file is held, that is, while the writer has created it and
  // not yet let go.
  const auto whileWritten = [](Machine& m) { return Held(m.model) >= 0; };
  const Row rows[] = {
      {"a case twin appears at its name", nullptr, {{{}, "a.txt"}}, false, false, whileWritten,
       [](Machine& m) {
         // Differs from the entry's name only in case, so the two compete for one place in the
         // folder. The cancel must give it back to the other program's file.
         m.model.AddFile(m.dest, "A.TXT", "other's");
         return Failure::kNone;
       },
       End::kCancel, false,
       [](Machine& m, const std::vector<steps::Tell>& told) {
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "other's");
         EXPECT_EQ(CountTold(told, Told::kPutBack), 1);
       },
       true},
      {"another program tries to remove and to rename the file", nullptr, {{{}, "a.txt"}}, false, false, whileWritten,
       [](Machine& m) {
         const fsmodel::Node& held = m.model.nodes[Held(m.model)];
         // Copied before the calls below, so that it does not depend on a reference into the
         // model's nodes.
         const std::string name = held.name;
         // Opens the folder level by level on its own, as a separate program would. Both attempts
         // must be refused as busy while the writer holds the file, and kNone then lets the
         // writer's own call go on.
         steps::Opened dest = m.model.OpenRoot("C:\\");
         dest = dest.folder->OpenChild("Program Files");
         dest = dest.folder->OpenChild("Dravik2");
         EXPECT_EQ(dest.folder->Remove(name, {Kind::kFile, true, {}}), Failure::kBusy);
         EXPECT_EQ(dest.folder->RenameNew(name, "stolen"), Failure::kBusy);
         return Failure::kNone;
       },
       End::kFinish, false,
       [](Machine& m, const std::vector<steps::Tell>&) {
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "ours:a.txt");
         EXPECT_EQ(m.model.Find(m.dest, "stolen"), -1);
       },
       true},
      {"the disk goes away", [](Machine& m) { m.model.AddFile(m.dest, "a.txt", "user's a"); }, {{{}, "A.TXT"}}, false,
       false, whileWritten,
       [](Machine& m) {
         // From here the cancel cannot reach the files either, so the undoing is left to the
         // record and the later starts.
         m.model.SetAway(1, true);
         return Failure::kNone;
       },
       End::kCancel, true,
       [](Machine& m, const std::vector<steps::Tell>& told) {
         // The record stayed while the disk was away (Play), then settled.
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "user's a");
         EXPECT_FALSE(Has(m.model, "~dv"));
         // The user's a.txt is expected to have kept its place throughout, so there is nothing to
         // tell as put back.
         EXPECT_EQ(CountTold(told, Told::kPutBack), 0);
       },
       true},
      {"the disk is full", [](Machine& m) { m.model.AddFile(m.dest, "a.txt", "user's a"); }, {{{}, "a.txt"}}, false,
       false, whileWritten, [](Machine&) { return Failure::kFull; }, End::kFinish, false,
       [](Machine& m, const std::vector<steps::Tell>&) {
         // The entry failed, so even a normal end must leave the user's file as it was, with no
         // temporary or kept name beside it.
         EXPECT_EQ(ContentAt(m.model, m.dest, "a.txt"), "user's a");
         EXPECT_FALSE(Has(m.model, "~dv"));
       },
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Machine m;
    Build(m);
    const std::vector<steps::Tell> told = Play(m, row);
    row.check(m, told);
    // Checked for each row, whatever its own check covers: nothing outside the destination may
    // change.
    EXPECT_EQ(ContentAt(m.model, m.elsewhere, "y.txt"), "elsewhere's own");
  }
}

}  // namespace
