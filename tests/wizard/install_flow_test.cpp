// The whole installation behind "Install!" without windows: a scripted user
// answers the driver, the real archive library unpacks a real archive, and
// each case checks what the user was asked and told, in order, and what
// ended up in the system folder, the destination and on the desktop.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "driver.h"
#include "modules/MODULE11.h"
#include "modules/install_driver.h"
#include "modules/install_record.h"
#include "modules/undo_run.h"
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
  std::function<void()> onPendingEvents;
  std::function<void(const std::string& event)> onEvent;  // after each event

  void Note(const std::string& event) {
    events.push_back(event);
    if (onEvent) onEvent(event);
  }

  void Tell(const std::string& text, const std::string& caption) override {
    Note("tell " + caption + ": " + text);
  }
  bool Confirm(const std::string& text, const std::string& caption) override {
    Note("confirm " + caption + ": " + text);
    return Next(confirmations, false);
  }
  void PutInBox(const std::string& folder) override { Note("box " + folder); }
  void BringWizardToFront() override { Note("front"); }
  void HandlePendingEvents() override {
    if (onPendingEvents) onPendingEvents();
  }
  void CancelNoLongerOffered() override { Note("cancel off"); }
  void EndNow() override {
    Note("end now");
    throw EndedNow{};
  }
  OverwriteAnswer Ask(const std::string& promptText) override {
    Note("ask " + promptText);
    return Next(overwrites, OverwriteAnswer::Closed);
  }
  void Show() override { Note("show"); }
  void setStatus(int percent, const std::string& text) override {
    Note("status " + std::to_string(percent) + " " + text);
    if (onStatus) onStatus(percent);
  }
  void Unload() override { Note("unload"); }
};

// A medium, a system folder with an older copy of one shared file, a
// desktop, and what the windows hand the driver: the medium as the start
// screen read it, and the box as the destination window leaves it.
class InstallFlow : public ::testing::Test {
 protected:
  drv::TempFolder root{"dvflow"};
  std::string medium = root / "medium\\";
  std::string system = root / "system\\";
  std::string desktop = root / "desktop\\";
  std::string defaultDest = root / "Dravik2\\";
  std::string temp = root / "temp\\";  // the record and an undone installation's log
  wiz::DvzipDll library{drv::FromHostPath(DVZIP_DLL)};
  wiz::SetupMedium setupMedium;
  bool destEdited = true;  // loading the box counts as a change

  void SetUp() override {
    for (const std::string& f : {medium, system, desktop, temp}) drv::MakeFolders(f);
    drv::WriteFile(medium + "a.dll", "new a.dll");
    drv::WriteFile(medium + "b.dll", "new b.dll");
    drv::WriteFile(medium + "VBRun60.exe", "runtime");
    drv::WriteFile(medium + "Dravik.lnk", "shortcut 1");
    drv::WriteFile(medium + "Ambrel2.lnk", "shortcut 2");
    drv::WriteFile(system + "a.dll", "old a.dll");
    WriteArchive({{"Dravik.exe", "program"}, {"maps/start.map", "map"}});
    setupMedium = wiz::SetupMedium{medium, {}};
    setupMedium.setup.defaultDestFolder = defaultDest;
    SetSharedFiles({"a.dll", "b.dll", "VBRUN60.EXE"});
    destEdited = true;
  }

  // Everything as SetUp left it, for the next case of a table.
  void Fresh() {
    for (const std::string& f : {medium, system, desktop, temp, defaultDest, root / "Games\\", root / "evil.txt"}) {
      drv::RemoveTree(f);
    }
    SetUp();
  }

  void WriteArchive(const std::vector<testzip::ZipEntry>& entries) {
    drv::WriteFile(medium + "zip.zip", testzip::MakeZip(entries));
  }
  void SetSharedFiles(const std::vector<std::string>& names) {
    setupMedium.setup.lastIndex = static_cast<int>(names.size()) - 1;
    for (size_t k = 0; k < names.size(); ++k) setupMedium.setup.systemFiles[k] = names[k];
  }

  wiz::InstallPlaces Places() const { return wiz::InstallPlaces{"zip.zip", desktop, system, temp, {}}; }

