// The undo planner: what it plans for an interrupted installation, and what
// it refuses to touch whatever the record says.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <map>

#include "modules/undo_plan.h"

namespace wiz {
namespace {

// Start time written in the begin line of each record built here. The identity test at the end
// reuses it: a write time equal to or just after this value is no proof that the installation
// wrote the file.
constexpr uint64_t kBegan = 133475000000000000ull;
// Ties a record to its seals in two ways: it stands in the begin line, and the seal's file name is
// derived from it. kOtherToken differs, so a seal carrying it can be found under the right name
// and still fail on its content.
constexpr char kToken[] = "0123456789abcdef0123456789abcdef";
constexpr char kOtherToken[] = "fedcba9876543210fedcba9876543210";
// System folder, desktop and Windows folder, in that order, each ending in a backslash. They are
// spelled in lower case while the records mostly write C:\WINDOWS\system32\, so the expected steps
// come out only if the planner compares folders without regard to case.
const UndoPlaces kPlaces{"C:\\windows\\system32\\", "C:\\windows\\desktop\\", "C:\\windows\\"};

// A record made of lines in a short form: "new C:\x", "aside C:\x C:\~dvkept1_1.tmp"
// (the kept file's size and time 1 and 2 unless two more numbers follow),
// "made C:\x 10 20", "root system C:\...\", "folder C:\x\", "done",
// "folderaside C:\d\x\ C:\d\~dvkept1_1.tmp\", "kept C:\x C:\~dvkept1_1.tmp".
// A record that names no destination of its own starts with this machine's folders.
std::string Record(const std::vector<std::string>& lines, const char* token = kToken) {
  // The begin line comes first and is encoded apart from the short forms, so no test case has to
  // spell it out. Its kind is left at the default of RecordLine.
  RecordLine begin;
  begin.time = kBegan;
  begin.token = token;
  std::string text = EncodeRecordLine(begin).value();
  std::vector<std::string> all = lines;
  // One line starting with "root destination" switches off all three default roots, not just the
  // destination. A case that names its own destination and also needs the system folder or the
  // desktop must name those too. The defaults go in front because a root named after a change is
  // refused.
  const bool ownRoots =
      std::any_of(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("root destination", 0) == 0; });
  if (!ownRoots) {
    all.insert(all.begin(), {"root destination C:\\Dravik2\\", "root system C:\\WINDOWS\\system32\\",
                             "root desktop C:\\windows\\desktop\\"});
  }
  for (const std::string& short_ : all) {
    std::vector<std::string> w;
    // Splits at single blanks. A failed find returns npos, which min clamps to the length, so the
    // last word is taken too and s then passes the end: "done" gives e = 4, one word, then s = 5
    // and the loop stops. A word ends at the first blank, so the short form has no way to write a
    // path containing one.
    for (size_t s = 0, e; s <= short_.size(); s = e + 1) {
      e = std::min(short_.find(' ', s), short_.size());
      w.push_back(short_.substr(s, e - s));
    }
    RecordLine line;
    if (w[0] == "root") {
      line.kind = RecordKind::kRoot;
      // Only "system" and "desktop" are told apart; another word in this place becomes the
      // destination.
      line.role = w[1] == "system" ? RootRole::kSystem : w[1] == "desktop" ? RootRole::kDesktop : RootRole::kDestination;
      line.path = w[2];
    } else if (w[0] == "new" || w[0] == "folder") {
      line.kind = w[0] == "new" ? RecordKind::kNew : RecordKind::kFolder;
      line.path = w[1];
    } else if (w[0] == "aside" || w[0] == "folderaside" || w[0] == "kept") {
      // The three kinds that name a kept-aside path share one layout: original path, aside path,
      // then size and time. Without the numbers a line gets 1 and 2, which is why so many expected
      // steps end in "was 1,2"; "aside X Y 300 400" gives "was 300,400".
      line.kind = w[0] == "aside" ? RecordKind::kAside : w[0] == "kept" ? RecordKind::kKept : RecordKind::kFolderAside;
      line.path = w[1];
      line.aside = w[2];
      line.size = w.size() > 3 ? std::stoull(w[3]) : 1;
      line.time = w.size() > 4 ? std::stoull(w[4]) : 2;
    } else if (w[0] == "made") {
      // Both numbers are required here, unlike for an aside line: w[2] and w[3] are read without a
      // length check, so a made line with fewer words would read past the vector.
      line.kind = RecordKind::kMade;
      line.path = w[1];
      line.size = std::stoull(w[2]);
      line.time = std::stoull(w[3]);
    } else {
      // Catches each first word not matched above, not just "done". A misspelt verb in a new case
      // would therefore turn its record into that of a finished installation, and the expected
      // steps would change completely.
      line.kind = RecordKind::kDone;
    }
    text += EncodeRecordLine(line).value();
  }
  return text;
}

// A step in the same short form: "remove C:\x", "remove C:\x =10,20",
// "put back C:\x from C:\~dvkept1_1.tmp was 1,2", "discard C:\~dvkept1_1.tmp was 1,2",
// "remove folder C:\x\", "put back folder C:\d\x\ from C:\d\~dvkept1_1.tmp\",
// "merge C:\d\~dvkept1_1.tmp\ into C:\d\x\".
std::string Describe(const UndoStep& step) {
  // Size and write time joined by a comma, or "?" when the step carries no identity for the kept
  // file.
  const auto identity = [](const std::optional<WrittenFile>& file) {
    return file ? std::to_string(file->size) + "," + std::to_string(file->writeTime) : std::string("?");
  };
  // The "=size,time" part appears only when the plan knows what the installation wrote. A plain
  // "remove C:\x" in an expected list thus means a file with no recorded identity, which is a
  // different expectation from "remove C:\x =10,20".
  const std::string check = step.made.identity ? " =" + identity(step.made.identity) : "";
  // Built for each step, but shown only for putting back and discarding a file, the two kinds that
  // act on a kept file.
  const std::string was = " was " + identity(step.keptFile);
  switch (step.kind) {
    case StepKind::kRemoveFile: return "remove " + step.path + check;
    case StepKind::kPutBack: return "put back " + step.path + " from " + step.aside + check + was;
    case StepKind::kDiscardAside: return "discard " + step.aside + was;
    case StepKind::kRemoveFolder: return "remove folder " + step.path;
    case StepKind::kPutBackFolder: return "put back folder " + step.path + " from " + step.aside;
    case StepKind::kMergeAside: return "merge " + step.aside + " into " + step.path;
  }
  return "?";
}

// Keeps the plan's order, so comparing the result with an expected list checks the sequence as
// well as the steps themselves.
std::vector<std::string> Steps(const UndoPlan& plan) {
  std::vector<std::string> steps;
  for (const UndoStep& step : plan.steps) steps.push_back(Describe(step));
  return steps;
}

// What the folders hold as seals of the installation with kToken.
enum class Seal {
  kRepeatsRecord,  // the record's lines under its begin line, in every folder
  kNone,           // no seal anywhere: a record planted by another program
  kOtherToken,     // the same lines under another installation's begin line
};

// Reads the seal an installation with kToken left in any folder.
SealReader Seals(const std::vector<std::string>& record, Seal seal, const std::string& unsealed = "") {
  std::vector<std::string> lines;
  // Drops each line equal to `unsealed` from the seal while the record given to PlanUndo keeps it.
  // That mismatch is what makes the planner refuse this one line.
  std::copy_if(record.begin(), record.end(), std::back_inserter(lines), [&](const std::string& l) { return l != unsealed; });
  // Only the begin line changes for kOtherToken. The reader below still answers under the file
  // name made from kToken, so the planner does find this seal and has to reject it by the token
  // inside.
  const std::optional<std::string> text =
      seal == Seal::kNone ? std::nullopt : std::optional<std::string>(Record(lines, seal == Seal::kOtherToken ? kOtherToken : kToken));
  return [text](const std::string& path) {
    const std::string name = SealFileName(kToken);
    // The length test must come first: for a path shorter than the seal's name the unsigned
    // subtraction would wrap and substr would throw. Other file names get no answer, as if the
    // file were not there.
    return path.size() > name.size() && path.substr(path.size() - name.size()) == name ? text : std::nullopt;
  };
}

// The last two members have defaults, so a case with intact seals lists just four values.
// `refused` counts distinct paths, not lines.
struct PlanCase {
  const char* what;
  std::vector<std::string> record;
  std::vector<std::string> steps;
  size_t refused;  // paths refused, each named once whatever lines name it
  Seal seal = Seal::kRepeatsRecord;
  std::string unsealed = "";  // a line the seals leave out
};

// Seven lines but five distinct paths, hence 5 refusals when no seal counts: the two made lines
// name files already named, x.dll in another case. b.txt has no made line, as if the installation
// stopped while writing it, so its removal carries no identity.
const std::vector<std::string> kInterrupted = {
    "folder C:\\Dravik2\\", "folder C:\\Dravik2\\maps\\", "new C:\\Dravik2\\maps\\a.map", "made C:\\Dravik2\\maps\\a.map 10 20",
    "aside C:\\WINDOWS\\SYSTEM32\\x.dll C:\\WINDOWS\\SYSTEM32\\~dvkept9_1.tmp 300 400", "made C:\\windows\\system32\\x.dll 5 6",
    "new C:\\Dravik2\\b.txt"};

// Undoing backwards empties a folder before its own removal comes up: a.map, then maps\, then
// Dravik2\. It also explains the duplicate case, where the later spelling A.TXT is the one that
// appears in the step.
TEST(UndoPlan, StepsUndoWhatTheRecordAndItsSealsSayLastFirstAndRefuseWhatLiesOutside) {
  // Counts of refusals need care when a path recurs. In the case on folders moved aside, seven of
  // eight lines are refused, yet the count is 5, because three of them name C:\Dravik2\a\. A path
  // can also be refused and still have a step: a.txt is refused once for its three bad aside
  // lines, while the fourth is put back.
  const std::vector<PlanCase> cases = {
      {"a clean interrupted installation",
       kInterrupted,
       {"remove C:\\Dravik2\\b.txt",
        "put back C:\\WINDOWS\\SYSTEM32\\x.dll from C:\\WINDOWS\\SYSTEM32\\~dvkept9_1.tmp =5,6 was 300,400",
        "remove C:\\Dravik2\\maps\\a.map =10,20", "remove folder C:\\Dravik2\\maps\\", "remove folder C:\\Dravik2\\"},
       0},
      {"a planted record that no seal repeats", kInterrupted, {}, 5, Seal::kNone},
      {"a record whose seals belong to another installation", kInterrupted, {}, 5, Seal::kOtherToken},
      {"a line the seal leaves out, and only that one",
       kInterrupted,
       {"remove C:\\Dravik2\\b.txt", "remove C:\\Dravik2\\maps\\a.map =10,20", "remove folder C:\\Dravik2\\maps\\",
        "remove folder C:\\Dravik2\\"},
       1,
       Seal::kRepeatsRecord,
       "aside C:\\WINDOWS\\SYSTEM32\\x.dll C:\\WINDOWS\\SYSTEM32\\~dvkept9_1.tmp 300 400"},
      {"a made line the seal leaves out gives no identity: that file matches nothing and stays",
       kInterrupted,
       {"remove C:\\Dravik2\\b.txt",
        "put back C:\\WINDOWS\\SYSTEM32\\x.dll from C:\\WINDOWS\\SYSTEM32\\~dvkept9_1.tmp =5,6 was 300,400",
        "remove C:\\Dravik2\\maps\\a.map", "remove folder C:\\Dravik2\\maps\\", "remove folder C:\\Dravik2\\"},
       1,
       Seal::kRepeatsRecord,
       "made C:\\Dravik2\\maps\\a.map 10 20"},
      {"a finished installation only discards what it kept aside",
       {"new C:\\Dravik2\\a.txt", "aside C:\\Dravik2\\b.txt C:\\Dravik2\\~dvkept1_2.tmp", "folder C:\\Dravik2\\x\\", "done"},
       {"discard C:\\Dravik2\\~dvkept1_2.tmp was 1,2"},
       0},
      {"a finished installation leaves a failed entry's earlier file that it kept",
       {"aside C:\\Dravik2\\b.txt C:\\Dravik2\\~dvkept1_2.tmp", "aside C:\\Dravik2\\c.txt C:\\Dravik2\\~dvkept1_3.tmp",
        "kept C:\\Dravik2\\c.txt C:\\Dravik2\\~dvkept1_3.tmp", "done"},
       {"discard C:\\Dravik2\\~dvkept1_2.tmp was 1,2"},
       0},
      {"a folder made above the destination on the way, never a drive",
       {"folder C:\\", "folder C:\\Dravik2\\", "folder C:\\Dravik\\"},
       {"remove folder C:\\Dravik2\\"},
       2},
      {"names that leave the folders or open devices",
       {"new C:\\Dravik2\\..\\boot.ini", "new C:\\Dravik2\\maps\\COM1", "new C:\\Dravik2\\nul.txt", "new C:\\Other\\a.txt",
        "new D:\\Dravik2\\a.txt", "new C:\\Dravik2", "new C:\\Dravik2\\a/../../b", "new C:\\Dravik2\\a:stream",
        "new C:\\Dravik2\\ \\a", "new \\\\server\\share\\a", "new C:\\Dravik2\\sub\\"},
       {},
       11},
      {"the system folder and the desktop take files only directly inside",
       {"new C:\\windows\\system32\\drivers\\x.sys", "new C:\\windows\\desktop\\Dravik2.lnk",
        "new C:\\windows\\desktop\\sub\\a.lnk"},
       {"remove C:\\windows\\desktop\\Dravik2.lnk"},
       2},
      {"a kept-aside file only under its own kind of name, beside the file",
       {"aside C:\\Dravik2\\a.txt C:\\Dravik2\\b.txt", "aside C:\\Dravik2\\a.txt C:\\Dravik2\\sub\\~dvkept1_1.tmp",
        "aside C:\\Dravik2\\a.txt C:\\windows\\system32\\~dvkept1_1.tmp", "aside C:\\Dravik2\\a.txt C:\\Dravik2\\~dvkept1_1.tmp"},
       {"put back C:\\Dravik2\\a.txt from C:\\Dravik2\\~dvkept1_1.tmp was 1,2"},
       1},
      {"a folder moved aside whole goes back once what was made in it is gone",
       {"folderaside C:\\Dravik2\\maps\\ C:\\Dravik2\\~dvkept4_1.tmp\\", "new C:\\Dravik2\\maps\\a.map",
        "made C:\\Dravik2\\maps\\a.map 10 20", "folder C:\\Dravik2\\maps\\sub\\"},
       {"remove folder C:\\Dravik2\\maps\\sub\\", "remove C:\\Dravik2\\maps\\a.map =10,20",
        "put back folder C:\\Dravik2\\maps\\ from C:\\Dravik2\\~dvkept4_1.tmp\\"},
       0},
      {"a finished installation merges a folder moved aside whole",
       {"folderaside C:\\Dravik2\\maps\\ C:\\Dravik2\\~dvkept4_1.tmp\\", "new C:\\Dravik2\\maps\\a.map", "done"},
       {"merge C:\\Dravik2\\~dvkept4_1.tmp\\ into C:\\Dravik2\\maps\\"},
       0},
      {"a folder moved aside only below the destination, to a kept-aside name beside it, both as folders",
       {"folderaside C:\\Dravik2\\ C:\\~dvkept4_1.tmp\\", "folderaside C:\\windows\\desktop\\x\\ C:\\windows\\desktop\\~dvkept4_1.tmp\\",
        "folderaside C:\\Dravik2\\a\\ C:\\Dravik2\\b\\", "folderaside C:\\Dravik2\\a\\ C:\\Dravik2\\a\\~dvkept4_1.tmp\\",
        "folderaside C:\\Dravik2\\a\\ C:\\Dravik2\\~dvkept4_1.tmp", "folderaside C:\\Dravik2\\a C:\\Dravik2\\~dvkept4_1.tmp\\",
        "folderaside C:\\Dravik2\\..\\a\\ C:\\Dravik2\\~dvkept4_1.tmp\\",
        "folderaside C:\\Dravik2\\x\\a\\ C:\\Dravik2\\x\\~dvkept4_2.tmp\\"},
       {"put back folder C:\\Dravik2\\x\\a\\ from C:\\Dravik2\\x\\~dvkept4_2.tmp\\"},
       5},
      {"a made line without its change undoes nothing", {"made C:\\Dravik2\\a.txt 1 2"}, {}, 0},
      {"the same change twice is one step", {"new C:\\Dravik2\\a.txt", "new C:\\DRAVIK2\\A.TXT"}, {"remove C:\\DRAVIK2\\A.TXT"}, 0},
      {"a destination on a network share",
       {"root destination \\\\server\\share\\Dravik2\\", "folder \\\\server\\share\\Dravik2\\", "folder \\\\server\\share\\",
        "new \\\\server\\share\\Dravik2\\a.txt"},
       {"remove \\\\server\\share\\Dravik2\\a.txt", "remove folder \\\\server\\share\\Dravik2\\"},
       1},
  };
  for (const PlanCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The planner gets the full record; only the seals are altered by the case. A refused line is
    // no problem of the record, so `problem` is expected to stay the same for planted records too.
    const UndoPlan plan = PlanUndo(Record(c.record), kPlaces, Seals(c.record, c.seal, c.unsealed));
    EXPECT_EQ(plan.problem, "");
    EXPECT_EQ(Steps(plan), c.steps);
    EXPECT_EQ(plan.refused.size(), c.refused);
    if (c.seal != Seal::kRepeatsRecord) {
      EXPECT_TRUE(plan.seals.empty());  // nothing of another installation is removed
    }
  }
}

// What the record says of a kept file, for the one who carries the step
// out: whether it was moved aside and written over (so that one missing now
// was removed by another program), and which kept files of a folder moved
// aside whole were written over (only those go at the merge).
TEST(UndoPlan, WhatTheRecordSaysOfAKeptFileGoesWithItsStep) {
  // `keptMoved` needs an aside line followed by a made line with no new line between them. The new
  // line in the third case says that nothing was there to move, so a missing kept file is then
  // expected and not the work of another program.
  struct Case {
    const char* what;
    std::vector<std::string> record;
    bool keptMoved;
  } cases[] = {
      {"moved aside and written over", {"aside C:\\Dravik2\\a.txt C:\\Dravik2\\~dvkept1_1.tmp", "made C:\\Dravik2\\a.txt 10 20"}, true},
      {"stopped before it was written", {"aside C:\\Dravik2\\a.txt C:\\Dravik2\\~dvkept1_1.tmp"}, false},
      {"nothing found to move: written as new",
       {"aside C:\\Dravik2\\a.txt C:\\Dravik2\\~dvkept1_1.tmp", "new C:\\Dravik2\\a.txt", "made C:\\Dravik2\\a.txt 10 20"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UndoPlan plan = PlanUndo(Record(c.record), kPlaces, Seals(c.record, Seal::kRepeatsRecord));
    const auto putBack = std::find_if(plan.steps.begin(), plan.steps.end(),
                                      [](const UndoStep& step) { return step.kind == StepKind::kPutBack; });
    // Must be an ASSERT: it leaves the test before the iterator is dereferenced when no such step
    // was planned.
    ASSERT_NE(putBack, plan.steps.end());
    EXPECT_EQ(putBack->keptMoved, c.keptMoved);
  }
  const std::vector<std::string> merged = {"folderaside C:\\Dravik2\\maps\\ C:\\Dravik2\\~dvkept4_1.tmp\\",
                                           "new C:\\Dravik2\\maps\\a.map", "new C:\\Dravik2\\maps\\sub\\b.map",
                                           "new C:\\Dravik2\\other\\c.map", "done"};
  const UndoPlan plan = PlanUndo(Record(merged), kPlaces, Seals(merged, Seal::kRepeatsRecord));
  ASSERT_EQ(plan.steps.size(), 1u);
  EXPECT_EQ(plan.steps[0].replaced, std::vector<std::string>{"C:\\DRAVIK2\\MAPS\\A.MAP"});
}

TEST(UndoPlan, ADestinationThatHoldsOrLiesInTheWindowsOrSystemFolderIsRefusedWithAllItsLines) {
  for (const char* destination : {"C:\\", "\\\\server\\share\\", "C:\\WINDOWS\\", "C:\\windows\\Games\\",
                                  "C:\\windows\\system32\\Dravik2\\"}) {
    SCOPED_TRACE(destination);
    const std::string folder = destination;
    // The record names its own destination, so Record adds no default roots and the three refusals
    // are exactly the root, the file and the folder. Each path is glued to the destination, which
    // therefore has to end in a backslash.
    const std::vector<std::string> record = {"root destination " + folder, "new " + folder + "a.txt", "folder " + folder + "sub\\"};
    const UndoPlan plan = PlanUndo(Record(record), kPlaces, Seals(record, Seal::kRepeatsRecord));
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_EQ(plan.refused.size(), 3u);
  }
}

// The rule the confirmation and the undo share: every folder the undo
// refuses is refused before anything is installed, each with its reason.
TEST(UndoPlan, ADestinationIsRefusedWhereTheUndoWouldRefuseIt) {
  struct Case {
    const char* folder;
    DestinationRefusal refusal;
  } cases[] = {
      {"C:\\Program Files\\Dravik2\\", DestinationRefusal::kNone},
      {"D:\\Games\\", DestinationRefusal::kNone},
      {"C:\\windowsx\\", DestinationRefusal::kNone},
      {"\\\\server\\share\\Dravik2\\", DestinationRefusal::kNone},
      {"C:\\", DestinationRefusal::kRoot},
      {"d:\\", DestinationRefusal::kRoot},
      {"\\\\server\\share\\", DestinationRefusal::kRoot},
      {"C:\\WINDOWS\\", DestinationRefusal::kWindows},
      {"C:\\windows\\Games\\", DestinationRefusal::kWindows},
      {"C:\\Windows\\System32\\Dravik2\\", DestinationRefusal::kWindows},
      {"C:\\windows\\system32\\", DestinationRefusal::kWindows},
      {"C:\\Program Files\\Dravik2", DestinationRefusal::kNotPlain},
      {"Dravik2\\", DestinationRefusal::kNotPlain},
      {"C:\\a\\COM1\\", DestinationRefusal::kNotPlain},
      {"C:\\a.\\", DestinationRefusal::kNotPlain},
      {"", DestinationRefusal::kNotPlain},
  };
  for (const Case& c : cases) EXPECT_EQ(RefusedDestination(c.folder, kPlaces), c.refusal) << c.folder;
  // A Windows folder elsewhere: the folder above it is refused, not the drive's other folders.
  const UndoPlaces elsewhere{"E:\\OS\\WINDOWS\\system32\\", "E:\\desk\\", "E:\\OS\\WINDOWS\\"};
  EXPECT_EQ(RefusedDestination("E:\\OS\\", elsewhere), DestinationRefusal::kWindows);
  EXPECT_EQ(RefusedDestination("E:\\Games\\", elsewhere), DestinationRefusal::kNone);
}

TEST(UndoPlan, ASealRepeatsOnlyLinesAboutItsOwnFolder) {
  // Each folder's seal holds the other folder's line: neither is undone.
  const std::vector<std::string> record = {"new C:\\Dravik2\\a.txt", "new C:\\windows\\system32\\x.dll"};
  // Both seals have the right begin line and the same roots as the record, so nothing but the rule
  // on folders can reject them. Together they do hold both lines, which shows that the planner may
  // not pool the seals.
  const std::map<std::string, std::string> seals = {
      {"C:\\Dravik2\\", Record({"new C:\\windows\\system32\\x.dll"})},
      {"C:\\windows\\system32\\", Record({"new C:\\Dravik2\\a.txt"})}};
  const UndoPlan plan = PlanUndo(Record(record), kPlaces, [&](const std::string& path) -> std::optional<std::string> {
    // Looks up the folder part of the path, last backslash included, and ignores the file name.
    const auto found = seals.find(path.substr(0, path.rfind('\\') + 1));
    return found == seals.end() ? std::nullopt : std::optional<std::string>(found->second);
  });
  EXPECT_TRUE(plan.steps.empty());
  EXPECT_EQ(plan.refused.size(), 2u);
}

TEST(UndoPlan, FoldersNotThoseOfThisMachineOrNamedLateAreNotWritten) {
  std::vector<std::string> record = {"root destination C:\\Dravik2\\", "root system C:\\Other\\system\\",
                                     "new C:\\Other\\system\\x.dll", "new C:\\Dravik2\\a.txt"};
  UndoPlan plan = PlanUndo(Record(record), kPlaces, Seals(record, Seal::kRepeatsRecord));
  EXPECT_EQ(Steps(plan), std::vector<std::string>{"remove C:\\Dravik2\\a.txt"});
  EXPECT_EQ(plan.refused.size(), 2u);  // the root and the file in it

  // No default roots are added here either, so the first change stands before any root. The root
  // that follows comes too late, which leaves the second new line without an accepted folder as
  // well.
  record = {"new C:\\Dravik2\\a.txt", "root destination C:\\Dravik2\\", "new C:\\Dravik2\\a.txt"};
  plan = PlanUndo(Record(record), kPlaces, Seals(record, Seal::kRepeatsRecord));
  EXPECT_TRUE(plan.steps.empty());
  EXPECT_EQ(plan.refused.size(), 2u);  // the file (named once) and the late root
}

TEST(UndoPlan, ADamagedRecordIsReportedNotActedOn) {
  const std::vector<std::string> record = {"new C:\\Dravik2\\a.txt", "new C:\\Dravik2\\b.txt"};
  std::string text = Record(record);
  // Flips one bit in the middle and keeps the length. The seals are built from the lines, not from
  // this text, so they stay intact and the damage to the record alone must stop the plan, even for
  // lines before it.
  text[text.size() / 2] ^= 1;
  const UndoPlan plan = PlanUndo(text, kPlaces, Seals(record, Seal::kRepeatsRecord));
  EXPECT_NE(plan.problem, "");
  EXPECT_TRUE(plan.steps.empty());
}

TEST(UndoPlan, ARecordCutShortInItsLastLineIsActedOnAsFarAsItGoes) {
  const std::vector<std::string> record = {"new C:\\Dravik2\\a.txt", "new C:\\Dravik2\\b.txt"};
  const std::string text = Record(record);
  // Cutting five characters breaks only the line for b.txt. The problem is still reported, but
  // unlike damage in the middle it leaves the complete lines usable, as an installation stopped
  // while writing its record would need.
  const UndoPlan plan = PlanUndo(std::string_view(text).substr(0, text.size() - 5), kPlaces, Seals(record, Seal::kRepeatsRecord));
  EXPECT_NE(plan.problem, "");
  EXPECT_EQ(Steps(plan), std::vector<std::string>{"remove C:\\Dravik2\\a.txt"});
}

TEST(UndoPlan, AFileIsTheInstallationsOnlyWhileItMatchesWhatWasRecorded) {
  // Size and write time must both agree: changing either one by 1 is enough to make the file count
  // as somebody else's.
  const MadeCheck recorded{WrittenFile{10, 20}, std::nullopt};
  EXPECT_TRUE(recorded.Matches({10, 20}));
  EXPECT_FALSE(recorded.Matches({10, 21}));
  EXPECT_FALSE(recorded.Matches({11, 20}));
  // Never recorded as written: a later edit cannot be told from it.
  const MadeCheck unrecorded{std::nullopt, std::nullopt};
  // Without a recorded identity nothing matches, whatever the size or time, so a file that may
  // have been edited since is left alone.
  EXPECT_FALSE(unrecorded.Matches({0, kBegan}));
  EXPECT_FALSE(unrecorded.Matches({99, kBegan + 1}));
}

TEST(UndoPlan, AsideNames) {
  EXPECT_EQ(AsideName("1234", 7), "~dvkept1234_7.tmp");
  EXPECT_TRUE(IsAsideName(AsideName("1234", 7)));
  // Each name breaks one part of the pattern: no numbers, text after .tmp, a blank for the
  // underscore, text in front, upper case. The last one shows that this check respects case
  // although paths elsewhere are compared without it.
  for (const char* name : {"~dvkept.tmp", "~dvkept1_1.tmp.txt", "~dvkept1 1.tmp", "a~dvkept1_1.tmp", "~DVKEPT1_1.TMP"}) {
    EXPECT_FALSE(IsAsideName(name)) << name;
  }
}

}  // namespace
}  // namespace wiz
