// Start-up failures, and damaged or missing parts of the medium that the
// installation carries on past.
#include <gtest/gtest.h>

#include "e2e_steps.h"

namespace e2e {
namespace {

// Each row leaves one file off the medium and starts the wizard on it: the message box has to come
// before any start screen, and its OK has to end the wizard. A failed ASSERT returns from the
// whole test, so the rows after it do not run.
TEST(StartupFailure, MissingFilesShowOnlyTheirMessage) {
  struct Case {
    const char* name;
    bool withSetupInf;
    bool withDvzip;
    std::string message;
  } cases[] = {
      {"no setup.inf", false, true, "Could not open setup.inf!!!"},
      {"no dvzip.dll", true, false, "Could not initialise dvzip.dll.  Try opening zip.zip and install manually"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediumPlan plan;
    plan.withSetupInf = c.withSetupInf;
    plan.withDvzip = c.withDvzip;
    Medium medium(plan);
    auto s = Session::Direct(medium);
    ASSERT_TRUE(s->started());
    std::optional<drv::MessageBoxInfo> box = s->Box("SETUP");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text, c.message);
    EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(box->hasIcon);
    // Looked at while the box is still unanswered, so a start screen opened before or behind it
    // would be found.
    EXPECT_TRUE(s->WindowsNow(kSetupCaption).empty()) << "a window is shown before the message";
    ASSERT_TRUE(Answer(*box, "OK"));
    EXPECT_TRUE(s->WizardEnded());
  }
}

// The missing licence text does not stop the start: the wizard notices it only once "Setup" is
// pressed, and then ends through the message instead of showing the licence window.
TEST(StartupFailure, MissingLicenceEndsTheWizardAfterSetup) {
  MediumPlan plan;
  plan.withEula = false;
  Medium medium(plan);
  auto s = Session::Direct(medium);
  HWND setup = s->Window(kSetupCaption);
  ASSERT_TRUE(setup) << "the start screen comes up first";
  ASSERT_TRUE(drv::PressButton(setup, "Setup"));
  std::optional<drv::MessageBoxInfo> box = s->Box("File Not Found");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->text, "License Agreement File: EULA.txt Not Found.  Quitting...");
  EXPECT_EQ(box->buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(box->hasIcon);
  EXPECT_TRUE(s->WindowsNow(kEulaCaption).empty());
  ASSERT_TRUE(Answer(*box, "OK"));
  EXPECT_TRUE(s->WizardEnded());
}

// The installation goes on past each failure and says at the end what it
// could not install.
TEST(DamagedMedium, InstallationGoesOnAndSaysWhatWasNotInstalled) {
  // The two shared files stand on either side of VBRun60.exe in setupEntries, so which of them
  // reaches the system folder shows how far that step got.
  const std::string before = UniqueSharedName("before.dll");
  const std::string after = UniqueSharedName("after.dll");
  struct Case {
    const char* name;
    bool damagedZip;
    bool withRuntime;
    // The closing message without its last line, which names the log and is added once the
    // destination is known. With the runtime missing, the count is 2: VBRun60.exe itself and the
    // entry after it, which is never reached.
    std::string closing;
  } cases[] = {
      {"damaged zip.zip", true, true,
       "Setup Not Complete!!!\rzip.zip could not be read: nothing was unpacked from it."},
      {"missing VBRun60.exe", false, false,
       "Setup Not Complete!!!\r2 files were not installed:\rVBRun60.exe\r" + after},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MediumPlan plan;
    plan.setupEntries = {before, "VBRun60.exe", after};
    plan.sharedFiles = {{before, "before"}, {after, "after"}};
    plan.withRuntime = c.withRuntime;
    if (c.damagedZip) plan.zipBytes = std::string("PK\x03\x04 this is not a whole archive", 34);
    Medium medium(plan);
    medium.CleanUpSystemFile(before);
    medium.CleanUpSystemFile(after);
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    ASSERT_TRUE(s->InstallConfirmed(browse));
    // The folder ends in a backslash, as file names are appended to it directly.
    const std::string dest = medium.defaultDest();
    FinishInstallation(*s, c.closing + "\rThe log is " + dest + "install.log");
    EXPECT_TRUE(drv::IsFolder(dest));
    EXPECT_EQ(drv::ReadFile(SystemFolder() + before), "before");
    // The shared files and the runtime do not come from zip.zip, so a damaged archive leaves all
    // three installed.
    if (c.damagedZip) {
      EXPECT_EQ(drv::ReadFile(SystemFolder() + after), "after");
      EXPECT_TRUE(drv::PathExists(dest + "VBRun60.exe"));
    } else {
      // The failed runtime copy ends the system-file step; unpacking goes on.
      EXPECT_FALSE(drv::PathExists(SystemFolder() + after));
      EXPECT_FALSE(drv::PathExists(dest + "VBRun60.exe"));
      ExpectArchiveUnpacked(medium, dest);
    }
    // Both rows use the same two names: a file left by the first row would already be in the
    // system folder when the second starts, and its check that the later file is absent would
    // fail.
    DeleteFileA((SystemFolder() + before).c_str());
    DeleteFileA((SystemFolder() + after).c_str());
  }
}

// Four entries climb out of the destination, with either slash, directly or by way of a subfolder:
// "data/../../escape3.txt" goes down one folder and up two, ending beside the destination.
// "data/deeper.txt" shows that an ordinary subfolder is still unpacked.
TEST(DamagedMedium, EntryNamesCannotWriteOutsideTheDestination) {
  MediumPlan plan;
  plan.archive = {
      {"inside.txt", "inside"},
      {"../escape1.txt", "out"},
      {"..\\escape2.txt", "out"},
      {"data/../../escape3.txt", "out"},
      {"data\\..\\..\\escape4.txt", "out"},
      {"data/deeper.txt", "deeper"},
  };
  Medium medium(plan);
  const std::string outside = medium.Scratch("");
  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  ASSERT_TRUE(s->InstallConfirmed(browse));
  const std::string dest = medium.defaultDest();
  // The refused entries are listed in archive order and spelled as the archive has them, slashes
  // included; the two good entries are not counted.
  FinishInstallation(*s,
                     "Setup Not Complete!!!\r4 files were not installed:\r../escape1.txt\r..\\escape2.txt"
                     "\rdata/../../escape3.txt\rdata\\..\\..\\escape4.txt\rThe log is " + dest + "install.log");
  // ReadFile gives an empty optional for a file it cannot read, which equals no text, so a missing
  // file fails here as well as a wrong one.
  EXPECT_EQ(drv::ReadFile(dest + "inside.txt"), "inside");
  EXPECT_EQ(drv::ReadFile(dest + "data\\deeper.txt"), "deeper");
  // An entry that got out would lie under its bare name, without the dots and folders before it.
  for (const char* name : {"escape1.txt", "escape2.txt", "escape3.txt", "escape4.txt"}) {
    EXPECT_FALSE(drv::PathExists(outside + name)) << name;
    EXPECT_FALSE(drv::PathExists(medium.folder() + name)) << name;
  }
}

}  // namespace
}  // namespace e2e
