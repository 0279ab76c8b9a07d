// Scratch folders, small files and the run logs of the recording stand-ins.
#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "driver.h"

namespace drv {

namespace {

// Closes the search when it goes out of scope, so an early return or a visitor that throws leaks
// no handle. A search that never began holds INVALID_HANDLE_VALUE, which must not reach FindClose.
struct FindHandle {
  HANDLE h;
  ~FindHandle() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

// Adds a separator only where none is there, so a name can be appended straight away: "C:\a"
// becomes "C:\a\", "C:/a/" stays as it is, and an empty path becomes "\".
std::string WithBackslash(std::string path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) path.push_back('\\');
  return path;
}

// The disposition decides the fate of an existing file: CREATE_ALWAYS empties it, OPEN_ALWAYS
// keeps its bytes and puts the new ones after them. Both make a missing file, even when there are
// no bytes to write.
bool PutFile(const std::string& path, const std::string& bytes, DWORD disposition) {
  OwnedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  // OPEN_ALWAYS leaves the file pointer at 0, where a write would replace the oldest bytes, so
  // appending has to move to the end first.
  if (disposition == OPEN_ALWAYS && SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
    return false;
  DWORD written = 0;
  // The leading :: picks the Windows call, as a plain WriteFile would find the function of this
  // namespace. A short write counts as a failure.
  return bytes.empty() ||
         (::WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
          written == bytes.size());
}

}  // namespace

TempFolder::TempFolder(const std::string& prefix) {
  char base[MAX_PATH + 1] = {};
  GetTempPathA(sizeof base, base);
  // Process id and a counter keep parallel test programs apart.
  static unsigned counter = 0;
  for (;;) {
    std::string candidate = WithBackslash(base) + prefix + "_" + std::to_string(GetCurrentProcessId()) + "_" +
                            std::to_string(GetTickCount()) + "_" + std::to_string(++counter);
    if (CreateDirectoryA(candidate.c_str(), nullptr)) {
      path_ = candidate + "\\";
      return;
    }
    // Only a name already taken is worth another try, which then uses the next counter value.
    // Another error would come back on each try and loop forever, so it throws.
    if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot make a folder under " + std::string(base));
  }
}

TempFolder::~TempFolder() { RemoveTree(path_); }

// Calls itself on what a folder holds, since RemoveDirectoryA takes only an empty one. The results
// of the inner calls are dropped: an entry that would not go makes the last RemoveDirectoryA fail
// instead. Trailing separators are cut, but "C:\" keeps its own, without which it would mean the
// current folder of that drive.
bool RemoveTree(const std::string& path) {
  std::string p = path;
  while (p.size() > 3 && (p.back() == '\\' || p.back() == '/')) p.pop_back();
  const DWORD attributes = GetFileAttributesA(p.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  // Windows refuses to delete a read-only file, so that one bit is cleared first and the others
  // are kept.
  if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesA(p.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return DeleteFileA(p.c_str());
  // A link goes itself; what it leads to is never emptied.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveDirectoryA(p.c_str());
  WIN32_FIND_DATAA data;
  {
    // The inner block ends the search before the folder is removed, because an open search handle
    // would keep the folder in place.
    FindHandle find{FindFirstFileA((p + "\\*").c_str(), &data)};
    if (find.h != INVALID_HANDLE_VALUE) {
      do {
        const std::string name = data.cFileName;
        if (name != "." && name != "..") RemoveTree(p + "\\" + name);
      } while (FindNextFileA(find.h, &data));
    }
  }
  return RemoveDirectoryA(p.c_str());
}

// Makes the parents from left to right: "C:\a\b" creates "C:\a" at the second separator and the
// whole path at the end, while the separator after the colon is skipped. CreateDirectoryA also
// fails for a folder that exists, so its results are ignored and IsFolder decides.
bool MakeFolders(const std::string& path) {
  for (size_t i = 0; i < path.size(); ++i) {
    if ((path[i] == '\\' || path[i] == '/') && i > 0 && path[i - 1] != ':')
      CreateDirectoryA(path.substr(0, i).c_str(), nullptr);
  }
  CreateDirectoryA(path.c_str(), nullptr);
  return IsFolder(path);
}

bool WriteFile(const std::string& path, const std::string& bytes) { return PutFile(path, bytes, CREATE_ALWAYS); }

// Moves the end of the file after writing, so a large file needs no buffer of its size. "abc" with
// size 10 gives a file of ten bytes, and with size 2 it leaves "ab".
bool WriteFileOfSize(const std::string& path, const std::string& bytes, uint64_t size) {
  if (!PutFile(path, bytes, CREATE_ALWAYS)) return false;
  OwnedHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER end;
  end.QuadPart = static_cast<LONGLONG>(size);
  return file && SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
}

bool AppendFile(const std::string& path, const std::string& bytes) { return PutFile(path, bytes, OPEN_ALWAYS); }

// No value means the file could not be opened; an empty file gives an empty string. Sharing for
// writing lets it read a file that another handle still has open for writing.
std::optional<std::string> ReadFile(const std::string& path) {
  OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  std::string bytes;
  char chunk[4096];
  DWORD got = 0;
  while (::ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
  return bytes;
}

bool CopyFileTo(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE); }

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsFolder(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<std::string> ListFolder(const std::string& folder) {
  std::vector<std::string> names;
  // Depth 1 visits the folder's own entries without entering its subfolders. The sort below makes
  // the result independent of the order in which the file system lists them.
  WalkTree(folder, [&](const std::string& name, const WIN32_FIND_DATAA&) { names.push_back(name); }, 1);
  std::sort(names.begin(), names.end());
  return names;
}

namespace {
// Visits a folder before its contents. `relative` is empty or ends in a backslash, so names can be
// joined to it directly, and `depth` counts the levels still to visit: 2 shows "a" and "a\b" but
// not "a\b\c".
void WalkFrom(const std::string& base, const std::string& relative, const TreeVisitor& visit, int depth) {
  if (depth <= 0) return;
  WIN32_FIND_DATAA found;
  const FindHandle search{FindFirstFileA((base + relative + "*").c_str(), &found)};
  if (search.h == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    visit(relative + name, found);
    // A link is seen as itself, never walked through.
    if ((found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == FILE_ATTRIBUTE_DIRECTORY) {
      WalkFrom(base, relative + name + "\\", visit, depth - 1);
    }
  } while (FindNextFileA(search.h, &found));
}
}  // namespace

void WalkTree(const std::string& folder, const TreeVisitor& visit, int depth) {
  WalkFrom(WithBackslash(folder), "", visit, depth);
}

// Gives one line per entry in walk order, unsorted, so two snapshots of an unchanged tree can be
// compared line by line. `withBytes` is asked for files only; a folder's line carries just its
// name and attributes.
std::vector<std::string> TreeSnapshot(const std::string& folder, const EntryFilter& withBytes, int depth) {
  std::vector<std::string> lines;
  WalkTree(folder, [&](const std::string& relative, const WIN32_FIND_DATAA& e) {
    std::string line = relative + " attributes " + std::to_string(e.dwFileAttributes);
    if (!(e.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      // Size and time are written as their high and low 32-bit halves, not as one number: 5 bytes
      // read "0:5", and 5 GiB read "1:1073741824".
      line += " size " + std::to_string(e.nFileSizeHigh) + ":" + std::to_string(e.nFileSizeLow) + " written " +
              std::to_string(e.ftLastWriteTime.dwHighDateTime) + ":" + std::to_string(e.ftLastWriteTime.dwLowDateTime);
      if (withBytes(relative, e)) line += " bytes " + ReadFile(WithBackslash(folder) + relative).value_or("<unreadable>");
    }
    lines.push_back(line);
  }, depth);
  return lines;
}

std::vector<std::string> TreeSnapshot(const std::string& folder) {
  return TreeSnapshot(folder, [](const std::string&, const WIN32_FIND_DATAA&) { return true; },
                      std::numeric_limits<int>::max());
}

std::string FromHostPath(const std::string& hostPath) {
  std::string p = "Z:" + hostPath;
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

std::string ProgramFolder() {
  char name[MAX_PATH * 4] = {};
  const DWORD n = GetModuleFileNameA(nullptr, name, sizeof name);
  std::string path(name, n);
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  // Otherwise the last separator is kept.
  return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string CurrentFolder() {
  char name[MAX_PATH * 4] = {};
  const DWORD n = GetCurrentDirectoryA(sizeof name, name);
  // When the buffer is too short the call returns the size it needs, not the length of a text, so
  // only a smaller value is used as a length.
  return WithBackslash(std::string(name, n < sizeof name ? n : 0));
}

std::optional<std::vector<RunRecord>> ReadRunLog(const std::string& path) {
  std::optional<std::string> text = ReadFile(path);
  if (!text) return std::nullopt;
  std::vector<RunRecord> records;
  size_t pos = 0;
  while (pos < text->size()) {
    size_t eol = text->find("\r\n", pos);
    if (eol == std::string::npos) eol = text->size();
    const std::string line = text->substr(pos, eol - pos);
    // Steps over both characters of the line end. After a last line without one, this passes the
    // end of the text and stops the loop.
    pos = eol + 2;
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      // On the last field `tab` is npos, and substr cuts the huge count down to the rest of the
      // line.
      fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    // A short line is padded with empty fields, whose numbers read as 0, and extra fields are
    // dropped, so the indexes below stay in range.
    fields.resize(8);
    RunRecord r;
    r.program = fields[0];
    r.arguments = fields[1];
    r.folder = fields[2];
    r.start = std::strtoull(fields[3].c_str(), nullptr, 10);
    r.end = std::strtoull(fields[4].c_str(), nullptr, 10);
    r.modulePath = fields[5];
    r.processId = std::strtoul(fields[6].c_str(), nullptr, 10);
    r.threadId = std::strtoul(fields[7].c_str(), nullptr, 10);
    records.push_back(r);
  }
  return records;
}

}  // namespace drv
