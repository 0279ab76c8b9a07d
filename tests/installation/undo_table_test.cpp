// Undoing an installation through the real windows: "Cancel" answered Yes
// during the extraction, and a wizard killed at its slow moments and then
// started again. Each row starts on a fresh machine or over an earlier
// installation, and ends with the system folder, the destination's parent
// and the desktop as they were before, file by file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e_steps.h"

namespace e2e {
namespace {

// Large enough that writing it takes a moment the test can catch, small as
// an archive (zeros).
constexpr uint64_t kBig = 24u << 20;
// With a hundred entries, the first is 1 % and the fiftieth 50 %.
constexpr int kEntries = 100;
constexpr char kFirst[] = "first.bin";
constexpr char kMiddle[] = "data\\middle.bin";
constexpr char kLast[] = "last.bin";

std::string EntryName(int i) {
  if (i == 0) return kFirst;
  if (i == kEntries / 2 - 1) return "data/middle.bin";
  if (i == kEntries - 1) return kLast;
  return "data/part" + std::to_string(i) + ".txt";
}

// The archive, made once: big entries at 1 %, 50 % and 100 %, small ones between.
const std::string& ArchiveBytes() {
  static const std::string zip = [] {
    std::vector<testzip::ZipEntry> entries;
    const std::string big(kBig, '\0');
    for (int i = 0; i < kEntries; ++i) {
      const std::string name = EntryName(i);
      entries.push_back({name, name.find(".bin") != std::string::npos ? big : "part " + std::to_string(i) + "\r\n"});
    }
    return testzip::MakeZip(entries);
  }();
  return zip;
}

enum class Ending { kCancel, kKill };
enum class Moment { kSharedCopy, kFirstEntry, kMiddleEntry, kLastEntry, kShortcuts };

struct Row {
  const char* name;
  Ending ending;
  Moment moment;
  bool reinstall;
  // The test holds first.bin open without sharing while the undo runs; the
  // system's answer to removing it (fresh) or putting the earlier one back.
  bool lockFirst = false;
  DWORD lockReason = 0;
};

// One medium for every row: the destination lies in a folder of its own, so
// that its parent holds nothing the wizard writes elsewhere (its record and
// log go to the medium's temporary folder).
class UndoTable : public ::testing::Test {
 protected:
  UndoTable() : medium_(Plan(programs_)), dest_(medium_.defaultDest()) {
    drv::WriteFileOfSize(medium_ / shared_, "a large shared file", kBig);
    drv::WriteFileOfSize(medium_ / "Dravik.lnk", "a large shortcut", kBig);
    medium_.CleanUpSystemFile(shared_);
  }
  ~UndoTable() override {
    Clear();
    RemoveDesktopShortcuts();
  }

  static MediumPlan Plan(const drv::TempFolder& programs) {
    MediumPlan plan;
    plan.defaultDest = programs.path() + "Dravik2\\";
    plan.setupEntries = {Shared()};
    plan.sharedFiles = {{Shared(), "replaced by a large file"}};
    plan.zipBytes = ArchiveBytes();
    return plan;
  }
  static const std::string& Shared() {
    static const std::string name = UniqueSharedName("undotable");
    return name;
  }

  // Whatever an earlier row may have left.
  void Clear() {
    drv::RemoveTree(programs_.path() + "Dravik2");
    DeleteFileA((SystemFolder() + shared_).c_str());
    RemoveDesktopShortcuts();
    DeleteFileA((medium_.temporary() + "Dravik2 installation.record").c_str());
    DeleteFileA(UndoneLogPath(medium_).c_str());
  }

