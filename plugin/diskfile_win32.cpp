#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include "diskfile.h"
#include "handles.h"

namespace dv {

File OpenDiskFile(const std::string& path) {
  // Without FILE_FLAG_BACKUP_SEMANTICS a folder does not open at all.
  winfile::Handle h{::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!h.valid()) return nullptr;
  // Devices and pipes answer other types, whatever their name looked like.
  if (::GetFileType(h.get()) != FILE_TYPE_DISK) return nullptr;
  // Text mode, as fopen "r" reads: CR LF as one line break.
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h.get()), _O_RDONLY | _O_TEXT);
  if (fd < 0) return nullptr;
  h.release();  // the descriptor owns it now
  File file(::_fdopen(fd, "r"));
  if (!file) ::_close(fd);  // closes the handle too
  return file;
}

}  // namespace dv
