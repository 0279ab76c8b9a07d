// What the undo must never do, through the real windows: act on a record
// another program planted, leave a killed wizard's work to a second wizard
// that forgets it, miss a destination not written as "X:\..." or one under a
// second drive name, follow a name
// Windows rewrites, hide a file behind a path too long to find again, undo
// the user's later edit, or write its log over the user's. Each row ends
// with the system folder, the destination's parent and the desktop compared
// file by file with how they were before, and with what the user was told.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "e2e_steps.h"
#include "small_drive.h"
#include "modules/undo_record.h"

namespace e2e {
namespace {

// Large enough that writing it takes a moment the test can catch, small as
// an archive (zeros).
constexpr uint64_t kBig = 24u << 20;
constexpr int kEntries = 100;  // the thirtieth entry is 30 %, the fiftieth 50 %
constexpr char kThirty[] = "data\\thirty.bin";
constexpr char kFifty[] = "data\\fifty.bin";
constexpr char kEdited[] = "data\\part10.txt";
constexpr char kDotEntry[] = "bin/dravik.exe.";
constexpr char kEarlierProgram[] = "bin\\dravik.exe";
constexpr char kLongNamedProgram[] = "bin\\dravik program.exe";
constexpr char kUserX[] = "data\\x";
constexpr char kRecordName[] = "Dravik2 installation.record";
// Where a kept-aside file beside the long-path file would begin: within
// MAX_PATH for "a.txt", past it for "~dvkept<8 hex>_<n>.tmp", which the
// installation, its end and the undo reach all the same.
constexpr size_t kLongFolderLength = 245;

// What is on the machine before the wizard runs.
enum class Before {
  kNothing,
  kPlantedRecord,        // a record another program wrote, and the files it names
  kEarlierInstallation,  // files the archive replaces, and the user's own beside them
  kEarlierProgram,       // bin\dravik.exe, which the entry "bin/dravik.exe." would open
  kAliasedProgram,       // a program with a long name, which an entry of its short name would open
  kLongPathFile,         // a file whose kept-aside name would pass MAX_PATH
  kUserLog,              // the user's own install.log in the destination
  kUserFileWhereFolderGoes,  // an earlier installation and the user's data\x; the archive makes the folder data/x/
  kUserReadme,           // the user's readme.txt; the archive holds README.TXT, damaged, then readme.txt
  kSharedFileAppears,    // a shared file there, and another program writes a second one while Setup asks about it
  kPlantedLinkedMerge,   // a record and seal of an ended installation, written into the destination by another
                         // program, naming data\ as set aside whole; data is a link to the system folder
};
// What is typed into the destination box.
enum class Typed {
  kAsOffered,
  kSlashes,
  kDoubledBackslashes,
  kSecondDriveName,  // the same folder under another drive letter (Wine's Z:, the host's whole file system)
};
enum class Ending {
  kNextStart,          // the wizard is only started
  kCancelAt30,         // Cancel, Yes, while the thirtieth entry is written
  kComplete,           // the installation runs to its closing message
  kKillAt50,           // killed during the fiftieth entry, started again
  kEditAfterKillAt50,  // killed during the fiftieth entry, a written file edited, started again
  kSecondWizard,       // a second wizard beside the first; the first killed at 50 %, Install in the second
  kSecondInstall,      // a second wizard beside the first; Install in it while the first asks about a shared file
  kYesToAllThenCancel,  // "Yes to All" for the first shared file, then Cancel, Yes, at 30 %
  kKeptRemovedThenCancel,  // at 30 %, a cleaner of *.tmp removes the kept copy of first.bin; then Cancel, Yes
};

struct Row {
  const char* name;
  Before before;
  Typed typed;
  Ending ending;
};

const Row kRows[] = {
    {"a planted record naming the drive's root, a user's file and a system file", Before::kPlantedRecord,
     Typed::kAsOffered, Ending::kNextStart},
    {"a second wizard after the first, over an earlier installation, was killed", Before::kEarlierInstallation,
     Typed::kAsOffered, Ending::kSecondWizard},
    {"a second wizard's Install while the first installs", Before::kNothing, Typed::kAsOffered, Ending::kSecondInstall},
    {"a destination written with slashes, cancelled at 30 %", Before::kNothing, Typed::kSlashes, Ending::kCancelAt30},
    {"a destination written with doubled backslashes, over an earlier installation, cancelled at 30 %",
     Before::kEarlierInstallation, Typed::kDoubledBackslashes, Ending::kCancelAt30},
    {"a destination under a second drive name, over an earlier installation, cancelled at 30 %",
     Before::kEarlierInstallation, Typed::kSecondDriveName, Ending::kCancelAt30},
    {"a destination under a second drive name, over an earlier installation, killed at 50 %",
     Before::kEarlierInstallation, Typed::kSecondDriveName, Ending::kKillAt50},
    {"an entry ending in a dot over an earlier program, cancelled", Before::kEarlierProgram, Typed::kAsOffered,
     Ending::kCancelAt30},
    {"an entry ending in a dot over an earlier program, completed", Before::kEarlierProgram, Typed::kAsOffered,
     Ending::kComplete},
    {"an entry named by an earlier program's short alias, completed", Before::kAliasedProgram, Typed::kAsOffered,
     Ending::kComplete},
    {"a kept-aside path past MAX_PATH, cancelled", Before::kLongPathFile, Typed::kAsOffered, Ending::kCancelAt30},
    {"a kept-aside path past MAX_PATH, completed", Before::kLongPathFile, Typed::kAsOffered, Ending::kComplete},
    {"a user's edit after an interruption", Before::kNothing, Typed::kAsOffered, Ending::kEditAfterKillAt50},
    {"a user's install.log in the destination, completed", Before::kUserLog, Typed::kAsOffered, Ending::kComplete},
    {"a case twin after a failed entry over the user's file, cancelled", Before::kUserReadme, Typed::kAsOffered,
     Ending::kCancelAt30},
    {"a shared file another program writes while Setup asks about one, cancelled", Before::kSharedFileAppears,
     Typed::kAsOffered, Ending::kYesToAllThenCancel},
    {"a kept copy another program removed, cancelled", Before::kEarlierInstallation, Typed::kAsOffered,
     Ending::kKeptRemovedThenCancel},
    {"a planted record of an ended installation whose kept folder's name is a link to the system folder",
     Before::kPlantedLinkedMerge, Typed::kAsOffered, Ending::kNextStart},
    {"a user's file where the archive makes a folder, in a folder set aside whole, completed",
     Before::kUserFileWhereFolderGoes, Typed::kAsOffered, Ending::kComplete},
};

std::string GetFolderTrimmedOf(const std::string& path) {
  return path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The same folder under a second drive name: Wine's Z: shows the host's
// file system, the prefix's C: drive inside it ("" where it cannot tell).
std::string UnderSecondDriveName(const std::string& folder) {
  const std::string host = drv::HostPathOf(folder);
  if (host.empty()) return {};
  // Named through the drive's link in the prefix; its folder is the drive's own.
  return drv::FromHostPath(Replaced(host, "/dosdevices/c:/", "/drive_c/"));
}

// Runs a program of the host's (Wine starts them as its own) and waits for it.
void RunOnHost(std::string commandLine) {
  STARTUPINFOA start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process)) {
    ADD_FAILURE() << commandLine << ": " << GetLastError();
    return;
  }
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

// A link of the host's at `link` that leads to the folder `target`, as
// another program makes one. This Wine answers CreateSymbolicLink with
// success and makes nothing.
bool MakeHostLink(const std::string& link, const std::string& target) {
  const std::string from = drv::HostPathOf(GetFolderTrimmedOf(link)), to = drv::HostPathOf(GetFolderTrimmedOf(target));
  if (from.empty() || to.empty()) return false;
  RunOnHost("Z:\\bin\\ln -s \"" + to + "\" \"" + from + "\"");
  // Wine does not wait for a host program's end: the link is looked for.
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    const DWORD attributes = GetFileAttributesA(GetFolderTrimmedOf(link).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  }
  return false;
}
bool RemoveHostLink(const std::string& link) {
  const std::string host = drv::HostPathOf(GetFolderTrimmedOf(link));
  if (host.empty()) return false;
  RunOnHost("Z:\\bin\\rm -f \"" + host + "\"");
  for (const DWORD start = GetTickCount(); GetTickCount() - start < 10000; Sleep(20)) {
    if (GetFileAttributesA(GetFolderTrimmedOf(link).c_str()) == INVALID_FILE_ATTRIBUTES) return true;
  }
  return false;
}

// Snapshot lines of what the wizard leaves only while it runs: kept-aside
// files and folders, seals.
std::vector<std::string> WizardLeftovers(const std::vector<std::string>& lines) {
  std::vector<std::string> found;
  for (const std::string& line : lines) {
    if (line.find("~dvkept") != std::string::npos || line.find("~dvseal") != std::string::npos) found.push_back(line);
  }
  return found;
}

class UndoSafety : public ::testing::Test {
 protected:
  ~UndoSafety() override { RemoveDesktopShortcuts(); }

