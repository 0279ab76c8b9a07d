/*
 * Builds a complete installation medium on disk from a plan and later takes back what tests put
 * into the system folder. The constructor does all the writing and throws at the first failed
 * step, so a constructed medium has every file its plan asks for. Names recorded for the system
 * folder are kept until the destructor deletes them.
 */
#include "medium.h"

#include <windows.h>

#include <stdexcept>

namespace e2e {

namespace {

std::string Deliverable(const char* hostPath) { return drv::FromHostPath(hostPath); }

void MustWrite(const std::string& path, const std::string& bytes) {
  if (!drv::WriteFile(path, bytes)) throw std::runtime_error("cannot write " + path);
}

void MustCopy(const std::string& from, const std::string& to) {
  if (!drv::CopyFileTo(from, to)) throw std::runtime_error("cannot copy " + from + " to " + to);
}

}  // namespace

std::vector<testzip::ZipEntry> MediumPlan::SampleArchive() {
  // The lengths are given because a NUL byte would otherwise cut the text short: 16 letters and
  // spaces plus 4 binary bytes make 20.
  return {
      {"Dravik.exe", std::string("MZ sample engine\0\x01\x02\xff", 20)},
      {"readme.txt", "Dravik Development System 2.1\r\nThanks for installing.\r\n"},
      {"data/maps/start.map", std::string(3000, 'M') + "end"},
      {"data/board.dat", std::string("\x00\x10\x20\x30\x40", 5)},
  };
}

Medium::Medium(const MediumPlan& plan) : plan_(plan) {
  folder_ = root_.path() + "medium\\";
  if (!drv::MakeFolders(folder_)) throw std::runtime_error("cannot make " + folder_);
  defaultDest_ = plan.defaultDest.empty() ? root_.path() + "Dravik2\\" : plan.defaultDest;
  temporary_ = plan.temporary.empty() ? root_.path() + "temp\\" : plan.temporary;
  if (!drv::MakeFolders(temporary_)) throw std::runtime_error("cannot make " + temporary_);

  MustCopy(Deliverable(LAUNCHER_EXE), folder_ + "launcher.exe");
  MustCopy(Deliverable(INSTWIZ_EXE), folder_ + "instwiz.exe");
  if (plan.withDvzip) MustCopy(Deliverable(DVZIP_DLL), folder_ + "dvzip.dll");
  if (plan.withRuntime) MustCopy(Deliverable(VBRUN60_EXE), folder_ + "VBRun60.exe");
  if (plan.withSetupInf) {
    std::string inf = plan.title + "\r\n" + defaultDest_ + "\r\n";
    for (const std::string& entry : plan.setupEntries) inf += entry + "\r\n";
    MustWrite(folder_ + "setup.inf", inf);
  }
  if (plan.withEula) MustWrite(folder_ + "eula.txt", plan.eula);
  // Tests for presence, not content: an empty `zipBytes` still replaces the built archive.
  MustWrite(folder_ + "zip.zip", plan.zipBytes ? *plan.zipBytes : testzip::MakeZip(plan.archive));
  MustWrite(folder_ + "Dravik.lnk", ShortcutBytes("Dravik"));
  MustWrite(folder_ + "Ambrel2.lnk", ShortcutBytes("Ambrel2"));
  for (const SharedFile& f : plan.sharedFiles) MustWrite(folder_ + f.name, f.bytes);
}

Medium::~Medium() {
  // Results are ignored, so a name listed twice or a file already gone does no harm.
  for (const std::string& name : systemFiles_) DeleteFileA((SystemFolder() + name).c_str());
}

void Medium::PlaceInSystemFolder(const std::string& name, const std::string& bytes) {
  // Recorded before the write, so a file left half written by a failure is still deleted.
  CleanUpSystemFile(name);
  MustWrite(SystemFolder() + name, bytes);
}

void Medium::CleanUpSystemFile(const std::string& name) { systemFiles_.push_back(name); }

std::string Medium::ShortcutBytes(const std::string& which) {
  // The end-to-end steps compare desktop shortcuts with these same bytes, "Dravik2.lnk" with those
  // for "Dravik".
  return "shortcut " + which + " of the test medium";
}

std::string SystemFolder() {
  char buffer[MAX_PATH + 1] = {};
  const UINT n = GetSystemDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, n) + "\\";
}

std::string DesktopFolder() {
  const std::string desktop = "c:\\windows\\desktop\\";
  drv::MakeFolders(desktop);
  return desktop;
}

std::string UniqueSharedName(const std::string& stem) {
  static unsigned counter = 0;
  // The process id separates test processes running at once, the counter calls within one: process
  // 412 asking first for "a.dll" gets "dvt412_1_a.dll".
  return "dvt" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(++counter) + "_" +
         stem;
}

}  // namespace e2e
