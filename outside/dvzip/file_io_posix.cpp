// POSIX side of file_io.h, for the native builds (tests, benchmark, fuzzing).
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <utility>

namespace dvzip {
namespace {

// The archive interface accepts "\" as a separator on every platform.
std::string NativePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

// pwrite may take fewer bytes than asked, so this goes on from where the last call stopped until
// nothing is left. With n at 0 it succeeds without a system call.
bool WriteAllAt(int fd, uint64_t offset, const void* data, size_t n) {
  auto* p = static_cast<const unsigned char*>(data);
  while (n > 0) {
    ssize_t done = ::pwrite(fd, p, n, static_cast<off_t>(offset));
    // An interrupted call moved nothing, so p, n and offset still hold and the same request is
    // repeated.
    if (done < 0 && errno == EINTR) continue;
    // A count of 0 is treated as failure too; otherwise the loop could spin without progress.
    if (done <= 0) return false;
    p += done;
    n -= static_cast<size_t>(done);
    offset += static_cast<uint64_t>(done);
  }
  return true;
}

}  // namespace

// The source is left with -1, so its destructor closes nothing and the descriptor has one owner.
InputFile::InputFile(InputFile&& other) noexcept
    : handle(std::exchange(other.handle, -1)), size(std::exchange(other.size, 0)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  // Without this test a self-move would close the very file it is meant to keep.
  if (this != &other) {
    Close();
    handle = std::exchange(other.handle, -1);
    size = std::exchange(other.size, 0);
  }
  return *this;
}

InputFile::~InputFile() { Close(); }

bool InputFile::Open(const std::string& path) {
  Close();
  int fd = ::open(NativePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  // open also succeeds on a folder when only reading is asked for, and st_size is a byte length to
  // rely on only for a regular file. The handle is not set yet, so fd has to be closed here by
  // hand.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  handle = fd;
  // Taken once at opening; a file that grows or shrinks later does not change it.
  size = static_cast<uint64_t>(st.st_size);
  return true;
}

bool InputFile::IsOpen() const { return handle >= 0; }

// One successful pread may give fewer than n bytes, and 0 means end of file; only interruptions
// are retried. The descriptor's own file position is neither used nor moved.
long long InputFile::ReadSomeAt(uint64_t offset, void* buffer, size_t n) const {
  for (;;) {
    ssize_t got = ::pread(static_cast<int>(handle), buffer, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return got;
  }
}

void InputFile::Close() {
  if (handle >= 0) ::close(static_cast<int>(handle));
  handle = -1;
  size = 0;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : handle(std::exchange(other.handle, -1)), position(std::exchange(other.position, 0)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle = std::exchange(other.handle, -1);
    position = std::exchange(other.position, 0);
  }
  return *this;
}

OutputFile::~OutputFile() { Close(); }

// POSIX removes no file when it is closed: a provisional file is written
// beside the target and renamed instead.
OutputFile::Made OutputFile::CreateAt(const std::string& path, bool provisional) {
  Close();
  if (provisional) return Made::kUnsupported;
  // O_EXCL makes the check and the creation one step, so no other process can slip a file in
  // between. A symbolic link at path counts as existing, even one that leads nowhere.
  const int fd = ::open(NativePath(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    switch (errno) {
      case EEXIST: return Made::kExists;
      case ENOENT: return Made::kNoFolder;
      default: return Made::kFailed;
    }
  }
  handle = fd;
  position = 0;
  return Made::kCreated;
}

bool OutputFile::MakeProvisional() { return false; }

bool OutputFile::Keep() { return false; }

bool OutputFile::IsOpen() const { return handle >= 0; }

bool OutputFile::Write(const void* data, size_t n) {
  // position moves only after the whole piece is written. After a failure it still marks the start
  // of that piece, though some of its bytes may already be in the file.
  if (!WriteAllAt(static_cast<int>(handle), position, data, n)) return false;
  position += n;
  return true;
}

bool OutputFile::WriteAt(uint64_t offset, const void* data, size_t n) {
  // Leaves position alone, so the next Write still continues at the sequential end.
  return WriteAllAt(static_cast<int>(handle), offset, data, n);
}

bool OutputFile::Truncate(uint64_t length) {
  if (::ftruncate(static_cast<int>(handle), static_cast<off_t>(length)) != 0) return false;
  // Writes pass their offset explicitly, so setting position is enough and no seek is needed.
  position = length;
  return true;
}

bool OutputFile::RenameTo(const std::string&) { return false; }

bool OutputFile::Close() {
  if (handle < 0) return true;
  bool ok = ::close(static_cast<int>(handle)) == 0;
  // Cleared even when close reports an error: the descriptor number may be reused, and the
  // destructor must not close it again.
  handle = -1;
  position = 0;
  return ok;
}

bool ReadDosTime(const std::string& path, DosTime& out) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0) return false;
  struct tm local {};
  // tm_year counts from 1900, so 80 is 1980, the first year the DOS date can hold.
  if (!::localtime_r(&st.st_mtime, &local) || local.tm_year < 80) return false;
  // Hours from bit 11, minutes from bit 5, then seconds in steps of two: 13:45:30 gives 26624 +
  // 1440 + 15 = 0x6DAF.
  out.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  // tm_mon starts at 0 but the DOS month at 1: 2024-03-15 gives 22528 + 96 + 15 = 0x586F.
  out.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return true;
}

bool RenameOver(const std::string& from, const std::string& to) {
  return ::rename(NativePath(from).c_str(), NativePath(to).c_str()) == 0;
}

bool RemoveFile(const std::string& path) { return ::unlink(NativePath(path).c_str()) == 0; }

bool RemoveEmptyFolder(const std::string& path) { return ::rmdir(NativePath(path).c_str()) == 0; }

bool PathExists(const std::string& path) {
  struct stat st {};
  // lstat does not follow links, so a dangling link counts as something there, as it does for
  // CreateAt.
  return ::lstat(NativePath(path).c_str(), &st) == 0;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(NativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FolderMade MakeFolder(const std::string& path) {
  if (::mkdir(NativePath(path).c_str(), 0755) == 0) return FolderMade::kMade;
  if (errno == ENOENT) return FolderMade::kMissingParent;
  // EEXIST is also the answer for a plain file at path, hence the second look. errno is tested
  // first because the stat inside IsFolder may change it.
  return errno == EEXIST && IsFolder(path) ? FolderMade::kAlreadyThere : FolderMade::kFailed;
}

uint32_t ProcessNumber() { return static_cast<uint32_t>(::getpid()); }

bool OutputFile::FreeSpace(uint64_t& bytes) const {
  struct statvfs st {};
  if (handle == -1 || ::fstatvfs(static_cast<int>(handle), &st) != 0) return false;
  // f_bavail: what is left to an unprivileged writer, without root's reserve.
  bytes = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
  return true;
}

}  // namespace dvzip