  std::string Dest() const { return programs_.path() + "Dravik2\\"; }
  std::string Path(const std::string& inDest) const { return Dest() + inDest; }
  std::string UserFile() const { return programs_.path() + "Documents\\letter.txt"; }

  // "long\ddd...\" below the destination, as long as kLongFolderLength in full.
  std::string LongFolder() const {
    std::string folder = "long\\";
    for (size_t left = kLongFolderLength - Dest().size() - folder.size(); left > 0;) {
      size_t part = std::min<size_t>(left - 1, 100);
      if (left - part - 1 == 1) --part;  // never a last part of no letters
      folder += std::string(part, 'd') + "\\";
      left -= part + 1;
    }
    return folder;
  }
  std::string LongFile() const { return LongFolder() + "a.txt"; }
  // "bin/<the short name the system gives the long-named program>".
  std::string AliasEntry() const {
    char alias[MAX_PATH] = {};
    const DWORD n = GetShortPathNameA(Path(kLongNamedProgram).c_str(), alias, sizeof alias);
    const std::string shortPath(alias, n < sizeof alias ? n : 0);
    return "bin/" + shortPath.substr(shortPath.rfind('\\') + 1);
  }

  // Entries from 1 % to 100 %, the thirtieth and fiftieth large, and what
  // the row puts first.
  std::string ArchiveFor(Before before) const {
    std::vector<testzip::ZipEntry> entries;
    if (before == Before::kEarlierProgram) entries.push_back({kDotEntry, "the archive's program\r\n"});
    if (before == Before::kAliasedProgram) entries.push_back({AliasEntry(), "the archive's program\r\n"});
    if (before == Before::kLongPathFile) entries.push_back({Replaced(LongFile(), "\\", "/"), "the archive's a.txt\r\n"});
    const std::string big(kBig, '\0');
    for (int i = 0; i < kEntries; ++i) {
      if (i == 0) {
        entries.push_back({"first.bin", "first.bin of the archive\r\n"});
      } else if (i == 29 || i == 49) {
        entries.push_back({Replaced(i == 29 ? kThirty : kFifty, "\\", "/"), big});
      } else {
        entries.push_back({"data/part" + std::to_string(i) + ".txt", "part " + std::to_string(i) + "\r\n"});
      }
    }
    // After data\ was set aside whole and made again: the folder takes the name of the user's kept file.
    if (before == Before::kUserFileWhereFolderGoes) entries.push_back({"data/x/", ""});
    if (before != Before::kUserReadme) return testzip::MakeZip(entries);
    // The first entry damaged: it fails after the user's file was set aside for it.
    entries.insert(entries.begin(), {{"README.TXT", "the archive's README, damaged\r\n"}, {"readme.txt", "the archive's readme\r\n"}});
    testzip::ZipFile zip = testzip::WriteZip(entries, testzip::ZipMethod::Stored);
    const size_t header = zip.localHeaderOffsets[0];
    const size_t nameLength = static_cast<unsigned char>(zip.bytes[header + 26]) | static_cast<unsigned char>(zip.bytes[header + 27]) << 8;
    const size_t extraLength = static_cast<unsigned char>(zip.bytes[header + 28]) | static_cast<unsigned char>(zip.bytes[header + 29]) << 8;
    zip.bytes[header + 30 + nameLength + extraLength + 4] ^= 0x20;
    return zip.bytes;
  }