  // Runs one click of "Install!"; nullopt when the wizard ended at once.
  // `built`: the installation the driver built.
  std::optional<InstallEnd> Install(ScriptedUser& user, const std::string& typed,
                                    wiz::Installation* built = nullptr) {
    archive_test::CurrentFolderScope onMedium(medium);
    wiz::InstallDriver driver(user, library, setupMedium, Places());
    if (!user.onStatus) user.onStatus = [](int) {};
    std::optional<InstallEnd> end;
    try {
      end = driver.Run(typed, destEdited);
    } catch (const EndedNow&) {
    }
    if (built) *built = driver.installation();
    return end;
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
              (std::vector<std::string>{"desktop", "file.txt", "medium", "system", "temp"}))
        << c.name;
    EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{}) << c.name;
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
  const std::vector<std::string> product = {"Dravik.exe", "VBRun60.exe", "install.log", "maps\\start.map"};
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
       Join({{Confirmation(defaultDest), AskAbout("a.dll")}, kExtraction, {"front", "cancel off", "tell SETUP: Setup Complete!!!"}}),
       defaultDest, product, "new a.dll", shortcuts},
      {"default folder in other case", root / "DRAVIK2", true, OverwriteAnswer::Yes, "", {},
       Join({{Confirmation(root / "DRAVIK2\\"), AskAbout("a.dll")}, kExtraction,
             {"front", "cancel off", "tell SETUP: Setup Complete!!!"}}),
       defaultDest, product, "new a.dll", shortcuts},
      {"another folder typed: no shortcuts; No keeps the old file", other, true, OverwriteAnswer::No, "", {},
       Join({{Confirmation(other), AskAbout("a.dll")}, kExtraction, {"front", "cancel off", "tell SETUP: Setup Complete!!!"}}),
       other, {"Dravik.exe", "VBRun60.exe", "a.dll", "install.log", "maps\\start.map"}, "old a.dll", {}},
      {"another folder, box untouched since Default", other, false, OverwriteAnswer::Yes, "", {},
       Join({{Confirmation(other), AskAbout("a.dll")}, kExtraction, {"front", "cancel off", "tell SETUP: Setup Complete!!!"}}),
       other, product, "new a.dll", shortcuts},
      {"failures are named and the installation goes on", defaultDest, true, OverwriteAnswer::Yes, "b.dll",
       {{"Dravik.exe", "program"}, {"../evil.txt", "evil"}},
       Join({{Confirmation(defaultDest), AskAbout("a.dll"), "show", "status 50 Extracting Dravik.exe",
              "status 100 Extracting ../evil.txt", "unload", "front", "cancel off",
              "tell SETUP: Setup Not Complete!!!\r2 files were not installed:\rb.dll\r../evil.txt\rThe log is " +
                  defaultDest + "install.log"}}),
       defaultDest, {"Dravik.exe", "VBRun60.exe", "install.log"}, "new a.dll", shortcuts},
  };
  for (const Case& c : cases) {
    Fresh();
    if (!c.missingSharedFile.empty()) DeleteFileA((medium + c.missingSharedFile).c_str());
    if (!c.archive.empty()) WriteArchive(c.archive);
    destEdited = c.edited;
    ScriptedUser user;
    user.confirmations = {true};
    user.overwrites = {c.answer};
    wiz::Installation built;
    EXPECT_EQ(Install(user, c.typed, &built), InstallEnd::kFinished) << c.name;
    EXPECT_EQ(user.events, c.events) << c.name;
    EXPECT_EQ(built.DestFolder, c.typed.back() == '\\' ? c.typed : c.typed + "\\") << c.name;
    EXPECT_EQ(built.SystemFolder, system) << c.name;
    EXPECT_EQ(archive_test::ListTree(c.dest), c.inDest) << c.name;
    EXPECT_EQ(Read(system + "a.dll"), c.systemCopy) << c.name;
    EXPECT_EQ(drv::ListFolder(desktop), c.onDesktop) << c.name;
    EXPECT_FALSE(drv::PathExists(root / "evil.txt")) << c.name;
    // Nothing of the record is left: no record, nothing kept aside.
    EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{}) << c.name;
    for (const std::string& name : drv::ListFolder(system)) EXPECT_NE(name.rfind("~dv", 0), 0u) << c.name;
  }
}

