// Steps that many end-to-end tests and the hostile-media cases share.
#pragma once

#include <gtest/gtest.h>

#include <string>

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

// Every entry of the medium's archive lies in `folder` byte for byte.
inline void ExpectArchiveUnpacked(const Medium& medium, const std::string& folder) {
  for (const testzip::ZipEntry& e : medium.plan().archive) {
    EXPECT_EQ(drv::ReadFile(EntryPath(folder, e.name)).value_or("<missing>"), e.bytes) << e.name;
  }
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
