// Uninstall.exe end to end under Wine, from the keyboard alone: started from
// the installation's folder it asks, removes under the progress window,
// tells what it did, and leaves the parent folder as it was before the
// installation, its own program and list included; No touches nothing;
// Escape while it removes stops it with the rest installed, and the next
// run finishes; its copy in the temporary folder goes at a later start.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "driver.h"
#include "handles.h"
#include "installed.h"
#include "win_removal_list.h"
#include "removal_text.h"

namespace {

std::string Program() { return drv::FromHostPath(UNINSTALL_EXE); }

void Type(HWND window, WORD key) {
  ASSERT_TRUE(drv::MakeForeground(window)) << drv::GetText(window) << " is not in the foreground";
  ASSERT_TRUE(drv::TypeKey(key));
}

// Each test's removers keep their copies in a temporary folder of the
// test's own, so that tests side by side never see each other's; a copy
// still running when its test ends (an assertion failed before its last
// box was answered) is ended with it, so that it never outlives the test.
class Uninstall : public ::testing::Test {
 protected:
  void TearDown() override {
    for (DWORD pid : copies_) {
      winfile::Handle copy{OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)};
      if (copy.valid() && WaitForSingleObject(copy.get(), 0) == WAIT_TIMEOUT) TerminateProcess(copy.get(), 1);
    }
  }

  std::vector<std::string> CopiesInTemp() const {
    std::vector<std::string> copies;
    for (const std::string& name : drv::ListFolder(temp_.path()))
      if (name.rfind("~dvremove", 0) == 0) copies.push_back(name);
    return copies;
  }

  // Starts the remover as the user would, from its folder; the program the
  // user started ends at once, its copy carries on.
  void StartRemover(const std::string& dest) {
    drv::ChildProcess started =
        drv::StartAsFromDesktop(drv::Quote(dest + winfile::kRemoverName), dest,
                                {drv::SetEnv("TEMP", temp_.path()), drv::SetEnv("TMP", temp_.path())});
    ASSERT_TRUE(started.started());
    ASSERT_TRUE(started.WaitForExit(30000));
    EXPECT_EQ(started.ExitCode(), 0u);
  }

  // The box of that caption from this test's copies, answered with `key`
  // once read.
  std::optional<drv::MessageBoxInfo> Answer(const std::string& caption, WORD key) {
    std::optional<drv::MessageBoxInfo> box;
    for (const DWORD start = GetTickCount(); !box && GetTickCount() - start < 30000; Sleep(50)) {
      for (HWND window : drv::FindTopLevelWindows({caption, "#32770", 0, true})) {
        if (OfThisTest(drv::ProcessOf(window))) box = drv::ReadMessageBox(window);
      }
    }
    if (box) Type(box->hwnd, key);
    return box;
  }

  // Until the copy that showed `box` has ended.
  void WaitForCopy(HWND box) {
    winfile::Handle copy{OpenProcess(SYNCHRONIZE, FALSE, drv::ProcessOf(box))};
    if (copy.valid()) EXPECT_EQ(WaitForSingleObject(copy.get(), 30000), WAIT_OBJECT_0);
  }

  drv::TempFolder temp_;
  DWORD lastCopy_ = 0;  // the copy whose box was answered last

 private:
  // A process whose program is one of the copies in this test's temporary
  // folder (their names are drawn at random: no other test's has one).
  bool OfThisTest(DWORD pid) {
    const std::string program = drv::ProgramNameOf(pid);
    const std::vector<std::string> mine = CopiesInTemp();
    const bool ours = !program.empty() && std::find(mine.begin(), mine.end(), program) != mine.end();
    if (ours && std::find(copies_.begin(), copies_.end(), pid) == copies_.end()) copies_.push_back(pid);
    if (ours) lastCopy_ = pid;
    return ours;
  }

  std::vector<DWORD> copies_;
};