const std::string kCancelQuestionEvent =
    "confirm Cancel: Installation is not complete! Are you sure you want to cancel?";

// What an installation changes, from before it to after it was undone: the
// system folder, the destination's parent (and the destination) and the
// desktop, file by file.
struct Machine {
  std::vector<std::string> system, parent, desktop;
  bool operator==(const Machine&) const = default;
};

void PrintTo(const Machine& m, std::ostream* os) {
  for (const auto* part : {&m.system, &m.parent, &m.desktop}) {
    for (const std::string& line : *part) *os << "\n  " << line;
    *os << "\n  --";
  }
}

// An earlier installation of the product, with files of the user's own,
// for the reinstall cases. Its maps folder, hidden, holds files alone, enough
// of them to be moved aside whole.
void EarlierInstallation(const std::string& dest) {
  drv::MakeFolders(dest + "maps\\");
  drv::WriteFile(dest + "Dravik.exe", "the earlier program");
  drv::WriteFile(dest + "maps\\start.map", "the earlier map");
  for (const char* n : {"1", "2", "3"}) drv::WriteFile(dest + "maps\\m" + n + ".map", std::string("the earlier map ") + n);
  drv::WriteFile(dest + "maps\\my own.map", "the user's own map");
  SetFileAttributesA((dest + "maps").c_str(), FILE_ATTRIBUTE_HIDDEN);
  drv::WriteFile(dest + "notes.txt", "the user's own notes");
  SetFileAttributesA((dest + "notes.txt").c_str(), FILE_ATTRIBUTE_READONLY);
}

class InstallUndo : public InstallFlow {
 protected:
  Machine Now() { return {drv::TreeSnapshot(system), drv::TreeSnapshot(root / "parent\\"), drv::TreeSnapshot(desktop)}; }
  std::string dest = root / "parent\\Dravik2\\";

