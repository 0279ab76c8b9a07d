/*
 * Runs one installation case from start to finish and judges the result. The case first fills a
 * medium; then a watch is set, the installation runs through the launcher, and its exit codes,
 * messages, stray writes and installed files are checked before the case's own check. The log line
 * that ends a closing message is cut off early, so later checks see just the list of failures. The
 * small builders make the setup file, texts and bytes that cases use.
 */
#include "hostile_case.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "e2e_steps.h"
#include "watch.h"

namespace hostile {
namespace {

// Archive names may use "/", while FilesBelow reports "\"; without this the lookup of an installed
// file would miss its entry.
std::string WindowsName(std::string name) {
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

void ExpectEnding(const Case& c, const Outcome& out, const e2e::Medium& medium) {
  switch (c.ending) {
    case Ending::kUnreadableSetup:
      // Comparing the whole list also fails when a second message was shown.
      EXPECT_EQ(out.messages, std::vector<std::string>{"SETUP: Could not open setup.inf!!!"});
      EXPECT_FALSE(out.startScreen) << "a window was shown after the failure";
      EXPECT_FALSE(drv::PathExists(medium.defaultDest())) << "something was installed";
      break;
    case Ending::kLibraryUnusable:
      EXPECT_EQ(out.messages, std::vector<std::string>{
                                  "SETUP: Could not initialise dvzip.dll.  Try opening zip.zip and install manually"});
      EXPECT_FALSE(out.startScreen) << "a window was shown after the failure";
      EXPECT_FALSE(drv::PathExists(medium.defaultDest())) << "something was installed";
      break;
    case Ending::kComplete:
    case Ending::kNotComplete:
      EXPECT_TRUE(out.startScreen && out.licence && out.destination) << "a screen was missing";
      // Fatal, because the lines below index both messages; it leaves this function only, and
      // RunCase goes on.
      ASSERT_EQ(out.messages.size(), 2u) << "only the confirmation and the closing message";
      EXPECT_EQ(out.messages[0].rfind("Confirmation: Is This Information Correct?", 0), 0u) << out.messages[0];
      if (c.ending == Ending::kComplete) {
        EXPECT_EQ(out.messages[1], "SETUP: Setup Complete!!!");
      } else {
        // The case's check reads the rest of the message.
        EXPECT_EQ(out.messages[1].rfind("SETUP: Setup Not Complete!!!\r", 0), 0u) << out.messages[1];
      }
      break;
  }
}

// Every file in the destination is a true copy of an archive entry, of the
// runtime installer or of a shared file of the medium, or the installation's log.
void ExpectOnlyTrueCopies(const Case& c, const e2e::Medium& medium, const std::set<std::string>& shared) {
  // emplace keeps the first value for a name, so an archive entry wins over a shared file of the
  // same name, and the first of two equal entries counts.
  std::map<std::string, std::string> allowed;
  for (const Entry& e : c.archive) allowed.emplace(WindowsName(e.name), e.bytes);
  for (const std::string& name : shared) allowed.emplace(name, drv::ReadFile(medium / name).value_or(""));
  allowed.emplace("VBRun60.exe", drv::ReadFile(medium / "VBRun60.exe").value_or(""));
  for (const auto& [path, bytes] : FilesBelow(medium.defaultDest())) {
    if (path == "install.log") {
      EXPECT_EQ(bytes.rfind("Dravik2 installation\r\n", 0), 0u) << "the log does not start with its heading";
      continue;
    }
    const auto it = allowed.find(path);
    if (it == allowed.end()) {
      ADD_FAILURE() << "unexpected file in the destination: " << path.substr(0, 200);
    } else {
      // A plain comparison keeps the bytes of both files out of the failure text.
      EXPECT_TRUE(it->second == bytes) << "damaged file in the destination: " << path.substr(0, 200);
    }
  }
}

}  // namespace

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string SetupInf(const std::string& title, const std::string& dest, const std::vector<std::string>& names) {
  std::string inf = title + "\r\n" + dest + "\r\n";
  for (const std::string& n : names) inf += n + "\r\n";
  return inf;
}

// Each line is preceded by "\r", so {"a", "b"} ends in "!!!\ra\rb". This equals the closing
// message once RunCase has removed its log line.
std::string NotComplete(const std::vector<std::string>& lines) {
  std::string text = "SETUP: Setup Not Complete!!!";
  for (const std::string& line : lines) text += "\r" + line;
  return text;
}

void Put(const e2e::Medium& medium, const std::string& name, const std::string& bytes) {
  ASSERT_TRUE(drv::WriteFile(medium / name, bytes)) << "cannot write " << name;
}

// The seed shows only from position 256 on; shorter results are the same for every seed. The top
// byte of x is used because the low bits of such a generator repeat after short periods.
std::string BinaryBytes(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    // Every value turns up; the low positions cycle through 0..255 in order.
    bytes[i] = static_cast<char>(i < 256 ? i : x >> 24);
  }
  return bytes;
}

// The folder must end with a separator, since the relative path is appended directly. A file that
// cannot be read stays in the list with a marker as its contents, so it is not overlooked.
std::vector<std::pair<std::string, std::string>> FilesBelow(const std::string& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  drv::WalkTree(folder, [&](const std::string& path, const WIN32_FIND_DATAA& entry) {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      files.emplace_back(path, drv::ReadFile(folder + path).value_or("<unreadable>"));
    }
  });
  return files;
}

