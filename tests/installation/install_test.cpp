// The typical installation from the launcher to "Setup Complete!!!", and the
// rule that places the desktop shortcuts.
#include <gtest/gtest.h>

#include <memory>

#include "e2e_steps.h"

namespace e2e {
namespace {

// Through the launcher started as from a desktop (no console of its own to
// share), with another program's window open beside it: after every step the
// window in front is the wizard's, the "File Exists" answer included, and
// neither a console nor the other window comes in front at any point.
TEST(TypicalInstallation, InstallsEverythingAndEndsTheLauncherWithZero) {
  drv::ChildProcess other = drv::StartAsFromDesktop(drv::Quote(drv::FromHostPath(MSGBOX_PROBE_EXE)) +
                                                    " \"Another program\" \"Open beside the installation\" 0");
  ASSERT_TRUE(drv::WaitForMessageBox("Another program", other.id())) << "no other program's window";

  const std::string a = UniqueSharedName("a.dll");
  const std::string b = UniqueSharedName("b.ocx");
  MediumPlan plan;
  plan.setupEntries = {a, "VBRun60.exe", b};
  plan.sharedFiles = {{a, "shared library a"}, {b, std::string("control b\0\x01", 11)}};
  Medium medium(plan);
  medium.PlaceInSystemFolder(a, "an older a");
  medium.CleanUpSystemFile(b);
  RemoveDesktopShortcuts();

  auto s = Session::ViaLauncher(medium);
  ASSERT_TRUE(s->started()) << "the launcher did not run the wizard";
  HWND setup = s->Window(kSetupCaption);
  ASSERT_TRUE(setup);
  ExpectWizardInFront(*s, "the start screen");
  // From here to the closing message every window in front is the wizard's.
  const auto front = std::make_unique<drv::ForegroundWatch>();
  HWND eula = s->ToLicenceWindow();
  ASSERT_TRUE(eula);
  ExpectWizardInFront(*s, "the licence");
  ASSERT_TRUE(drv::PressButton(eula, "I Agree"));
  HWND browse = s->Window(kBrowseCaption);
  ASSERT_TRUE(browse);
  ExpectWizardInFront(*s, "the destination window");
  EXPECT_EQ(drv::GetText(DestBox(browse)), medium.defaultDest());
  ASSERT_TRUE(drv::PressButton(browse, "Install!"));
  std::optional<drv::MessageBoxInfo> confirm = s->Box("Confirmation");
  ASSERT_TRUE(confirm);
  ExpectWizardInFront(*s, "the confirmation");
  EXPECT_EQ(confirm->text, "Is This Information Correct?\rInstallation Directory: " + medium.defaultDest());
  ASSERT_TRUE(Answer(*confirm, "Yes"));
  HWND prompt = s->Window(kFileExistsCaption);
  ASSERT_TRUE(prompt);
  ExpectWizardInFront(*s, "the File Exists question");
  ASSERT_TRUE(drv::PressButton(prompt, "Yes"));
  ASSERT_TRUE(s->NoWindow(kFileExistsCaption));
  // At once: the system picks the next window in front as the question goes.
  ExpectWizardInFront(*s, "after the answer to File Exists", 300);

  // While the completion message shows, the destination window lies in
  // front of the start screen.
  ASSERT_TRUE(s->Box("SETUP"));
  ExpectWizardInFront(*s, "the closing message");
  // Nothing can be undone any more: "Cancel" is no longer offered.
  EXPECT_FALSE(IsWindowEnabled(drv::FindChild(browse, "Button", "Cancel"))) << "Cancel is offered after the commit";
  bool browseFirst = false;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == browse) { browseFirst = true; break; }
    if (h == setup) break;
  }
  EXPECT_TRUE(browseFirst) << "the start screen lies in front of the destination window";

  EXPECT_EQ(front->Others({s->wizardPid()}), std::vector<std::string>{})
      << "windows of other programs came in front during the installation";

  FinishInstallation(*s);
  EXPECT_EQ(s->LauncherExitCode(), std::optional<DWORD>(0));

  const std::string dest = medium.defaultDest();
  ExpectArchiveUnpacked(medium, dest);
  EXPECT_EQ(drv::ReadFile(SystemFolder() + a), plan.sharedFiles[0].bytes);
  EXPECT_EQ(drv::ReadFile(SystemFolder() + b), plan.sharedFiles[1].bytes);
  EXPECT_EQ(drv::ReadFile(dest + "VBRun60.exe"), drv::ReadFile(medium / "VBRun60.exe"));
  EXPECT_TRUE(DesktopShortcutsPlaced());
  RemoveDesktopShortcuts();
}

// What the installation's own machinery could leave: its record, kept-aside
// files and temporaries, anywhere in `folder` and below.
std::vector<std::string> MachineryIn(const std::string& folder, int depth) {
  std::vector<std::string> found;
  for (const std::string& line : drv::TreeSnapshot(folder, [](const std::string&, const WIN32_FIND_DATAA&) { return false; }, depth)) {
    if (line.find("~dv") != std::string::npos || line.find(".record") != std::string::npos) found.push_back(line);
  }
  return found;
}

