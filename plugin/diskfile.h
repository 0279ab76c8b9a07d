// Opening a special-move file for reading, only when it is a file on disk: a
// device ("COM1", "CON"), a pipe or a folder would block the engine on the
// read or give it nothing a file gives. One implementation per platform.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace dv {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file at path opened in text mode ("r"), or null when it cannot be opened
// or is not a regular file on disk. Opening never waits for a writer.
File OpenDiskFile(const std::string& path);

}  // namespace dv
