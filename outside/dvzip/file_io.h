// The few file-system operations the archive code needs, with 64-bit sizes
// and offsets. One implementation per platform (file_io_posix.cpp,
// file_io_win32.cpp); paths are narrow strings handed to the system as they
// are, except that the POSIX side reads "\" as a separator too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace dvzip {

// A file opened for reading at any 64-bit offset. Closed by its destructor.
struct InputFile {
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();

  bool Open(const std::string& path);
  bool IsOpen() const;
  uint64_t Size() const { return size; }
  // Reads exactly n bytes at offset; false on any shortfall.
  bool ReadAt(uint64_t offset, void* buffer, size_t n) const;
  // Reads up to n bytes at offset; answers the count, or -1 on error.
  long long ReadSomeAt(uint64_t offset, void* buffer, size_t n) const;
  void Close();

  intptr_t handle = -1;
  uint64_t size = 0;
};

// A file created for writing, sequentially, with the option to rewrite an
// earlier stretch or cut the file back. Closed by its destructor.
struct OutputFile {
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();

  // What CreateAt found.
  enum class Made { kCreated, kExists, kNoFolder, kFailed, kUnsupported };
  // Creates a new file under its final name. Provisional, the system removes
  // it when it is closed, or when the process ends however it ends, until
  // Keep() is called. Creates nothing where something exists at path
  // (kExists) or a folder on the way is missing (kNoFolder); kUnsupported
  // for a provisional file where the system cannot remove a file on close
  // (the POSIX side, XP), and the caller writes beside the target and
  // renames instead.
  Made CreateAt(const std::string& path, bool provisional);
  // Makes a file made by CreateAt (not provisional) provisional; false where the system cannot.
  bool MakeProvisional();
  // Makes a provisional file stay when it is closed.
  bool Keep();
  bool IsOpen() const;
  bool Write(const void* data, size_t n);
  bool WriteAt(uint64_t offset, const void* data, size_t n);
  // Cuts the file back to length and continues writing there.
  bool Truncate(uint64_t length);
  // Gives the still open file the name path, replacing a file there. Saves
  // opening the file again for the rename; false where the system cannot
  // (the POSIX side), and the caller renames after closing instead.
  bool RenameTo(const std::string& path);
  // Closes and answers whether everything reached the file.
  bool Close();
  // Bytes this process may still write on the file's volume, after disk
  // quotas; false when the system cannot tell. Asked through the open file,
  // which spares opening its folder for the question.
  bool FreeSpace(uint64_t& bytes) const;

  intptr_t handle = -1;
  uint64_t position = 0;
};

// Modification time of a file in MS-DOS form (local time), for archive entries.
struct DosTime {
  uint16_t time = 0;
  uint16_t date = (1 << 5) | 1;  // 1980-01-01
};
bool ReadDosTime(const std::string& path, DosTime& out);

// Renames from onto to, replacing a file already at to.
bool RenameOver(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);
// Removes a folder only while it is empty.
bool RemoveEmptyFolder(const std::string& path);
// True when something (file or folder) exists at path.
bool PathExists(const std::string& path);
// True when path names an existing folder.
bool IsFolder(const std::string& path);
// Creates one folder and says how it went: kMissingParent asks the caller to
// make the folder it stands in first.
enum class FolderMade { kMade, kAlreadyThere, kMissingParent, kFailed };
FolderMade MakeFolder(const std::string& path);
// A number that differs between processes, for temporary names.
uint32_t ProcessNumber();

}  // namespace dvzip
