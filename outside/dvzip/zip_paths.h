// Path rules of the archive code (which entry names may be written is the
// bundle's one rule, names::IsSafeEntryPath): folder entries, the folders
// along an output path and temporary names. Both "\" and "/" count as
// separators everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dvzip {

inline bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// True for names that end in a separator (the ZIP form of a folder entry).
bool IsFolderName(std::string_view name);

// The folder part of path including its final separator; empty when path
// holds no separator.
std::string FolderOf(const std::string& path);

// Creates every folder along path (path itself included). Drive roots,
// UNC shares and empty components are left alone. The folders this call
// made, in the order it made them, are added to *made when it is given.
bool MakeFolders(const std::string& path, std::vector<std::string>* made = nullptr);

// A temporary file name inside folder (which is empty or ends in a separator).
std::string TemporaryName(const std::string& folder, uint32_t process, uint32_t serial);

}  // namespace dvzip
