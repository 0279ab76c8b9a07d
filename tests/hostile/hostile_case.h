// A hostile installation medium and what installing from it must lead to.
// The test runs every case the same way (through launcher.exe, answering as a
// user would) and checks what all cases share: nothing crashes or hangs,
// nothing is written outside the destination, the system folder's allowed
// names and the desktop's two shortcuts, and every file in the destination is
// a true copy of something the medium holds.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "hostile_run.h"
#include "hostile_zip.h"
#include "medium.h"

namespace hostile {

enum class Ending {
  kUnreadableSetup,  // "Could not open setup.inf!!!", nothing installed
  kLibraryUnusable,  // the archive library message, nothing installed
  kComplete,         // "Setup Complete!!!"
  kNotComplete,      // "Setup Not Complete!!!" and what was not installed
};

// What making a medium leaves for the run: the shared-file names that the
// system folder may gain or change, and anything that must stay alive until
// the case has been checked (an open file, say).
struct Prepared {
  std::set<std::string> shared;
  std::shared_ptr<void> hold;
};

struct Case {
  const char* name;
  Ending ending;
  // The archive the medium's zip.zip was made from (before any damage); a
  // file in the destination must equal one of these entries.
  std::vector<Entry> archive;
  // Makes the medium's files; runs once the medium with the deliverables
  // exists.
  std::function<Prepared(e2e::Medium&)> make;
  // What else this case must show, checked after the run.
  std::function<void(const e2e::Medium&, const Outcome&)> check;
  DWORD limitMs = 120000;
  std::string fileExistsAnswer = "Yes";
};

// The closing message after failures, as the user reads it: the lines after
// "Setup Not Complete!!!", each ended by a line break but the last.
std::string NotComplete(const std::vector<std::string>& lines);

// Test names show the case's name rather than its bytes.
void PrintTo(const Case& c, std::ostream* os);

// Runs one case and checks what every case shares.
void RunCase(const Case& c);

// Helpers for building cases.
std::string SetupInf(const std::string& title, const std::string& dest, const std::vector<std::string>& names = {});
void Put(const e2e::Medium& medium, const std::string& name, const std::string& bytes);
// Deterministic bytes of every value 0..255.
std::string BinaryBytes(size_t size, unsigned seed);
// Files below a folder (relative path with "\" separators) and their bytes.
std::vector<std::pair<std::string, std::string>> FilesBelow(const std::string& folder);

inline constexpr char kTitle[] = "Dravik Development System, Version 2.1";
inline constexpr char kQuestion[] = "Do you wish to install Dravik Development System, Version 2.1?";

}  // namespace hostile
