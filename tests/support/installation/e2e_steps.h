// Steps that many end-to-end tests and the hostile-media cases share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver.h"
#include "medium.h"
#include "session.h"

namespace e2e {

// The path of an archive entry under a folder, as Windows names it.
inline std::string EntryPath(const std::string& folder, const std::string& entry) {
  std::string path = folder + entry;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

inline HWND DestBox(HWND browse) { return drv::FindChild(browse, "Edit"); }

// The window in front is the wizard's: no window of another program (a
// console, the launcher's) has taken its place.
// `settleMs`: how long the front may take to settle (a window just shown).
inline void ExpectWizardInFront(const Session& s, const std::string& step, DWORD settleMs = 10000) {
  const std::optional<HWND> other = drv::OtherWindowInFront({s.wizardPid()}, settleMs);
  EXPECT_FALSE(other) << step << ": " << drv::DescribeWindow(other.value_or(nullptr))
                      << " is in front instead of the wizard";
}

// Waits for the closing message ("Setup Complete!!!" unless told otherwise),
// presses OK and waits for the wizard's end.
inline void FinishInstallation(const Session& s, const std::string& closing = "Setup Complete!!!") {
  std::optional<drv::MessageBoxInfo> done = s.Box("SETUP");
  ASSERT_TRUE(done) << "no closing message";
  EXPECT_EQ(done->text, closing);
  EXPECT_FALSE(done->hasIcon);
  EXPECT_EQ(done->buttons, std::vector<std::string>{"OK"});
  ASSERT_TRUE(Answer(*done, "OK"));
  EXPECT_TRUE(s.WizardEnded()) << "the wizard did not end after its closing message";
}

// "Cancel" pressed and its question answered Yes: what the user was told,
// the question and, where the undo left something to say, the message after
// it ("<...>" when a window never came).
inline std::string CancelledWithYes(const Session& s, HWND cancel) {
  drv::ClickButton(cancel);
  std::optional<drv::MessageBoxInfo> question = s.Box("Cancel");
  if (!question) return "<no question after Cancel>";
  std::string told = question->text;
  Answer(*question, "Yes");
  // Nothing more is said when everything was undone.
  if (std::optional<drv::MessageBoxInfo> more = s.Box("SETUP", 3000)) {
    told += "\n" + more->text;
    Answer(*more, "OK");
  }
  EXPECT_TRUE(s.WizardEnded()) << "the wizard did not end after the undo";
  return told;
}

// Every entry of the medium's archive lies in `folder` byte for byte.
inline void ExpectArchiveUnpacked(const Medium& medium, const std::string& folder) {
  for (const testzip::ZipEntry& e : medium.plan().archive) {
    EXPECT_EQ(drv::ReadFile(EntryPath(folder, e.name)).value_or("<missing>"), e.bytes) << e.name;
  }
}

// A file's size now; nullopt when it is not there.
inline std::optional<uint64_t> SizeOf(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info)) return std::nullopt;
  return (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

// True while a copy of the wizard's (its "~dv<process>_<n>.tmp") in this
// folder has some bytes in it.
inline bool CopyingInto(const std::string& folder, DWORD wizardPid) {
  WIN32_FIND_DATAA found{};
  const std::string pattern = folder + "~dv" + std::to_string(wizardPid) + "_*.tmp";
  const HANDLE search = FindFirstFileA(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool writing = false;
  do {
    writing = writing || found.nFileSizeLow > 0 || found.nFileSizeHigh > 0;
  } while (!writing && FindNextFileA(search, &found));
  FindClose(search);
  return writing;
}

inline std::string UndoneLogPath(const Medium& medium) { return medium.temporary() + "Dravik2 installation undone.log"; }

// The next start of the wizard from the same medium: the message about the
// undone installation (starting with `opening`) comes before the start
// screen, names the log, and the start screen follows. Gives the message's
// text ("" when there was none).
inline std::string ExpectUndoneAtNextStart(
    const Medium& medium, const std::string& opening = "An earlier installation did not finish. Setup has undone it: ") {
  auto next = Session::Direct(medium);
  EXPECT_TRUE(next->started());
  std::optional<drv::MessageBoxInfo> told = next->Box("SETUP");
  EXPECT_TRUE(told) << "no message about the undone installation";
  if (!told) return {};
  EXPECT_EQ(told->text.rfind(opening, 0), 0u) << told->text;
  EXPECT_NE(told->text.find("The log is " + UndoneLogPath(medium)), std::string::npos) << told->text;
  EXPECT_TRUE(next->NoWindow(kSetupCaption, 0)) << "the start screen came before the message";
  EXPECT_TRUE(Answer(*told, "OK"));
  EXPECT_TRUE(next->Window(kSetupCaption)) << "no start screen after the message";
  return told->text;
}

// What an undo must leave as it found it.
struct Machine {
  std::vector<std::string> system, parent, desktop;
};
// The system folder by names, attributes, sizes and times, and byte for
// byte where an installation writes (the file `written`, the wizard's
// temporaries, anything written since `since`); the destination's parent
// and the desktop in full.
inline Machine MachineNow(const std::string& parent, const std::string& written, const FILETIME& since) {
  const auto mayHaveChanged = [&](const std::string& relative, const WIN32_FIND_DATAA& e) {
    return relative == written || relative.rfind("~dv", 0) == 0 || CompareFileTime(&e.ftLastWriteTime, &since) >= 0;
  };
  return {drv::TreeSnapshot(SystemFolder(), mayHaveChanged, 1), drv::TreeSnapshot(parent),
          drv::TreeSnapshot(DesktopFolder())};
}

// Lines of a snapshot without those of the entries that start with one of `prefixes`.
inline std::vector<std::string> Without(std::vector<std::string> lines, const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (std::string& line : lines) {
    bool dropped = false;
    for (const std::string& p : prefixes) dropped = dropped || line.rfind(p, 0) == 0;
    if (!dropped) kept.push_back(std::move(line));
  }
  return kept;
}

inline void RemoveDesktopShortcuts() {
  const std::string desktop = DesktopFolder();
  DeleteFileA((desktop + "Dravik2.lnk").c_str());
  DeleteFileA((desktop + "Ambrel2.lnk").c_str());
}

inline bool DesktopShortcutsPlaced() {
  const std::string desktop = DesktopFolder();
  const bool dravik = drv::ReadFile(desktop + "Dravik2.lnk") == Medium::ShortcutBytes("Dravik");
  const bool ambrel = drv::ReadFile(desktop + "Ambrel2.lnk") == Medium::ShortcutBytes("Ambrel2");
  EXPECT_EQ(dravik, ambrel) << "one shortcut placed without the other";
  return dravik && ambrel;
}

}  // namespace e2e
