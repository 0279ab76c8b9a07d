// The file steps' engine over the system's calls (win_file_steps.h), under
// Wine: a replaced file kept and put back or removed, a record left by a
// kill settled at the next start, a folder that is not the checked one any
// more never written into, identities read from handles.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "driver.h"
#include "file_steps.h"
#include "small_drive.h"
#include "win_file_steps.h"
#include "zip_builder.h"

namespace {

using steps::Failure;

struct Journal final : steps::Journal {
  std::vector<steps::Line> lines;
  bool Append(const steps::Line& line) override {
    lines.push_back(line);
    return true;
  }
};

// Names of the installation's own left anywhere below `folder`.
std::vector<std::string> OwnNamesBelow(const std::string& folder) {
  std::vector<std::string> found;
  drv::WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& entry) {
    if (std::string(entry.cFileName).rfind("~dv", 0) == 0) found.push_back(relative);
  });
  return found;
}

struct EndCase {
  bool finish;
  const char* userFileAfter;  // content of a.txt
  bool subFolderAfter;
};

TEST(WinFileSteps, AReplacedFileIsKeptThenPutBackOrRemoved) {
  const EndCase cases[] = {{false, "user's a", false}, {true, "ours", true}};
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.finish ? "normal end" : "cancel");
    drv::TempFolder dest;
    ASSERT_TRUE(drv::WriteFile(dest / "a.txt", "user's a"));
    // A read-only file of the user's is kept and removed all the same.
    ASSERT_TRUE(SetFileAttributesA((dest / "a.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    winfile::FileStepsSystem fs;
    Journal journal;
    steps::Installation installation(fs, journal, "W1");
    const int top = installation.Folder(dest.path(), {});
    const int sub = installation.Folder(dest.path(), {"sub"});
    ASSERT_GE(top, 0);
    ASSERT_GE(sub, 0);
    EXPECT_EQ(installation.PlaceFile(top, "A.TXT", "ours"), Failure::kNone);
    EXPECT_EQ(installation.PlaceFile(sub, "b.txt", "ours b"), Failure::kNone);
    const steps::Report report = c.finish ? installation.Finish() : installation.Cancel();
    EXPECT_TRUE(report.unsettled.empty());
    EXPECT_EQ(drv::ReadFile(dest / "a.txt").value_or("<none>"), c.userFileAfter);
    EXPECT_EQ(drv::IsFolder(dest / "sub"), c.subFolderAfter);
    EXPECT_EQ(OwnNamesBelow(dest.path()), std::vector<std::string>{});
    if (!c.finish) {
      // Back under its own name, as the folder held it.
      EXPECT_EQ(drv::ListFolder(dest.path()), std::vector<std::string>{"a.txt"});
      ASSERT_EQ(report.told.size(), 1u);
      EXPECT_EQ(report.told[0].told, steps::Told::kPutBack);
    }
  }
}

TEST(WinFileSteps, ARecordLeftByAKillIsSettledAtTheNextStart) {
  drv::TempFolder dest;
  ASSERT_TRUE(drv::WriteFile(dest / "a.txt", "user's a"));
  Journal journal;
  {
    winfile::FileStepsSystem fs;
    steps::Installation installation(fs, journal, "W2");
    const int top = installation.Folder(dest.path(), {});
    EXPECT_EQ(installation.PlaceFile(top, "a.txt", "ours"), Failure::kNone);
    const int deep = installation.Folder(dest.path(), {"deep", "er"});
    ASSERT_GE(deep, 0);
    EXPECT_EQ(installation.PlaceFile(deep, "small.txt", "whole"), Failure::kNone);
  }
  // The kill came while the next entry was being written: its line is in
  // the record, the file cut short under the name it was written under.
  steps::Line begun = journal.lines.back();
  begun.kind = steps::LineKind::kFileBegun;
  begun.entry += 1;
  begun.name = "big.dat";
  begun.temp = "~dvnewW2_99.tmp";
  journal.lines.push_back(begun);
  ASSERT_TRUE(drv::WriteFile(dest / "deep\\er\\~dvnewW2_99.tmp", "cut sh"));

  winfile::FileStepsSystem next;
  const steps::Report report = steps::Settle(next, journal.lines);
  EXPECT_TRUE(report.unsettled.empty());
  EXPECT_EQ(drv::ListFolder(dest.path()), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(drv::ReadFile(dest / "a.txt").value_or("<none>"), "user's a");
}

TEST(WinFileSteps, AFolderThatIsNotTheCheckedOneIsNeverWrittenInto) {
  drv::TempFolder dest;
  winfile::FileStepsSystem fs;
  Journal journal;
  steps::Installation installation(fs, journal, "W3");
  const int sub = installation.Folder(dest.path(), {"p", "sub"});
  ASSERT_GE(sub, 0);
  // Another program moves the folder's parent away and puts another folder
  // of that name in its place. Windows refuses to move a folder while a
  // folder below it is held open; Wine moves it.
  const bool moved = MoveFileExA((dest / "p").c_str(), (dest / "moved").c_str(), 0) != 0;
  std::printf("the system %s the move\n", moved ? "made" : "refused");
  if (moved) {
    ASSERT_TRUE(drv::MakeFolders(dest / "p\\sub"));
    EXPECT_EQ(installation.PlaceFile(sub, "a.txt", "ours"), Failure::kNotChecked);
    EXPECT_EQ(drv::ListFolder(dest / "p\\sub"), std::vector<std::string>{});
    EXPECT_EQ(drv::ListFolder(dest / "moved\\sub"), std::vector<std::string>{});
  } else {
    EXPECT_EQ(installation.PlaceFile(sub, "a.txt", "ours"), Failure::kNone);
  }
  const steps::Report report = installation.Cancel();
  EXPECT_TRUE(report.unsettled.empty());
}

TEST(WinFileSteps, AFolderIsKnownByItsVolumeAndNumberWhateverItsSpelling) {
  drv::TempFolder dest;
  ASSERT_TRUE(drv::MakeFolders(dest / "Sub"));
  winfile::FileStepsSystem fs;
  const steps::Opened plain = fs.OpenRoot(dest / "Sub");
  std::string other = dest / "x\\..\\.\\sUB\\";
  const steps::Opened spelled = fs.OpenRoot(other);
  ASSERT_EQ(plain.failure, Failure::kNone);
  ASSERT_EQ(spelled.failure, Failure::kNone);
  EXPECT_EQ(plain.folder->Id(), spelled.folder->Id());
  const steps::Opened top = fs.OpenRoot(dest.path());
  ASSERT_EQ(top.failure, Failure::kNone);
  EXPECT_FALSE(top.folder->Id() == plain.folder->Id());
  // A file is no folder to act in.
  ASSERT_TRUE(drv::WriteFile(dest / "f.txt", "x"));
  EXPECT_EQ(fs.OpenRoot(dest / "f.txt").failure, Failure::kNotChecked);
  EXPECT_EQ(top.folder->OpenChild("f.txt").failure, Failure::kNotChecked);
  EXPECT_EQ(top.folder->OpenChild("none").failure, Failure::kMissing);
}

// Another program, from the host's side: moves `name` out of `dest` into
// `elsewhere` and puts a host symbolic link to it in its place, or (nothing
// to move) links `name` to `elsewhere` itself.
bool LinkFromTheHost(const drv::TempFolder& dest, const std::string& name, const drv::TempFolder& elsewhere,
                     bool move) {
  const std::string at = drv::HostPathOf(dest / name);
  const std::string to = move ? drv::HostPathOf(elsewhere / name) : drv::HostPathOf(elsewhere.path());
  if (at.empty() || to.empty()) return false;
  const std::string link = "ln -s '" + to + "' '" + at + "'";
  return drv::RunOnHost(move ? "mv '" + at + "' '" + to + "' && " + link : link);
}

enum class Swapped { kFolderBeforeItsVisit, kFolderOnTheWay, kInstalledFile };
struct LinkCase {
  const char* what;
  Swapped swapped;
};

// Under Wine a host's symbolic link, opened as itself, is followed and shows
// no reparse point through the handle: the engine must know it all the same.
TEST(WinFileSteps, NothingIsWrittenRenamedOrRemovedThroughAHostsLink) {
  if (drv::HostPathOf(drv::ProgramFolder()).empty()) GTEST_SKIP() << "not under Wine: no host to make a link on";
  const LinkCase cases[] = {
      {"a folder's name is a link before it is visited", Swapped::kFolderBeforeItsVisit},
      {"a folder on the way is moved and a link put in its place", Swapped::kFolderOnTheWay},
      {"an installed file is moved and a link put in its place", Swapped::kInstalledFile},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.what);
    drv::TempFolder dest;
    drv::TempFolder elsewhere;  // the system folder, say
    ASSERT_TRUE(drv::WriteFile(elsewhere / "system.dll", "the system's"));
    winfile::FileStepsSystem fs;
    Journal journal;
    steps::Installation installation(fs, journal, "W4");
    const int top = installation.Folder(dest.path(), {});
    ASSERT_GE(top, 0);
    std::vector<std::string> before;
    bool refused = true;
    switch (c.swapped) {
      case Swapped::kFolderBeforeItsVisit: {
        ASSERT_TRUE(LinkFromTheHost(dest, "sub", elsewhere, false));
        before = drv::TreeSnapshot(elsewhere.path());
        const int sub = installation.Folder(dest.path(), {"sub"});
        refused = sub < 0 || installation.PlaceFile(sub, "system.dll", "ours") != Failure::kNone;
        break;
      }
      case Swapped::kFolderOnTheWay: {
        const int sub = installation.Folder(dest.path(), {"p", "sub"});
        ASSERT_GE(sub, 0);
        ASSERT_TRUE(drv::WriteFile(dest / "p\\sub\\u.txt", "user's u"));
        ASSERT_EQ(installation.PlaceFile(sub, "u.txt", "ours u"), Failure::kNone);
        ASSERT_TRUE(LinkFromTheHost(dest, "p", elsewhere, true));
        before = drv::TreeSnapshot(elsewhere.path());
        refused = installation.PlaceFile(sub, "a.txt", "ours a") != Failure::kNone;
        break;
      }
      case Swapped::kInstalledFile:
        ASSERT_EQ(installation.PlaceFile(top, "a.txt", "ours a"), Failure::kNone);
        ASSERT_TRUE(LinkFromTheHost(dest, "a.txt", elsewhere, true));
        before = drv::TreeSnapshot(elsewhere.path());
        break;
    }
    EXPECT_TRUE(refused);
    installation.Cancel();
    // What the link leads to is as it was: nothing written, renamed or
    // removed there, not even what the installation made.
    EXPECT_EQ(drv::TreeSnapshot(elsewhere.path()), before);
    // The link itself is known as one by the rule the undo uses too.
    const std::string linked = dest / (c.swapped == Swapped::kFolderBeforeItsVisit ? "sub"
                                       : c.swapped == Swapped::kFolderOnTheWay     ? "p"
                                                                                   : "a.txt");
    EXPECT_EQ(winfile::LookAtItself(linked).kind, steps::Kind::kLink);
    EXPECT_FALSE(winfile::ReachedAsItself(linked));
  }
}

// One call of the interface on a folder, as a row of a table.
struct FolderCall {
  const char* what;
  std::function<Failure(steps::Folder&)> call;
};

// The calls that change something, each on names the folder holds ("a.txt")
// or does not ("n.txt").
std::vector<FolderCall> ChangingCalls() {
  const steps::Writer writer = [](const std::string& path) {
    return drv::WriteFile(path, "written") ? Failure::kNone : Failure::kOther;
  };
  return {
      {"CreateNew", [](steps::Folder& f) {
         steps::Written written;
         return f.CreateNew("n.txt", "ours", written);
       }},
      {"MakeChild", [](steps::Folder& f) { return f.MakeChild("n.txt"); }},
      {"CreateWritten", [writer](steps::Folder& f) {
         steps::Written written;
         return f.CreateWritten("n.txt", writer, written);
       }},
      {"RenameNew", [](steps::Folder& f) { return f.RenameNew("a.txt", "n.txt"); }},
      {"Remove", [](steps::Folder& f) { return f.Remove("a.txt", steps::Expect{steps::Kind::kFile, true, {}}); }},
  };
}

// A folder held by the engine, moved away by another program and another
// put at its path with the same names in it: every call acts in the folder
// that was checked, or is refused; none acts at the path's new occupant.
// Windows refuses the move while the folder is held; Wine makes it.
TEST(WinFileSteps, AFolderMovedAwayUnderItsHandleIsActedInOrRefusedNeverAtItsNewOccupant) {
  for (const FolderCall& c : ChangingCalls()) {
    SCOPED_TRACE(c.what);
    drv::TempFolder dest;
    ASSERT_TRUE(drv::MakeFolders(dest / "p\\sub"));
    ASSERT_TRUE(drv::WriteFile(dest / "p\\sub\\a.txt", "checked a"));
    winfile::FileStepsSystem fs;
    const steps::Opened sub = fs.OpenRoot(dest / "p\\sub");
    ASSERT_EQ(sub.failure, Failure::kNone);
    const bool moved = MoveFileExA((dest / "p").c_str(), (dest / "moved").c_str(), 0) != 0;
    std::printf("the system %s the move\n", moved ? "made" : "refused");
    if (!moved) {
      EXPECT_EQ(c.call(*sub.folder), Failure::kNone);
      continue;
    }
    ASSERT_TRUE(drv::MakeFolders(dest / "p\\sub"));
    ASSERT_TRUE(drv::WriteFile(dest / "p\\sub\\a.txt", "occupant's a"));
    const std::vector<std::string> occupant = drv::TreeSnapshot(dest / "p");
    const std::vector<std::string> checked = drv::TreeSnapshot(dest / "moved");
    const Failure failure = c.call(*sub.folder);
    EXPECT_EQ(drv::TreeSnapshot(dest / "p"), occupant);
    // Acted in the checked folder, or nothing changed there either.
    EXPECT_EQ(drv::TreeSnapshot(dest / "moved") != checked, failure == Failure::kNone);
    // A look answers for the checked folder's file, never the occupant's.
    const steps::Looked looked = sub.folder->Look("a.txt");
    const steps::Looked occupants = winfile::LookAtItself(dest / "p\\sub\\a.txt");
    ASSERT_EQ(occupants.kind, steps::Kind::kFile);
    if (looked.failure == Failure::kNone && looked.kind == steps::Kind::kFile) {
      EXPECT_FALSE(looked.stamp == occupants.stamp);
      EXPECT_EQ(looked.stamp.size, std::string("checked a").size());
    }
  }
}

// Another program puts a host's link at a name between two calls of the
// engine (a file of the user's or the engine's new file replaced by a link
// to a file of the system's, a folder by a link to a folder): no call
// follows it, moves what it leads to, or removes that.
TEST(WinFileSteps, ALinkPutAtANameBetweenTwoCallsIsNeitherFollowedMovedNorRemovedThrough) {
  if (drv::HostPathOf(drv::ProgramFolder()).empty()) GTEST_SKIP() << "not under Wine: no host to make a link on";
  struct Row {
    const char* what;
    const char* name;   // what the link takes the place of
    bool folder;        // a link to a folder, not to a file
    std::function<Failure(steps::Folder&)> call;
    Failure expected;
  };
  const Row rows[] = {
      {"a user's file set aside", "a.txt", false, [](steps::Folder& f) { return f.RenameNew("a.txt", "~dvkeptL_1.tmp"); },
       Failure::kNotChecked},
      {"the new file renamed to its name", "~dvnewL_0.tmp", false,
       [](steps::Folder& f) { return f.RenameNew("~dvnewL_0.tmp", "b.txt"); }, Failure::kNotChecked},
      {"the new file removed", "~dvnewL_0.tmp", false,
       [](steps::Folder& f) { return f.Remove("~dvnewL_0.tmp", steps::Expect{steps::Kind::kFile, true, {}}); },
       Failure::kChanged},
      {"a folder removed", "sub", true,
       [](steps::Folder& f) { return f.Remove("sub", steps::Expect{steps::Kind::kFolder, true, {}}); },
       Failure::kChanged},
      {"a folder opened", "sub", true, [](steps::Folder& f) { return f.OpenChild("sub").failure; }, Failure::kNotChecked},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    drv::TempFolder dest;
    drv::TempFolder elsewhere;  // the system folder, say
    ASSERT_TRUE(drv::WriteFile(elsewhere / "system.dll", "the system's"));
    ASSERT_TRUE(drv::MakeFolders(elsewhere / "inner"));
    winfile::FileStepsSystem fs;
    const steps::Opened top = fs.OpenRoot(dest.path());
    ASSERT_EQ(top.failure, Failure::kNone);
    // The first call sees what is there as itself.
    if (row.folder) {
      ASSERT_EQ(top.folder->MakeChild(row.name), Failure::kNone);
      EXPECT_EQ(top.folder->Look(row.name).kind, steps::Kind::kFolder);
    } else {
      steps::Written written;
      ASSERT_EQ(top.folder->CreateNew(row.name, "ours", written), Failure::kNone);
      written.file.reset();
      const steps::Looked looked = top.folder->Look(row.name);
      EXPECT_EQ(looked.kind, steps::Kind::kFile);
      EXPECT_EQ(looked.stamp, written.stamp);  // the stamp the handle that wrote it answered
    }
    // Then the name is a link, made from the host's side.
    const std::string at = drv::HostPathOf(dest / row.name);
    const std::string to = drv::HostPathOf(row.folder ? elsewhere / "inner" : elsewhere / "system.dll");
    ASSERT_FALSE(at.empty());
    ASSERT_TRUE(drv::RunOnHost("rm -rf '" + at + "' && ln -s '" + to + "' '" + at + "'"));
    const std::vector<std::string> before = drv::TreeSnapshot(elsewhere.path());
    EXPECT_EQ(top.folder->Look(row.name).kind, steps::Kind::kLink);
    EXPECT_EQ(row.call(*top.folder), row.expected);
    EXPECT_EQ(drv::TreeSnapshot(elsewhere.path()), before);
    EXPECT_EQ(drv::ListFolder(dest.path()), std::vector<std::string>{row.name});
  }
}

// A name is one entry of its folder: a name that is a path, or leads out of
// the folder, is refused by every call and changes nothing anywhere.
TEST(WinFileSteps, ANameIsOneEntryOfItsFolderNeverAPathOutOfIt) {
  const char* const names[] = {"..", ".", "..\\out.txt", "in\\a.txt", "in/a.txt", ""};
  for (const char* name : names) {
    SCOPED_TRACE(std::string("name \"") + name + "\"");
    drv::TempFolder parent;
    ASSERT_TRUE(drv::MakeFolders(parent / "dest\\in"));
    ASSERT_TRUE(drv::WriteFile(parent / "out.txt", "user's out"));
    ASSERT_TRUE(drv::WriteFile(parent / "dest\\in\\a.txt", "user's a"));
    const std::vector<std::string> before = drv::TreeSnapshot(parent.path());
    winfile::FileStepsSystem fs;
    const steps::Opened dest = fs.OpenRoot(parent / "dest");
    ASSERT_EQ(dest.failure, Failure::kNone);
    steps::Folder& folder = *dest.folder;
    steps::Written written;
    const steps::Writer writer = [](const std::string& path) {
      return drv::WriteFile(path, "written") ? Failure::kNone : Failure::kOther;
    };
    EXPECT_EQ(folder.OpenChild(name).failure, Failure::kNotChecked);
    EXPECT_EQ(folder.MakeChild(name), Failure::kNotChecked);
    EXPECT_EQ(folder.CreateNew(name, "ours", written), Failure::kNotChecked);
    EXPECT_EQ(folder.CreateWritten(name, writer, written), Failure::kNotChecked);
    ASSERT_EQ(folder.CreateNew("new.txt", "ours", written), Failure::kNone);
    EXPECT_EQ(written.file->RenameTo(name), Failure::kNotChecked);
    written.file.reset();
    ASSERT_TRUE(DeleteFileA((parent / "dest\\new.txt").c_str()));
    EXPECT_EQ(folder.RenameNew("in", name), Failure::kNotChecked);
    EXPECT_EQ(folder.RenameNew(name, "moved.txt"), Failure::kNotChecked);
    EXPECT_EQ(folder.Look(name).failure, Failure::kNotChecked);
    EXPECT_EQ(folder.Remove(name, steps::Expect{steps::Kind::kFile, true, {}}), Failure::kNotChecked);
    EXPECT_EQ(drv::TreeSnapshot(parent.path()), before);
  }
}

// The archive library's calls that place an entry.
class Dvzip {
 public:
  Dvzip() : module_(LoadLibraryA(DVZIP_DLL)) {
    if (!module_) return;
    open_ = reinterpret_cast<OpenCall>(reinterpret_cast<void*>(GetProcAddress(module_, "ZIPOpen")));
    extract_ = reinterpret_cast<ExtractCall>(reinterpret_cast<void*>(GetProcAddress(module_, "ZIPExtract")));
    close_ = reinterpret_cast<CloseCall>(reinterpret_cast<void*>(GetProcAddress(module_, "ZIPClose")));
  }
  ~Dvzip() {
    if (close_) close_();
    if (module_) FreeLibrary(module_);
  }
  Dvzip(const Dvzip&) = delete;
  Dvzip& operator=(const Dvzip&) = delete;
  bool Open(const std::string& path) { return open_ && extract_ && close_ && open_(path.c_str()) == 1; }
  // A writer for the engine: the entry extracted at the path it is given.
  steps::Writer Writer(const std::string& entry) {
    return [this, entry](const std::string& path) {
      return extract_(entry.c_str(), path.c_str()) == 1 ? Failure::kNone : Failure::kOther;
    };
  }

 private:
  using OpenCall = int32_t(__stdcall*)(const char*);
  using ExtractCall = int32_t(__stdcall*)(const char*, const char*);
  using CloseCall = int32_t(__stdcall*)();
  HMODULE module_;
  OpenCall open_ = nullptr;
  ExtractCall extract_ = nullptr;
  CloseCall close_ = nullptr;
};

TEST(WinFileSteps, TheArchiveLibraryWritesEachEntryAtTheEnginesOwnName) {
  const std::string big(300 * 1024, 'b');  // written provisional by the library
  for (const bool finish : {false, true}) {
    SCOPED_TRACE(finish ? "normal end" : "cancel");
    drv::TempFolder media;
    drv::TempFolder dest;
    ASSERT_TRUE(drv::WriteFile(media / "a.zip", testzip::MakeZip({{"a.txt", "ours a"}, {"data/big.dat", big}})));
    ASSERT_TRUE(drv::WriteFile(dest / "A.TXT", "user's a"));
    Dvzip dvzip;
    ASSERT_TRUE(dvzip.Open(media / "a.zip"));
    winfile::FileStepsSystem fs;
    Journal journal;
    steps::Installation installation(fs, journal, "5A1B2C3D");
    const int top = installation.Folder(dest.path(), {});
    const int data = installation.Folder(dest.path(), {"data"});
    ASSERT_GE(data, 0);
    EXPECT_EQ(installation.PlaceWritten(top, "a.txt", dvzip.Writer("a.txt")), Failure::kNone);
    EXPECT_EQ(installation.PlaceWritten(data, "big.dat", dvzip.Writer("data/big.dat")), Failure::kNone);
    // Each entry's stamp is the file the library wrote.
    int written = 0;
    for (const steps::Line& line : journal.lines) {
      if (line.kind != steps::LineKind::kFileWritten) continue;
      ++written;
      EXPECT_EQ(line.stamp.size, line.name == "a.txt" ? 6u : big.size()) << line.name;
    }
    EXPECT_EQ(written, 2);
    const steps::Report report = finish ? installation.Finish() : installation.Cancel();
    EXPECT_TRUE(report.unsettled.empty());
    EXPECT_EQ(drv::ReadFile(dest / "a.txt").value_or("<none>"), finish ? "ours a" : "user's a");
    EXPECT_EQ(drv::ReadFile(dest / "data\\big.dat").value_or("<none>") == big, finish);
    const std::vector<std::string> after =
        finish ? std::vector<std::string>{"a.txt", "data"} : std::vector<std::string>{"A.TXT"};
    EXPECT_EQ(drv::ListFolder(dest.path()), after);
    EXPECT_EQ(OwnNamesBelow(dest.path()), std::vector<std::string>{});
  }
}

// While a writer holds its new file, neither that file nor the folder it is
// written in can be removed or renamed by another program: a path given to
// the writer leads where the engine checked.
TEST(WinFileSteps, WhileAnEntryIsWrittenNeitherItNorItsFolderCanBeMoved) {
  drv::TempFolder dest;
  winfile::FileStepsSystem fs;
  Journal journal;
  steps::Installation installation(fs, journal, "5A1B2C3E");
  const int sub = installation.Folder(dest.path(), {"sub"});
  ASSERT_GE(sub, 0);
  bool ran = false;
  const steps::Writer writer = [&](const std::string& path) {
    ran = true;
    // As the archive library makes it: new, without sharing.
    drv::OwnedHandle file{CreateFileA(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                 nullptr)};
    if (!file) return Failure::kOther;
    EXPECT_FALSE(MoveFileExA((dest / "sub").c_str(), (dest / "moved").c_str(), 0));
    EXPECT_FALSE(DeleteFileA(path.c_str()));
    EXPECT_FALSE(MoveFileExA(path.c_str(), (dest / "sub\\stolen").c_str(), 0));
    DWORD wrote = 0;
    return WriteFile(file.get(), "ours", 4, &wrote, nullptr) && wrote == 4 ? Failure::kNone : Failure::kOther;
  };
  EXPECT_EQ(installation.PlaceWritten(sub, "a.txt", writer), Failure::kNone);
  EXPECT_TRUE(ran);
  EXPECT_EQ(drv::ListFolder(dest / "sub"), std::vector<std::string>{"a.txt"});
  // A name taken before the writer runs is refused without calling it.
  ASSERT_TRUE(drv::WriteFile(dest / "sub\\~dvnew5A1B2C3E_9.tmp", "planted"));
  steps::Opened opened = fs.OpenRoot(dest / "sub");
  ASSERT_EQ(opened.failure, Failure::kNone);
  steps::Written written;
  ran = false;
  EXPECT_EQ(opened.folder->CreateWritten("~dvnew5A1B2C3E_9.tmp", writer, written), Failure::kExists);
  EXPECT_FALSE(ran);
  EXPECT_EQ(drv::ReadFile(dest / "sub\\~dvnew5A1B2C3E_9.tmp").value_or("<none>"), "planted");
  opened.folder.reset();
  ASSERT_TRUE(DeleteFileA((dest / "sub\\~dvnew5A1B2C3E_9.tmp").c_str()));
  const steps::Report report = installation.Cancel();
  EXPECT_TRUE(report.unsettled.empty());
  EXPECT_EQ(drv::ListFolder(dest.path()), std::vector<std::string>{});
}

// A new file, written from bytes or by the archive library, stays held by
// the engine until it is renamed through that handle: no other program can
// write, rename or remove it meanwhile, its stamp is what the file shows,
// and its rename never replaces what holds the name.
TEST(WinFileSteps, ANewFileIsHeldUntilItIsRenamedThroughItsOwnHandle) {
  struct Row {
    const char* what;
    std::function<Failure(steps::Folder&, const std::string&, steps::Written&)> create;
  };
  const Row rows[] = {
      {"from bytes", [](steps::Folder& f, const std::string& name,
                        steps::Written& w) { return f.CreateNew(name, "ours", w); }},
      {"by the archive library's writer",
       [](steps::Folder& f, const std::string& name, steps::Written& w) {
         const steps::Writer writer = [](const std::string& path) {
           return drv::WriteFile(path, "ours") ? Failure::kNone : Failure::kOther;
         };
         return f.CreateWritten(name, writer, w);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    drv::TempFolder dest;
    ASSERT_TRUE(drv::WriteFile(dest / "a.txt", "user's a"));
    winfile::FileStepsSystem fs;
    const steps::Opened top = fs.OpenRoot(dest.path());
    ASSERT_EQ(top.failure, Failure::kNone);
    steps::Written written;
    ASSERT_EQ(row.create(*top.folder, "~dvnewH_0.tmp", written), Failure::kNone);
    ASSERT_TRUE(written.file);
    const std::string temp = dest / "~dvnewH_0.tmp";
    EXPECT_FALSE(DeleteFileA(temp.c_str()));
    EXPECT_FALSE(MoveFileExA(temp.c_str(), (dest / "stolen.txt").c_str(), 0));
    EXPECT_FALSE(drv::WriteFile(temp, "changed"));
    EXPECT_EQ(winfile::LookAtItself(temp).stamp, written.stamp);
    // A name taken stays as it was; a free one takes the very file written.
    EXPECT_EQ(written.file->RenameTo("A.TXT"), Failure::kExists);
    EXPECT_EQ(drv::ReadFile(dest / "a.txt").value_or("<none>"), "user's a");
    EXPECT_EQ(written.file->RenameTo("b.txt"), Failure::kNone);
    written.file.reset();
    EXPECT_EQ(drv::ReadFile(dest / "b.txt").value_or("<none>"), "ours");
    EXPECT_EQ(winfile::LookAtItself(dest / "b.txt").stamp, written.stamp);
    EXPECT_EQ(drv::ListFolder(dest.path()), (std::vector<std::string>{"a.txt", "b.txt"}));
  }
}

// A new file held while its folder is moved away under its handle (Wine
// lets a held folder's parent move; Windows refuses it) and another put at
// its path with the same name in it: its rename is refused, never made at
// the path's new occupant.
TEST(WinFileSteps, ANewFileInAFolderMovedAwayIsRenamedThereOrRefusedNeverAtItsNewOccupant) {
  drv::TempFolder dest;
  ASSERT_TRUE(drv::MakeFolders(dest / "p\\sub"));
  winfile::FileStepsSystem fs;
  const steps::Opened sub = fs.OpenRoot(dest / "p\\sub");
  ASSERT_EQ(sub.failure, Failure::kNone);
  steps::Written written;
  ASSERT_EQ(sub.folder->CreateNew("~dvnewM_0.tmp", "ours", written), Failure::kNone);
  const bool moved = MoveFileExA((dest / "p").c_str(), (dest / "moved").c_str(), 0) != 0;
  std::printf("the system %s the move\n", moved ? "made" : "refused");
  if (!moved) {
    EXPECT_EQ(written.file->RenameTo("a.txt"), Failure::kNone);
    return;
  }
  ASSERT_TRUE(drv::MakeFolders(dest / "p\\sub"));
  ASSERT_TRUE(drv::WriteFile(dest / "p\\sub\\~dvnewM_0.tmp", "occupant's"));
  const std::vector<std::string> occupant = drv::TreeSnapshot(dest / "p");
  const std::vector<std::string> checked = drv::TreeSnapshot(dest / "moved");
  const Failure failure = written.file->RenameTo("a.txt");
  EXPECT_EQ(drv::TreeSnapshot(dest / "p"), occupant);
  EXPECT_EQ(drv::TreeSnapshot(dest / "moved") != checked, failure == Failure::kNone);
}

}  // namespace

// A drive that is a volume of its own (under Wine: a host mount mapped to a
// letter): its root reached as "X:\", and a folder on it, are folders the
// installation starts from and makes its folders and files in.
TEST(WinFileSteps, ADrivesRootAndAFolderOnAMountedVolumeAreFoldersToInstallIn) {
  drv::SmallDrive drive(4096);
  if (!drive.ready()) GTEST_SKIP() << "no small drive: " << drive.why();
  ASSERT_TRUE(drv::MakeFolders(drive.root() + "Games\\"));
  const std::string roots[] = {drive.root(), drive.root() + "Games\\"};
  for (const std::string& root : roots) {
    SCOPED_TRACE(root);
    winfile::FileStepsSystem fs;
    Journal journal;
    steps::Installation installation(fs, journal, "M1");
    const int top = installation.Folder(root, {});
    const int sub = installation.Folder(root, {"Dravik2", "Sub"});
    EXPECT_GE(top, 0);
    EXPECT_GE(sub, 0);
    if (top < 0 || sub < 0) continue;
    EXPECT_EQ(installation.PlaceFile(sub, "a.txt", "ours"), Failure::kNone);
    EXPECT_EQ(drv::ReadFile(root + "Dravik2\\Sub\\a.txt").value_or("<none>"), "ours");
    EXPECT_TRUE(installation.Cancel().unsettled.empty());
    EXPECT_FALSE(drv::IsFolder(root + "Dravik2"));
  }
}