  MediumPlan Plan(const Row& row) const {
    MediumPlan plan;
    plan.defaultDest = Dest();
    plan.zipBytes = ArchiveFor(row.before);
    if (row.ending == Ending::kSecondInstall) {
      plan.setupEntries = {systemFile_};
      plan.sharedFiles = {{systemFile_, "the new shared file\r\n"}};
    }
    if (row.before == Before::kSharedFileAppears) {
      // The first, new, has the system folder listed before the question about the second.
      plan.setupEntries = {firstFile_, systemFile_, laterFile_};
      plan.sharedFiles = {{firstFile_, "a new shared file\r\n"},
                          {systemFile_, "the new shared file\r\n"},
                          {laterFile_, "the new third shared file\r\n"}};
    }
    return plan;
  }

  std::string TypedDest(Typed typed) const {
    const std::string bare = GetFolderTrimmed(Dest());
    if (typed == Typed::kSecondDriveName) return GetFolderTrimmed(UnderSecondDriveName(programs_.path())) + "\\Dravik2";
    if (typed == Typed::kSlashes) return Replaced(bare, "\\", "/");
    return bare.substr(0, 3) + Replaced(bare.substr(3), "\\", "\\\\");
  }
  static std::string GetFolderTrimmed(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

  // What lies in the destination's parent before the row; the archive may name it.
  void Place(Before before) {
    switch (before) {
      case Before::kNothing: return;
      case Before::kPlantedRecord:
        drv::MakeFolders(programs_.path() + "Documents\\");
        drv::WriteFile(UserFile(), "the user's letter\r\n");
        return;
      case Before::kEarlierInstallation:
      case Before::kUserFileWhereFolderGoes:
        drv::MakeFolders(Path("data\\"));
        if (before == Before::kUserFileWhereFolderGoes) drv::WriteFile(Path(kUserX), "the user's own x\r\n");
        drv::WriteFile(Path("first.bin"), "first.bin as an earlier installation left it\r\n");
        for (const int part : {10, 11, 12, 13}) {
          drv::WriteFile(Path("data\\part" + std::to_string(part) + ".txt"),
                         "part " + std::to_string(part) + " of the earlier installation\r\n");
        }
        drv::WriteFile(Path("data\\my save.sav"), "the user's own saved game\r\n");
        drv::WriteFile(Path("my notes.txt"), "the user's own notes\r\n");
        SetFileAttributesA(Path("my notes.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
        return;
      case Before::kEarlierProgram:
        drv::MakeFolders(Path("bin\\"));
        drv::WriteFile(Path(kEarlierProgram), "the earlier program\r\n");
        return;
      case Before::kAliasedProgram:
        drv::MakeFolders(Path("bin\\"));
        drv::WriteFile(Path(kLongNamedProgram), "the earlier program\r\n");
        ASSERT_NE(AliasEntry(), "bin/dravik program.exe") << "no short name here";
        ASSERT_NE(AliasEntry().find('~'), std::string::npos) << AliasEntry();
        return;
      case Before::kLongPathFile:
        ASSERT_TRUE(drv::MakeFolders(Path(LongFolder())));
        ASSERT_TRUE(drv::WriteFile(Path(LongFile()), "the earlier a.txt\r\n"));
        return;
      case Before::kPlantedLinkedMerge: return;  // made with the record
      case Before::kSharedFileAppears: return;   // placed with the medium
      case Before::kUserReadme:
        drv::MakeFolders(Dest());
        drv::WriteFile(Path("readme.txt"), "the user's own readme\r\n");
        return;
      case Before::kUserLog:
        drv::MakeFolders(Dest());
        drv::WriteFile(Path("install.log"), "my own notes about installing\r\n");
        return;
    }
  }

  // A record as the wizard writes it, every line checked, but written by
  // another program: the drive's root as the destination, the user's file
  // and a file of the system folder as new. No seal is anywhere.
  void Plant(Medium& medium) {
    medium.PlaceInSystemFolder(systemFile_, "a system file\r\n");
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    std::vector<wiz::RecordLine> lines;
    wiz::RecordLine begin;
    begin.time = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    begin.token = "0123456789abcdef0123456789abcdef";
    lines.push_back(begin);
    const std::pair<wiz::RootRole, std::string> roots[] = {{wiz::RootRole::kDestination, Dest().substr(0, 3)},
                                                           {wiz::RootRole::kSystem, SystemFolder()},
                                                           {wiz::RootRole::kDesktop, DesktopFolder()}};
    for (const auto& [role, path] : roots) {
      wiz::RecordLine root;
      root.kind = wiz::RecordKind::kRoot;
      root.role = role;
      root.path = path;
      lines.push_back(root);
    }
    for (const std::string& path : {UserFile(), SystemFolder() + systemFile_}) {
      wiz::RecordLine made;
      made.kind = wiz::RecordKind::kNew;
      made.path = path;
      lines.push_back(made);
      // The file's identity as it is: only the missing seals stop the undo.
      WIN32_FILE_ATTRIBUTE_DATA info{};
      ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info));
      made.kind = wiz::RecordKind::kMade;
      made.size = info.nFileSizeLow;
      made.time = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime;
      lines.push_back(made);
    }
    std::string text;
    for (const wiz::RecordLine& line : lines) {
      const std::optional<std::string> encoded = wiz::EncodeRecordLine(line);
      ASSERT_TRUE(encoded);
      text += *encoded;
    }
    ASSERT_TRUE(drv::WriteFile(medium.temporary() + kRecordName, text));
  }

  // A record and seal of an installation that ended, as the wizard writes
  // them, but written by another program that can write the destination:
  // data\ set aside whole to a kept folder that holds a DLL, and data\ a link
  // to the system folder. The merge at the next start must not go through it.
  void PlantLinkedMerge(Medium& medium) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    wiz::RecordLine begin;
    begin.time = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    begin.token = "0123456789abcdef0123456789abcdef";
    std::vector<wiz::RecordLine> lines = {begin};
    const std::pair<wiz::RootRole, std::string> roots[] = {{wiz::RootRole::kDestination, Dest()},
                                                           {wiz::RootRole::kSystem, SystemFolder()},
                                                           {wiz::RootRole::kDesktop, DesktopFolder()}};
    for (const auto& [role, path] : roots) {
      wiz::RecordLine root;
      root.kind = wiz::RecordKind::kRoot;
      root.role = role;
      root.path = path;
      lines.push_back(root);
    }
    wiz::RecordLine aside;
    aside.kind = wiz::RecordKind::kFolderAside;
    aside.path = Path("data\\");
    aside.aside = PlantedKeptFolder();
    lines.push_back(aside);
    wiz::RecordLine done;
    done.kind = wiz::RecordKind::kDone;
    lines.push_back(done);
    std::string record, seal;
    for (const wiz::RecordLine& line : lines) {
      const std::optional<std::string> encoded = wiz::EncodeRecordLine(line);
      ASSERT_TRUE(encoded);
      record += *encoded;
      if (line.kind == wiz::RecordKind::kBegin || line.kind == wiz::RecordKind::kFolderAside) seal += *encoded;
    }
    ASSERT_TRUE(drv::MakeFolders(PlantedKeptFolder()));
    ASSERT_TRUE(drv::WriteFile(PlantedKeptFolder() + systemFile_, "a DLL another program wants in the system folder\r\n"));
    ASSERT_TRUE(drv::WriteFile(Dest() + wiz::SealFileName(begin.token), seal));
    ASSERT_TRUE(MakeHostLink(Path("data"), SystemFolder()));
    ASSERT_EQ(GetFileAttributesA(Path("data").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, DWORD{FILE_ATTRIBUTE_REPARSE_POINT});
    ASSERT_TRUE(drv::WriteFile(medium.temporary() + kRecordName, record));
  }
  std::string PlantedKeptFolder() const { return Path("~dvkept01234567_1.tmp\\"); }

  Machine Now(const FILETIME& rowBegan) const { return MachineNow(programs_.path(), systemFile_, rowBegan); }

  // Waits until the entry at `inDest` is being written.
  bool CaughtWriting(const std::string& inDest, const Session& s) const {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kWaitMs && !s.WizardEnded(0)) {
      const uint64_t size = SizeOf(Path(inDest)).value_or(0);
      if (size > 4096 && size < kBig) return true;
    }
    return false;
  }