  void SetUp() override {
    InstallFlow::SetUp();
    drv::MakeFolders(root / "parent\\");
    drv::WriteFile(root / "parent\\beside.txt", "beside the destination");
    drv::WriteFile(desktop + "Ambrel2.lnk", "an earlier shortcut");
    setupMedium.setup.defaultDestFolder = dest;  // the shortcuts are placed too
  }
  void TearDown() override {
    SetFileAttributesA((dest + "notes.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    drv::RemoveTree(root / "parent\\");
  }
  std::string UndoneLog() { return Read(temp + wiz::kUndoneLogFileName); }
};

struct Stop {};  // the wizard killed: nothing after it runs, the record stays

// "Cancel" answered Yes at the start, the middle and the end of the
// extraction, on a fresh machine and over an earlier installation: the
// progress window says it is undoing, and afterwards the system folder, the
// destination's parent and the desktop are as they were, file by file; the
// log in the temporary folder says what was undone.
TEST_F(InstallUndo, CancelYesUndoesEverythingTheInstallationDid) {
  struct Case {
    const char* name;
    bool reinstall;
    // Percent of the extraction; 101: pressed during the last entry, heard
    // after it; 102: pressed while the shortcuts were placed, heard before
    // the commit.
    int cancelAt;
  } cases[] = {{"fresh, 1 %", false, 1}, {"fresh, 50 %", false, 50}, {"fresh, 100 %", false, 100},
               {"fresh, during the last entry", false, 101}, {"fresh, during the shortcuts", false, 102},
               {"reinstall, 1 %", true, 1}, {"reinstall, 50 %", true, 50}, {"reinstall, 100 %", true, 100},
               {"reinstall, during the last entry", true, 101}, {"reinstall, during the shortcuts", true, 102}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Fresh();
    std::vector<testzip::ZipEntry> entries;
    for (int i = 0; i < 100; ++i) entries.push_back({"maps/m" + std::to_string(i) + ".map", "map " + std::to_string(i)});
    entries.push_back({"Dravik.exe", "program"});
    entries.push_back({"maps/start.map", "map"});
    WriteArchive(entries);
    if (c.reinstall) EarlierInstallation(dest);
    Sleep(20);  // times written from here on differ from the earlier ones
    const Machine before = Now();

    ScriptedUser user;
    user.confirmations = {true, true};
    user.overwrites = {OverwriteAnswer::Yes};
    archive_test::CurrentFolderScope onMedium(medium);
    wiz::InstallDriver driver(user, library, setupMedium, Places());
    bool extracting = false;
    user.onStatus = [&](int percent) {
      if (user.events.back().rfind("status", 0) == 0 && user.events.back().find("Extracting") != std::string::npos)
        extracting = true;
      if (extracting && percent >= c.cancelAt) driver.CancelClicked();
    };
    int pendingPasses = 0;  // after the extraction, then after the shortcuts
    user.onPendingEvents = [&] {
      if (c.cancelAt == 100 + ++pendingPasses) driver.CancelClicked();
    };
    EXPECT_THROW(driver.Run(dest, destEdited), EndedNow);
    const auto undoing = std::find_if(user.events.begin(), user.events.end(), [](const std::string& e) {
      return e.find("Undoing the installation: ") != std::string::npos;
    });
    EXPECT_NE(undoing, user.events.end());
    // The undo starts once the extraction has returned (its window unloaded),
    // never nested inside it, and no entry is unpacked after the Yes.
    const auto isEntry = [](const std::string& e) { return e.find("Extracting") != std::string::npos; };
    const auto question = std::find(user.events.begin(), user.events.end(), kCancelQuestionEvent);
    const auto lastEntry = std::find_if(std::make_reverse_iterator(undoing), user.events.rend(), isEntry).base();
    EXPECT_NE(std::find(lastEntry, undoing, "unload"), undoing) << "the undo ran inside the extraction";
    EXPECT_EQ(std::count_if(question, user.events.end(), isEntry), 0) << "an entry was shown after the Yes";
    EXPECT_EQ(std::count(user.events.begin(), user.events.end(), kCancelQuestionEvent), 1);
    EXPECT_EQ(user.events.back(), "end now");
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{wiz::kUndoneLogFileName});
    EXPECT_NE(UndoneLog().find("undone     " + system + "a.dll"), std::string::npos) << UndoneLog();
  }
}

// From the commit on nothing can be undone: "Cancel" is greyed out before
// the record is closed, and pressed after that (Escape in a window, a click
// that was on its way) it asks nothing and changes nothing.
TEST_F(InstallUndo, CancelIsNoLongerOfferedOnceNothingCanBeUndone) {
  ScriptedUser user;
  user.confirmations = {true, true};
  user.overwrites = {OverwriteAnswer::Yes};
  archive_test::CurrentFolderScope onMedium(medium);
  wiz::InstallDriver driver(user, library, setupMedium, Places());
  EXPECT_TRUE(wiz::CancelOffered(driver.stage()));
  std::vector<wiz::InstallStage> stagesSeen;
  user.onEvent = [&](const std::string& event) {
    if (event == "cancel off") {
      stagesSeen.push_back(driver.stage());
      EXPECT_FALSE(drv::PathExists(dest + "install.log")) << "the log was written before Cancel was greyed out";
    }
    if (event.rfind("tell SETUP", 0) == 0) {
      stagesSeen.push_back(driver.stage());
      driver.CancelClicked();
    }
  };
  EXPECT_EQ(driver.Run(dest, destEdited), InstallEnd::kFinished);
  EXPECT_EQ(stagesSeen, (std::vector<wiz::InstallStage>{wiz::InstallStage::kCommitting, wiz::InstallStage::kEnded}));
  EXPECT_EQ(std::count(user.events.begin(), user.events.end(), kCancelQuestionEvent), 0);
  EXPECT_EQ(user.events.back(), "tell SETUP: Setup Complete!!!");
  EXPECT_EQ(Read(system + "a.dll"), "new a.dll");
  EXPECT_TRUE(drv::PathExists(dest + "install.log"));
}

// "Cancel" answered No changes nothing: the installation runs to its end.
TEST_F(InstallUndo, CancelNoChangesNothing) {
  ScriptedUser user;
  user.confirmations = {true, false};
  user.overwrites = {OverwriteAnswer::Yes};
  archive_test::CurrentFolderScope onMedium(medium);
  wiz::InstallDriver driver(user, library, setupMedium, Places());
  user.onStatus = [&](int percent) {
    if (percent == 50) driver.CancelClicked();
  };
  EXPECT_EQ(driver.Run(dest, destEdited), InstallEnd::kFinished);
  EXPECT_EQ(user.events.back(), "tell SETUP: Setup Complete!!!");
  EXPECT_EQ(archive_test::ListTree(dest), (std::vector<std::string>{"Dravik.exe", "VBRun60.exe", "install.log", "maps\\start.map"}));
  EXPECT_EQ(Read(system + "a.dll"), "new a.dll");
  EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{});
}

