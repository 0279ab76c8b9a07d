// The test driver against real programs: the recording stand-in and a probe
// that shows one message box.
#include <gtest/gtest.h>

#include "driver.h"

namespace {

// Both programs come in as host paths from macros and are needed in their Z: form to be started.
// kFake is also compared with the module path in the run log, so its spelling must match what the
// program reports.
const std::string kFake = drv::FromHostPath(FAKE_INSTWIZ_EXE);
const std::string kProbe = drv::FromHostPath(MSGBOX_PROBE_EXE);

// Caption and text are put in quotes unconditionally, so blanks in them stay within one argument.
// Nothing is escaped, so neither may contain a double quote. The flags travel as a decimal number.
std::string ProbeLine(const std::string& caption, const std::string& text, UINT flags) {
  return drv::Quote(kProbe) + " \"" + caption + "\" \"" + text + "\" " + std::to_string(flags);
}

TEST(DriverProcess, RunsInFolderWithEnvironmentAndGivesExitCode) {
  drv::TempFolder folder;
  // The two blanks between the arguments are deliberate: the log must show the argument text as it
  // was passed, not split and joined again.
  std::optional<DWORD> code =
      drv::RunToEnd(drv::Quote(kFake) + " one  two", folder.path(), {drv::SetEnv("FAKE_EXIT_CODE", "7")});
  ASSERT_TRUE(code.has_value());
  EXPECT_EQ(7u, *code);

  auto runs = drv::ReadRunLog(folder / "runs.log");
  ASSERT_TRUE(runs.has_value());
  ASSERT_EQ(1u, runs->size());
  const drv::RunRecord& r = runs->front();
  EXPECT_EQ("fake_instwiz.exe", r.program);
  EXPECT_EQ("one  two", r.arguments);
  // The log holds the folder without its trailing backslash, while TempFolder::path() ends with
  // one.
  EXPECT_EQ(folder.path(), r.folder + "\\");
  EXPECT_GT(r.start, 0u);
  // Equal times are allowed, since a short run can start and end within one step of the system
  // clock.
  EXPECT_GE(r.end, r.start);
  EXPECT_EQ(kFake, r.modulePath);
  EXPECT_NE(0u, r.processId);
  EXPECT_NE(0u, r.threadId);
}

TEST(DriverProcess, UnsetRemovesAnInheritedVariable) {
  drv::TempFolder folder;
  ASSERT_TRUE(SetEnvironmentVariableA("FAKE_EXIT_CODE", "9"));
  std::optional<DWORD> inherited = drv::RunToEnd(drv::Quote(kFake), folder.path());
  // The name is given in lower case on purpose: environment names ignore case on Windows, so the
  // removal must still find FAKE_EXIT_CODE.
  std::optional<DWORD> removed = drv::RunToEnd(drv::Quote(kFake), folder.path(), {drv::UnsetEnv("fake_exit_code")});
  // Cleared before the checks, so that programs started by later tests do not inherit the 9.
  SetEnvironmentVariableA("FAKE_EXIT_CODE", nullptr);
  EXPECT_EQ(std::optional<DWORD>(9), inherited);
  EXPECT_EQ(std::optional<DWORD>(0), removed);
}

TEST(DriverProcess, MissingProgramReportsTheStartError) {
  drv::ChildProcess p = drv::StartProcess("Z:\\no\\such\\program.exe");
  EXPECT_FALSE(p.started());
  EXPECT_NE(0u, p.startError());
  EXPECT_FALSE(drv::RunToEnd("Z:\\no\\such\\program.exe").has_value());
}

TEST(DriverProcess, DestructorEndsARunningProgram) {
  // A second handle to the process, which outlives the ChildProcess and lets the test see the end
  // after the destructor has run.
  HANDLE duplicate = nullptr;
  {
    // Declared before the process, so it is destroyed after it: the program must have ended before
    // the folder it runs in can be removed.
    drv::TempFolder folder;
    // The delay of 60 seconds is far longer than the 10 seconds waited below, so the wait cannot
    // succeed just because the program finished by itself.
    drv::ChildProcess p = drv::StartProcess(drv::Quote(kFake), folder.path(), {drv::SetEnv("FAKE_RUN_DELAY_MS", "60000")});
    ASSERT_TRUE(p.started());
    // SYNCHRONIZE is the one right that waiting on the duplicate needs.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), p.handle(), GetCurrentProcess(), &duplicate, SYNCHRONIZE, FALSE, 0));
    EXPECT_TRUE(p.Running());
    EXPECT_FALSE(p.ExitCode().has_value());
  }
  drv::OwnedHandle owned(duplicate);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(owned.get(), 10000));
}

