// While the progress window runs, through the real launcher started as from
// a desktop: the wizard's windows closed from their title bars, and Escape
// in the progress window. However the windows go, the installation ends as
// it would have ended (or is cancelled) and its closing message is seen, in
// front of every other program's window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "e2e_steps.h"

namespace e2e {
namespace {

// Thousands of small entries: each costs Wine a trip or two to its server,
// so the extraction takes a while the test can act in, whatever the disk.
constexpr int kEntries = 4000;

std::vector<testzip::ZipEntry> Entries(int count) {
  std::vector<testzip::ZipEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back({"maps/m" + std::to_string(i) + ".map", "map\r\n"});
  return entries;
}

enum class Escape { kNone, kYes, kNo };

struct Row {
  const char* name;
  bool closeDestination;
  bool closeStartScreen;
  Escape escape;
};

const Row kRows[] = {
    {"destination window closed", true, false, Escape::kNone},
    {"start screen closed", false, true, Escape::kNone},
    {"both closed", true, true, Escape::kNone},
    {"both closed, then Escape answered Yes", true, true, Escape::kYes},
    {"Escape answered No", false, false, Escape::kNo},
};

// True once the progress window is seen in the first half of the extraction:
// what the test does next is handled between two entries of the second.
bool CaughtEarly(const Session& s) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kWaitMs && !s.WizardEnded(0)) {
    const int percent = s.PercentShown();
    if (percent >= 0 && percent < 50) return true;
    if (percent >= 50) return false;
  }
  return false;
}

TEST(ProgressWindow, ClosedWindowsAndEscapeNeverHideTheEnd) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    // A quick machine can unpack the entries before the test has looked, and
    // a busy one can keep it from looking: that run then ends as any other,
    // and the row starts again with twice the entries.
    std::unique_ptr<Medium> medium;
    std::unique_ptr<Session> s;
    HWND browse = nullptr, setup = nullptr, status = nullptr;
    bool caught = false;
    for (int attempt = 0; attempt < 3 && !caught; ++attempt) {
      if (s) {
        FinishInstallation(*s);
        EXPECT_EQ(s->LauncherExitCode(), std::optional<DWORD>(0));
        s.reset();
      }
      RemoveDesktopShortcuts();
      MediumPlan plan;
      plan.archive = Entries(kEntries << attempt);
      medium = std::make_unique<Medium>(plan);
      s = Session::ViaLauncher(*medium);
      ASSERT_TRUE(s->started());
      browse = s->ToDestinationWindow();
      ASSERT_TRUE(browse);
      setup = s->Window(kSetupCaption);
      ASSERT_TRUE(s->InstallConfirmed(browse));
      status = s->Window("Status");
      ASSERT_TRUE(status) << "no progress window";
      ExpectWizardInFront(*s, "the progress window");
      caught = CaughtEarly(*s);
    }
    ASSERT_TRUE(caught) << "the progress window was never caught in the first half of the extraction";
    const std::string dest = medium->defaultDest();

    if (row.closeDestination) CloseFromTitleBar(browse);
    if (row.closeStartScreen) CloseFromTitleBar(setup);
    if (row.closeDestination) {
      EXPECT_TRUE(s->NoWindow(kBrowseCaption));
    }
    if (row.closeStartScreen) {
      EXPECT_TRUE(s->NoWindow(kSetupCaption));
    }
    if (row.escape != Escape::kNone) {
      ASSERT_TRUE(drv::MakeForeground(status)) << "the progress window cannot be brought to the front";
      ASSERT_TRUE(drv::TypeKey(VK_ESCAPE));
      std::optional<drv::MessageBoxInfo> question = s->Box("Cancel");
      ASSERT_TRUE(question) << "Escape in the progress window asked nothing";
      EXPECT_EQ(question->text, "Installation is not complete! Are you sure you want to cancel?");
      ExpectWizardInFront(*s, "the cancel question");
      ASSERT_TRUE(Answer(*question, row.escape == Escape::kYes ? "Yes" : "No"));
    }

    if (row.escape == Escape::kYes) {
      EXPECT_TRUE(s->WizardEnded()) << "Yes did not end the wizard";
      EXPECT_FALSE(drv::PathExists(dest)) << "the cancelled installation was not undone";
      EXPECT_FALSE(DesktopShortcutsPlaced());
    } else {
      ASSERT_TRUE(s->Box("SETUP")) << "no closing message";
      ExpectWizardInFront(*s, "the closing message");
      FinishInstallation(*s);
      ExpectArchiveUnpacked(*medium, dest);
      EXPECT_TRUE(DesktopShortcutsPlaced());
    }
    EXPECT_EQ(s->LauncherExitCode(), std::optional<DWORD>(0));
    RemoveDesktopShortcuts();
  }
}

}  // namespace
}  // namespace e2e