// The wizard killed during the extraction (or right after it), fresh
// and over an earlier installation: the next start finds the record, undoes
// the installation and says so in one message that names the log.
TEST_F(InstallUndo, AnInterruptedInstallationIsUndoneAtTheNextStart) {
  struct Case {
    const char* name;
    bool reinstall;
    std::string stopAt;  // the event that is the last before the wizard dies
  } cases[] = {{"fresh, at the first entry", false, "status 50 Extracting Dravik.exe"},
               {"fresh, at the last entry", false, "status 100 Extracting maps/start.map"},
               {"fresh, after the extraction", false, "front"},
               {"reinstall, at the first entry", true, "status 50 Extracting Dravik.exe"},
               {"reinstall, after the extraction", true, "front"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Fresh();
    if (c.reinstall) EarlierInstallation(dest);
    Sleep(20);
    const Machine before = Now();
    {
      ScriptedUser user;
      user.confirmations = {true};
      user.overwrites = {OverwriteAnswer::Yes};
      archive_test::CurrentFolderScope onMedium(medium);
      wiz::InstallDriver driver(user, library, setupMedium, Places());
      user.onEvent = [&](const std::string& event) {
        if (event == c.stopAt) throw Stop{};
      };
      EXPECT_THROW(driver.Run(dest, destEdited), Stop);
    }
    ASSERT_EQ(drv::ListFolder(temp), std::vector<std::string>{wiz::kRecordFileName});
    ScriptedUser nextStart;
    const std::optional<std::string> message = wiz::UndoInterruptedInstallation(nextStart, Places());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->rfind("An earlier installation did not finish. Setup has undone it: ", 0), 0u) << *message;
    EXPECT_NE(message->find("The log is " + temp + wiz::kUndoneLogFileName), std::string::npos) << *message;
    EXPECT_EQ(Now(), before);
    EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{wiz::kUndoneLogFileName});
    EXPECT_NE(UndoneLog().find("undone     " + system + "a.dll"), std::string::npos) << UndoneLog();
  }
}

// After an interruption the user changes files the installation wrote:
// one in its size, one only in its bytes, its size and last-write time put
// back as they were (which the archive's sum still tells apart), and a
// shared file likewise. The next start leaves each of them and names it;
// what the user did not touch is undone.
TEST_F(InstallUndo, TheNextStartLeavesWhatTheUserChangedSince) {
  ScriptedUser user;
  user.confirmations = {true};
  {
    archive_test::CurrentFolderScope onMedium(medium);
    wiz::InstallDriver driver(user, library, setupMedium, Places());
    user.onEvent = [&](const std::string& event) {
      if (event == "front") throw Stop{};
    };
    EXPECT_THROW(driver.Run(dest, destEdited), Stop);
  }
  const auto keepTimeAndSize = [](const std::string& path, const std::string& bytes) {
    wiz::OwnedHandle file{CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_TRUE(file.valid()) << path;
    FILETIME written{};
    ASSERT_TRUE(GetFileTime(file.get(), nullptr, nullptr, &written));
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &written));
  };
  ASSERT_EQ(Read(dest + "maps\\start.map"), "map");
  keepTimeAndSize(dest + "maps\\start.map", "MAP");
  ASSERT_EQ(Read(system + "b.dll"), "new b.dll");
  keepTimeAndSize(system + "b.dll", "NEW B.DLL");
  Sleep(20);
  drv::WriteFile(dest + "Dravik.exe", "the user's own build of the program");

  ScriptedUser nextStart;
  const std::optional<std::string> message = wiz::UndoInterruptedInstallation(nextStart, Places());
  ASSERT_TRUE(message);
  for (const std::string& path : {dest + "Dravik.exe", dest + "maps\\start.map", system + "b.dll"}) {
    EXPECT_NE(message->find(path + " (changed since the installation wrote it, so it stays)"), std::string::npos)
        << path << "\n" << *message;
  }
  EXPECT_EQ(Read(dest + "Dravik.exe"), "the user's own build of the program");
  EXPECT_EQ(Read(dest + "maps\\start.map"), "MAP");
  EXPECT_EQ(Read(system + "b.dll"), "NEW B.DLL");
  EXPECT_FALSE(drv::PathExists(dest + "VBRun60.exe"));  // untouched since: undone
}

