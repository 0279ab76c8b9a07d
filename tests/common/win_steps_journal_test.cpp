// The record and its seals on disk (win_steps_journal.h), under Wine: an
// installation killed half way is undone by the next start, a record
// planted without seals changes nothing, a record whose disk is away or
// whose file is held stays for a later start.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "driver.h"
#include "file_steps.h"
#include "file_steps_record.h"
#include "win_file_steps.h"
#include "win_steps_journal.h"

namespace {

using steps::Failure;
using steps::Line;
using steps::LineKind;

constexpr char kToken[] = "5A1B2C3D";

// Every file and folder below `folder`, with its content.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> found;
  drv::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
    found[relative] = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                          ? "<folder>"
                          : drv::ReadFile(folder + relative).value_or("<unread>");
  });
  return found;
}

// The same without the seals.
std::map<std::string, std::string> Unsealed(const std::string& folder) {
  std::map<std::string, std::string> found = Snapshot(folder);
  for (auto it = found.begin(); it != found.end();) {
    it = it->first.find("~dvseal") != std::string::npos ? found.erase(it) : std::next(it);
  }
  return found;
}

// A writer as the archive library writes: the file made new, then written.
steps::Writer Writes(const std::string& bytes) {
  return [bytes](const std::string& path) {
    drv::OwnedHandle file{
        CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    DWORD wrote = 0;
    return file && WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) &&
                   wrote == bytes.size()
               ? Failure::kNone
               : Failure::kOther;
  };
}

// The engine's file system with one root's disk away.
class AwayDisk final : public steps::FileSystem {
 public:
  explicit AwayDisk(std::string away) : away_(std::move(away)) {}
  steps::Opened OpenRoot(const std::string& root) override {
    if (root == away_) return {Failure::kUnreachable, nullptr};
    return real_.OpenRoot(root);
  }

 private:
  std::string away_;
  winfile::FileStepsSystem real_;
};

struct Machine {
  drv::TempFolder temp{"dvj"};
  drv::TempFolder dest{"dvd"};
  drv::TempFolder system{"dvs"};  // stands for the system folder: a second root
  Machine() {
    EXPECT_TRUE(drv::WriteFile(dest / "a.txt", "user's a"));
    EXPECT_TRUE(drv::WriteFile(system / "shared.dll", "old shared"));
  }
};

// An installation that replaces a.txt, writes data\b.txt and replaces the
// shared file, then is killed: its journal and folders let go as they are.
// With `ended`, the kill comes once its end is recorded; with `steps`, it
// comes after that many of the three files.
void InstallAndKill(Machine& m, bool ended, int steps = 3) {
  std::unique_ptr<winfile::StepsJournal> journal = winfile::StepsJournal::Create(m.temp.path(), kToken);
  ASSERT_TRUE(journal);
  winfile::FileStepsSystem fs;
  steps::Installation installation(fs, *journal, kToken);
  const int top = installation.Folder(m.dest.path(), {});
  const int data = installation.Folder(m.dest.path(), {"data"});
  const int shared = installation.Folder(m.system.path(), {});
  ASSERT_GE(top, 0);
  ASSERT_GE(data, 0);
  ASSERT_GE(shared, 0);
  const Failure placed[] = {
      steps > 0 ? installation.PlaceFile(top, "a.txt", "ours a") : Failure::kNone,
      steps > 1 ? installation.PlaceWritten(data, "b.txt", Writes("ours b")) : Failure::kNone,
      steps > 2 ? installation.PlaceFile(shared, "shared.dll", "new shared") : Failure::kNone};
  for (const Failure failure : placed) EXPECT_EQ(failure, Failure::kNone);
  if (ended) {
    Line end;
    end.kind = LineKind::kEnd;
    EXPECT_TRUE(journal->Append(end));
  }
  EXPECT_TRUE(journal->Flush());
  // A seal in each root, hidden; the record held against other writers.
  for (const std::string& root : {m.dest.path(), m.system.path()}) {
    const DWORD attributes = GetFileAttributesA((root + steps::SealName(kToken)).c_str());
    EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << root;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << root;
  }
  const drv::OwnedHandle writer{CreateFileA(journal->path().c_str(), GENERIC_WRITE, 7, nullptr, OPEN_EXISTING, 0,
                                            nullptr)};
  EXPECT_FALSE(writer);
  // A start while it runs leaves its record alone.
  winfile::FileStepsSystem other;
  EXPECT_TRUE(winfile::SettleLeftRecords(m.temp.path(), other).empty());
}

