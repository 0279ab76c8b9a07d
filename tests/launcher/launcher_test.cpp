// launcher.exe end to end: a medium in a scratch folder, the launcher started
// there, its question answered through the driver, and the run logs of the
// stand-ins read back to see what ran, in which order, how and where.
#include <gtest/gtest.h>

#include "driver.h"

namespace {

// Tests that start one of these programs copy it into a scratch folder first and read the run logs
// beside the copies. The usual path is to set up a folder, start the launcher, find its box by
// process id, press a button, wait for the end and only then read the logs. That order matters
// because a run's line is complete only once the program has ended.
const std::string kLauncher = drv::FromHostPath(LAUNCHER_EXE);
const std::string kRuntimeStandIn = drv::FromHostPath(VBRUN60_EXE);
const std::string kRecorder = drv::FromHostPath(FAKE_INSTWIZ_EXE);
constexpr DWORD kRunTimeoutMs = 60000;
// These 23 characters, the title and a closing "?" make up the whole question, so a title of 231
// characters already brings the text to 254 before the "?".
const std::string kOpening = "Do you wish to install ";

// Scratch folder paths end in a backslash while the run logs hold the current folder without one,
// so this brings both to the same form. At most one backslash goes, and an empty string comes back
// as it is because back() must not be called on it.
std::string WithoutBackslash(std::string folder) {
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

// An installation medium: launcher.exe, the runtime installer stand-in,
// the recorder as instwiz.exe and, unless a test says otherwise, setup.inf.
class Medium {
 public:
  // A constructor cannot use the ASSERT macros, which return from the function, so a failed copy
  // marks the test as failed and the set-up goes on.
  Medium() {
    EXPECT_TRUE(drv::CopyFileTo(kLauncher, dir_ / "launcher.exe"));
    EXPECT_TRUE(drv::CopyFileTo(kRuntimeStandIn, dir_ / "VBRun60.exe"));
    EXPECT_TRUE(drv::CopyFileTo(kRecorder, dir_ / "instwiz.exe"));
    // The first line is the title the question shows. Tests about other contents overwrite or
    // delete this file before they start the launcher.
    EXPECT_TRUE(drv::WriteFile(dir_ / "setup.inf", "Dravik Development System, Version 2.1\r\nC:\\Dravik2\\\r\n"));
  }
  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }

  // The path is quoted so that blanks in the scratch folder's name cannot split the command line.
  // The medium is also the launcher's current folder, which the tests later compare with the
  // folder each program logged.
  drv::ChildProcess StartLauncher(const std::vector<drv::EnvChange>& env = {}) const {
    return drv::StartProcess(drv::Quote(dir_ / "launcher.exe"), path(), env);
  }
  // Runs recorded by the recorder (every copy of it writes here) and by the
  // runtime installer stand-in; empty when nothing ran.
  std::vector<drv::RunRecord> RecorderRuns() const { return drv::ReadRunLog(dir_ / "runs.log").value_or(std::vector<drv::RunRecord>{}); }
  // A log that does not exist reads as an empty list, so callers can compare sizes straight away.
  // Tests that claim nothing ran check for the file itself, which would also catch a log created
  // without any record.
  std::vector<drv::RunRecord> RuntimeRuns() const { return drv::ReadRunLog(dir_ / "VBRun60.log").value_or(std::vector<drv::RunRecord>{}); }

 private:
  drv::TempFolder dir_{"medium"};
};

// Waits for the launcher's question, presses `answer` and returns what the
// box showed.
drv::MessageBoxInfo Answer(const drv::ChildProcess& launcher, const std::string& answer) {
  // The process id is part of the search, so a box with the same title from another program is not
  // answered by mistake.
  std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("Install", launcher.id());
  if (!box) {
    ADD_FAILURE() << "no \"Install\" question from the launcher";
    // The empty result lets the caller carry on. A comparison with the box text then fails as
    // well, on top of the failure recorded here.
    return {};
  }
  EXPECT_TRUE(drv::PressButton(box->hwnd, answer));
  return *box;
}

void ExpectEndsWithZero(drv::ChildProcess& launcher) {
  // ASSERT leaves only this helper, not the test that called it. It keeps the exit code from being
  // asked of a launcher that is still running.
  ASSERT_TRUE(launcher.WaitForExit(kRunTimeoutMs)) << "the launcher did not end";
  // Comparing optionals makes a missing exit code fail too, rather than pass for zero.
  EXPECT_EQ(std::optional<DWORD>(0), launcher.ExitCode());
}

TEST(LauncherRun, YesRunsTheRuntimeInstallerQuietlyThenTheWizard) {
  Medium medium;
  drv::ChildProcess launcher = medium.StartLauncher();
  ASSERT_TRUE(launcher.started());
  std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("Install", launcher.id());
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(kOpening + "Dravik Development System, Version 2.1?", box->text);
  EXPECT_EQ((std::vector<std::string>{"Yes", "No"}), box->buttons);
  EXPECT_FALSE(box->hasIcon);
  EXPECT_EQ("Yes", box->defaultButton);
  // The question is the launcher's only window.
  EXPECT_EQ(std::vector<HWND>{box->hwnd}, drv::FindTopLevelWindows({"", "", launcher.id(), true}));
  EXPECT_EQ(nullptr, GetWindow(box->hwnd, GW_OWNER)) << "the question has no owner window";
  ASSERT_TRUE(drv::PressButton(box->hwnd, "Yes"));
  ExpectEndsWithZero(launcher);

  // Both logs are read only after the launcher has ended, when the programs it waited for have
  // written their lines.
  std::vector<drv::RunRecord> runtime = medium.RuntimeRuns();
  std::vector<drv::RunRecord> wizard = medium.RecorderRuns();
  ASSERT_EQ(1u, runtime.size());
  ASSERT_EQ(1u, wizard.size());
  EXPECT_EQ("VBRun60.exe", runtime[0].program);
  EXPECT_EQ("/Q", runtime[0].arguments);
  EXPECT_EQ(WithoutBackslash(medium.path()), runtime[0].folder);
  EXPECT_EQ("instwiz.exe", wizard[0].program);
  EXPECT_EQ("", wizard[0].arguments);
  EXPECT_EQ(WithoutBackslash(medium.path()), wizard[0].folder) << "the wizard inherits the launcher's folder";
  // Equal times pass, since the wizard may start within the same clock step in which the runtime
  // installer ended.
  EXPECT_GE(wizard[0].start, runtime[0].end) << "the wizard started before the runtime installer ran";
}

TEST(LauncherRun, EachProgramStartsAfterThePreviousEndedAndResultsAreIgnored) {
  // The recorder stands in for both programs here; each stays a while and
  // fails, so a launcher that did not wait, or cared, would show it.
  Medium medium;
  ASSERT_TRUE(drv::CopyFileTo(kRecorder, medium / "VBRun60.exe"));
  // The settings reach both programs through the environment they inherit from the launcher. Two
  // stays of 700 ms leave a clear gap for an overlap to show, and exit code 3 from both must still
  // leave the launcher with 0.
  drv::ChildProcess launcher =
      medium.StartLauncher({drv::SetEnv("FAKE_RUN_DELAY_MS", "700"), drv::SetEnv("FAKE_EXIT_CODE", "3")});
  ASSERT_TRUE(launcher.started());
  Answer(launcher, "Yes");
  ExpectEndsWithZero(launcher);

  // Read at once: the wizard's line is written when it ends, so it must be
  // there by the time the launcher has ended.
  std::vector<drv::RunRecord> runs = medium.RecorderRuns();
  ASSERT_EQ(2u, runs.size());
  EXPECT_EQ("VBRun60.exe", runs[0].program);
  EXPECT_EQ("/Q", runs[0].arguments);
  EXPECT_EQ("instwiz.exe", runs[1].program);
  EXPECT_EQ("", runs[1].arguments);
  // Lines are written at the end of a run, so their order alone proves only which program ended
  // first. Comparing the start with the previous end rules out an overlap.
  EXPECT_GE(runs[1].start, runs[0].end) << "the wizard started while the runtime installer ran";
}

TEST(LauncherRun, NoRunsNothing) {
  Medium medium;
  drv::ChildProcess launcher = medium.StartLauncher();
  ASSERT_TRUE(launcher.started());
  Answer(launcher, "No");
  ExpectEndsWithZero(launcher);
  EXPECT_FALSE(drv::PathExists(medium / "VBRun60.log"));
  EXPECT_FALSE(drv::PathExists(medium / "runs.log"));
}

// A missing runtime installer is passed over in silence (the wizard still
// runs); a missing wizard would leave the user with nothing, so the launcher
// says so, after the runtime installer has run. Exit code 0 either way.
TEST(LauncherRun, AMissingProgramKeepsNeitherTheOtherNorExitCodeZeroFromHappening) {
  struct Case {
    const char* missing;
    size_t runtimeRuns;
    size_t wizardRuns;
    // True where a second box must follow the "Yes", which then has to be closed before the
    // launcher can end.
    bool told;
  };
  for (const Case& c : {Case{"VBRun60.exe", 0, 1, false}, Case{"instwiz.exe", 1, 0, true}}) {
    SCOPED_TRACE(c.missing);
    Medium medium;
    ASSERT_TRUE(DeleteFileA((medium / c.missing).c_str()));
    drv::ChildProcess launcher = medium.StartLauncher();
    ASSERT_TRUE(launcher.started());
    Answer(launcher, "Yes");
    if (c.told) {
      std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("Cannot install", launcher.id());
      ASSERT_TRUE(box.has_value()) << "the launcher said nothing about the missing wizard";
      // The lines of the message are parted by a single CR, and the folder is expected with its
      // closing backslash, so path() is used unchanged.
      EXPECT_EQ("Setup cannot start instwiz.exe: the file is not on the installation medium.\rThe medium's folder is " +
                    medium.path() + "\rPlease copy the whole installation medium again, then start launcher.exe there.",
                box->text);
      EXPECT_EQ(std::vector<std::string>{"OK"}, box->buttons);
      EXPECT_FALSE(box->hasIcon);
      // The launcher is still held by its open box here, so a count of 1 proves that the runtime
      // installer ran before the message and not after it.
      EXPECT_EQ(c.runtimeRuns, medium.RuntimeRuns().size()) << "told before the runtime installer had run";
      ASSERT_TRUE(drv::PressButton(box->hwnd, "OK"));
    }
    ExpectEndsWithZero(launcher);
    // The counts are taken again after the end, so a program started once the box was closed would
    // be noticed.
    EXPECT_EQ(c.runtimeRuns, medium.RuntimeRuns().size());
    EXPECT_EQ(c.wizardRuns, medium.RecorderRuns().size());
  }
}

// A medium in a folder whose name the system's code page cannot spell
// (Cyrillic on a Western system): the wizard would find none of its files
// there, so the launcher refuses before its question and says why.
TEST(LauncherRun, AFolderTheCodePageCannotSpellIsRefusedBeforeTheQuestion) {
  // With UTF-8 as the code page no folder name is beyond spelling, so the refusal cannot be
  // provoked.
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "this system's code page spells every name";
  drv::TempFolder root("cyrillic");
  // The folder name is nine Cyrillic letters, written as escapes so that the source file's own
  // encoding plays no part. The nine question marks expected in the message further down match
  // them one for one.
  const std::wstring folder = std::wstring(root.path().begin(), root.path().end()) + L"\x0423\x0441\x0442\x0430\x043d\x043e\x0432\x043a\x0430\\";
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  // Each byte becomes one wide character, which is right for paths in plain ASCII. From here on
  // the folder can be reached only through the wide Windows calls.
  const auto wide = [](const std::string& ansi) { return std::wstring(ansi.begin(), ansi.end()); };
  ASSERT_TRUE(CopyFileW(wide(kLauncher).c_str(), (folder + L"launcher.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(wide(kRuntimeStandIn).c_str(), (folder + L"VBRun60.exe").c_str(), FALSE));
  ASSERT_TRUE(CopyFileW(wide(kRecorder).c_str(), (folder + L"instwiz.exe").c_str(), FALSE));
  Medium plain;  // its setup.inf, copied in
  ASSERT_TRUE(CopyFileW(wide(plain / "setup.inf").c_str(), (folder + L"setup.inf").c_str(), FALSE));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring line = L"\"" + folder + L"launcher.exe\"";
  // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
  // constant. The launcher starts with the Cyrillic folder as its current folder as well.
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup, &info));
  // The wrapper takes over both handles, so they are not closed by hand here.
  drv::ChildProcess launcher(drv::OwnedHandle(info.hProcess), drv::OwnedHandle(info.hThread), info.dwProcessId);

  std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("Cannot install", launcher.id());
  ASSERT_TRUE(box.has_value()) << "the launcher did not refuse the folder";
  // rfind with position 0 can match only at the very start, so this is a test for the opening
  // words. The rest of the text is left open here.
  EXPECT_EQ(0u, box->text.rfind("Setup cannot run from this folder: its name holds letters that this system's "
                                "language settings cannot spell", 0))
      << box->text;
  // As this code page spells it: a "?" for each letter it lacks.
  EXPECT_NE(std::string::npos, box->text.find("\rThe folder is " + root.path() + "?????????\\\r"))
      << "the folder is not named: " << box->text;
  // The refusal box is still open at this point, so a question shown beside it would be found.
  EXPECT_TRUE(drv::FindTopLevelWindows({"Install", "", launcher.id(), false}).empty()) << "the question came first";
  ASSERT_TRUE(drv::PressButton(box->hwnd, "OK"));
  ExpectEndsWithZero(launcher);
  // The wide call is needed because the narrow path helpers cannot name this folder.
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"VBRun60.log").c_str())) << "something ran";
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder + L"runs.log").c_str())) << "something ran";
  // RemoveDirectoryW removes only an empty folder, so the four copied files have to go first.
  for (const wchar_t* name : {L"launcher.exe", L"VBRun60.exe", L"instwiz.exe", L"setup.inf"}) {
    DeleteFileW((folder + name).c_str());
  }
  RemoveDirectoryW(folder.c_str());
}