// A clean installation, then the same one again over it: each ends with
// "Setup Complete!!!" and its log in the destination (what it created, then
// what it replaced), and leaves nothing of its record or of what it kept
// aside in the destination, the system folder, on the desktop or in the
// temporary folder.
TEST(TypicalInstallation, EndsWithItsLogAndNothingKeptAside) {
  const std::string a = UniqueSharedName("a.dll");
  MediumPlan plan;
  plan.setupEntries = {a};
  plan.sharedFiles = {{a, "shared library a"}};
  // A folder of files alone, which the second installation replaces whole.
  for (int i = 1; i <= 5; ++i) plan.archive.push_back({"data/sounds/s" + std::to_string(i) + ".wav", "sound " + std::to_string(i)});
  Medium medium(plan);
  medium.CleanUpSystemFile(a);
  RemoveDesktopShortcuts();
  const std::string dest = medium.defaultDest();
  const std::string usersOwn = dest + "data\\sounds\\my mix.wav";
  for (const bool again : {false, true}) {
    SCOPED_TRACE(again ? "over the first installation" : "the first installation");
    if (again) {  // the user's own file among them, and the folder's own attribute
      ASSERT_TRUE(drv::WriteFile(usersOwn, "the user's own mix"));
      ASSERT_TRUE(SetFileAttributesA((dest + "data\\sounds").c_str(), FILE_ATTRIBUTE_HIDDEN));
    }
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    ASSERT_TRUE(s->InstallConfirmed(browse));
    if (again) {  // Yes: the shared file there is replaced
      HWND prompt = s->Window(kFileExistsCaption);
      ASSERT_TRUE(prompt);
      ASSERT_TRUE(drv::PressButton(prompt, "Yes"));
    }
    FinishInstallation(*s);
    ExpectArchiveUnpacked(medium, dest);
    EXPECT_TRUE(DesktopShortcutsPlaced());

    const std::string log = drv::ReadFile(dest + "install.log").value_or("");
    const std::string event = again ? "replaced   " : "created    ";
    for (const testzip::ZipEntry& e : plan.archive) {
      std::string path = dest + e.name;
      for (char& c : path) c = c == '/' ? '\\' : c;
      EXPECT_NE(log.find(event + path + "\r\n"), std::string::npos) << path << " in\n" << log;
    }
    EXPECT_NE(log.find(event + SystemFolder() + a + "\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find(event + DesktopFolder() + "Dravik2.lnk\r\n"), std::string::npos) << log;

    if (again) {
      EXPECT_EQ(drv::ReadFile(usersOwn), std::optional<std::string>("the user's own mix"));
      EXPECT_EQ(GetFileAttributesA((dest + "data\\sounds").c_str()), DWORD{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN});
    }
    EXPECT_EQ(MachineryIn(dest, 10), std::vector<std::string>{});
    EXPECT_EQ(MachineryIn(SystemFolder(), 1), std::vector<std::string>{});
    EXPECT_EQ(MachineryIn(DesktopFolder(), 1), std::vector<std::string>{});
    EXPECT_EQ(drv::ListFolder(medium.temporary()), std::vector<std::string>{});
  }
  RemoveDesktopShortcuts();
}

enum class DestAction { Keep, TypeOther, TypeDefaultInOtherCase, EditThenDefault };

TEST(ShortcutRule, PlacedOnlyForTheDefaultFolder) {
  struct Case {
    const char* name;
    DestAction action;
    bool placed;
  } cases[] = {
      {"default kept", DestAction::Keep, true},
      {"other folder typed", DestAction::TypeOther, false},
      {"default typed back in other letter case", DestAction::TypeDefaultInOtherCase, true},
      {"Default pressed after editing", DestAction::EditThenDefault, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium;
    RemoveDesktopShortcuts();
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    ASSERT_TRUE(browse);
    HWND dest = DestBox(browse);
    std::string expectedFolder = medium.defaultDest();
    switch (c.action) {
      case DestAction::Keep: break;
      case DestAction::TypeOther:
        expectedFolder = medium.Scratch("Elsewhere\\");
        TypeInto(dest, expectedFolder);
        break;
      case DestAction::TypeDefaultInOtherCase: {
        std::string upper = medium.defaultDest();
        CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
        expectedFolder = upper;
        TypeInto(dest, upper);
        break;
      }
      case DestAction::EditThenDefault:
        TypeInto(dest, medium.Scratch("Elsewhere\\"));
        ASSERT_TRUE(drv::PressButton(browse, "Default"));
        break;
    }
    const std::optional<std::string> confirmation = s->InstallConfirmed(browse);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(*confirmation, "Is This Information Correct?\rInstallation Directory: " + expectedFolder);
    FinishInstallation(*s);
    ExpectArchiveUnpacked(medium, expectedFolder);
    EXPECT_EQ(DesktopShortcutsPlaced(), c.placed);
    RemoveDesktopShortcuts();
  }
}

}  // namespace
}  // namespace e2e
