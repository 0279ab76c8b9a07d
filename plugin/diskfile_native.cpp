#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "diskfile.h"

namespace dv {

File OpenDiskFile(const std::string& path) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer; on a regular file
  // it changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  File file(::fdopen(fd, "r"));
  if (!file) ::close(fd);
  return file;
}

}  // namespace dv
