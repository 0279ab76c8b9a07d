// The destination window: the box `dest`, the confirmation, unusable
// folders and "Cancel" on every screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "e2e_steps.h"

namespace e2e {
namespace {

// Lines within a message are parted by a lone '\r', and the tests compare the whole text, so the
// break is part of what is expected.
const char kDriveRootText[] =
    "The installation directory is a drive's root!\rPlease choose a folder of its own, such as C:\\Program Files\\Dravik2\\.";
const char kWindowsFolderText[] =
    "The installation directory is the Windows folder, lies in it or holds it!\rPlease choose a folder of its own, "
    "such as C:\\Program Files\\Dravik2\\.";

// The final backslash lets a caller append a name directly, as the case "a folder in the Windows
// folder" does.
std::string WindowsFolder() {
  char buffer[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, length) + "\\";
}

const char kBadFolderText[] =
    "The installation directory structure is not correct!\rIt probably contains invalid characters.";

// Two presses of "Install!" are needed: the first is refused and refills the box, the second gets
// as far as the confirmation with the refilled folder.
TEST(Destination, EmptyBoxAsksToFillItInAndOffersTheDefault) {
  Medium medium;
  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  TypeInto(DestBox(browse), "");
  // Proves that the box is really empty, so that the message that follows is the answer to an
  // empty box and not to leftover text.
  ASSERT_EQ(drv::GetText(DestBox(browse)), "");
  ASSERT_TRUE(drv::PressButton(browse, "Install!"));
  std::optional<drv::MessageBoxInfo> fill = s->Box("SETUP");
  ASSERT_TRUE(fill);
  EXPECT_EQ(fill->text, "Please Fill In The Destination Directory!!!");
  EXPECT_EQ(fill->buttons, std::vector<std::string>{"OK"});
  EXPECT_FALSE(fill->hasIcon);
  ASSERT_TRUE(Answer(*fill, "OK"));
  // The box is read only once the message has gone.
  ASSERT_TRUE(s->NoWindow("SETUP"));
  EXPECT_EQ(drv::GetText(DestBox(browse)), medium.defaultDest());

  // The next "Install!" offers the default folder.
  ASSERT_TRUE(drv::PressButton(browse, "Install!"));
  std::optional<drv::MessageBoxInfo> confirm = s->Box("Confirmation");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->text, "Is This Information Correct?\rInstallation Directory: " + medium.defaultDest());
  EXPECT_EQ(confirm->buttons, (std::vector<std::string>{"Yes", "No"}));
  // "No" ends the attempt, so this test never installs anything.
  ASSERT_TRUE(Answer(*confirm, "No"));
}

TEST(Destination, FolderWithoutFinalBackslashGetsOne) {
  Medium medium;
  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  // The blank in the last name and the missing parent folder "Games" are part of the case: both
  // must survive up to the unpacked archive.
  const std::string folder = medium.Scratch("Games\\No Slash");
  TypeInto(DestBox(browse), folder);
  const std::optional<std::string> confirmation = s->InstallConfirmed(browse);
  ASSERT_TRUE(confirmation);
  // The backslash must already show in the confirmation, so the user agrees to the same path that
  // the archive is then unpacked into.
  EXPECT_EQ(*confirmation, "Is This Information Correct?\rInstallation Directory: " + folder + "\\");
  FinishInstallation(*s);
  ExpectArchiveUnpacked(medium, folder + "\\");
}

// Takes out only '\r'. Blanks stay, so a path that was broken by inserting blanks would not
// compare equal to the folder typed.
std::string WithoutLineBreaks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// A confirmation that names a long destination stays on a 1,024-pixel
// screen: the path is broken across lines at its separators, and read
// line after line it is the whole folder.
TEST(Destination, ALongFolderInAMessageFitsTheScreen) {
  struct Case {
    const char* name;
    size_t length;  // of the folder typed
  } cases[] = {{"no blank to break at, 150 characters", 150}, {"240 characters", 240}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium;
    std::string folder = medium.Scratch("");
    // Grows the path by whole names, "Folder0\", "Folder1\" and so on, until it has at least the
    // wanted length. The next two lines then make the length exact: for 150 it is cut to 149
    // characters and the closing backslash is the 150th.
    for (int i = 0; folder.size() < c.length; ++i) folder += "Folder" + std::to_string(i) + "\\";
    folder.resize(c.length - 1);
    folder += "\\";
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    TypeInto(DestBox(browse), folder);
    ASSERT_TRUE(drv::PressButton(browse, "Install!"));
    std::optional<drv::MessageBoxInfo> confirm = s->Box("Confirmation");
    ASSERT_TRUE(confirm);
    RECT box{};
    GetWindowRect(confirm->hwnd, &box);
    // Measures the whole window with its frame, as that is what has to fit on the screen.
    EXPECT_LE(box.right - box.left, 1024) << confirm->text;
    // The '\r' after the question mark is stripped along with those inside the path, which is why
    // the two sentences run together in the expected text.
    EXPECT_EQ(WithoutLineBreaks(confirm->text), "Is This Information Correct?Installation Directory: " + folder);
    // A blank or '\r' sets the count back to 0. "C:\Program Files\" would give runs of 10 and 6,
    // so longestRun would be 10. The typed folder has 150 or 240 characters, so it passes the
    // limit of 80 only if it was broken.
    size_t run = 0, longestRun = 0;  // characters without a blank or a line end
    for (char ch : confirm->text) {
      run = (ch == ' ' || ch == '\r') ? 0 : run + 1;
      longestRun = std::max(longestRun, run);
    }
    EXPECT_LE(longestRun, 80u) << "a line holds a long unbroken run: " << confirm->text;
    ASSERT_TRUE(Answer(*confirm, "No"));
  }
}

// A folder of exactly `length` characters (its final "\" included) below
// the medium's scratch folder, in parts short enough for any file system.
std::string FolderOfLength(const Medium& medium, size_t length) {
  std::string folder = medium.Scratch("");
  for (int i = 0; folder.size() < length; ++i) folder += "Long folder " + std::to_string(i) + "\\";
  folder.resize(length - 1);
  if (folder.back() == ' ' || folder.back() == '\\') folder.back() = 'x';
  return folder + "\\";
}

// The sample archive, whose longest entry is "data/maps/start.map" (19
// characters), with enough short files beside it that a second installation
// sets their folder aside whole.
MediumPlan LengthPlan() {
  MediumPlan plan;
  plan.setupEntries = {"VBRun60.exe"};
  for (const char* name : {"data/maps/a.map", "data/maps/b.map", "data/maps/c.map"}) {
    plan.archive.push_back({name, std::string("map ") + name});
  }
  return plan;
}

bool OwnNameIn(const std::vector<std::string>& tree) {
  for (const std::string& line : tree) {
    if (line.find("~dv") != std::string::npos) return true;
  }
  return false;
}

// The product's longest path may take all that the system's ANSI calls
// take: 240 + 19 = 259 characters. There everything installs, twice (the
// second time every file is replaced, and the kept copies' and the seal's
// names pass MAX_PATH), and nothing of the wizard's own is left. One
// character more is refused at the confirmation, with nothing made.
TEST(Destination, AtTheLengthLimitItInstallsAndOnePastItIsRefused) {
  struct Case {
    const char* name;
    size_t length;
    bool fits;
  } cases[] = {{"at the limit, 240 characters", 240, true}, {"one past it, 241 characters", 241, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium(LengthPlan());
    const std::string folder = FolderOfLength(medium, c.length);
    ASSERT_EQ(folder.size(), c.length);
    const std::vector<std::string> scratchBefore = drv::ListFolder(medium.Scratch(""));
    for (int run = 0; run < (c.fits ? 2 : 1); ++run) {
      SCOPED_TRACE(run == 0 ? "first installation" : "installed again over it");
      auto s = Session::Direct(medium);
      HWND browse = s->ToDestinationWindow();
      ASSERT_TRUE(browse);
      TypeInto(DestBox(browse), folder);
      ASSERT_TRUE(s->InstallConfirmed(browse));
      if (c.fits) {
        FinishInstallation(*s);
        ExpectArchiveUnpacked(medium, folder);
        EXPECT_EQ(drv::ReadFile(folder + "VBRun60.exe"), drv::ReadFile(medium / "VBRun60.exe"));
        const std::vector<std::string> tree = drv::TreeSnapshot(folder);
        EXPECT_FALSE(OwnNameIn(tree)) << "a name of the wizard's own stayed: " << ::testing::PrintToString(tree);
        EXPECT_EQ(drv::ListFolder(medium.temporary()), std::vector<std::string>{}) << "the record stayed";
        continue;
      }
      std::optional<drv::MessageBoxInfo> refused = s->Box("Cannot install!");
      ASSERT_TRUE(refused);
      EXPECT_EQ(WithoutLineBreaks(refused->text),
                "The installation directory is too long for the product's files!The longest of them would have a "
                "path of 260 characters there; Windows takes 259 at most.Please choose a folder of 240 characters "
                "or fewer, such as C:\\Program Files\\Dravik2\\.");
      RECT box{};
      GetWindowRect(refused->hwnd, &box);
      EXPECT_LE(box.right - box.left, 1024) << refused->text;
      ASSERT_TRUE(Answer(*refused, "OK"));
      ASSERT_TRUE(s->NoWindow("Cannot install!"));
      EXPECT_EQ(drv::GetText(DestBox(browse)), "C:\\Program Files\\Dravik2\\");
      EXPECT_EQ(drv::ListFolder(medium.Scratch("")), scratchBefore) << "a folder was made for it";
    }
  }
}

// At the limit, an installation killed while "File Exists" waits has
// already set the user's runtime installer aside under a name past MAX_PATH
// (240 + "~dvkept<tag>_<n>.tmp"); the next start finds it and puts it back,
// and leaves nothing of the wizard's own.
TEST(Destination, AtTheLengthLimitAKilledInstallationIsUndoneAtTheNextStart) {
  MediumPlan plan = LengthPlan();
  const std::string shared = UniqueSharedName("limit.dll");
  plan.setupEntries = {"VBRun60.exe", shared};
  plan.sharedFiles = {{shared, "new " + shared}};
  Medium medium(plan);
  medium.PlaceInSystemFolder(shared, "old " + shared);
  const std::string folder = FolderOfLength(medium, 240);
  ASSERT_TRUE(drv::MakeFolders(folder));
  ASSERT_TRUE(drv::WriteFile(folder + "VBRun60.exe", "the user's earlier runtime installer"));
  {
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    TypeInto(DestBox(browse), folder);
    ASSERT_TRUE(s->InstallConfirmed(browse));
    ASSERT_TRUE(s->Window(kFileExistsCaption)) << "no question to be killed at";
    EXPECT_NE(drv::ReadFile(folder + "VBRun60.exe"), std::optional<std::string>("the user's earlier runtime installer"))
        << "the runtime installer was not replaced before the question";
    ASSERT_TRUE(s->KillWizard());
  }
  ExpectUndoneAtNextStart(medium);
  EXPECT_EQ(drv::ReadFile(folder + "VBRun60.exe"), std::optional<std::string>("the user's earlier runtime installer"));
  EXPECT_EQ(drv::ReadFile(SystemFolder() + shared), std::optional<std::string>("old " + shared));
  const std::vector<std::string> tree = drv::TreeSnapshot(folder);
  EXPECT_FALSE(OwnNameIn(tree)) << "a name of the wizard's own stayed: " << ::testing::PrintToString(tree);
}

TEST(Destination, NoToTheConfirmationCreatesNothing) {
  Medium medium;
  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  // Two levels deep, so that looking for "Not" afterwards also notices an attempt that made the
  // parent and stopped there.
  const std::string folder = medium.Scratch("Not\\Made\\");
  TypeInto(DestBox(browse), folder);
  ASSERT_TRUE(drv::PressButton(browse, "Install!"));
  std::optional<drv::MessageBoxInfo> confirm = s->Box("Confirmation");
  ASSERT_TRUE(confirm);
  // While the installation runs, a second "Install!" cannot start.
  EXPECT_FALSE(IsWindowEnabled(drv::FindChild(browse, "Button", "Install!")));
  EXPECT_FALSE(IsWindowEnabled(drv::FindChild(browse, "Button", "Default")));
  // "Cancel" is the one button of the three that stays enabled while the confirmation waits.
  EXPECT_TRUE(IsWindowEnabled(drv::FindChild(browse, "Button", "Cancel")));
  ASSERT_TRUE(Answer(*confirm, "No"));
  // The confirmation has to be gone first, since the two buttons checked below are disabled while
  // it shows.
  ASSERT_TRUE(s->NoWindow("Confirmation"));
  EXPECT_FALSE(drv::PathExists(medium.Scratch("Not")));
  // A "No" keeps what was typed, unlike the refusals, which put another folder in the box.
  EXPECT_EQ(drv::GetText(DestBox(browse)), folder);
  EXPECT_TRUE(IsWindowEnabled(drv::FindChild(browse, "Button", "Install!")));
  EXPECT_TRUE(IsWindowEnabled(drv::FindChild(browse, "Button", "Default")));
  EXPECT_FALSE(s->WizardEnded(0));
}

// Another program may close the window while "Install!" waits in the
// confirmation (its title bar is disabled then): the installation stops
// there, nothing of the closed window is used, and the start screen keeps
// the wizard going.
TEST(Destination, ClosedWhileTheConfirmationWaits) {
  Medium medium;
  auto s = Session::Direct(medium);
  // Fetched before moving on, because the test needs the start screen again at its end, to close
  // it and so end the wizard.
  HWND setup = s->Window(kSetupCaption);
  ASSERT_TRUE(setup);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  const std::string folder = medium.Scratch("Not\\Made\\");
  TypeInto(DestBox(browse), folder);
  ASSERT_TRUE(drv::PressButton(browse, "Install!"));
  // The close may be posted only once the confirmation is up; sent earlier, it could reach the
  // window before "Install!" had begun to wait.
  ASSERT_TRUE(s->Box("Confirmation"));
  // Posted, not sent: the call returns at once and does not hold the test until the wizard has
  // dealt with the message.
  PostMessageA(browse, WM_CLOSE, 0, 0);
  ASSERT_TRUE(s->NoWindow(kBrowseCaption));
  // The box went with the window it belonged to.
  ASSERT_TRUE(s->NoWindow("Confirmation"));
  EXPECT_FALSE(s->WizardEnded(500)) << "the start screen is still open";
  // "SETUP" is also the caption of the message about an empty destination, which would be a likely
  // sign that the wizard went on and read the box of a window that no longer exists.
  EXPECT_TRUE(s->WindowsNow("SETUP").empty()) << "the closed window was used";
  EXPECT_FALSE(drv::PathExists(medium.Scratch("Not")));
  // Closing the start screen is what finally ends the wizard, and it counts as a normal end with
  // exit code 0.
  CloseFromTitleBar(setup);
  ASSERT_TRUE(s->WizardEnded());
  EXPECT_EQ(s->WizardExitCode(), std::optional<DWORD>(0));
}

// Each refusal comes before anything is copied, leaves no folder that the
// attempt made, and offers the replacement folder next.
TEST(Destination, UnusableFoldersCannotBeInstalledInto) {
  // Each row is one refused folder. The typed names are strings, not literals, because some rows
  // build theirs at run time from the Windows, system or host folder.
  struct Case {
    const char* name;
    std::string typed;
    bool inScratch;  // typed is a name in the medium's scratch folder
    std::string text;
    // Left out by the rows it does not concern. It is set where the folder would lie outside the
    // scratch and medium folders, so that the listings compared below could not show it.
    bool newFolder = false;  // typed names a folder that is not there and must not be made
  } cases[] = {
      {"invalid characters", "bad|name<>\\", true, kBadFolderText},
      {"invalid characters below a new folder", "New\\bad|name\\", true, kBadFolderText},
      {"relative folder", "Dravik2", false, "The installation directory is not a full path!\rIt must start with a drive, such as C:\\."},
      {"drive-relative folder", "D:x", false, "The installation directory is not a full path!\rIt must start with a drive, such as C:\\."},
      {"an existing file", "a file.txt", true, "The installation directory is not a folder!\rA file of that name is in the way."},
      // The host's /sys takes no new file, even from root.
      {"a folder that cannot be written", drv::FromHostPath("/sys/") + "dravik\\", false,
       "The installation directory cannot be written to!\rPlease choose another folder."},
      // Where the undo would not act, nothing is installed.
      {"a drive's root", "C:\\", false, kDriveRootText},
      {"a drive's root typed with a dot", "c:\\.\\", false, kDriveRootText},
      {"a folder in the Windows folder", WindowsFolder() + "Dravik2\\", false, kWindowsFolderText, true},
      {"the system folder", SystemFolder(), false, kWindowsFolderText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium;
    // Written for every row and before the listings are taken. In one row it is the obstacle
    // itself; in the others it shows that a refusal leaves a neighbouring file alone.
    ASSERT_TRUE(drv::WriteFile(medium.Scratch("a file.txt"), "a file"));
    const std::string folder = c.inScratch ? medium.Scratch(c.typed) : c.typed;
    // Both listings must come before the wizard starts, so that anything it leaves behind counts
    // as a difference.
    const std::vector<std::string> scratchBefore = drv::ListFolder(medium.Scratch(""));
    const std::vector<std::string> mediumBefore = drv::ListFolder(medium.folder());
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    TypeInto(DestBox(browse), folder);
    // The confirmation comes first even for an unusable folder; the refusal appears only after it
    // has been answered.
    ASSERT_TRUE(s->InstallConfirmed(browse));
    std::optional<drv::MessageBoxInfo> bad = s->Box("Cannot install!");
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->text, c.text);
    EXPECT_EQ(bad->buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(bad->hasIcon);
    ASSERT_TRUE(Answer(*bad, "OK"));
    ASSERT_TRUE(s->NoWindow("Cannot install!"));
    // After a refusal the box holds this fixed folder, not the medium's own default that an empty
    // box is filled with.
    EXPECT_EQ(drv::GetText(DestBox(browse)), "C:\\Program Files\\Dravik2\\");
    // For "New\bad|name\" this is the check that matters: a "New" made before the bad name was
    // noticed would show up here.
    EXPECT_EQ(drv::ListFolder(medium.Scratch("")), scratchBefore) << "a folder was left beside the destination";
    EXPECT_EQ(drv::ListFolder(medium.folder()), mediumBefore) << "something was written beside the medium";
    EXPECT_EQ(drv::ReadFile(medium.Scratch("a file.txt")), std::optional<std::string>("a file"));
    EXPECT_FALSE(drv::PathExists(drv::FromHostPath("/sys/") + "dravik"));
    // Only a folder that was not there before can be checked this way; the system folder and "C:\"
    // exist whatever the wizard does.
    if (c.newFolder) {
      EXPECT_FALSE(drv::PathExists(folder));
    }

    // The next "Install!" offers the replacement folder.
    ASSERT_TRUE(drv::PressButton(browse, "Install!"));
    std::optional<drv::MessageBoxInfo> confirm = s->Box("Confirmation");
    ASSERT_TRUE(confirm);
    EXPECT_EQ(confirm->text, "Is This Information Correct?\rInstallation Directory: C:\\Program Files\\Dravik2\\");
    // The answer must be "No": the offered folder is not in the medium's scratch folder, so a
    // "Yes" would install into the machine's real Program Files.
    ASSERT_TRUE(Answer(*confirm, "No"));
  }
}

// The last two press the same button on the same window and differ only in the answer to the
// question that follows.
enum class CancelOn { StartScreen, Licence, DestinationYes, DestinationNo };

TEST(Cancel, EndsTheWizardOnEveryScreen) {
  struct Case {
    const char* name;
    CancelOn where;
    // Whether the cancelling itself ends the wizard. Where it is false, the test carries the
    // installation through, and the wizard ends that way.
    bool ends;
  } cases[] = {
      {"start screen", CancelOn::StartScreen, true},
      {"licence", CancelOn::Licence, true},
      {"destination, Yes", CancelOn::DestinationYes, true},
      {"destination, No", CancelOn::DestinationNo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium;
    // Started through the launcher, so that the launcher's exit code can be checked as well as the
    // wizard's.
    auto s = Session::ViaLauncher(medium);
    ASSERT_TRUE(s->started());
    HWND setup = s->Window(kSetupCaption);
    ASSERT_TRUE(setup);
    // Each screen is reached through the one before it, so the branches nest: the start screen
    // leads to the licence, and "I Agree" to the destination window. On the first two, "Cancel"
    // ends the wizard without a question.
    if (c.where == CancelOn::StartScreen) {
      ASSERT_TRUE(drv::PressButton(setup, "Cancel"));
    } else {
      ASSERT_TRUE(drv::PressButton(setup, "Setup"));
      HWND eula = s->Window(kEulaCaption);
      ASSERT_TRUE(eula);
      if (c.where == CancelOn::Licence) {
        ASSERT_TRUE(drv::PressButton(eula, "Cancel"));
      } else {
        ASSERT_TRUE(drv::PressButton(eula, "I Agree"));
        HWND browse = s->Window(kBrowseCaption);
        ASSERT_TRUE(browse);
        // Differs from the default, so finding it again after a "No" proves that the user's text
        // was kept and not filled in anew.
        const std::string typed = medium.Scratch("Typed\\");
        TypeInto(DestBox(browse), typed);
        ASSERT_TRUE(drv::PressButton(browse, "Cancel"));
        std::optional<drv::MessageBoxInfo> ask = s->Box("Cancel");
        ASSERT_TRUE(ask);
        EXPECT_EQ(ask->text, "Installation is not complete! Are you sure you want to cancel?");
        EXPECT_EQ(ask->buttons, (std::vector<std::string>{"Yes", "No"}));
        EXPECT_FALSE(ask->hasIcon);
        ASSERT_TRUE(Answer(*ask, c.ends ? "Yes" : "No"));
        if (!c.ends) {
          ASSERT_TRUE(s->NoWindow("Cancel"));
          EXPECT_FALSE(s->WizardEnded(500));
          EXPECT_EQ(drv::GetText(DestBox(browse)), typed);
          // Still usable: the installation goes ahead into the typed folder.
          ASSERT_TRUE(s->InstallConfirmed(browse));
          FinishInstallation(*s);
          ExpectArchiveUnpacked(medium, typed);
        }
      }
    }
    // Holds for all four rows: three end by cancelling and the fourth by a finished installation.
    // Both ways give exit code 0, so the code does not tell them apart.
    EXPECT_TRUE(s->WizardEnded());
    EXPECT_EQ(s->WizardExitCode(), std::optional<DWORD>(0));
    EXPECT_EQ(s->LauncherExitCode(), std::optional<DWORD>(0));
    // Cancelled rows must leave no default folder and no "SETUP" message. The remaining row did
    // install, so it is judged by its unpacked archive instead.
    if (c.ends) {
      EXPECT_FALSE(drv::PathExists(medium.defaultDest()));
      EXPECT_TRUE(s->WindowsNow("SETUP").empty());
    }
  }
}

}  // namespace
}  // namespace e2e
