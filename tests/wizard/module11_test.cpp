// MODULE11's folder and text helpers over real folders, and its message box
// seen from outside.
#include <gtest/gtest.h>

#include <stdexcept>

#include "driver.h"
#include "modules/MODULE11.h"

namespace {

// Checks the text and folder helpers by their results, and the message box by running the probe
// program and looking at its windows. The folder tests work on real files below a temporary folder
// of their own, because the outcomes depend on what the file system holds. The message box tests
// start the probe, wait for its window by caption and process id, read the box, press a button and
// then take the answer from the probe's exit code. That order matters: the probe cannot end while
// its box is open.
TEST(Module11Text, EnsureTrailingBackslash) {
  struct Case {
    std::string text, expected;
  };
  // Only a backslash counts as the ending, so "C:/games/" gets one after its slash, and a final
  // blank is kept before the added backslash. A lone backslash stays as it is.
  const Case cases[] = {
      {"C:\\Dravik2", "C:\\Dravik2\\"}, {"C:\\Dravik2\\", "C:\\Dravik2\\"}, {"C:/games/", "C:/games/\\"},
      {"a", "a\\"},                     {"\\", "\\"},                       {"C:\\My Games ", "C:\\My Games \\"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, wiz::EnsureTrailingBackslash(c.text)) << c.text;
  EXPECT_THROW(wiz::EnsureTrailingBackslash(""), std::invalid_argument);
}

TEST(Module11Text, RemoveCharacter) {
  struct Case {
    std::string text, character, expected;
  };
  const Case cases[] = {
      {"C:\\My Games\\", " ", "C:\\MyGames\\"},
      {"aXbXc", "X", "abc"},
      {"aXbx", "x", "aXb"},  // case counts
      {"  ", " ", ""},
      {"", " ", ""},
      {"C:\\My Games\\", "My", "C:\\My Games\\"},  // more than one character removes nothing
      {"C:\\My Games\\", "", "C:\\My Games\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, wiz::RemoveCharacter(c.text, c.character)) << c.text;
}

TEST(Module11Text, StripSpacesAndBackslash) {
  struct Case {
    std::string text, expected;
  };
  const Case cases[] = {
      {"C:\\My Games\\", "C:\\MyGames"}, {"C:\\Dravik2", "C:\\Dravik2"}, {"a\\\\", "a\\"},
      {" \\ ", ""},                      {"x \\/", "x\\/"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, wiz::StripSpacesAndBackslash(c.text)) << c.text;
  EXPECT_THROW(wiz::StripSpacesAndBackslash(""), std::invalid_argument);
  EXPECT_THROW(wiz::StripSpacesAndBackslash("   "), std::invalid_argument);
}

// --- Folders ------------------------------------------------------------------

// A drive letter that names no drive here, for "missing drive" cases.
std::string UnusedDrive() {
  const DWORD drives = GetLogicalDrives();
  // Bit 0 of the mask is drive A, so Q is bit 16. If every letter from Q to Y is taken the answer
  // is empty, which a caller has to check before building a path from it.
  for (char letter = 'Q'; letter <= 'Y'; ++letter)
    if (!(drives & (1u << (letter - 'A')))) return std::string(1, letter) + ":\\";
  return {};
}

TEST(Module11Folders, CreateFolderMapsOutcomes) {
  drv::TempFolder root;
  ASSERT_TRUE(drv::WriteFile(root / "file", "x"));
  ASSERT_TRUE(drv::MakeFolders(root / "exists"));
  const std::string drive = UnusedDrive();
  ASSERT_FALSE(drive.empty());
  struct Case {
    std::string path;
    int expected;
  };
  // 0 means the folder was made. 75 comes back when the name is already there, whether as a
  // folder, a file or a drive root. 76 comes back when the parent is missing or is a file, or the
  // name holds a forbidden character. A final backslash changes none of this.
  const Case cases[] = {
      {root / "new", 0},
      {root / "new with blanks\\", 0},
      {root / "exists", 75},
      {root / "exists\\", 75},
      {root / "file", 75},
      {root.path().substr(0, 3), 75},  // a drive root
      {root / "missing\\child", 76},
      {root / "file\\child", 76},
      {drive + "Dravik2", 76},
      {root / "bad<name", 76},
      {root / "bad>name", 76},
      {root / "bad|name", 76},
      {root / "bad\"name", 76},
      {root / "bad?name", 76},
      {root / "bad*name", 76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.expected, wiz::CreateFolder(c.path));
    if (c.expected == 0) {
      EXPECT_TRUE(drv::IsFolder(c.path));
    } else if (c.expected == 76) {
      EXPECT_FALSE(drv::PathExists(c.path));
    }
  }
}

TEST(Module11Folders, MakeFolderPathMakesEveryLevel) {
  drv::TempFolder root;
  // The answer lists only folders this call made, outermost first, each spelled as in the argument
  // up to and including its separator. The temporary root was there before, so it is not listed.
  EXPECT_EQ(wiz::MakeFolderPath(root / "a\\b\\c\\"),
            (std::vector<std::string>{root / "a\\", root / "a\\b\\", root / "a\\b\\c\\"}));
  EXPECT_TRUE(drv::IsFolder(root / "a\\b\\c"));

  // Forward slashes separate too, no final one.
  EXPECT_EQ(wiz::MakeFolderPath(root / "d/e/f"), (std::vector<std::string>{root / "d/", root / "d/e/", root / "d/e/f"}));
  EXPECT_TRUE(drv::IsFolder(root / "d\\e\\f"));

  ASSERT_TRUE(drv::WriteFile(root / "a\\b\\c\\keep.txt", "kept"));
  EXPECT_EQ(wiz::MakeFolderPath(root / "a\\b\\c\\"), std::vector<std::string>{});  // everything exists
  EXPECT_EQ(std::optional<std::string>("kept"), drv::ReadFile(root / "a\\b\\c\\keep.txt"));

  // Folders up to the first one that cannot be made are made and answered.
  EXPECT_EQ(wiz::MakeFolderPath(root / "g\\h\\bad|name\\i\\"),
            (std::vector<std::string>{root / "g\\", root / "g\\h\\"}));
  EXPECT_TRUE(drv::IsFolder(root / "g\\h"));
  EXPECT_FALSE(drv::PathExists(root / "g\\h\\bad|name"));

  // No result is compared for a missing drive or an empty path; the calls only have to return
  // without throwing.
  wiz::MakeFolderPath(UnusedDrive() + "Dravik2\\");
  wiz::MakeFolderPath("");
}

TEST(Module11Folders, FileExistsIsOneOrZero) {
  drv::TempFolder root;
  ASSERT_TRUE(drv::WriteFile(root / "there.dll", "x"));
  ASSERT_TRUE(drv::MakeFolders(root / "folder"));
  EXPECT_EQ(1, wiz::FileExists(root / "there.dll"));
  EXPECT_EQ(0, wiz::FileExists(root / "missing.dll"));
  EXPECT_EQ(0, wiz::FileExists(root / "folder"));
  EXPECT_EQ(0, wiz::FileExists(""));
  // Share mode 0 keeps everyone else from opening the file while this handle lives. FileExists
  // then answers 0 although the file is there, so a caller cannot take 0 as proof that the name is
  // free.
  drv::OwnedHandle locked(CreateFileA((root / "there.dll").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(locked);
  EXPECT_EQ(0, wiz::FileExists(root / "there.dll"));
}

// --- Message boxes, seen from outside ---------------------------------------------

const std::string kProbe = drv::FromHostPath(WIZARD_PROBE_EXE);

TEST(Module11MsgBox, NoIconAndSetupAsTheCaptionUnlessOneIsNamed) {
  struct Case {
    std::string captionArg, caption;
  };
  // For "-" the probe calls MsgBox without a caption, which brings out the default "SETUP"; any
  // other argument is passed on as the caption.
  for (const Case& c : {Case{"-", "SETUP"}, Case{"Cancel", "Cancel"}}) {
    SCOPED_TRACE(c.caption);
    drv::ChildProcess probe =
        drv::StartProcess(drv::Quote(kProbe) + " ask " + c.captionArg + " \"Are you sure?\"");
    ASSERT_TRUE(probe.started());
    std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox(c.caption, probe.id());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ("Are you sure?", box->text);
    EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), box->buttons);
    EXPECT_EQ("Yes", box->defaultButton);
    // The probe passes MB_ICONHAND along with MB_YESNO, so this shows that MsgBox drops the icon
    // but keeps the buttons.
    EXPECT_FALSE(box->hasIcon) << "an icon asked for is not shown";
    ASSERT_TRUE(drv::PressButton(box->hwnd, "No"));
    ASSERT_TRUE(probe.WaitForExit(20000));
    EXPECT_EQ(std::optional<DWORD>(IDNO), probe.ExitCode());
  }
}

TEST(Module11MsgBox, TheActiveWindowOwnsTheBox) {
  drv::ChildProcess probe = drv::StartProcess(drv::Quote(kProbe) + " owned \"Setup Complete!!!\"");
  ASSERT_TRUE(probe.started());
  // The owner's handle is fetched first so that it can be compared with the box's owner below.
  HWND owner = drv::WaitForWindow({"Probe owner", "", probe.id()});
  ASSERT_NE(nullptr, owner);
  std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("SETUP", probe.id());
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ("Setup Complete!!!", box->text);
  // The probe hands MsgBox no window, only activates its own beforehand, so the owner must have
  // been found by MsgBox itself. This has to be read while the box is open, as the probe destroys
  // its window once the box is answered.
  EXPECT_EQ(owner, GetWindow(box->hwnd, GW_OWNER));
  ASSERT_TRUE(drv::PressButton(box->hwnd, "OK"));
  ASSERT_TRUE(probe.WaitForExit(20000));
  // IDOK also tells a real answer from the probe's own failures, which are -2 when its window
  // cannot be created and -1 for arguments it does not know.
  EXPECT_EQ(std::optional<DWORD>(IDOK), probe.ExitCode());
}

// --- Exceptions at a window's boundary ----------------------------------------------

// An exception from a handler never reaches the system: the user is told,
// the windows take no more input, and the wizard ends with exit code 1 (not a
// crash, and not the 0 of an ordinary ending).
TEST(Module11Failure, AnExceptionInAWindowProcedureEndsWithAMessage) {
  struct Case {
    const char* kind;
    const char* text;
  } cases[] = {
      {"memory", "Setup has run out of memory and cannot go on."},
      {"other", "Setup has met an unexpected error and cannot go on."},
      {"subclass", "Setup has run out of memory and cannot go on."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    drv::ChildProcess probe = drv::StartProcess(drv::Quote(kProbe) + " throw " + c.kind);
    ASSERT_TRUE(probe.started());
    HWND thrower = drv::WaitForWindow({"Probe thrower", "", probe.id()});
    ASSERT_NE(nullptr, thrower);
    std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("SETUP", probe.id());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(c.text, box->text);
    EXPECT_EQ(std::vector<std::string>{"OK"}, box->buttons);
    EXPECT_FALSE(box->hasIcon);
    EXPECT_FALSE(IsWindowEnabled(thrower)) << "the window that failed still takes input";
    ASSERT_TRUE(drv::PressButton(box->hwnd, "OK"));
    ASSERT_TRUE(probe.WaitForExit(20000));
    EXPECT_EQ(std::optional<DWORD>(1), probe.ExitCode());
  }
}

}  // namespace