  // An earlier installation: its files, some of which this one replaces
  // (enough in data\ that the folder is moved aside whole), files of the
  // user's own beside them, the shared file and a shortcut on the desktop.
  void PlaceEarlierInstallation() {
    drv::MakeFolders(dest_ + "data\\");
    drv::WriteFile(dest_ + kFirst, "first.bin as an earlier installation left it\r\n");
    for (const int part : {10, 11, 12, 13}) {
      drv::WriteFile(dest_ + "data\\part" + std::to_string(part) + ".txt",
                     "part " + std::to_string(part) + " of the earlier installation\r\n");
    }
    drv::WriteFile(dest_ + "data\\my save.sav", "the user's own saved game\r\n");
    SetFileAttributesA((dest_ + "data\\part11.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((dest_ + "data").c_str(), FILE_ATTRIBUTE_HIDDEN);
    drv::WriteFile(dest_ + "my notes.txt", "the user's own notes\r\n");
    SetFileAttributesA((dest_ + "my notes.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    drv::WriteFile(SystemFolder() + shared_, "the shared file as it was\r\n");
    drv::WriteFile(DesktopFolder() + "Dravik2.lnk", "the shortcut an earlier installation left\r\n");
  }

  Machine Now(const FILETIME& rowBegan) const { return MachineNow(programs_.path(), shared_, rowBegan); }

  std::string Path(const std::string& inDest) const { return dest_ + inDest; }

  // Waits for the moment of the row, as files show it: the wizard's copy
  // growing in the system folder or on the desktop, or an entry growing in
  // the destination.
  bool CaughtAt(Moment moment, const Session& s) const {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs && !s.WizardEnded(0)) {
      if (CaughtNow(moment, s)) return true;
    }
    return false;
  }
  bool CaughtNow(Moment moment, const Session& s) const {
    const auto growing = [&](const char* entry) {
      const uint64_t size = SizeOf(Path(entry)).value_or(0);
      return size > 4096 && size < kBig;  // larger than what an earlier installation left
    };
    switch (moment) {
      case Moment::kSharedCopy: return CopyingInto(SystemFolder(), s.wizardPid());
      case Moment::kFirstEntry: return growing(kFirst);
      case Moment::kMiddleEntry: return growing(kMiddle);
      case Moment::kLastEntry: return growing(kLast);
      case Moment::kShortcuts: return CopyingInto(DesktopFolder(), s.wizardPid());
    }
    return false;
  }

  // What the undone log must name as undone for this row.
  std::vector<std::string> ExpectedUndone(const Row& row) const {
    std::vector<std::string> paths;
    if (row.moment != Moment::kSharedCopy || row.reinstall) paths.push_back(SystemFolder() + shared_);
    // An entry cut short by a kill vanishes with the wizard; one the
    // installation replaced comes back from where it was kept.
    const bool firstDone = row.moment > Moment::kFirstEntry || row.ending == Ending::kCancel;
    if (!row.lockFirst && (firstDone || (row.moment == Moment::kFirstEntry && row.reinstall))) paths.push_back(Path(kFirst));
    if (row.moment > Moment::kMiddleEntry) paths.push_back(Path(kMiddle));
    // The earlier data folder was moved aside whole at its first entry, and comes back whole.
    if (row.reinstall && row.moment > Moment::kFirstEntry) paths.push_back(Path("data\\"));
    if (row.moment == Moment::kShortcuts || (row.moment == Moment::kLastEntry && row.ending == Ending::kCancel))
      paths.push_back(Path(kLast));
    if (row.moment == Moment::kShortcuts && row.reinstall) paths.push_back(DesktopFolder() + "Dravik2.lnk");
    return paths;
  }

  drv::TempFolder programs_{"dvprograms"};
  const std::string shared_ = Shared();
  Medium medium_;
  const std::string dest_;
};

std::string SystemReason(DWORD error) {
  char text[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr);
  while (n > 0 && (text[n - 1] == '\r' || text[n - 1] == '\n' || text[n - 1] == ' ')) --n;
  return std::string(text, n);
}

const Row kRows[] = {
    {"Cancel at 1 %, fresh", Ending::kCancel, Moment::kFirstEntry, false},
    {"Cancel at 1 %, reinstall", Ending::kCancel, Moment::kFirstEntry, true},
    {"Cancel at 50 %, fresh", Ending::kCancel, Moment::kMiddleEntry, false},
    {"Cancel at 50 %, reinstall", Ending::kCancel, Moment::kMiddleEntry, true},
    {"Cancel at 100 %, fresh", Ending::kCancel, Moment::kLastEntry, false},
    {"Cancel at 100 %, reinstall", Ending::kCancel, Moment::kLastEntry, true},
    {"killed during the shared file, fresh", Ending::kKill, Moment::kSharedCopy, false},
    {"killed during the shared file, reinstall", Ending::kKill, Moment::kSharedCopy, true},
    {"killed at 1 %, fresh", Ending::kKill, Moment::kFirstEntry, false},
    {"killed at 1 %, reinstall", Ending::kKill, Moment::kFirstEntry, true},
    {"killed at 50 %, fresh", Ending::kKill, Moment::kMiddleEntry, false},
    {"killed at 50 %, reinstall", Ending::kKill, Moment::kMiddleEntry, true},
    {"killed at 100 %, fresh", Ending::kKill, Moment::kLastEntry, false},
    {"killed at 100 %, reinstall", Ending::kKill, Moment::kLastEntry, true},
    {"killed during the shortcuts, fresh", Ending::kKill, Moment::kShortcuts, false},
    {"killed during the shortcuts, reinstall", Ending::kKill, Moment::kShortcuts, true},
    // A file the undo must remove (fresh) or put back (reinstall) is held
    // open by another program while the undo runs.
    {"Cancel at 50 %, first.bin locked, fresh", Ending::kCancel, Moment::kMiddleEntry, false, true, ERROR_SHARING_VIOLATION},
    {"killed at 50 %, first.bin locked, reinstall", Ending::kKill, Moment::kMiddleEntry, true, true, ERROR_ACCESS_DENIED},
};

TEST_F(UndoTable, CancelAndKillLeaveTheMachineAsItWas) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    FILETIME rowBegan{};
    Machine before;
    drv::OwnedHandle lock;
    const auto lockFirst = [&] {
      lock = drv::OwnedHandle(CreateFileA(Path(kFirst).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      return static_cast<bool>(lock);
    };

    std::string message;  // what the wizard said about the undo
    {
      std::unique_ptr<Session> s;
      HWND cancel = nullptr;
      // A busy machine can keep this test from looking while the moment
      // lasts: the wizard is then stopped, its next start undoes what it
      // did, and the row starts again.
      bool caught = false;
      for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
        if (s) {
          ASSERT_TRUE(s->KillWizard());
          s.reset();
          // Unless it had finished: then nothing is left to undo.
          if (drv::PathExists(medium_.temporary() + "Dravik2 installation.record")) ExpectUndoneAtNextStart(medium_);
        }
        Clear();
        if (row.reinstall) PlaceEarlierInstallation();
        Sleep(20);  // what the installation writes is younger than all of this
        GetSystemTimeAsFileTime(&rowBegan);
        before = Now(rowBegan);
        s = Session::Direct(medium_);
        HWND browse = s->ToDestinationWindow();
        ASSERT_TRUE(browse);
        // Found while the wizard answers: during the extraction it does not.
        cancel = drv::FindChild(browse, "Button", "Cancel");
        ASSERT_TRUE(cancel);
        ASSERT_TRUE(s->InstallConfirmed(browse));
        if (row.reinstall) {  // Yes: the shared file there is replaced
          HWND prompt = s->Window(kFileExistsCaption);
          ASSERT_TRUE(prompt);
          ASSERT_TRUE(drv::PressButton(prompt, "Yes"));
        }
        caught = CaughtAt(row.moment, *s);
      }
      ASSERT_TRUE(caught) << "never caught the moment";
      if (row.ending == Ending::kCancel) {
        if (row.lockFirst) {
          ASSERT_TRUE(lockFirst());
        }
        ASSERT_TRUE(drv::ClickButton(cancel));
        std::optional<drv::MessageBoxInfo> question = s->Box("Cancel");
        ASSERT_TRUE(question) << "no question after Cancel";
        EXPECT_EQ(question->text, "Installation is not complete! Are you sure you want to cancel?");
        // Heard once the big entry is whole, at an update of the progress
        // window: on a busy machine the click may reach the wizard a few
        // small entries later, but never past the next big one. While the
        // question is up the extraction stands still.
        if (row.moment == Moment::kLastEntry) {
          EXPECT_EQ(SizeOf(Path(kLast)), std::optional<uint64_t>(kBig));
        } else {
          const int heard = s->PercentShown();
          const int bigEntry = row.moment == Moment::kFirstEntry ? 1 : 50;
          EXPECT_GT(heard, bigEntry);
          EXPECT_LT(heard, bigEntry + kEntries / 2);
          Sleep(200);
          EXPECT_EQ(s->PercentShown(), heard) << "the extraction went on behind the question";
        }
        ASSERT_TRUE(Answer(*question, "Yes"));
        if (row.lockFirst) {
          std::optional<drv::MessageBoxInfo> told = s->Box("SETUP");
          ASSERT_TRUE(told) << "nothing said about what could not be undone";
          message = told->text;
          EXPECT_TRUE(Answer(*told, "OK"));
        }
        EXPECT_TRUE(s->WizardEnded()) << "the wizard did not end after the undo";
      } else {
        ASSERT_TRUE(s->KillWizard());
        s.reset();
        if (row.lockFirst) {
          ASSERT_TRUE(lockFirst());
        }
        message = ExpectUndoneAtNextStart(medium_);
      }
    }

    const std::string log = drv::ReadFile(UndoneLogPath(medium_)).value_or("<no log>");
    for (const std::string& path : ExpectedUndone(row)) {
      EXPECT_NE(log.find("undone     " + path + "\r\n"), std::string::npos) << path << " not undone:\n" << log;
    }
    const Machine after = Now(rowBegan);
    EXPECT_EQ(after.system, before.system);
    EXPECT_EQ(after.desktop, before.desktop);
    if (!row.lockFirst) {
      EXPECT_EQ(after.parent, before.parent);
      EXPECT_EQ(log.find("not undone"), std::string::npos) << log;
      EXPECT_EQ(message.find("Could not be undone"), std::string::npos) << message;
      continue;
    }
    // Named, with the system's reason, in the message and in the log.
    const std::string named = Path(kFirst) + " (" + SystemReason(row.lockReason);
    EXPECT_NE(message.find("Could not be undone:\r" + named), std::string::npos) << message;
    EXPECT_NE(message.find("The log is " + UndoneLogPath(medium_)), std::string::npos) << message;
    EXPECT_NE(log.find("not undone " + named), std::string::npos) << log;
    lock = {};
    // Only the held file stays, and in its folder what kept it: the
    // destination itself (fresh), or the earlier first.bin kept aside.
    EXPECT_EQ(SizeOf(Path(kFirst)), std::optional<uint64_t>(kBig));
    const std::vector<std::string> left = {"Dravik2\\first.bin ", "Dravik2\\~dvkept"};
    if (row.reinstall) {
      EXPECT_EQ(Without(after.parent, left), Without(before.parent, left));
    } else {
      EXPECT_EQ(Without(after.parent, {"Dravik2 attributes ", "Dravik2\\first.bin "}), before.parent);
    }
  }
}

// An archive whose directory declares one entry of a pebibyte (ZIP64 sizes):
// the entry's directory record gets the ZIP64 extra field with that size.
std::string ArchiveDeclaringAPebibyte() {
  const testzip::ZipFile zip = testzip::WriteZip({{"huge.bin", "x"}}, testzip::ZipMethod::Stored);
  const size_t record = zip.centralRecordOffsets.at(0);
  const size_t end = zip.bytes.rfind(std::string("PK\x05\x06", 4));
  const auto put = [](std::string& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
  };
  std::string central = zip.bytes.substr(record, end - record);
  const size_t nameLength = static_cast<unsigned char>(central[28]) | static_cast<unsigned char>(central[29]) << 8;
  std::string extra(12, '\0');
  put(extra, 0, 0x0001, 2);
  put(extra, 2, 8, 2);
  put(extra, 4, 1ull << 50, 8);
  put(central, 24, 0xffffffffu, 4);  // the size is in the extra field
  put(central, 30, extra.size(), 2);
  central.insert(46 + nameLength, extra);
  std::string endRecord = zip.bytes.substr(end);
  put(endRecord, 12, central.size(), 4);
  return zip.bytes.substr(0, record) + central + endRecord;
}

// Room is checked on the real volume before anything is written: an archive
// that declares more than any disk here holds is refused through "Cannot
// install!" with what is needed and what is free, and nothing is made.
TEST(InstallationRoom, AnArchiveLargerThanTheDiskIsRefusedBeforeAnythingIsWritten) {
  drv::TempFolder programs("dvprograms");
  MediumPlan plan;
  plan.defaultDest = programs.path() + "Dravik2\\";
  const std::string shared = UniqueSharedName("room");
  plan.setupEntries = {shared};
  plan.sharedFiles = {{shared, "a shared file"}};
  plan.zipBytes = ArchiveDeclaringAPebibyte();
  Medium medium(plan);
  medium.CleanUpSystemFile(shared);
  const std::vector<std::string> desktopBefore = drv::TreeSnapshot(DesktopFolder());

  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  ASSERT_TRUE(s->InstallConfirmed(browse));
  std::optional<drv::MessageBoxInfo> refused = s->Box("Cannot install!");
  ASSERT_TRUE(refused) << "no refusal";
  EXPECT_EQ(refused->text.rfind("There is not enough room for the installation!\r", 0), 0u) << refused->text;
  EXPECT_NE(refused->text.find(" needs 1048576.0 GB and has "), std::string::npos) << refused->text;
  EXPECT_NE(refused->text.find(" free."), std::string::npos) << refused->text;
  EXPECT_EQ(drv::ListFolder(programs.path()), std::vector<std::string>{});
  EXPECT_FALSE(drv::PathExists(SystemFolder() + shared));
  EXPECT_EQ(drv::ListFolder(medium.temporary()), std::vector<std::string>{});
  EXPECT_EQ(drv::TreeSnapshot(DesktopFolder()), desktopBefore);
  ASSERT_TRUE(Answer(*refused, "OK"));
  EXPECT_TRUE(s->Window(kBrowseCaption)) << "the destination window did not stay";
}

}  // namespace
}  // namespace e2e