  // Runs the wizard to the row's ending; gives what the user was told there.
  std::string Drive(const Row& row, const Medium& medium) {
    if (row.before == Before::kPlantedLinkedMerge) {
      return ExpectUndoneAtNextStart(medium, "An earlier installation ended, but Setup could not clear away all it "
                                             "had kept aside.\rCould not be undone:\r");
    }
    if (row.ending == Ending::kNextStart) {
      return ExpectUndoneAtNextStart(medium, "Setup found the record of an earlier installation that did not finish, "
                                             "but cannot trust it");
    }
    std::unique_ptr<Session> beside;  // the second wizard
    auto s = Session::Direct(medium);
    HWND browse = s->ToDestinationWindow();
    if (!browse) return "<no destination window>";
    HWND cancel = drv::FindChild(browse, "Button", "Cancel");  // found while the wizard answers
    HWND besideBrowse = nullptr;
    if (row.ending == Ending::kSecondWizard || row.ending == Ending::kSecondInstall) {
      beside = Session::Direct(medium);
      besideBrowse = beside->ToDestinationWindow();
      if (!besideBrowse) return "<no destination window in the second wizard>";
    }
    if (row.typed == Typed::kSecondDriveName) {
      // The other name reaches the very folder, and its text is another.
      const std::string other = UnderSecondDriveName(programs_.path());
      EXPECT_NE(other.substr(0, 3), programs_.path().substr(0, 3)) << other;
      EXPECT_TRUE(drv::WriteFile(other + "same folder.txt", "x"));
      EXPECT_TRUE(drv::PathExists(programs_.path() + "same folder.txt")) << other << " is not " << programs_.path();
      DeleteFileA((programs_.path() + "same folder.txt").c_str());
    }
    if (row.typed != Typed::kAsOffered) TypeInto(DestBox(browse), TypedDest(row.typed));
    if (!s->InstallConfirmed(browse)) return "<no confirmation>";
    switch (row.ending) {
      case Ending::kCancelAt30: {
        if (!CaughtWriting(kThirty, *s)) return "<never caught 30 %>";
        return CancelledWithYes(*s, cancel);
      }
      case Ending::kComplete: {
        std::optional<drv::MessageBoxInfo> closing = s->Box("SETUP");
        if (!closing) return "<no closing message>";
        Answer(*closing, "OK");
        EXPECT_TRUE(s->WizardEnded()) << "the wizard did not end after its closing message";
        return closing->text;
      }
      case Ending::kKillAt50:
        if (!CaughtWriting(kFifty, *s)) return "<never caught 50 %>";
        s->KillWizard();
        s.reset();
        return ExpectUndoneAtNextStart(medium);
      case Ending::kEditAfterKillAt50:
        if (!CaughtWriting(kFifty, *s)) return "<never caught 50 %>";
        s->KillWizard();
        s.reset();
        EXPECT_TRUE(drv::WriteFile(Path(kEdited), "part 10\r\nand the user's own line\r\n"));
        return ExpectUndoneAtNextStart(medium);
      case Ending::kSecondWizard: {
        if (!CaughtWriting(kFifty, *s)) return "<never caught 50 %>";
        s->KillWizard();
        if (!beside->InstallConfirmed(besideBrowse)) return "<no confirmation in the second wizard>";
        std::optional<drv::MessageBoxInfo> undone = beside->Box("SETUP");
        if (!undone) return "<nothing said of the killed wizard's installation>";
        std::string told = undone->text;
        Answer(*undone, "OK");
        std::optional<drv::MessageBoxInfo> closing = beside->Box("SETUP");
        if (!closing) return told + "\n<no closing message>";
        Answer(*closing, "OK");
        EXPECT_TRUE(beside->WizardEnded()) << "the second wizard did not end after its closing message";
        return told + "\n" + closing->text;
      }
      case Ending::kSecondInstall: {
        // The first wizard holds its record while it waits for the answer.
        HWND prompt = s->Window(kFileExistsCaption);
        if (!prompt) return "<no question about the shared file>";
        if (!beside->InstallConfirmed(besideBrowse)) return "<no confirmation in the second wizard>";
        std::optional<drv::MessageBoxInfo> refused = beside->Box("Cannot install!");
        if (!refused) return "<the second installation was not refused>";
        std::string told = refused->text;
        Answer(*refused, "OK");
        EXPECT_TRUE(beside->Window(kBrowseCaption)) << "the second wizard's destination window did not stay";
        drv::PressButton(prompt, "Yes");
        std::optional<drv::MessageBoxInfo> closing = s->Box("SETUP");
        if (!closing) return told + "\n<no closing message>";
        Answer(*closing, "OK");
        EXPECT_TRUE(s->WizardEnded()) << "the wizard did not end after its closing message";
        return told + "\n" + closing->text;
      }
      case Ending::kYesToAllThenCancel:
      case Ending::kKeptRemovedThenCancel: {
        if (row.ending == Ending::kYesToAllThenCancel) {
          HWND prompt = s->Window(kFileExistsCaption);
          if (!prompt) return "<no question about the shared file>";
          // Another program writes the second shared file meanwhile.
          EXPECT_TRUE(drv::WriteFile(SystemFolder() + laterFile_, "another program's shared file\r\n"));
          drv::PressButton(prompt, "Yes to All");
        }
        if (!CaughtWriting(kThirty, *s)) return "<never caught 30 %>";
        if (row.ending == Ending::kKeptRemovedThenCancel) {
          // The kept copy of first.bin, the one kept file beside it.
          std::vector<std::string> keptFiles;
          for (const std::string& name : drv::ListFolder(Dest())) {
            if (name.rfind("~dvkept", 0) == 0 && !drv::IsFolder(Path(name))) keptFiles.push_back(name);
          }
          EXPECT_EQ(keptFiles.size(), 1u);
          for (const std::string& name : keptFiles) EXPECT_TRUE(DeleteFileA(Path(name).c_str())) << name;
          keptFirst_ = keptFiles.empty() ? "<none>" : Path(keptFiles[0]);
        }
        return CancelledWithYes(*s, cancel);
      }
      case Ending::kNextStart: break;
    }
    return {};
  }

