// The typical installation from the launcher to "Setup Complete!!!", and the
// rule that places the desktop shortcuts.
#include <gtest/gtest.h>

#include "e2e_steps.h"

namespace e2e {
namespace {

TEST(TypicalInstallation, InstallsEverythingAndEndsTheLauncherWithZero) {
  const std::string a = UniqueSharedName("a.dll");
  const std::string b = UniqueSharedName("b.ocx");
  MediumPlan plan;
  plan.setupEntries = {a, "VBRun60.exe", b};
  plan.sharedFiles = {{a, "shared library a"}, {b, std::string("control b\0\x01", 11)}};
  Medium medium(plan);
  medium.CleanUpSystemFile(a);
  medium.CleanUpSystemFile(b);
  RemoveDesktopShortcuts();

  auto s = Session::ViaLauncher(medium);
  ASSERT_TRUE(s->started()) << "the launcher did not run the wizard";
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  EXPECT_EQ(drv::GetText(DestBox(browse)), medium.defaultDest());
  const std::optional<std::string> confirmation = s->InstallConfirmed(browse);
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(*confirmation, "Is This Information Correct?\rInstallation Directory: " + medium.defaultDest());

  // While the completion message shows, the destination window lies in
  // front of the start screen.
  ASSERT_TRUE(s->Box("SETUP"));
  HWND setup = s->Window(kSetupCaption, 0);
  ASSERT_TRUE(setup);
  bool browseFirst = false;
  for (HWND h = GetTopWindow(nullptr); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h == browse) { browseFirst = true; break; }
    if (h == setup) break;
  }
  EXPECT_TRUE(browseFirst) << "the start screen lies in front of the destination window";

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
