// The measurements of bench_install.exe. Each prints one line
// "NAME ms=... [more=...]" on success and answers the process exit code.
#pragma once

#include <windows.h>

#include <string>

#include "bench_payload.h"

namespace bench {

// launcher.exe in MEDIUM, answered the typical way, until "Setup Complete!!!".
int RunOurs(const std::string& medium);
// launcher.exe in MEDIUM until half of the archive is unpacked, then
// "Cancel" answered Yes: how long the half took, and its undo.
int RunOursUndo(const std::string& medium);
// An NSIS installer run silently into DEST.
int RunNsis(const std::string& installer, const std::string& dest);
// Every entry of ZIP through the archive library DLL, without any window.
int RunLibraryOnly(const std::string& dll, const std::string& zip, const std::string& dest);
// The files of SOURCE copied into DEST with plain CreateFile/WriteFile.
int RunPlainCopy(const std::string& source, const std::string& dest);
// The files of SOURCE, read into memory first, written into DEST with
// CreateFile/WriteFile/CloseHandle: what creating them costs at the least.
int RunWriteFloor(const std::string& source, const std::string& dest);
// The progress window updated once per entry of ZIP, without unpacking.
int RunWindowOnly(const std::string& dll, const std::string& zip);

}  // namespace bench