TEST(DriverMessageBox, ReadsTextButtonsAndPressesByText) {
  // The doubled backslash sends the two characters \r on the command line. The text read back
  // holds a real carriage return, so the probe makes the conversion.
  drv::ChildProcess p = drv::StartProcess(ProbeLine("Probe question", "First line\\rSecond line", MB_YESNO));
  ASSERT_TRUE(p.started());
  std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("Probe question", p.id());
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ("Probe question", box->caption);
  EXPECT_EQ("First line\rSecond line", box->text);
  EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), box->buttons);
  EXPECT_EQ("Yes", box->defaultButton);
  EXPECT_FALSE(box->hasIcon);
  // A box of another process is not found.
  EXPECT_FALSE(drv::WaitForMessageBox("Probe question", p.id() + 4, 200).has_value());

  ASSERT_TRUE(drv::PressButton(box->hwnd, "No"));
  ASSERT_TRUE(p.WaitForExit(10000));
  // The probe ends with the id of the pressed button, which proves that the click reached "No" and
  // not the default button.
  EXPECT_EQ(std::optional<DWORD>(IDNO), p.ExitCode());
}

TEST(DriverMessageBox, SeesAnIconAndPressesById) {
  // MB_DEFBUTTON2 makes "No" the default, so the later exit code IDYES can only come from pressing
  // the button by its id.
  drv::ChildProcess p = drv::StartProcess(ProbeLine("Probe note", "Something happened", MB_YESNO | MB_DEFBUTTON2 | MB_ICONINFORMATION));
  ASSERT_TRUE(p.started());
  std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("Probe note", p.id());
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ("Something happened", box->text);
  EXPECT_EQ("No", box->defaultButton);
  EXPECT_TRUE(box->hasIcon);
  ASSERT_TRUE(drv::PressButtonById(box->hwnd, IDYES));
  ASSERT_TRUE(p.WaitForExit(10000));
  EXPECT_EQ(std::optional<DWORD>(IDYES), p.ExitCode());
  EXPECT_TRUE(drv::WaitForNoWindow({"Probe note", "#32770", p.id()}, 2000));
}

TEST(DriverWindow, SetsTextAndReadsPixelsAndScreenshots) {
  drv::ChildProcess p = drv::StartProcess(ProbeLine("Probe pixels", "Look at me", MB_OK));
  ASSERT_TRUE(p.started());
  HWND box = drv::WaitForWindow({"Probe pixels", "#32770", p.id()});
  ASSERT_NE(nullptr, box);

  EXPECT_TRUE(drv::SetText(box, "Renamed probe"));
  EXPECT_EQ("Renamed probe", drv::GetText(box));
  // The empty class name matches any class, so the window is found by its new caption and process
  // alone.
  EXPECT_EQ(box, drv::WaitForWindow({"Renamed probe", "", p.id()}, 2000));

  // A dialog's background is the 3-D face colour; the OK button is a Button.
  SetForegroundWindow(box);
  // ClientPixel reads the screen, so the box has to be in front, or the pixel of a window covering
  // it would be read.
  std::optional<COLORREF> pixel = drv::ClientPixel(box, 2, 2);
  ASSERT_TRUE(pixel.has_value());
  EXPECT_EQ(GetSysColor(COLOR_3DFACE), *pixel);
  std::optional<drv::Image> client = drv::CaptureClient(box);
  ASSERT_TRUE(client.has_value());
  RECT r{};
  GetClientRect(box, &r);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  EXPECT_EQ(r.right, client->width);
  EXPECT_EQ(r.bottom, client->height);
  EXPECT_EQ(*pixel, client->At(2, 2));
  EXPECT_NE(nullptr, drv::FindChild(box, "Button", "OK"));

  drv::TempFolder folder;
  ASSERT_TRUE(drv::SaveScreenshot(folder / "screen.bmp"));
  std::optional<std::string> bmp = drv::ReadFile(folder / "screen.bmp");
  ASSERT_TRUE(bmp.has_value());
  // 54 is the 14-byte file header plus the 40-byte info header, followed by 4 bytes per pixel. An
  // 800 by 600 screen gives 54 + 1920000 = 1920054 bytes.
  const size_t expected = 54 + 4u * GetSystemMetrics(SM_CXSCREEN) * GetSystemMetrics(SM_CYSCREEN);
  EXPECT_EQ(expected, bmp->size());
  EXPECT_EQ("BM", bmp->substr(0, 2));

  ASSERT_TRUE(drv::PressButtonById(box, IDOK));
  EXPECT_TRUE(p.WaitForExit(10000));
}