void RunCase(const Case& c) {
  e2e::Medium medium;
  const Prepared prepared = c.make(medium);  // released before the medium
  const std::set<std::string>& shared = prepared.shared;
  // A failed Put ends only itself, so a half-made medium is caught here before anything is
  // installed.
  if (::testing::Test::HasFatalFailure()) return;
  // Clears what an earlier case left behind when a fatal check made it return before its own
  // removal at the end.
  e2e::RemoveDesktopShortcuts();
  // The runtime installer lies outside the system; its stand-in leaves a log
  // beside itself.
  const Watch watch(medium.Scratch(""), medium.defaultDest(), {"medium\\VBRun60.log"}, shared);

  Outcome out = InstallThroughLauncher(medium, c.limitMs, c.fileExistsAnswer);
  // "Setup Not Complete!!!" ends with where its log is; the cases read the list before it.
  const std::string logLine = "\rThe log is " + medium.defaultDest() + "install.log";
  if (c.ending == Ending::kNotComplete && !out.messages.empty()) {
    std::string& closing = out.messages.back();
    // Falls back to 0 for a message shorter than the log line, as the unsigned difference would
    // wrap around. With 70 characters and a log line of 40, the cut is at 30.
    const size_t at = closing.size() >= logLine.size() ? closing.size() - logLine.size() : 0;
    EXPECT_EQ(closing.substr(at), logLine) << "the closing message does not name the log";
    if (closing.substr(at) == logLine) closing.erase(at);
  }
  ::testing::Test::RecordProperty("wine_ms", static_cast<int>(out.elapsedMs));
  std::printf("[ %s ] ran %lu ms under Wine\n", c.name, static_cast<unsigned long>(out.elapsedMs));

  ASSERT_EQ(out.launcherStartError, 0u) << "launcher.exe did not start (system error " << out.launcherStartError << ")";
  // The fatal checks come before the values are read, since an empty optional must not be
  // dereferenced.
  ASSERT_TRUE(out.wizardExit.has_value()) << "the wizard did not end within " << c.limitMs << " ms";
  EXPECT_EQ(*out.wizardExit, 0u) << "the wizard ended abnormally (crash?)";
  ASSERT_TRUE(out.launcherExit.has_value()) << "the launcher did not end";
  EXPECT_EQ(*out.launcherExit, 0u);
  ASSERT_TRUE(out.question.has_value()) << "the launcher did not ask";
  ExpectEnding(c, out, medium);
  for (const std::string& v : watch.Violations()) ADD_FAILURE() << "written outside: " << v.substr(0, 300);
  ExpectOnlyTrueCopies(c, medium, shared);
  if (c.check) c.check(medium, out);
  e2e::RemoveDesktopShortcuts();
}

}  // namespace hostile