// Over an earlier installation whose maps folder is moved aside whole: the
// installation that ends leaves the user's own file and the earlier file the
// archive does not hold where they were, an entry that fails leaves the
// earlier file, the folder keeps its attribute and nothing kept aside is left.
TEST_F(InstallUndo, AFolderReplacedWholeKeepsWhatTheArchiveDidNotReplace) {
  EarlierInstallation(dest);
  testzip::ZipFile zip = testzip::WriteZip({{"Dravik.exe", "program"}, {"maps/start.map", "map"}, {"maps/m1.map", "new map 1"},
                                            {"maps/m2.map", "new map 2"}, {"maps/new.map", "a new map"}},
                                           testzip::ZipMethod::Stored);
  zip.bytes[zip.localHeaderOffsets[3] + 30 + std::string("maps/m2.map").size()] ^= 0x20;  // m2.map fails its check
  drv::WriteFile(medium + "zip.zip", zip.bytes);
  ScriptedUser user;
  user.confirmations = {true};
  user.overwrites = {OverwriteAnswer::Yes};
  EXPECT_EQ(Install(user, dest), InstallEnd::kFinished);
  EXPECT_EQ(user.events.back(), "tell SETUP: Setup Not Complete!!!\r1 file was not installed:\rmaps/m2.map\rThe log is " +
                                    dest + "install.log");
  EXPECT_EQ(archive_test::ListTree(dest + "maps\\"),
            (std::vector<std::string>{"m1.map", "m2.map", "m3.map", "my own.map", "new.map", "start.map"}));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"start.map", "map"}, {"m1.map", "new map 1"}, {"m2.map", "the earlier map 2"}, {"m3.map", "the earlier map 3"},
      {"my own.map", "the user's own map"}, {"new.map", "a new map"}};
  for (const auto& [name, bytes] : expected) EXPECT_EQ(Read(dest + "maps\\" + name), bytes) << name;
  EXPECT_EQ(GetFileAttributesA((dest + "maps").c_str()), DWORD{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN});
  for (const std::string& name : archive_test::ListTree(root / "parent\\")) EXPECT_EQ(name.find("~dv"), std::string::npos) << name;
  const std::string log = Read(dest + "install.log");
  EXPECT_NE(log.find("replaced   " + dest + "maps\\m1.map\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("created    " + dest + "maps\\new.map\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("failed     " + dest + "maps\\m2.map"), std::string::npos) << log;
  EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{});
}

