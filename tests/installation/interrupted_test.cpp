// The wizard ended in the middle of a copy (killed, as the task manager ends
// it; the system keeps what it was handed): the file it was writing is gone,
// and the next start of the wizard undoes the rest of the installation before
// its start screen. What a power cut leaves also depends on what the disk had
// written, which a killed process does not show.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "e2e_steps.h"

namespace e2e {
namespace {

// Large enough that unpacking it takes a while, small as an archive (zeros).
constexpr size_t kBigSize = 192u << 20;

bool KeptAsideThere(const std::string& folder) {
  for (const std::string& name : drv::ListFolder(folder)) {
    if (name.rfind("~dvkept", 0) == 0) return true;
  }
  return false;
}

// The wizard killed while it writes a large entry, on a fresh machine and
// over an earlier installation with a file of the user's own: right after
// the kill no torn file is left, and the next start of the wizard undoes
// the installation before its start screen and says so in one message.
// The destination's parent and the system folder's shared file are then as
// they were before, file by file (names, bytes, attributes, times).
TEST(InterruptedInstallation, TheNextStartUndoesAnInstallationKilledMidEntry) {
  struct Case {
    const char* name;
    bool reinstall;
  };
  for (const Case c : {Case{"a fresh installation", false}, Case{"over an earlier installation", true}}) {
    SCOPED_TRACE(c.name);
    MediumPlan plan;
    const std::string shared = UniqueSharedName("undo");
    plan.setupEntries = {shared};
    plan.sharedFiles = {{shared, "the new shared file"}};
    plan.archive = {{"small.txt", "a small file\r\n"}, {"big.bin", std::string(kBigSize, '\0')}};
    Medium medium(plan);
    medium.CleanUpSystemFile(shared);
    const std::string dest = medium.defaultDest();
    const std::string parent = medium.Scratch("");
    if (c.reinstall) {
      ASSERT_TRUE(drv::MakeFolders(dest));
      ASSERT_TRUE(drv::WriteFile(dest + "big.bin", "the file as an earlier installation left it\r\n"));
      ASSERT_TRUE(drv::WriteFile(dest + "notes.txt", "the user's own notes\r\n"));
      medium.PlaceInSystemFolder(shared, "the shared file as it was");
    }
    Sleep(20);  // what the installation writes is younger than all of this
    const std::vector<std::string> parentBefore = drv::TreeSnapshot(parent + "Dravik2\\");
    const std::optional<std::string> sharedBefore = drv::ReadFile(SystemFolder() + shared);

    {
      auto s = Session::Direct(medium);
      ASSERT_TRUE(s->started());
      HWND browse = s->ToDestinationWindow();
      ASSERT_TRUE(browse);
      ASSERT_TRUE(s->InstallConfirmed(browse));
      if (c.reinstall) {  // Yes: the shared file there is replaced
        HWND prompt = s->Window(kFileExistsCaption);
        ASSERT_TRUE(prompt);
        ASSERT_TRUE(drv::ClickButton(drv::FindChild(prompt, "Button", "Yes")));
      }
      // Caught while big.bin is being written: a new file under its own
      // name, provisional; the earlier one is kept aside meanwhile.
      bool caught = false;
      const DWORD start = GetTickCount();
      while (!caught && GetTickCount() - start < kWaitMs && !s->WizardEnded(0)) {
        const std::optional<uint64_t> size = SizeOf(dest + "big.bin");
        caught = size && *size > 0 && *size < kBigSize && (!c.reinstall || KeptAsideThere(dest));
      }
      ASSERT_TRUE(caught) << "never saw big.bin being written";
      ASSERT_TRUE(s->KillWizard());
    }
    EXPECT_FALSE(SizeOf(dest + "big.bin").value_or(0) == kBigSize) << "a torn or whole new big.bin was left";
    EXPECT_EQ(drv::ReadFile(dest + "small.txt"), std::optional<std::string>("a small file\r\n"));
    EXPECT_EQ(drv::ListFolder(medium.temporary()), std::vector<std::string>{"Dravik2 installation.record"});

    ExpectUndoneAtNextStart(medium);
    const std::string log = UndoneLogPath(medium);
    EXPECT_EQ(drv::TreeSnapshot(parent + "Dravik2\\"), parentBefore);
    EXPECT_EQ(drv::PathExists(dest), c.reinstall);
    EXPECT_EQ(drv::ReadFile(SystemFolder() + shared), sharedBefore);
    EXPECT_EQ(drv::ListFolder(medium.temporary()), std::vector<std::string>{"Dravik2 installation undone.log"});
    const std::string logText = drv::ReadFile(log).value_or("");
    EXPECT_NE(logText.find("undone     " + dest + "small.txt"), std::string::npos) << logText;
    EXPECT_NE(logText.find("undone     " + SystemFolder() + shared), std::string::npos) << logText;
  }
}

// Killed while it copies a large shared file into the system folder: the
// next start leaves the system folder as it was (the earlier file back).
TEST(InterruptedInstallation, ASharedFileCutShortIsUndoneAtTheNextStart) {
  struct Case {
    const char* name;
    bool oldFileThere;  // and "Yes" answers the question about it
  };
  for (const Case c : {Case{"a new shared file", false}, Case{"a shared file that was there before", true}}) {
    SCOPED_TRACE(c.name);
    const std::string name = UniqueSharedName("big.dll");
    MediumPlan plan;
    plan.setupEntries = {name};
    plan.sharedFiles = {{name, std::string(kBigSize, 'S')}};
    Medium medium(plan);
    const std::string oldBytes = "the shared file as an earlier installation left it\r\n";
    if (c.oldFileThere) {
      medium.PlaceInSystemFolder(name, oldBytes);
    } else {
      medium.CleanUpSystemFile(name);
    }
    const std::vector<std::string> before = drv::ListFolder(SystemFolder());

    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    ASSERT_TRUE(s->InstallConfirmed(browse));
    if (c.oldFileThere) {
      HWND prompt = s->Window(kFileExistsCaption);
      ASSERT_TRUE(prompt);
      ASSERT_TRUE(drv::PressButton(prompt, "Yes"));
    }
    bool caught = false;
    const DWORD start = GetTickCount();
    while (!caught && GetTickCount() - start < kWaitMs && !s->WizardEnded(0)) {
      caught = CopyingInto(SystemFolder(), s->wizardPid());
    }
    ASSERT_TRUE(caught) << "never saw " << name << " being copied";
    ASSERT_TRUE(s->KillWizard());
    s.reset();
    ExpectUndoneAtNextStart(medium);

    const std::vector<std::string> after = drv::ListFolder(SystemFolder());
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    EXPECT_EQ(added, std::vector<std::string>{}) << "left in the system folder";
    if (c.oldFileThere) {
      EXPECT_EQ(drv::ReadFile(SystemFolder() + name), std::optional<std::string>(oldBytes));
    } else {
      EXPECT_FALSE(drv::PathExists(SystemFolder() + name));
    }
  }
}

}  // namespace
}  // namespace e2e
