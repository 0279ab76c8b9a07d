// What can be done to a file through a handle already open on it, for the
// wizard and the archive library alike. These calls came with Vista and both
// still load on XP, so the system function is looked up by name; each answers
// false where it is missing.
#pragma once

#include <windows.h>

#include <string>

namespace winfile {

// The one way to a path the ANSI calls cannot take (longer than
// pathtext::kAnsiPathLimit): its "\\?\" form (pathtext::LongForm) made wide
// through the code page the ANSI file calls use. Empty for every other path:
// the ANSI call then takes it as it always did. The wizard's own names beside
// the product's files (seals, kept copies, temporaries) go through it, so
// they never fail where the product's files fit.
std::wstring LongPathW(const std::string& path);
// Any path wide for the wide calls: LongPathW's form where it has one, else
// the path as it is.
std::wstring WidePath(const std::string& path);
// A name a wide call gave, in the code page of the ANSI file calls.
std::string NarrowName(const wchar_t* name);

// Whether this system has the calls below (Vista and later).
bool HasHandleCalls();

// Marks a file (opened with DELETE access) to be removed by the system when
// its last handle closes, however the process ends; `remove` false takes the
// mark back.
bool MarkForDeletion(HANDLE file, bool remove);

// Gives a file (opened with DELETE access) the full path `to` on the same
// volume, over a file there only when `replace`. One trip to the file
// system where MoveFileEx opens the file and asks about it first.
bool RenameOpenFile(HANDLE file, const std::string& to, bool replace);

}  // namespace winfile