  // What the user must have been told, in full or in part.
  void ExpectTold(const Row& row, const std::string& told, const Medium& medium) const {
    const std::string cancelQuestion = "Installation is not complete! Are you sure you want to cancel?";
    const std::string undone = "An earlier installation did not finish. Setup has undone it: ";
    const auto has = [&](const std::string& part) { EXPECT_NE(told.find(part), std::string::npos) << part << "\nin:\n" << told; };
    switch (row.ending) {
      case Ending::kNextStart:
        if (row.before == Before::kPlantedLinkedMerge) {
          has("\r" + PlantedKeptFolder() + " (nothing is moved into " + Path("data\\") +
              ": a link or junction is there now)");
          const std::string log = drv::ReadFile(UndoneLogPath(medium)).value_or("<no log>");
          EXPECT_NE(log.find("not undone " + PlantedKeptFolder() + " (nothing is moved into"), std::string::npos) << log;
          return;
        }
        has("Setup found the record of an earlier installation that did not finish, but cannot trust it (no change in "
            "it is confirmed by the seals the installation leaves): nothing was undone.\rCould not be undone:\r");
        has("\r" + Dest().substr(0, 3) + ": not a folder it may write (not acted on)");
        has("\r" + UserFile() + ": outside the installation's folders (not acted on)");
        has("\r" + SystemFolder() + systemFile_ + ": not in the seal the installation left in " + SystemFolder() +
            " (not acted on)");
        // And in the log of the undo.
        for (const std::string& refused : {UserFile() + ": outside the installation's folders",
                                           SystemFolder() + systemFile_ + ": not in the seal"}) {
          const std::string log = drv::ReadFile(UndoneLogPath(medium)).value_or("<no log>");
          EXPECT_NE(log.find("not undone " + refused), std::string::npos) << refused << "\nin:\n" << log;
        }
        return;
      case Ending::kCancelAt30:
      case Ending::kYesToAllThenCancel: EXPECT_EQ(told, cancelQuestion); return;
      case Ending::kKeptRemovedThenCancel: {
        // Named as not put back, in the message and in the log.
        const std::string notBack = Path("first.bin") + " (not put back: its earlier file, kept as " + keptFirst_ +
                                    ", is gone (another program removed it); the installation's file stays)";
        has(cancelQuestion + "\nSetup has undone the installation as far as it could: ");
        has("\rCould not be undone:\r" + notBack + "\rThe log is ");
        const std::string logPath = told.substr(told.rfind("The log is ") + 11);
        const std::string log = drv::ReadFile(logPath).value_or("<no log at " + logPath + ">");
        EXPECT_NE(log.find("not undone " + notBack), std::string::npos) << log;
        return;
      }
      case Ending::kComplete:
        if (row.before == Before::kEarlierProgram || row.before == Before::kAliasedProgram) {
          const std::string entry = row.before == Before::kEarlierProgram ? kDotEntry : AliasEntry();
          EXPECT_EQ(told, "Setup Not Complete!!!\r1 file was not installed:\r" + entry + "\rThe log is " +
                              Path("install.log"));
        } else if (row.before == Before::kUserFileWhereFolderGoes) {
          // Both kept, and the user's file named where it is.
          EXPECT_EQ(told, "Setup Not Complete!!!\r1 earlier file stays where it was kept aside:\r" + KeptFolder() +
                              "x\rThe log is " + Path("install.log"));
          const std::string log = drv::ReadFile(Path("install.log")).value_or("<no log>");
          EXPECT_NE(log.find(KeptFolder() + "x (kept aside with its folder: a folder is at " + Path(kUserX) +
                             " now: both are kept)"),
                    std::string::npos)
              << log;
        } else {
          EXPECT_EQ(told, "Setup Complete!!!");
        }
        return;
      case Ending::kKillAt50:
        has(undone);
        EXPECT_EQ(told.find("Could not be undone"), std::string::npos) << told;
        return;
      case Ending::kEditAfterKillAt50:
        has(undone);
        has("\rCould not be undone:\r");
        has("\r" + Path(kEdited) + " (changed since the installation wrote it, so it stays)");
        return;
      case Ending::kSecondWizard:
        has(undone);
        EXPECT_EQ(told.find("Could not be undone"), std::string::npos) << told;
        EXPECT_EQ(told.substr(told.rfind('\n') + 1), "Setup Complete!!!");
        return;
      case Ending::kSecondInstall:
        EXPECT_EQ(told, "Another installation is running!\rPlease wait until it has finished, then press Install! again.\n"
                        "Setup Complete!!!");
        return;
    }
  }