// An entry that failed and left something at its path: what it left goes,
// and the earlier file comes back, at once when it was kept alone, with the
// rest of its folder when the folder was moved aside whole. Where what it
// left cannot go (another program holds it open), the earlier file stays
// where it was kept, and the log says where.
TEST_F(InstallUndo, AFailedEntryNeverCostsItsEarlierFile) {
  struct Case {
    const char* name;
    std::string entry, earlier;
    bool held;
    bool cancelled = false;  // undone afterwards instead of ending
  } cases[] = {
      {"kept alone", "Dravik.exe", "the earlier program", false},
      {"kept alone, what it left held open", "Dravik.exe", "the earlier program", true},
      {"kept alone, then cancelled", "Dravik.exe", "the earlier program", false, true},
      {"kept with its folder", "maps\\m1.map", "the earlier map 1", false},
      {"kept with its folder, what it left held open", "maps\\m1.map", "the earlier map 1", true},
      {"kept with its folder, then cancelled", "maps\\m1.map", "the earlier map 1", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Fresh();
    EarlierInstallation(dest);
    Sleep(20);
    const Machine before = Now();
    wiz::StartedRecord started =
        wiz::InstallRecord::Start(temp + wiz::kRecordFileName, {dest, system, desktop}, wiz::LogHeading{});
    ASSERT_TRUE(started.record);
    const std::unique_ptr<wiz::InstallRecord>& record = started.record;
    const std::string path = dest + c.entry;
    ASSERT_TRUE(record->BeforeWrite(path));
    ASSERT_FALSE(drv::PathExists(path));
    drv::WriteFile(path, "half a file");
    wiz::OwnedHandle holder{c.held ? CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                                   : INVALID_HANDLE_VALUE};
    record->NotWritten(path, "the archive library could not unpack it");
    if (c.cancelled) {
      ScriptedUser user;
      const wiz::UndoReport report = wiz::UndoFromText(record->Abandon().text, wiz::MachinePlaces(system, desktop), user,
                                                       "", temp + wiz::kUndoneLogFileName);
      record->Discard();
      EXPECT_EQ(report.notUndone, std::vector<std::string>{});
      EXPECT_EQ(Now(), before);
      continue;
    }
    EXPECT_EQ(record->Finish(dest).logPath, dest + "install.log");
    holder.Close();

    EXPECT_EQ(Read(path), c.held ? "half a file" : c.earlier);
    EXPECT_EQ(archive_test::ListTree(dest + "maps\\"),
              (std::vector<std::string>{"m1.map", "m2.map", "m3.map", "my own.map", "start.map"}));
    std::vector<std::string> kept;
    for (const std::string& name : drv::ListFolder(dest)) {
      if (name.rfind("~dvkept", 0) == 0) kept.push_back(dest + name);
    }
    const std::string log = Read(dest + "install.log");
    EXPECT_NE(log.find("failed     " + path), std::string::npos) << log;
    if (c.held) {
      ASSERT_EQ(kept.size(), 1u);
      const std::string copy = drv::IsFolder(kept[0]) ? kept[0] + "\\m1.map" : kept[0];
      EXPECT_EQ(Read(copy), c.earlier);
      EXPECT_NE(log.find("not undone " + path + " (kept as " + copy + ": "), std::string::npos) << log;
    } else {
      EXPECT_EQ(kept, std::vector<std::string>{});
      EXPECT_EQ(log.find("not undone"), std::string::npos) << log;
    }
    EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{});
  }
}