TEST(WinStepsJournal, AnInstallationKilledHalfWayIsSettledByTheNextStart) {
  for (const bool ended : {false, true})
  for (int steps = ended ? 3 : 0; steps <= 3; ++steps) {
    SCOPED_TRACE(ended ? "killed once its end was recorded"
                       : "killed after " + std::to_string(steps) + " of its three files");
    Machine m;
    const auto destBefore = Snapshot(m.dest.path());
    const auto systemBefore = Snapshot(m.system.path());
    InstallAndKill(m, ended, steps);
    EXPECT_NE(Snapshot(m.dest.path()), destBefore);  // its folder and seal at least

    winfile::FileStepsSystem fs;
    const std::vector<winfile::LeftRecord> left = winfile::SettleLeftRecords(m.temp.path(), fs);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].problem, "");
    EXPECT_FALSE(left[0].waiting);
    EXPECT_TRUE(left[0].refused.empty());
    EXPECT_TRUE(left[0].report.unsettled.empty());
    EXPECT_EQ(left[0].report.ended, ended);
    if (ended) {
      const std::map<std::string, std::string> dest{{"a.txt", "ours a"}, {"data", "<folder>"}, {"data\\b.txt", "ours b"}};
      EXPECT_EQ(Snapshot(m.dest.path()), dest);
      EXPECT_EQ(Snapshot(m.system.path()), (std::map<std::string, std::string>{{"shared.dll", "new shared"}}));
    } else {
      EXPECT_EQ(Snapshot(m.dest.path()), destBefore);
      EXPECT_EQ(Snapshot(m.system.path()), systemBefore);
    }
    EXPECT_EQ(drv::ListFolder(m.temp.path()), std::vector<std::string>{});
  }
}