TEST(LauncherRun, UnreadableSetupInfShowsCannotOpenAndRunsNothing) {
  struct Case {
    const char* name;
    bool folderInstead;  // a folder called setup.inf cannot be opened either
  };
  for (const Case& c : {Case{"missing", false}, Case{"folder", true}}) {
    SCOPED_TRACE(c.name);
    Medium medium;
    // The constructor has already written the file. It must go in both cases, since a folder
    // cannot be created under a name still in use.
    ASSERT_TRUE(DeleteFileA((medium / "setup.inf").c_str()));
    if (c.folderInstead) {
      ASSERT_TRUE(CreateDirectoryA((medium / "setup.inf").c_str(), nullptr));
    }
    drv::ChildProcess launcher = medium.StartLauncher();
    ASSERT_TRUE(launcher.started());
    std::optional<drv::MessageBoxInfo> box = drv::WaitForMessageBox("Cannot install", launcher.id());
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ("Cannot open setup.inf", box->text);
    EXPECT_EQ(std::vector<std::string>{"OK"}, box->buttons);
    EXPECT_FALSE(box->hasIcon);
    // Checked while the error box is open, this shows that the launcher reads setup.inf before it
    // asks anything.
    EXPECT_TRUE(drv::FindTopLevelWindows({"Install", "", launcher.id(), false}).empty()) << "nothing may be asked";
    ASSERT_TRUE(drv::PressButton(box->hwnd, "OK"));
    ExpectEndsWithZero(launcher);
    EXPECT_FALSE(drv::PathExists(medium / "VBRun60.log"));
    EXPECT_FALSE(drv::PathExists(medium / "runs.log"));
  }
}

