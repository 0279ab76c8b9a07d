// The file steps' interface (file_steps_fs.h) over the system's calls. A
// folder is held open for as long as the engine uses it, without delete
// sharing, so that it cannot be renamed or replaced by a link meanwhile;
// each call opens it again by its path and acts only while that is the
// same volume and file number and no reparse point. Files are made with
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

}  // namespace winfile