TEST(WinStepsJournal, APlantedRecordActsOnlyAsFarAsTheSealsRepeatIt) {
  struct Case {
    const char* what;
    int sealed;  // 0: no seal; 1: a seal of another token; 2: a seal of the root line alone; 3: every line
    bool acts;
  };
  const Case cases[] = {{"no seal", 0, false},
                        {"a seal of another installation", 1, false},
                        {"a seal that holds the root alone", 2, false},
                        {"every line sealed, as only a program that may write there could", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine m;
    ASSERT_TRUE(drv::WriteFile(m.dest / "keep.txt", "user's keep"));
    // A record that, were it believed, would remove a.txt (recorded with
    // its own stamp as written by the installation) and rename keep.txt.
    winfile::FileStepsSystem fs;
    const steps::Opened dest = fs.OpenRoot(m.dest.path());
    ASSERT_EQ(dest.failure, Failure::kNone);
    std::vector<Line> lines(5);
    lines[0].kind = LineKind::kFolder;
    lines[0].number = 0;
    lines[0].name = m.dest.path();
    lines[0].stamp.id = dest.folder->Id();
    for (int i = 1; i <= 3; ++i) {
      lines[i].kind = i == 1 ? LineKind::kFileBegun : i == 2 ? LineKind::kFileWritten : LineKind::kAside;
      lines[i].folder = 0;
      lines[i].entry = i == 3 ? 1 : 0;
      lines[i].name = i == 3 ? "moved.txt" : "a.txt";
      lines[i].temp = i == 3 ? "keep.txt" : "~dvnew5A1B2C3D_1.tmp";
    }
    lines[2].stamp = dest.folder->Look("a.txt").stamp;
    lines[3].stamp = dest.folder->Look("keep.txt").stamp;
    lines[4].kind = LineKind::kFileBegun;
    lines[4].folder = 0;
    lines[4].entry = 1;
    lines[4].name = "moved.txt";
    lines[4].temp = "~dvnew5A1B2C3D_4.tmp";
    ASSERT_TRUE(drv::WriteFile(m.temp / winfile::RecordName(kToken), *steps::EncodeRecord(kToken, lines)));
    const std::string seal = m.dest / steps::SealName(kToken);
    const std::vector<Line> sealLines = c.sealed == 2 ? std::vector<Line>{lines[0]} : lines;
    if (c.sealed > 0) {
      ASSERT_TRUE(drv::WriteFile(seal, *steps::EncodeRecord(c.sealed == 1 ? "FFFF0000" : kToken, sealLines)));
    }
    const auto before = Unsealed(m.dest.path());

    const std::vector<winfile::LeftRecord> left = winfile::SettleLeftRecords(m.temp.path(), fs);
    ASSERT_EQ(left.size(), 1u);
    // Every line no seal repeats is named, and nothing else is touched.
    EXPECT_EQ(left[0].refused.size(), c.acts ? 0u : c.sealed == 2 ? 4u : 5u);
    if (c.acts) {
      EXPECT_EQ(drv::ReadFile(m.dest / "a.txt"), std::nullopt);
      EXPECT_EQ(drv::ReadFile(m.dest / "moved.txt").value_or("<none>"), "user's keep");
    } else {
      EXPECT_EQ(Unsealed(m.dest.path()), before);
    }
    EXPECT_EQ(drv::ListFolder(m.temp.path()), std::vector<std::string>{});
  }
}

TEST(WinStepsJournal, ARecordThatCannotBeSettledNowStaysForALaterStart) {
  for (const bool diskAway : {true, false}) {
    SCOPED_TRACE(diskAway ? "the destination's disk is away" : "another program holds the new file");
    Machine m;
    const auto destBefore = Snapshot(m.dest.path());
    const auto systemBefore = Snapshot(m.system.path());
    InstallAndKill(m, false);
    const auto killed = Snapshot(m.dest.path());
    {
      drv::OwnedHandle held{diskAway ? nullptr
                                     : CreateFileA((m.dest / "a.txt").c_str(), GENERIC_READ, 0, nullptr,
                                                   OPEN_EXISTING, 0, nullptr)};
      ASSERT_TRUE(diskAway || held);
      AwayDisk fs(diskAway ? m.dest.path() : std::string());
      const std::vector<winfile::LeftRecord> left = winfile::SettleLeftRecords(m.temp.path(), fs);
      ASSERT_EQ(left.size(), 1u);
      EXPECT_EQ(left[0].problem, "");
      EXPECT_EQ(left[0].waiting, diskAway);
      EXPECT_TRUE(left[0].refused.empty());
      if (diskAway) {
        EXPECT_EQ(Snapshot(m.dest.path()), killed);  // nothing acted on, the seals too
        EXPECT_EQ(Snapshot(m.system.path()).count("shared.dll"), 1u);
      } else {
        // What could be settled is; what waits is named, and kept with its seal.
        EXPECT_FALSE(left[0].report.unsettled.empty());
        bool named = false;
        for (const steps::Tell& tell : left[0].report.told) named = named || tell.told == steps::Told::kWaiting;
        EXPECT_TRUE(named);
        EXPECT_EQ(Snapshot(m.system.path()), systemBefore);
        EXPECT_EQ(GetFileAttributesA((m.system / steps::SealName(kToken)).c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_NE(GetFileAttributesA((m.dest / steps::SealName(kToken)).c_str()), INVALID_FILE_ATTRIBUTES);
        // What a kill during the next rewrite would leave beside the seal.
        ASSERT_TRUE(drv::WriteFile(m.dest / "~dvseal5A1B2C3D.new", "cut sh"));
      }
      EXPECT_EQ(drv::ListFolder(m.temp.path()), std::vector<std::string>{winfile::RecordName(kToken)});
    }
    // The disk back, the file let go: the next start undoes it all.
    winfile::FileStepsSystem fs;
    const std::vector<winfile::LeftRecord> left = winfile::SettleLeftRecords(m.temp.path(), fs);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].refused.empty());
    EXPECT_TRUE(left[0].report.unsettled.empty());
    EXPECT_EQ(Snapshot(m.dest.path()), destBefore);
    EXPECT_EQ(Snapshot(m.system.path()), systemBefore);
    EXPECT_EQ(drv::ListFolder(m.temp.path()), std::vector<std::string>{});
  }
}

}  // namespace