TEST_F(Uninstall, YesRemovesEverythingTheInstallationMadeItsOwnProgramLast) {
  drv::TempFolder parent;
  const std::vector<std::string> before = drv::TreeSnapshot(parent.path());
  const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
  ASSERT_FALSE(dest.empty());
  StartRemover(dest);
  const std::optional<drv::MessageBoxInfo> question = Answer(rem::kQuestionCaption, VK_RETURN);
  ASSERT_TRUE(question) << "no question";
  EXPECT_EQ(question->text, "Do you wish to remove Dravik Test?");
  EXPECT_EQ(question->defaultButton, "Yes");
  const std::optional<drv::MessageBoxInfo> closing = Answer(rem::kCaption, VK_RETURN);
  ASSERT_TRUE(closing) << "no closing message";
  EXPECT_EQ(closing->text.rfind("Removal Complete!!!\r", 0), 0u) << closing->text;
  EXPECT_NE(closing->text.find("The log is "), std::string::npos) << closing->text;
  WaitForCopy(closing->hwnd);
  EXPECT_EQ(drv::TreeSnapshot(parent.path()), before);
}

TEST_F(Uninstall, NoTouchesNothing) {
  drv::TempFolder parent;
  const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
  ASSERT_FALSE(dest.empty());
  const std::vector<std::string> installed = drv::TreeSnapshot(parent.path());
  StartRemover(dest);
  const std::optional<drv::MessageBoxInfo> question = Answer(rem::kQuestionCaption, 'N');
  ASSERT_TRUE(question);
  WaitForCopy(question->hwnd);
  EXPECT_EQ(drv::TreeSnapshot(parent.path()), installed);
}

TEST_F(Uninstall, EscapeStopsTheRemovalAndTheNextRunFinishesIt) {
  drv::TempFolder parent;
  const std::vector<std::string> before = drv::TreeSnapshot(parent.path());
  rmt::Files files;
  for (int i = 0; i < 3000; ++i) files.push_back({"data\\f" + std::to_string(i) + ".txt", "file"});
  const std::string dest = rmt::Install(parent.path(), files, Program());
  ASSERT_FALSE(dest.empty());
  StartRemover(dest);
  ASSERT_TRUE(Answer(rem::kQuestionCaption, VK_RETURN));
  HWND progress = drv::WaitForWindow({"Status", "", lastCopy_, true}, 30000);
  ASSERT_TRUE(progress) << "no progress window";
  Type(progress, VK_ESCAPE);
  const std::optional<drv::MessageBoxInfo> cancel = Answer(rem::kCancelCaption, VK_RETURN);
  ASSERT_TRUE(cancel) << "Escape asked nothing";
  EXPECT_EQ(cancel->text, rem::kCancelQuestion);
  const std::optional<drv::MessageBoxInfo> stopped = Answer(rem::kCaption, VK_RETURN);
  ASSERT_TRUE(stopped);
  EXPECT_EQ(stopped->text.rfind("Removal Not Complete!!!\r", 0), 0u) << stopped->text;
  EXPECT_NE(stopped->text.find("The removal was cancelled"), std::string::npos) << stopped->text;
  WaitForCopy(stopped->hwnd);
  EXPECT_TRUE(drv::PathExists(dest + winfile::kRemoverName));
  EXPECT_TRUE(drv::PathExists(dest + "data\\f0.txt"));  // placed first, removed last

  StartRemover(dest);
  ASSERT_TRUE(Answer(rem::kQuestionCaption, VK_RETURN));
  const std::optional<drv::MessageBoxInfo> finished = Answer(rem::kCaption, VK_RETURN);
  ASSERT_TRUE(finished);
  EXPECT_EQ(finished->text.rfind("Removal Complete!!!\r", 0), 0u) << finished->text;
  WaitForCopy(finished->hwnd);
  EXPECT_EQ(drv::TreeSnapshot(parent.path()), before);
}

TEST_F(Uninstall, ItsCopyInTheTemporaryFolderGoesAtTheNextStart) {
  drv::TempFolder parent;
  for (int round = 0; round < 2; ++round) {
    const std::string dest = rmt::Install(parent.path(), rmt::Payload(), Program());
    ASSERT_FALSE(dest.empty());
    const std::vector<std::string> copiesBefore = CopiesInTemp();
    StartRemover(dest);
    const std::optional<drv::MessageBoxInfo> question = Answer(rem::kQuestionCaption, VK_RETURN);
    ASSERT_TRUE(question);
    // The copy that asks is the only one: the earlier round's went as it started.
    EXPECT_EQ(CopiesInTemp().size(), 1u);
    if (round == 1) EXPECT_EQ(copiesBefore.size(), 1u);
    const std::optional<drv::MessageBoxInfo> closing = Answer(rem::kCaption, VK_RETURN);
    ASSERT_TRUE(closing);
    WaitForCopy(closing->hwnd);
  }
}

}  // namespace
