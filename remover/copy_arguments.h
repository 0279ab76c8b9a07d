// How the remover's copy in the temporary folder is started and named. The
// remover cannot remove its own program while it runs from it, so the one
// started from the installation's folder starts a copy of itself from the
// temporary folder and ends; the copy waits for it, removes, and goes at a
// later start. Free of Windows.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rem {

// What the copy is told: the installation's folder (ending in "\") and the
// process it waits for.
struct CopyArguments {
  std::string folder;
  unsigned long after = 0;
  bool operator==(const CopyArguments&) const = default;
};

// `"<program>" /from "<folder>" /after <pid>`, the folder without its last
// "\". A folder holds no '"'.
std::string CopyCommandLine(std::string_view program, std::string_view folder, unsigned long after);
// The arguments of a command line CopyCommandLine made; nullopt for any
// other (the remover as the user started it). The folder must be a full path.
std::optional<CopyArguments> ParseCopyArguments(std::string_view commandLine);

// "~dvremove<8 hex digits>.exe": the copies, and only they, are removed
// from the temporary folder at a later start.
std::string CopyName(unsigned long number);
bool IsCopyName(std::string_view name);

}  // namespace rem
