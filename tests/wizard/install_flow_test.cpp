// The whole installation behind "Install!" without windows: a scripted user
// answers the driver, the real archive library unpacks a real archive, and
// each case checks what the user was asked and told, in order, and what
// ended up in the system folder, the destination and on the desktop.
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "driver.h"
#include "modules/MODULE11.h"
#include "modules/install_driver.h"
#include "test_files.h"
#include "zip_builder.h"

namespace {

using wiz::InstallEnd;
using wiz::OverwriteAnswer;

struct EndedNow {};  // the scripted wizard's end: nothing after it runs

// The next answer of a script, or `whenEmpty` once it has run out.
template <class T>
T Next(std::deque<T>& script, T whenEmpty) {
  if (script.empty()) return whenEmpty;
  const T next = script.front();
  script.pop_front();
  return next;
}

// Answers from its script and writes down everything the driver does with
// the user, one line each.
struct ScriptedUser final : wiz::InstallDialogue {
  std::vector<std::string> events;
  std::deque<bool> confirmations;          // Yes / No, in order
  std::deque<OverwriteAnswer> overwrites;  // the "File Exists" answers
  std::function<void(int percent)> onStatus;

  void Tell(const std::string& text, const std::string& caption) override {
    events.push_back("tell " + caption + ": " + text);
  }
  bool Confirm(const std::string& text, const std::string& caption) override {
    events.push_back("confirm " + caption + ": " + text);
    return Next(confirmations, false);
  }
  void PutInBox(const std::string& folder) override { events.push_back("box " + folder); }
  void BringWizardToFront() override { events.push_back("front"); }
  void EndNow() override {
    events.push_back("end now");
    throw EndedNow{};
  }
  OverwriteAnswer Ask(const std::string& promptText) override {
    events.push_back("ask " + promptText);
    return Next(overwrites, OverwriteAnswer::Closed);
  }
  void Show() override { events.push_back("show"); }
  void setStatus(int percent, const std::string& text) override {
    events.push_back("status " + std::to_string(percent) + " " + text);
    if (onStatus) onStatus(percent);
  }
  void Unload() override { events.push_back("unload"); }
};

// A medium, a system folder with an older copy of one shared file, a
// desktop, and the globals as the start screen leaves them.
class InstallFlow : public ::testing::Test {
 protected:
  drv::TempFolder root{"dvflow"};
  std::string medium = root / "medium\\";
  std::string system = root / "system\\";
  std::string desktop = root / "desktop\\";
  std::string defaultDest = root / "Dravik2\\";
  wiz::DvzipDll library{drv::FromHostPath(DVZIP_DLL)};

  void SetUp() override {
    for (const std::string& f : {medium, system, desktop}) drv::MakeFolders(f);
    drv::WriteFile(medium + "a.dll", "new a.dll");
    drv::WriteFile(medium + "b.dll", "new b.dll");
    drv::WriteFile(medium + "VBRun60.exe", "runtime");
    drv::WriteFile(medium + "Dravik.lnk", "shortcut 1");
    drv::WriteFile(medium + "Ambrel2.lnk", "shortcut 2");
    drv::WriteFile(system + "a.dll", "old a.dll");
    WriteArchive({{"Dravik.exe", "program"}, {"maps/start.map", "map"}});
    SetSharedFiles({"a.dll", "b.dll", "VBRUN60.EXE"});
    wiz::SourceFolder = medium;
    wiz::DefaultDestFolder = defaultDest;
    wiz::DestEdited = true;  // loading the box counts as a change
    wiz::OverwriteThis = wiz::OverwriteAll = wiz::SkipAll = 0;
  }

  // Everything as SetUp left it, for the next case of a table.
  void Fresh() {
    for (const std::string& f : {medium, system, desktop, defaultDest, root / "Games\\", root / "evil.txt"}) {
      drv::RemoveTree(f);
    }
    SetUp();
  }

  void WriteArchive(const std::vector<testzip::ZipEntry>& entries) {
    drv::WriteFile(medium + "zip.zip", testzip::MakeZip(entries));
  }
  void SetSharedFiles(const std::vector<std::string>& names) {
    wiz::SystemFileLast = static_cast<int>(names.size()) - 1;
    for (size_t k = 0; k < names.size(); ++k) wiz::SystemFileList[k] = names[k];
  }

