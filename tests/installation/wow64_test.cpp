// The 32-bit wizard as most users run it: on 64-bit Windows, where the
// system folder a 32-bit process names (GetSystemDirectory's "system32") is
// redirected to another folder (SysWOW64), and the real one is reached only
// as "Sysnative". A typical installation replaces the shared files there;
// Cancel, and a kill followed by the next start, put the machine back as it
// was: the redirected system folder, the real one, the destination's parent
// and the desktop, file by file. The harness runs this program in a 64-bit
// prefix (WINE_ARCH wow64), and the test first makes sure it is there.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "e2e_steps.h"

namespace e2e {
namespace {

constexpr uint64_t kBig = 24u << 20;
constexpr int kEntries = 100;  // the fiftieth entry is 50 %
constexpr char kMiddle[] = "data\\middle.bin";

const std::string& ArchiveBytes() {
  static const std::string zip = [] {
    std::vector<testzip::ZipEntry> entries;
    for (int i = 0; i < kEntries; ++i) {
      if (i == kEntries / 2 - 1) {
        entries.push_back({"data/middle.bin", std::string(kBig, '\0')});
      } else {
        entries.push_back({"data/part" + std::to_string(i) + ".txt", "part " + std::to_string(i) + "\r\n"});
      }
    }
    return testzip::MakeZip(entries);
  }();
  return zip;
}

// The system folder as 64-bit programs see it, named so that a 32-bit one
// reaches it past the redirection.
std::string RealSystemFolder() {
  char windows[MAX_PATH + 1] = {};
  const UINT n = GetWindowsDirectoryA(windows, MAX_PATH);
  return std::string(windows, n) + "\\Sysnative\\";
}

// A folder's volume serial and file index; {0, 0} when it does not open.
std::pair<DWORD, uint64_t> FolderIdentity(const std::string& folder) {
  drv::OwnedHandle opened(CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info{};
  if (!opened || !GetFileInformationByHandle(opened.get(), &info)) return {0, 0};
  return {info.dwVolumeSerialNumber, (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

enum class Ending { kComplete, kCancel, kKill };
struct Row {
  const char* name;
  Ending ending;
};
const Row kRows[] = {
    {"a typical installation, the shared files replaced", Ending::kComplete},
    {"Cancel at 50 %, after the shared files were replaced", Ending::kCancel},
    {"killed at 50 %, after the shared files were replaced; the next start undoes it", Ending::kKill},
};

struct Snapshot {
  std::vector<std::string> system, realSystem, parent, desktop;
};

class Wow64Installation : public ::testing::Test {
 protected:
  Wow64Installation() : medium_(Plan()) {
    for (const std::string& name : shared_) medium_.CleanUpSystemFile(name);
  }
  ~Wow64Installation() override { RemoveDesktopShortcuts(); }

  MediumPlan Plan() const {
    MediumPlan plan;
    plan.defaultDest = programs_.path() + "Dravik2\\";
    for (const std::string& name : shared_) {
      plan.setupEntries.push_back(name);
      plan.sharedFiles.push_back({name, "the new " + name + "\r\n"});
    }
    plan.zipBytes = ArchiveBytes();
    return plan;
  }

  // The user's earlier shared files in the system folder this wizard sees,
  // and nothing of an earlier row.
  void Prepare() {
    drv::RemoveTree(programs_.path() + "Dravik2");
    RemoveDesktopShortcuts();
    DeleteFileA((medium_.temporary() + "Dravik2 installation.record").c_str());
    DeleteFileA(UndoneLogPath(medium_).c_str());
    for (const std::string& name : shared_) {
      ASSERT_TRUE(drv::WriteFile(SystemFolder() + name, "the user's earlier " + name + "\r\n"));
    }
  }

  Snapshot Now(const FILETIME& since) const {
    const auto mayHaveChanged = [&](const std::string& relative, const WIN32_FIND_DATAA& e) {
      for (const std::string& name : shared_) {
        if (relative == name) return true;
      }
      return relative.rfind("~dv", 0) == 0 || CompareFileTime(&e.ftLastWriteTime, &since) >= 0;
    };
    return {drv::TreeSnapshot(SystemFolder(), mayHaveChanged, 1), drv::TreeSnapshot(RealSystemFolder(), mayHaveChanged, 1),
            drv::TreeSnapshot(programs_.path()), drv::TreeSnapshot(DesktopFolder())};
  }

  bool CaughtWritingMiddle(const Session& s) const {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs && !s.WizardEnded(0)) {
      const uint64_t size = SizeOf(medium_.defaultDest() + kMiddle).value_or(0);
      if (size > 4096 && size < kBig) return true;
    }
    return false;
  }

  // Runs the wizard to the row's ending; gives what the user was told.
  std::string Drive(const Row& row) {
    auto s = Session::Direct(medium_);
    HWND browse = s->ToDestinationWindow();
    if (!browse) return "<no destination window>";
    HWND cancel = drv::FindChild(browse, "Button", "Cancel");  // found while the wizard answers
    if (!s->InstallConfirmed(browse)) return "<no confirmation>";
    HWND prompt = s->Window(kFileExistsCaption);
    if (!prompt) return "<no question about the earlier shared files>";
    drv::PressButton(prompt, "Yes to All");
    switch (row.ending) {
      case Ending::kComplete: {
        std::optional<drv::MessageBoxInfo> closing = s->Box("SETUP");
        if (!closing) return "<no closing message>";
        Answer(*closing, "OK");
        EXPECT_TRUE(s->WizardEnded()) << "the wizard did not end after its closing message";
        return closing->text;
      }
      case Ending::kCancel: {
        if (!CaughtWritingMiddle(*s)) return "<never caught 50 %>";
        return CancelledWithYes(*s, cancel);
      }
      case Ending::kKill:
        if (!CaughtWritingMiddle(*s)) return "<never caught 50 %>";
        s->KillWizard();
        s.reset();
        return ExpectUndoneAtNextStart(medium_);
    }
    return {};
  }

  drv::TempFolder programs_{"dvprograms"};
  const std::vector<std::string> shared_ = {UniqueSharedName("wow64one.dll"), UniqueSharedName("wow64two.ocx")};
  Medium medium_;
};

TEST_F(Wow64Installation, SharedFilesReplacedAndUndoneInTheRedirectedSystemFolder) {
  BOOL wow64 = FALSE;
  ASSERT_TRUE(IsWow64Process(GetCurrentProcess(), &wow64));
  ASSERT_TRUE(wow64) << "not a 32-bit process on 64-bit Windows: the harness must run this program in a 64-bit prefix";
  ASSERT_NE(FolderIdentity(SystemFolder()), FolderIdentity(RealSystemFolder()))
      << SystemFolder() << " is not redirected away from " << RealSystemFolder();
  ASSERT_NE(FolderIdentity(RealSystemFolder()), (std::pair<DWORD, uint64_t>{0, 0})) << RealSystemFolder();

  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    Prepare();
    if (HasFatalFailure()) return;
    Sleep(20);  // what the installation writes is younger than all of this
    FILETIME rowBegan{};
    GetSystemTimeAsFileTime(&rowBegan);
    const Snapshot before = Now(rowBegan);

    const std::string told = Drive(row);

    const Snapshot after = Now(rowBegan);
    // The 32-bit wizard never writes into the real system folder.
    EXPECT_EQ(after.realSystem, before.realSystem);
    // Nothing of the wizard's own stays: no kept copy, no seal.
    const std::pair<const std::vector<std::string>*, const std::vector<std::string>*> folders[] = {
        {&before.system, &after.system}, {&before.parent, &after.parent}, {&before.desktop, &after.desktop}};
    for (const auto& [was, now] : folders) {
      for (const std::string& line : *now) {
        if (std::find(was->begin(), was->end(), line) != was->end()) continue;
        EXPECT_EQ(line.find("~dvkept"), std::string::npos) << "left behind: " << line;
        EXPECT_EQ(line.find("~dvseal"), std::string::npos) << "left behind: " << line;
      }
    }
    const std::string log = drv::ReadFile(UndoneLogPath(medium_)).value_or("<no log>");
    switch (row.ending) {
      case Ending::kComplete: {
        EXPECT_EQ(told, "Setup Complete!!!");
        for (const std::string& name : shared_) {
          EXPECT_EQ(drv::ReadFile(SystemFolder() + name), "the new " + name + "\r\n") << name;
          EXPECT_FALSE(drv::PathExists(RealSystemFolder() + name)) << name;
        }
        const auto sharedLines = [&](const Snapshot& snapshot) {
          std::vector<std::string> prefixes;
          for (const std::string& name : shared_) prefixes.push_back(name + " ");
          return Without(snapshot.system, prefixes);
        };
        EXPECT_EQ(sharedLines(after), sharedLines(before));
        for (int i = 0; i < kEntries; ++i) {
          if (i == kEntries / 2 - 1) continue;
          const std::string part = "part " + std::to_string(i) + "\r\n";
          EXPECT_EQ(drv::ReadFile(medium_.defaultDest() + "data\\part" + std::to_string(i) + ".txt"), part) << i;
        }
        EXPECT_EQ(SizeOf(medium_.defaultDest() + kMiddle), std::optional<uint64_t>(kBig));
        EXPECT_TRUE(DesktopShortcutsPlaced());
        EXPECT_EQ(Without(after.desktop, {"Dravik2.lnk ", "Ambrel2.lnk "}), before.desktop);
        EXPECT_EQ(Without(after.parent, {"Dravik2"}), before.parent);
        break;
      }
      case Ending::kCancel:
      case Ending::kKill:
        if (row.ending == Ending::kCancel) {
          EXPECT_EQ(told, "Installation is not complete! Are you sure you want to cancel?");
        } else {
          EXPECT_EQ(told.find("Could not be undone"), std::string::npos) << told;
        }
        for (const std::string& name : shared_) {
          EXPECT_NE(log.find("undone     " + SystemFolder() + name + "\r\n"), std::string::npos)
              << name << " not undone:\n" << log;
        }
        EXPECT_EQ(log.find("not undone"), std::string::npos) << log;
        EXPECT_EQ(after.system, before.system);
        EXPECT_EQ(after.parent, before.parent);
        EXPECT_EQ(after.desktop, before.desktop);
        break;
    }
  }
}

}  // namespace
}  // namespace e2e
