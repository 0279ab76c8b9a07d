// The file steps' interface (file_steps_fs.h) over the system's calls. A
// folder is held open for as long as the engine uses it, without delete
// sharing, so that it cannot be renamed or replaced by a link meanwhile;
// each call opens it again by its path and acts only while that is the
// same volume and file number, no reparse point there nor on the way from
// the root. A link is what the handle or the name's own attributes say is
// one, or a name through which a file in another folder is reached (under
// Wine, a host's symbolic link shows only in these two). Files are made with
// CREATE_NEW, renamed with MoveFileEx without replacing, removed through a
// handle that was checked first.
#pragma once

#include <string>

#include "file_steps_fs.h"

namespace winfile {

class FileStepsSystem final : public steps::FileSystem {
 public:
  // `root` is a folder's full path ("C:\", "D:\Games\", the system folder as
  // the system names it to this process): where the system redirects it,
  // the folder opened is the one this process sees.
  steps::Opened OpenRoot(const std::string& root) override;
};

// What is at `path` itself, never what a link there leads to, asked through
// an open handle and by the name's attributes: a reparse point is a link,
// whatever it leads to.
steps::Looked LookAtItself(const std::string& path);

// Whether `path` reaches what is there as itself: no reparse point there,
// and opening the name with links followed reaches the same volume and file
// number. A folder is known by that identity, never by the text of its final
// path: under a second drive name, or redirected as the system folder of a
// 32-bit process on 64-bit Windows, it is reached as itself. Nothing there,
// or nothing that answers, leads nowhere else: true.
bool ReachedAsItself(const std::string& path);

}  // namespace winfile
