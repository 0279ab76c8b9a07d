// One installation medium in a fresh temporary folder, made the way a test
// asks for it: the deliverables, "setup.inf", "eula.txt", "zip.zip", the two
// shortcut files and shared files. Shared files that a test places in the
// system folder and shortcuts on the desktop are removed again at the end.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "driver.h"
#include "zip_builder.h"

namespace e2e {

struct SharedFile {
  std::string name;
  std::string bytes;
};

struct MediumPlan {
  std::string title = "Dravik Development System, Version 2.1";
  // setup.inf line 2; empty means "<temporary folder>\Dravik2\".
  std::string defaultDest;
  // setup.inf lines 3 and on, in order ("VBRun60.exe" marks the runtime).
  std::vector<std::string> setupEntries;
  // Shared files placed beside the wizard (need not match setupEntries).
  std::vector<SharedFile> sharedFiles;
  std::vector<testzip::ZipEntry> archive = SampleArchive();
  std::optional<std::string> zipBytes;  // replaces the archive made from `archive`
  std::string eula = "SOFTWARE AGREEMENT\r\n\r\nYou may install this product.\r\n";
  bool withSetupInf = true;
  bool withEula = true;
  bool withDvzip = true;
  bool withRuntime = true;
  // The wizards' temporary folder (TEMP and TMP), made with the medium;
  // empty means "<temporary folder>\temp\".
  std::string temporary;

  static std::vector<testzip::ZipEntry> SampleArchive();
};

class Medium {
 public:
  explicit Medium(const MediumPlan& plan = {});
  Medium(const Medium&) = delete;
  Medium& operator=(const Medium&) = delete;
  ~Medium();

  const MediumPlan& plan() const { return plan_; }
  // The medium's folder, ending with a backslash.
  const std::string& folder() const { return folder_; }
  std::string operator/(const std::string& name) const { return folder_ + name; }
  // A folder of this medium's temporary tree for destinations; not created.
  std::string Scratch(const std::string& name) const { return root_.path() + name; }
  const std::string& defaultDest() const { return defaultDest_; }
  // The temporary folder (TEMP and TMP) of every wizard started from this
  // medium, where it keeps its record; made with the medium.
  const std::string& temporary() const { return temporary_; }

  // Puts a file into the system folder now and removes it at the end.
  void PlaceInSystemFolder(const std::string& name, const std::string& bytes);
  // Removes this file from the system folder at the end.
  void CleanUpSystemFile(const std::string& name);

  static std::string ShortcutBytes(const std::string& which);

 private:
  MediumPlan plan_;
  drv::TempFolder root_{"dvmedium"};
  std::string folder_;
  std::string defaultDest_;
  std::string temporary_;
  std::vector<std::string> systemFiles_;
};

// The system folder, ending with a backslash.
std::string SystemFolder();
// "c:\windows\desktop\", made when missing.
std::string DesktopFolder();
// A name for a shared file that no other test uses.
std::string UniqueSharedName(const std::string& stem);

}  // namespace e2e