  // The entries of the destination's parent a completed installation may
  // have written (and so changed).
  std::vector<std::string> Installed(const Row& row) const {
    std::vector<std::string> written = {"Dravik2\\first.bin ", "Dravik2\\data\\part", "Dravik2\\data\\thirty.bin ",
                                        "Dravik2\\data\\fifty.bin ", "Dravik2\\data attributes", "Dravik2 attributes "};
    // Its log, beside the user's own or in its place.
    written.push_back(row.before == Before::kUserLog ? "Dravik2\\install (2).log " : "Dravik2\\install.log ");
    if (row.before == Before::kLongPathFile) written.push_back("Dravik2\\" + LongFile() + " ");
    return written;
  }

  // The folder the earlier data\ was set aside to, ending in "\\"; "" when there is none.
  std::string KeptFolder() const {
    for (const std::string& name : drv::ListFolder(Dest())) {
      if (name.rfind("~dvkept", 0) == 0) return Path(name + "\\");
    }
    return {};
  }

  drv::TempFolder programs_{"dvprograms"};
  // The planted record's system file, and the shared file the first wizard asks about.
  const std::string systemFile_ = UniqueSharedName("safety");
  // The second shared file, which another program writes during the installation.
  const std::string laterFile_ = UniqueSharedName("safetylater");
  const std::string firstFile_ = UniqueSharedName("safetyfirst");
  std::string keptFirst_;  // where first.bin was kept, in the row that removes it
};

TEST_F(UndoSafety, TheUndoNeverHarmsWhatTheInstallationDidNotMake) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    drv::RemoveTree(programs_.path() + "Dravik2");
    drv::RemoveTree(programs_.path() + "Documents");
    RemoveDesktopShortcuts();
    Place(row.before);
    if (HasFatalFailure()) return;
    Medium medium(Plan(row));
    if (row.before == Before::kPlantedRecord) Plant(medium);
    if (row.before == Before::kPlantedLinkedMerge) PlantLinkedMerge(medium);
    if (HasFatalFailure()) return;
    // The first wizard is held by its question about this file.
    if (row.ending == Ending::kSecondInstall || row.before == Before::kSharedFileAppears) {
      medium.PlaceInSystemFolder(systemFile_, "the shared file as it was\r\n");
    }
    if (row.before == Before::kSharedFileAppears) {
      medium.CleanUpSystemFile(laterFile_);
      medium.CleanUpSystemFile(firstFile_);
    }
    Sleep(20);  // what the installation writes is younger than all of this
    FILETIME rowBegan{};
    GetSystemTimeAsFileTime(&rowBegan);
    const Machine before = Now(rowBegan);

