// Full disks end to end: the temporary folder, which holds the record, and
// the destination, which takes the log. Each runs on a small drive of its
// own (drv::SmallDrive): skipped where the host cannot make one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "e2e_steps.h"
#include "small_drive.h"

namespace e2e {
namespace {

// How many files the closing message says were not installed; -1 when it says none.
int NotInstalledCount(const std::string& text) {
  const size_t at = text.find(" files were not installed:");
  if (at == std::string::npos) return text.find("\r1 file was not installed:") != std::string::npos ? 1 : -1;
  const size_t start = text.rfind('\r', at) + 1;
  return std::atoi(text.substr(start, at - start).c_str());
}

// The log's lines that name a file in `folder` and end with `reason`.
size_t LinesFor(const std::string& log, const std::string& folder, const std::string& reason) {
  size_t n = 0;
  for (size_t start = 0; start < log.size();) {
    const size_t end = std::min(log.find("\r\n", start), log.size());
    const std::string line = log.substr(start, end - start);
    if (line.find(folder) != std::string::npos && line.size() >= reason.size() &&
        line.compare(line.size() - reason.size(), reason.size(), reason) == 0) {
      ++n;
    }
    start = end + 2;
  }
  return n;
}

// The record fills the temporary folder part way through the archive: the
// files before are installed, none after, and the closing message and the
// log say that the temporary folder is full, not that files could not be
// kept aside. The record leaves nothing behind there.
TEST(FullDisk, AFullTemporaryFolderIsNamedInTheMessageAndTheLog) {
  drv::SmallDrive drive(256);
  if (!drive.ready()) GTEST_SKIP() << "no small drive: " << drive.why();
  MediumPlan plan;
  plan.temporary = drive.root() + "Temp\\";
  for (int i = 0; i < 200; ++i) plan.archive.push_back({"maps/map" + std::to_string(i) + ".brd", "map " + std::to_string(i)});
  Medium medium(plan);
  // Room for the record's start and a few dozen files' lines.
  ASSERT_TRUE(drive.LeaveFree(8192)) << drive.Free();

  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  ASSERT_TRUE(s->InstallConfirmed(browse));
  std::optional<drv::MessageBoxInfo> done = s->Box("SETUP");
  ASSERT_TRUE(done) << "no closing message";
  const std::string dest = medium.defaultDest();
  const std::string opening = "Setup Not Complete!!!\rThe temporary folder " + plan.temporary +
                              " is full: Setup could not keep the record of the installation there, and installed "
                              "nothing after that.\r";
  EXPECT_EQ(done->text.rfind(opening, 0), 0u) << done->text;
  EXPECT_NE(done->text.find("\rThe log is " + dest + "install.log"), std::string::npos) << done->text;
  const int failed = NotInstalledCount(done->text);
  size_t installed = 0;
  for (const testzip::ZipEntry& e : plan.archive) {
    if (drv::ReadFile(EntryPath(dest, e.name)) == e.bytes) ++installed;
  }
  EXPECT_GT(installed, 0u) << "the record had room for some files";
  EXPECT_GT(failed, 0) << done->text;
  EXPECT_EQ(installed + static_cast<size_t>(failed), plan.archive.size()) << "every file is installed or named";

  const std::string log = drv::ReadFile(dest + "install.log").value_or("");
  const std::string reason =
      "(the temporary folder " + plan.temporary + " is full: the record of the installation could not be written there)";
  EXPECT_EQ(LinesFor(log, dest, reason), static_cast<size_t>(failed)) << log;
  EXPECT_EQ(log.find("could not be kept aside"), std::string::npos) << log;
  ASSERT_TRUE(Answer(*done, "OK"));
  EXPECT_TRUE(s->WizardEnded());
  EXPECT_EQ(drv::ListFolder(plan.temporary), std::vector<std::string>{}) << "the record stayed";
}

// A temporary folder with no room even for the record's start: nothing is
// installed, the refusal names the folder, and the box offers the usual
// replacement.
TEST(FullDisk, ATemporaryFolderFullFromTheStartIsNamedBeforeAnythingIsMade) {
  drv::SmallDrive drive(256);
  if (!drive.ready()) GTEST_SKIP() << "no small drive: " << drive.why();
  MediumPlan plan;
  plan.temporary = drive.root() + "Temp\\";
  Medium medium(plan);
  ASSERT_TRUE(drive.LeaveFree(0)) << drive.Free();

  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  ASSERT_TRUE(s->InstallConfirmed(browse));
  std::optional<drv::MessageBoxInfo> refused = s->Box("Cannot install!");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->text, "Setup cannot keep the record of the installation in the temporary folder " +
                               plan.temporary + "!\rPlease make room there and try again.");
  ASSERT_TRUE(Answer(*refused, "OK"));
  EXPECT_EQ(drv::GetText(DestBox(browse)), "C:\\Program Files\\Dravik2\\");
  EXPECT_FALSE(drv::PathExists(medium.defaultDest())) << "the destination was made";
  EXPECT_EQ(drv::ListFolder(plan.temporary), std::vector<std::string>{}) << "an empty record stayed";
}

// The destination's drive fills while "File Exists" waits, to what the
// product's files take (a 4 KB page each) and the 1 MB the archive library
// keeps free: every file goes in. Then 5,000 entries refused by their names
// each add a line to the log, which no longer fits, and no empty
// install.log stays.
TEST(FullDisk, ALogThatCannotBeWrittenLeavesNoEmptyFile) {
  drv::SmallDrive drive(8192);
  if (!drive.ready()) GTEST_SKIP() << "no small drive: " << drive.why();
  MediumPlan plan;
  const std::string shared = UniqueSharedName("full.dll");
  plan.setupEntries = {shared};
  plan.sharedFiles = {{shared, "new " + shared}};
  plan.defaultDest = drive.root() + "Dravik2\\";
  const std::vector<testzip::ZipEntry> product = plan.archive;
  const std::string refused = "../" + std::string(200, 'r');
  for (int i = 0; i < 5000; ++i) plan.archive.push_back({refused + std::to_string(i), ""});
  Medium medium(plan);
  medium.PlaceInSystemFolder(shared, "old " + shared);

  auto s = Session::Direct(medium);
  HWND browse = s->ToDestinationWindow();
  ASSERT_TRUE(browse);
  ASSERT_TRUE(s->InstallConfirmed(browse));
  HWND prompt = s->Window(kFileExistsCaption);
  ASSERT_TRUE(prompt);
  // A page more for the seal in the destination, which grows with each file.
  ASSERT_TRUE(drive.LeaveFree((1 << 20) + (product.size() + 1) * 4096)) << drive.Free();
  ASSERT_TRUE(drv::PressButton(prompt, "Yes"));
  std::optional<drv::MessageBoxInfo> done = s->Box("SETUP");
  ASSERT_TRUE(done) << "no closing message";
  const std::string opening = "Setup Not Complete!!!\r5000 files were not installed:\r" + refused.substr(0, 57) + "...\r";
  EXPECT_EQ(done->text.rfind(opening, 0), 0u) << done->text;
  const std::string ending = "\rand 4990 more\rNo log could be written.";
  EXPECT_EQ(done->text.substr(done->text.size() - std::min(done->text.size(), ending.size())), ending) << done->text;
  for (const testzip::ZipEntry& e : product) {
    EXPECT_EQ(drv::ReadFile(EntryPath(plan.defaultDest, e.name)).value_or("<missing>"), e.bytes) << e.name;
  }
  EXPECT_EQ(drv::ReadFile(SystemFolder() + shared), "new " + shared);
  EXPECT_FALSE(drv::PathExists(plan.defaultDest + "install.log")) << "an empty log stayed";
  ASSERT_TRUE(Answer(*done, "OK"));
  EXPECT_TRUE(s->WizardEnded());
}

}  // namespace
}  // namespace e2e
