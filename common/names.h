// What a name may be, for every program of the bundle: a bare file name that
// stays in the folder it is joined to, a relative path that stays below its
// folder (an archive entry, a file below a folder a program reads), and the
// names Windows opens as devices wherever they stand. No system call: the
// answer depends on the bytes alone, the same on every machine and in tests.
// Names are narrow strings in the ANSI code page; "\" and "/" both separate.
#pragma once

#include <string_view>

namespace names {

// True for a name Windows opens as a device in any folder: NUL, CON, AUX,
// PRN, COM1 to COM9, LPT1 to LPT9, COM and LPT with the superscripts 1, 2, 3
// of the ANSI code page (bytes 0xB9, 0xB2, 0xB3), CONIN$ and CONOUT$; in any
// letter case, with any extension, trailing dots or blanks, or a ":" after
// them ("com1 .txt", "NUL.", "COM1:", "nul:.txt"). `name` is one component.
bool IsDeviceName(std::string_view name);

// True for a name that stays inside whatever folder it is joined to and that
// the file system keeps as it is: no separator, drive or ":" (streams
// included), not only dots and blanks ("." , ".." and the runs Windows trims
// to them), no final dot or blank (Windows drops them: "a.txt." is "a.txt"),
// no character file names cannot hold (controls and <>:"/\|?*), and no
// device name.
bool IsBareFileName(std::string_view name);

// True for a relative path that, joined to a folder, names something below
// that folder and nothing else: not empty, not rooted ("\x", "/x", "\\server"),
// no ":" anywhere (drives, streams, device forms), and every component between
// separators either a bare file name or a place-holder that stays where it is
// (empty, or dots and blanks with at most one dot: "a//b", "./b"). A final
// separator is allowed: the form of a folder entry ("data/").
bool IsSafeEntryPath(std::string_view path);

// True for a path in the form the system's full-path call gives back
// unchanged: "X:\" with an upper-case drive letter, then bare file names one
// "\" apart, a final "\" allowed. Such a path needs no asking; any other
// (a "/", a doubled "\", "." or "..", a final dot or blank, a device, a
// network path) goes to the system.
bool IsInSystemFullForm(std::string_view path);

}  // namespace names