// A folder moved aside whole, undone from the record alone: the wizard
// killed before it made the folder again, after it, with someone else's file
// in the folder made again since, and after the installation had ended.
TEST_F(InstallUndo, AFolderMovedAsideWholeIsUndoneFromTheRecord) {
  const std::string maps = dest + "maps\\", kept = dest + "~dvkept9_1.tmp\\";
  const std::vector<std::string> earlier = {"m1.map", "m2.map", "m3.map", "my own.map", "start.map"};
  struct Case {
    const char* name;
    bool madeAgain;
    bool othersFile;
    bool ended;
    std::vector<std::string> inMaps;
    std::string startMap;
    size_t notUndone;
  } cases[] = {
      {"killed before the folder was made again", false, false, false, earlier, "the earlier map", 0},
      {"killed once it was made again", true, false, false, earlier, "the earlier map", 0},
      {"someone else's file in it since", true, true, false, {"theirs.txt"}, "<missing>", 1},
      {"the installation had ended", true, false, true, earlier, "new map", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    Fresh();
    EarlierInstallation(dest);
    ASSERT_TRUE(MoveFileExA((dest + "maps").c_str(), (dest + "~dvkept9_1.tmp").c_str(), 0));
    if (c.madeAgain) {
      ASSERT_TRUE(CreateDirectoryA(maps.c_str(), nullptr));
    }
    if (c.othersFile) drv::WriteFile(maps + "theirs.txt", "someone else's");
    if (c.ended) {
      drv::WriteFile(maps + "start.map", "new map");
      drv::WriteFile(maps + "m1.map", "new map 1");
    }
    std::string record, seal;
    std::vector<wiz::RecordLine> lines(3);
    lines[0].time = wiz::TimeNow();
    lines[0].token = "0123456789abcdef0123456789abcdef";
    lines[1].kind = wiz::RecordKind::kRoot;
    lines[1].path = dest;
    lines[2].kind = wiz::RecordKind::kFolderAside;
    lines[2].path = maps;
    lines[2].aside = kept;
    seal = wiz::EncodeRecordLine(lines[0]).value() + wiz::EncodeRecordLine(lines[2]).value();
    if (c.ended) {
      // The files it wrote over in the folder made again, as the record names them.
      for (const char* name : {"start.map", "m1.map"}) {
        wiz::RecordLine& written = lines.emplace_back();
        written.kind = wiz::RecordKind::kNew;
        written.path = maps + name;
        seal += wiz::EncodeRecordLine(written).value();
      }
      lines.emplace_back().kind = wiz::RecordKind::kDone;
    }
    for (const wiz::RecordLine& line : lines) record += wiz::EncodeRecordLine(line).value();
    drv::WriteFile(temp + wiz::kRecordFileName, record);
    drv::WriteFile(dest + wiz::SealFileName(lines[0].token), seal);

    ScriptedUser user;
    const wiz::UndoReport report = wiz::UndoFromRecord(temp + wiz::kRecordFileName, wiz::MachinePlaces(system, desktop),
                                                       user, "", temp + "undone.log");
    EXPECT_EQ(report.notUndone.size(), c.notUndone);
    EXPECT_EQ(archive_test::ListTree(maps), c.inMaps);
    EXPECT_EQ(Read(maps + "start.map"), c.startMap);
    EXPECT_EQ(Read(maps + "m2.map") == "the earlier map 2", !c.othersFile);
    // What could not go back stays where it was kept; nothing else is left of it.
    EXPECT_EQ(drv::PathExists(kept), c.othersFile);
    EXPECT_FALSE(drv::PathExists(temp + wiz::kRecordFileName));
  }
}

// A record that does not read is reported and not acted on; no record, no message.
TEST_F(InstallUndo, ARecordThatDoesNotReadIsReportedNotActedOn) {
  ScriptedUser nextStart;
  EXPECT_EQ(wiz::UndoInterruptedInstallation(nextStart, Places()), std::nullopt);
  drv::MakeFolders(dest);
  drv::WriteFile(dest + "Dravik.exe", "someone's file");
  drv::WriteFile(temp + wiz::kRecordFileName, "00000000 begin\t1\t0\n00000000 new\t" + dest + "Dravik.exe\n");
  const Machine before = Now();
  const std::optional<std::string> message = wiz::UndoInterruptedInstallation(nextStart, Places());
  ASSERT_TRUE(message);
  EXPECT_EQ(message->rfind("Setup found the record of an earlier installation that did not finish, but cannot trust it "
                           "(its line 1 does not read): nothing was undone.", 0),
            0u)
      << *message;
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{wiz::kUndoneLogFileName});
}

// Room for the whole installation on every volume it writes, before anything
// is written: otherwise "Cannot install!" with what is needed and what is free.
TEST_F(InstallUndo, TooLittleRoomIsRefusedBeforeAnythingIsWritten) {
  const Machine before = Now();
  ScriptedUser user;
  user.confirmations = {true};
  archive_test::CurrentFolderScope onMedium(medium);
  wiz::InstallPlaces places = Places();
  places.volumeFacts = [](const std::string&) { return std::optional<wiz::VolumeFacts>(wiz::VolumeFacts{100000, 4096}); };
  wiz::InstallDriver driver(user, library, setupMedium, places);
  EXPECT_EQ(driver.Run(dest, destEdited), InstallEnd::kBackToWindow);
  const std::string volume = wiz::VolumeOf(dest);
  // Five files of one cluster each, and the margin.
  EXPECT_EQ(user.events, (std::vector<std::string>{Confirmation(dest),
                                                   "tell Cannot install!: There is not enough room for the installation!\r" +
                                                       volume + " needs 1.0 MB and has 98 KB free.",
                                                   std::string("box ") + wiz::kBadFolderReplacement}));
  EXPECT_EQ(Now(), before);
  EXPECT_EQ(drv::ListFolder(temp), std::vector<std::string>{});
}

}  // namespace