// --- The title line ---------------------------------------------------------

std::string Pattern(size_t length) {
  const std::string alphabet = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string text;
  // Steps of 7 through 62 characters visit each once before repeating, and i / 62 shifts every
  // further round by one: i = 0 gives "0", i = 1 gives "7", and i = 62 gives (434 + 1) % 62 = 1,
  // so "1". A cut in the wrong place or a lost piece therefore changes the text visibly.
  for (size_t i = 0; i < length; ++i) text.push_back(alphabet[(i * 7 + i / 62) % alphabet.size()]);
  return text;
}

TEST(LauncherTitle, QuestionShowsTheFirstLineAsRead) {
  struct Case {
    const char* name;
    std::string setupInf;
    std::string title;
  };
  // A title ends at the first LF, and a CR just before that LF goes with it, while a CR elsewhere
  // stays. At most 254 characters are kept, so 300 become the first 254. The 240-character title
  // makes a question of 23 + 240 + 1 = 264, which shows that the limit applies to the title and
  // not to the whole text. An empty title still gets its question.
  const std::vector<Case> cases = {
      {"CR LF ending", "Ambrel Quest\r\nC:\\Ambrel\\\r\nA.DLL\r\n", "Ambrel Quest"},
      {"no final line break", "Only one line", "Only one line"},
      {"more than 254 characters", Pattern(300) + "\r\nC:\\X\\\r\n", Pattern(254)},
      {"exactly 254 characters", Pattern(254) + "\r\nC:\\X\\\r\n", Pattern(254)},
      {"CR without LF", "Ab\rCd\r\nC:\\X\\\r\n", "Ab\rCd"},
      {"more than 231 characters", Pattern(240) + "\r\nC:\\X\\\r\n", Pattern(240)},
      {"blanks kept", "  Spaced \t title  \r\nC:\\X\\\r\n", "  Spaced \t title  "},
      {"bare line feeds", "Unix title\nC:\\X\\\n", "Unix title"},
      {"empty line first", "\r\nSecond\r\n", ""},
      {"empty file", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Medium medium;
    ASSERT_TRUE(drv::WriteFile(medium / "setup.inf", c.setupInf));
    drv::ChildProcess launcher = medium.StartLauncher();
    ASSERT_TRUE(launcher.started());
    // "No" ends the launcher without running anything, so each case tests the reading of the title
    // alone.
    drv::MessageBoxInfo box = Answer(launcher, "No");
    EXPECT_EQ(kOpening + c.title + "?", box.text);
    ExpectEndsWithZero(launcher);
    EXPECT_FALSE(drv::PathExists(medium / "runs.log"));
  }
}

// --- Finding the command interpreter -------------------------------------------

// Medium plus a scratch folder for interpreters; the recorder plays the
// interpreter, so the run log shows the interpreter's own command lines.
class InterpreterTest : public ::testing::Test {
 protected:
  // Puts a copy of the recorder at the given place below the tools folder, making the folders on
  // the way. The full path is returned so that a test can compare it with the module path in the
  // log and tell which copy was chosen.
  std::string PlaceShell(const std::string& relativePath) {
    const std::string path = tools_ / relativePath;
    EXPECT_TRUE(drv::MakeFolders(path.substr(0, path.find_last_of('\\'))));
    EXPECT_TRUE(drv::CopyFileTo(kRecorder, path));
    return path;
  }
  // The recorder only notes the command line it was given and does not carry it out. The two runs
  // returned are therefore the interpreter's own, one for each program the launcher wanted to
  // start.
  std::vector<drv::RunRecord> RunAndAnswerYes(const std::vector<drv::EnvChange>& env) {
    drv::ChildProcess launcher = medium_.StartLauncher(env);
    EXPECT_TRUE(launcher.started());
    Answer(launcher, "Yes");
    ExpectEndsWithZero(launcher);
    return medium_.RecorderRuns();
  }
  // The arguments show what was handed to the interpreter, and the module path shows which of
  // several copies was picked.
  static void ExpectBothCommandsThrough(const std::vector<drv::RunRecord>& runs, const std::string& modulePath) {
    ASSERT_EQ(2u, runs.size());
    EXPECT_EQ("/c VBRun60.exe /Q", runs[0].arguments);
    EXPECT_EQ("/c instwiz.exe", runs[1].arguments);
    for (const drv::RunRecord& r : runs) EXPECT_EQ(modulePath, r.modulePath);
  }

  // The test framework builds a new fixture for each test, so logs and placed interpreters do not
  // carry over.
  Medium medium_;
  drv::TempFolder tools_{"tools"};
};

TEST_F(InterpreterTest, ComspecWithBlanksIsQuotedOnTheCommandLine) {
  // Left unquoted, this path would break at the blank after "my" and another program name would be
  // looked for.
  const std::string shell = PlaceShell("my tools\\shell.exe");
  auto runs = RunAndAnswerYes({drv::SetEnv("COMSPEC", shell)});
  ExpectBothCommandsThrough(runs, shell);
  EXPECT_EQ(WithoutBackslash(medium_.path()), runs[0].folder);
}

TEST_F(InterpreterTest, WithoutComspecTheFallbackIsFoundAlongPath) {
  const std::string shell = PlaceShell("bin\\cmd.exe");
  // The search has to get past a folder that was never made and an empty entry between two
  // semicolons before it reaches bin.
  const std::string path = tools_ / "empty" + ";;" + tools_ / "bin" + ";" + tools_ / "later";
  // A second match further along, which must lose to the one in bin.
  PlaceShell("later\\cmd.exe");
  ExpectBothCommandsThrough(RunAndAnswerYes({drv::UnsetEnv("COMSPEC"), drv::SetEnv("PATH", path)}), shell);
}

TEST_F(InterpreterTest, AMissingComspecFallsBack) {
  const std::string shell = PlaceShell("bin\\cmd.exe");
  // COMSPEC names a file that does not exist, so the launcher must go on to the search along PATH,
  // where bin is the only folder.
  ExpectBothCommandsThrough(
      RunAndAnswerYes({drv::SetEnv("COMSPEC", tools_ / "gone\\cmd.exe"), drv::SetEnv("PATH", tools_ / "bin")}), shell);
}

TEST_F(InterpreterTest, TheCurrentFolderComesBeforePath) {
  // This copy could be found along PATH, so the test fails if the medium's own cmd.exe is not
  // taken first.
  PlaceShell("bin\\cmd.exe");
  ASSERT_TRUE(drv::CopyFileTo(kRecorder, medium_ / "cmd.exe"));
  ExpectBothCommandsThrough(RunAndAnswerYes({drv::UnsetEnv("COMSPEC"), drv::SetEnv("PATH", tools_ / "bin")}),
                            medium_ / "cmd.exe");
}

TEST_F(InterpreterTest, AComspecThatIsNoProgramRunsNothing) {
  // A usable interpreter stands ready on PATH. The empty log then shows that a COMSPEC file which
  // exists but cannot be run does not lead to the fallback, unlike one that is missing.
  PlaceShell("bin\\cmd.exe");
  ASSERT_TRUE(drv::WriteFile(tools_ / "notes.txt", "not a program\r\n"));
  auto runs = RunAndAnswerYes({drv::SetEnv("COMSPEC", tools_ / "notes.txt"), drv::SetEnv("PATH", tools_ / "bin")});
  EXPECT_TRUE(runs.empty());
}

TEST_F(InterpreterTest, WithoutComspecTheSystemInterpreterRunsBoth) {
  // The real interpreter along the real PATH.
  drv::ChildProcess launcher = medium_.StartLauncher({drv::UnsetEnv("COMSPEC")});
  ASSERT_TRUE(launcher.started());
  Answer(launcher, "Yes");
  ExpectEndsWithZero(launcher);
  EXPECT_EQ(1u, medium_.RuntimeRuns().size());
  ASSERT_EQ(1u, medium_.RecorderRuns().size());
  EXPECT_EQ("instwiz.exe", medium_.RecorderRuns()[0].program);
}

// --- The runtime installer stand-in ----------------------------------------------

TEST(RuntimeStandIn, LogsEachRunBesideItselfQuietlyAndEndsWithZero) {
  // The program's folder and its current folder are kept apart, to show that the log goes beside
  // the program and not to where it was started.
  drv::TempFolder home("runtime");
  drv::TempFolder elsewhere("cwd");
  ASSERT_TRUE(drv::CopyFileTo(kRuntimeStandIn, home / "VBRun60.exe"));
  for (const char* args : {"/Q", ""}) {
    // With empty arguments a blank still follows the quoted path, and the log must show that as no
    // arguments at all.
    drv::ChildProcess p = drv::StartProcess(drv::Quote(home / "VBRun60.exe") + " " + args, elsewhere.path());
    ASSERT_TRUE(p.started());
    ASSERT_TRUE(p.WaitForExit(kRunTimeoutMs));
    EXPECT_EQ(std::optional<DWORD>(0), p.ExitCode());
    EXPECT_TRUE(drv::FindTopLevelWindows({"", "", p.id(), false}).empty());
  }
  auto runs = drv::ReadRunLog(home / "VBRun60.log");
  ASSERT_TRUE(runs.has_value());
  // Two records after two runs show that the second run adds to the log and does not replace it.
  ASSERT_EQ(2u, runs->size());
  EXPECT_EQ("VBRun60.exe", (*runs)[0].program);
  EXPECT_EQ("/Q", (*runs)[0].arguments);
  EXPECT_EQ(WithoutBackslash(elsewhere.path()), (*runs)[0].folder);
  EXPECT_EQ(home / "VBRun60.exe", (*runs)[0].modulePath);
  EXPECT_EQ("", (*runs)[1].arguments);
  EXPECT_LE((*runs)[0].end, (*runs)[1].start);
  EXPECT_FALSE(drv::PathExists(elsewhere / "VBRun60.log"));
}

// --- The program file ----------------------------------------------------------

TEST(LauncherProgram, IsWindowedWithoutVersionInformation) {
  std::optional<std::string> image = drv::ReadFile(kLauncher);
  ASSERT_TRUE(image.has_value());
  // The file must be long enough for the header structures that are laid over its bytes below.
  ASSERT_GT(image->size(), 0x200u);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image->data());
  ASSERT_EQ(IMAGE_DOS_SIGNATURE, dos->e_magic);
  // Built for the same machine as this test: 32-bit in the deliverables' tree.
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image->data() + dos->e_lfanew);
  ASSERT_EQ(static_cast<DWORD>(IMAGE_NT_SIGNATURE), nt->Signature);
  // The size of a pointer tells which kind of build this test is, and the launcher must match it.
  const WORD thisMachine = sizeof(void*) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386;
  EXPECT_EQ(thisMachine, nt->FileHeader.Machine);
  // For a program of this subsystem Windows opens no console window.
  EXPECT_EQ(IMAGE_SUBSYSTEM_WINDOWS_GUI, nt->OptionalHeader.Subsystem);
  DWORD ignored = 0;
  // The call returns 0 when a file has no version resource. The file was read above, so a missing
  // file is not the cause.
  EXPECT_EQ(0u, GetFileVersionInfoSizeA(kLauncher.c_str(), &ignored));
}

}  // namespace