TEST(DriverFiles, TempFolderHoldsFilesAndVanishes) {
  // A copy of the path, needed after the folder object is gone.
  std::string kept;
  {
    drv::TempFolder folder("drvtest");
    kept = folder.path();
    ASSERT_TRUE(drv::IsFolder(kept));
    EXPECT_EQ('\\', kept.back());
    ASSERT_TRUE(drv::MakeFolders(folder / "a\\b\\c"));
    ASSERT_TRUE(drv::WriteFile(folder / "a\\b\\c\\f.txt", "one"));
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty.
    ASSERT_TRUE(drv::AppendFile(folder / "a\\b\\c\\f.txt", std::string("\0two", 4)));
    EXPECT_EQ(std::optional<std::string>(std::string("one\0two", 7)), drv::ReadFile(folder / "a\\b\\c\\f.txt"));
    ASSERT_TRUE(drv::CopyFileTo(folder / "a\\b\\c\\f.txt", folder / "g.txt"));
    // DeleteFileA refuses a read-only file, so the folder can vanish only if RemoveTree clears the
    // attribute first.
    ASSERT_TRUE(SetFileAttributesA((folder / "g.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_TRUE(drv::PathExists(folder / "g.txt"));
    EXPECT_FALSE(drv::IsFolder(folder / "g.txt"));
    EXPECT_FALSE(drv::ReadFile(folder / "missing.txt").has_value());
  }
  EXPECT_FALSE(drv::PathExists(kept));
}

TEST(DriverFiles, RunLogLinesSplitAtTabs) {
  drv::TempFolder folder;
  // The three lines have six fields, five fields with empty arguments, and one field. None has the
  // process and thread ids.
  ASSERT_TRUE(drv::WriteFile(folder / "runs.log", "a.exe\t/Q\tC:\\x\t10\t20\tC:\\x\\a.exe\r\nb.exe\t\tC:\\y y\t30\t40\r\nbroken\r\n"));
  auto runs = drv::ReadRunLog(folder / "runs.log");
  ASSERT_TRUE(runs.has_value());
  ASSERT_EQ(3u, runs->size());
  EXPECT_EQ("a.exe", (*runs)[0].program);
  EXPECT_EQ("/Q", (*runs)[0].arguments);
  EXPECT_EQ(10u, (*runs)[0].start);
  EXPECT_EQ(20u, (*runs)[0].end);
  EXPECT_EQ("C:\\x\\a.exe", (*runs)[0].modulePath);
  EXPECT_EQ("", (*runs)[1].arguments);
  EXPECT_EQ("C:\\y y", (*runs)[1].folder);
  EXPECT_EQ("broken", (*runs)[2].program);
  // A number field that is absent reads as 0.
  EXPECT_EQ(0u, (*runs)[2].start);
  EXPECT_FALSE(drv::ReadRunLog(folder / "none.log").has_value());
}

TEST(DriverPaths, HostPathsBecomeDriveZ) {
  EXPECT_EQ("Z:\\work\\a b\\c.exe", drv::FromHostPath("/work/a b/c.exe"));
  EXPECT_EQ("\"Z:\\a b\"", drv::Quote("Z:\\a b"));
  EXPECT_EQ("plain", drv::Quote("plain"));
  // An empty argument needs its quotes, or it would disappear from the command line.
  EXPECT_EQ("\"\"", drv::Quote(""));
  EXPECT_EQ('\\', drv::ProgramFolder().back());
  EXPECT_EQ('\\', drv::CurrentFolder().back());
}

}  // namespace
