// Paths as text, for every program of the bundle: splitting a path into its
// folder, file name and extension, joining, and the one letter-case rule
// that comparisons of paths use. No system call, so the planner and the
// fuzz tree build it; narrow strings in the ANSI code page, "\" and "/"
// both separate.
//
// The case rule: ASCII letters only ("a"-"z" read as "A"-"Z"), the same on
// every machine and in every tree. Where the system itself is asked about
// a name (the record's own keys, a file's full path), the system's code-page
// fold is used instead: winfile::FoldAsSystem in file_system.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pathtext {

bool IsSeparator(char c);  // "\" or "/"

// Splitters; a path without a separator has neither a folder nor a file-name part.
std::string FolderOf(std::string_view path);         // "C:\a\b.txt" -> "C:\a\"
std::string FolderOfTrimmed(std::string_view path);  // "C:\a\b.txt" -> "C:\a"
std::string FileNameOf(std::string_view path);       // "C:\a\b.txt" -> "b.txt"
std::string ExtensionOf(std::string_view path);      // "a.tar.gz" -> "gz"; "a.d\b" -> ""

// `folder` and `name` with one "\" between them, unless `folder` ends with
// a separator already or is empty (then `name` alone).
std::string Join(std::string_view folder, std::string_view name);
// `path` ending with a separator: a "\" added unless it ends with one ("" -> "\").
std::string WithTrailingSeparator(std::string_view path);

// True for "X:\..." and "\\server\share\...": paths that depend neither on
// the current folder nor on the current drive.
bool IsFullPath(std::string_view path);

// The case rule above: ASCII letters in upper case, every other byte kept.
char FoldCase(char c);
std::string FoldCase(std::string_view text);
// Equal, or `path` starting with `prefix`, under the case rule.
bool SameFolded(std::string_view a, std::string_view b);
bool StartsWithFolded(std::string_view path, std::string_view prefix);

// Message text that a message box can show whole on a 1,024-pixel screen.
// The box widens itself for a word it cannot break, and a long path is one
// such word: every run of non-blank characters longer than kMessageRun is
// broken across lines ("\r" inserted) after its last separator within
// kMessageRun characters, or after kMessageRun characters where it has none.
// Everything else, the texts' own line ends included, stays as it is.
// kMessageRun characters of the widest letters of the system's message font
// take about 880 pixels.
inline constexpr size_t kMessageRun = 80;
std::string BrokenForMessage(std::string_view text, size_t maxRun = kMessageRun);

// The longest path the system's ANSI calls take (MAX_PATH less its
// terminator). Past it only the wide calls reach a file, with "\\?\" before
// a full path.
inline constexpr size_t kAnsiPathLimit = 259;
// The form of `path` that the wide calls take past kAnsiPathLimit:
// "\\?\C:\..." or "\\?\UNC\server\share\...". Empty for a path of
// kAnsiPathLimit characters or fewer (the ANSI calls take it as it is) and for
// one that form cannot name as the system would read it: not a full path, or
// with a "/" or a "?", an empty, "." or ".." part, or a part ending in a dot or a blank
// (the system drops those, the long form would not).
std::string LongForm(std::string_view path);

}  // namespace pathtext