  // Runs one click of "Install!"; nullopt when the wizard ended at once.
  std::optional<InstallEnd> Install(ScriptedUser& user, const std::string& typed) {
    archive_test::CurrentFolderScope onMedium(medium);
    wiz::InstallDriver driver(user, library, wiz::InstallPlaces{"zip.zip", desktop, system});
    if (!user.onStatus) user.onStatus = [](int) {};
    try {
      return driver.Run(typed);
    } catch (const EndedNow&) {
      return std::nullopt;
    }
  }

  std::string Read(const std::string& path) { return drv::ReadFile(path).value_or("<missing>"); }
};

std::string Confirmation(const std::string& dest) {
  return "confirm Confirmation: Is This Information Correct?\rInstallation Directory: " + dest;
}
std::string AskAbout(const std::string& name) { return "ask " + wiz::OverwritePromptFor(name); }

const std::vector<std::string> kExtraction = {"show", "status 50 Extracting Dravik.exe",
                                              "status 100 Extracting maps/start.map", "unload"};

std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Before anything is installed: the window comes back with the box filled
// in, or with the folder as typed, and nothing is written anywhere.
TEST_F(InstallFlow, EveryWayBackToTheWindowWritesNothing) {
  drv::WriteFile(root / "file.txt", "a file");
  const std::string unwritable = drv::FromHostPath("/sys/");
  const std::string cannot = "tell Cannot install!: ";
  const std::string replacement = std::string("box ") + wiz::kBadFolderReplacement;
  struct Case {
    const char* name;
    std::string typed;
    bool yes;
    std::vector<std::string> events;
  } cases[] = {
      {"empty box", "", true, {"tell SETUP: Please Fill In The Destination Directory!!!", "box " + defaultDest}},
      {"No to the confirmation", defaultDest, false, {Confirmation(defaultDest)}},
      {"folder without backslash, No", root / "Dravik2", false, {Confirmation(defaultDest)}},
      {"not a full path", "Dravik2\\", true,
       {Confirmation("Dravik2\\"), cannot + wiz::kNotFullPathMessage, replacement}},
      {"a file in the way", root / "file.txt\\sub", true,
       {Confirmation(root / "file.txt\\sub\\"), cannot + wiz::kNotAFolderMessage, replacement}},
      {"characters a folder cannot hold", root / "bad|name\\", true,
       {Confirmation(root / "bad|name\\"), cannot + wiz::kBadFolderMessage, replacement}},
      {"a folder that takes no file", unwritable, true,
       {Confirmation(unwritable), cannot + wiz::kNotWritableMessage, replacement}},
  };
  for (const Case& c : cases) {
    ScriptedUser user;
    user.confirmations = {c.yes};
    EXPECT_EQ(Install(user, c.typed), InstallEnd::kBackToWindow) << c.name;
    EXPECT_EQ(user.events, c.events) << c.name;
    EXPECT_EQ(drv::ListFolder(root.path()),
              (std::vector<std::string>{"desktop", "file.txt", "medium", "system"}))
        << c.name;
    EXPECT_EQ(drv::ListFolder(system), std::vector<std::string>{"a.dll"}) << c.name;
    EXPECT_EQ(Read(system + "a.dll"), "old a.dll") << c.name;
    EXPECT_EQ(drv::ListFolder(desktop), std::vector<std::string>{}) << c.name;
  }
}

// An installation that runs: the overwrite question with its text, the
// progress, the windows brought back, the shortcuts by the folder rule, and
// the closing message that names what failed.
TEST_F(InstallFlow, InstallationsRunToTheClosingMessage) {
  const std::string other = root / "Games\\Dravik\\";
  const std::vector<std::string> product = {"Dravik.exe", "VBRun60.exe", "maps\\start.map"};
  const std::vector<std::string> shortcuts = {"Ambrel2.lnk", "Dravik2.lnk"};
  struct Case {
    const char* name;
    std::string typed;
    bool edited;
    OverwriteAnswer answer;
    std::string missingSharedFile;  // removed from the medium first
    std::vector<testzip::ZipEntry> archive;
    std::vector<std::string> events;
    std::string dest;
    std::vector<std::string> inDest;
    std::string systemCopy;  // a.dll in the system folder afterwards
    std::vector<std::string> onDesktop;
  } cases[] = {
      {"the default folder, Yes", defaultDest, true, OverwriteAnswer::Yes, "", {},
       Join({{Confirmation(defaultDest), AskAbout("a.dll")}, kExtraction, {"front", "tell SETUP: Setup Complete!!!"}}),
       defaultDest, product, "new a.dll", shortcuts},
      {"default folder in other case", root / "DRAVIK2", true, OverwriteAnswer::Yes, "", {},
       Join({{Confirmation(root / "DRAVIK2\\"), AskAbout("a.dll")}, kExtraction,
             {"front", "tell SETUP: Setup Complete!!!"}}),
       defaultDest, product, "new a.dll", shortcuts},
      {"another folder typed: no shortcuts; No keeps the old file", other, true, OverwriteAnswer::No, "", {},
       Join({{Confirmation(other), AskAbout("a.dll")}, kExtraction, {"front", "tell SETUP: Setup Complete!!!"}}),
       other, {"Dravik.exe", "VBRun60.exe", "a.dll", "maps\\start.map"}, "old a.dll", {}},
      {"another folder, box untouched since Default", other, false, OverwriteAnswer::Yes, "", {},
       Join({{Confirmation(other), AskAbout("a.dll")}, kExtraction, {"front", "tell SETUP: Setup Complete!!!"}}),
       other, product, "new a.dll", shortcuts},
      {"failures are named and the installation goes on", defaultDest, true, OverwriteAnswer::Yes, "b.dll",
       {{"Dravik.exe", "program"}, {"../evil.txt", "evil"}},
       Join({{Confirmation(defaultDest), AskAbout("a.dll"), "show", "status 50 Extracting Dravik.exe",
              "status 100 Extracting ../evil.txt", "unload", "front",
              "tell SETUP: Setup Not Complete!!!\r2 files were not installed:\rb.dll\r../evil.txt"}}),
       defaultDest, {"Dravik.exe", "VBRun60.exe"}, "new a.dll", shortcuts},
  };
  for (const Case& c : cases) {
    Fresh();
    if (!c.missingSharedFile.empty()) DeleteFileA((medium + c.missingSharedFile).c_str());
    if (!c.archive.empty()) WriteArchive(c.archive);
    wiz::DestEdited = c.edited;
    ScriptedUser user;
    user.confirmations = {true};
    user.overwrites = {c.answer};
    EXPECT_EQ(Install(user, c.typed), InstallEnd::kFinished) << c.name;
    EXPECT_EQ(user.events, c.events) << c.name;
    EXPECT_EQ(wiz::DestFolder, c.typed.back() == '\\' ? c.typed : c.typed + "\\") << c.name;
    EXPECT_EQ(wiz::SystemFolder, system) << c.name;
    EXPECT_EQ(archive_test::ListTree(c.dest), c.inDest) << c.name;
    EXPECT_EQ(Read(system + "a.dll"), c.systemCopy) << c.name;
    EXPECT_EQ(drv::ListFolder(desktop), c.onDesktop) << c.name;
    EXPECT_FALSE(drv::PathExists(root / "evil.txt")) << c.name;
  }
}

// "Cancel" while the product is unpacked: Yes ends the wizard there, with
// no closing message and no shortcuts; No changes nothing.
TEST_F(InstallFlow, CancelDuringTheExtraction) {
  const std::string question =
      "confirm Cancel: Installation is not complete! Are you sure you want to cancel?";
  struct Case {
    const char* name;
    bool yes;
    std::optional<InstallEnd> end;
    std::vector<std::string> events;
    std::vector<std::string> onDesktop;
  } cases[] = {
      {"Yes", true, std::nullopt,
       {Confirmation(defaultDest), AskAbout("a.dll"), "show", "status 50 Extracting Dravik.exe", question,
        "end now"},
       {}},
      {"No", false, InstallEnd::kFinished,
       Join({{Confirmation(defaultDest), AskAbout("a.dll"), "show", "status 50 Extracting Dravik.exe", question},
             {kExtraction.begin() + 2, kExtraction.end()},
             {"front", "tell SETUP: Setup Complete!!!"}}),
       {"Ambrel2.lnk", "Dravik2.lnk"}},
  };
  for (const Case& c : cases) {
    Fresh();
    ScriptedUser user;
    user.confirmations = {true, c.yes};
    user.overwrites = {OverwriteAnswer::Yes};
    wiz::InstallDriver* running = nullptr;
    user.onStatus = [&](int percent) {
      if (percent == 50) running->CancelClicked();
    };
    archive_test::CurrentFolderScope onMedium(medium);
    wiz::InstallDriver driver(user, library, wiz::InstallPlaces{"zip.zip", desktop, system});
    running = &driver;
    std::optional<InstallEnd> end;
    try {
      end = driver.Run(defaultDest);
    } catch (const EndedNow&) {
    }
    EXPECT_EQ(end, c.end) << c.name;
    EXPECT_EQ(user.events, c.events) << c.name;
    EXPECT_EQ(drv::ListFolder(desktop), c.onDesktop) << c.name;
  }
}

}  // namespace