    const std::string told = Drive(row, medium);
    ExpectTold(row, told, medium);
    if (row.before == Before::kPlantedLinkedMerge) {
      // Nothing went through the link; only the seal, read and checked, is gone.
      Machine after = Now(rowBegan);
      EXPECT_EQ(after.system, before.system);
      EXPECT_FALSE(drv::PathExists(SystemFolder() + systemFile_));
      EXPECT_EQ(after.desktop, before.desktop);
      EXPECT_EQ(Without(after.parent, {"Dravik2\\~dvseal"}), Without(before.parent, {"Dravik2\\~dvseal"}));
      EXPECT_TRUE(RemoveHostLink(Path("data")));
      DeleteFileA((SystemFolder() + systemFile_).c_str());
      continue;
    }

    Machine after = Now(rowBegan);
    if (row.before == Before::kUserFileWhereFolderGoes) {
      // The user's file, as it was, in the kept folder; the folder the archive names in its place.
      const std::string keptFolder = KeptFolder();
      ASSERT_FALSE(keptFolder.empty()) << "the user's data\\x is nowhere";
      const std::string kept = keptFolder.substr(programs_.path().size());
      const auto userLine = [&](const std::vector<std::string>& lines, const std::string& prefix) {
        const auto found = std::find_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
        return found == lines.end() ? std::string("<none>") : found->substr(prefix.size());
      };
      EXPECT_EQ(userLine(after.parent, kept + "x "), userLine(before.parent, "Dravik2\\data\\x "));
      EXPECT_EQ(drv::ListFolder(keptFolder), std::vector<std::string>{"x"});
      EXPECT_TRUE(drv::IsFolder(Path(kUserX)));
      after.parent = Without(after.parent, {kept.substr(0, kept.size() - 1) + " ", kept, "Dravik2\\data\\x "});
      Machine was = before;
      was.parent = Without(was.parent, {"Dravik2\\data\\x "});
      EXPECT_EQ(Without(after.parent, Installed(row)), Without(was.parent, Installed(row)));
      EXPECT_EQ(after.system, before.system);
      EXPECT_EQ(Without(after.desktop, {"Dravik2.lnk ", "Ambrel2.lnk "}), Without(before.desktop, {"Dravik2.lnk ", "Ambrel2.lnk "}));
      continue;
    }
    EXPECT_EQ(WizardLeftovers(after.parent), std::vector<std::string>{});
    EXPECT_EQ(WizardLeftovers(after.system), std::vector<std::string>{});
    EXPECT_EQ(WizardLeftovers(after.desktop), std::vector<std::string>{});
    if (row.before == Before::kSharedFileAppears) {
      // The other program's file stays as it wrote it; the first shared file is back.
      EXPECT_EQ(Without(after.system, {laterFile_ + " "}), before.system);
      EXPECT_EQ(drv::ReadFile(SystemFolder() + laterFile_), std::optional<std::string>("another program's shared file\r\n"));
      EXPECT_EQ(drv::ReadFile(SystemFolder() + systemFile_), std::optional<std::string>("the shared file as it was\r\n"));
    } else if (row.ending == Ending::kSecondInstall) {
      EXPECT_EQ(Without(after.system, {systemFile_ + " "}), Without(before.system, {systemFile_ + " "}));
      EXPECT_EQ(drv::ReadFile(SystemFolder() + systemFile_), std::optional<std::string>("the new shared file\r\n"));
    } else {
      EXPECT_EQ(after.system, before.system);
    }
    const bool completed =
        row.ending == Ending::kComplete || row.ending == Ending::kSecondWizard || row.ending == Ending::kSecondInstall;
    if (row.ending == Ending::kKeptRemovedThenCancel) {
      // Only first.bin differs: the installation's, since the earlier one is gone.
      const std::vector<std::string> first = {"Dravik2\\first.bin ", "Dravik2\\install.log "};
      EXPECT_EQ(Without(after.parent, first), Without(before.parent, first));
      EXPECT_EQ(drv::ReadFile(Path("first.bin")), std::optional<std::string>("first.bin of the archive\r\n"));
      EXPECT_EQ(after.desktop, before.desktop);
      continue;
    }
    if (!completed && row.ending != Ending::kEditAfterKillAt50) {
      EXPECT_EQ(after.parent, before.parent);
      EXPECT_EQ(after.desktop, before.desktop);
      continue;
    }
    const std::vector<std::string> shortcuts = {"Dravik2.lnk ", "Ambrel2.lnk "};
    EXPECT_EQ(Without(after.desktop, shortcuts), Without(before.desktop, shortcuts));
    if (row.ending == Ending::kEditAfterKillAt50) {
      // Only the edited file stays, and the folders that hold it.
      EXPECT_EQ(Without(after.parent, {"Dravik2"}), before.parent);
      EXPECT_EQ(drv::ListFolder(Dest()), std::vector<std::string>{"data"});
      EXPECT_EQ(drv::ListFolder(Path("data\\")), std::vector<std::string>{"part10.txt"});
      EXPECT_EQ(drv::ReadFile(Path(kEdited)), std::optional<std::string>("part 10\r\nand the user's own line\r\n"));
      continue;
    }
    // Whatever was there and the installation does not write is as it was.
    EXPECT_EQ(Without(after.parent, Installed(row)), Without(before.parent, Installed(row)));
    EXPECT_EQ(SizeOf(Path(kFifty)), std::optional<uint64_t>(kBig));
    // The long entry replaced the earlier file, whose kept copy went at the end.
    if (row.before == Before::kLongPathFile) {
      const std::string log = drv::ReadFile(Path("install.log")).value_or("<no log>");
      EXPECT_NE(log.find("replaced   " + Path(LongFile()) + "\r\n"), std::string::npos) << log;
      EXPECT_EQ(drv::ReadFile(Path(LongFile())), std::optional<std::string>("the archive's a.txt\r\n"));
    }
    if (row.before == Before::kUserLog) {
      EXPECT_EQ(drv::ReadFile(Path("install (2).log")).value_or("").rfind("Dravik2 installation\r\n", 0), 0u);
    }
  }
}

}  // namespace
}  // namespace e2e
