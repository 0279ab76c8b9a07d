#include "win_file_steps.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "handles.h"
#include "open_file_ops.h"
#include "path_text.h"

namespace winfile {

namespace {

using steps::Failure;
using steps::Kind;

std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

Failure FromError(DWORD error) {
  switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return Failure::kExists;
    case ERROR_FILE_NOT_FOUND:
      return Failure::kMissing;
    case ERROR_PATH_NOT_FOUND:
      return Failure::kNotChecked;  // the folder is not at its path any more
    case ERROR_NOT_READY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_NETNAME_DELETED:
    case ERROR_DEV_NOT_EXIST:
      return Failure::kUnreachable;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_ACCESS_DENIED:
      return Failure::kBusy;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return Failure::kFull;
    case ERROR_DIR_NOT_EMPTY:
      return Failure::kNotEmpty;
    default:
      return Failure::kOther;
  }
}

// What an open handle is: its kind (a reparse point is a link, whatever it
// leads to) and stamp.
steps::Looked Describe(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  steps::Looked looked;
  if (!GetFileInformationByHandle(handle, &info)) {
    looked.failure = FromError(GetLastError());
    return looked;
  }
  looked.stamp.id = {info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow)};
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    looked.kind = Kind::kLink;
  } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    looked.kind = Kind::kFolder;
  } else {
    looked.kind = Kind::kFile;
    looked.stamp.size = Join(info.nFileSizeHigh, info.nFileSizeLow);
    looked.stamp.written = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  }
  return looked;
}

// Whether the name `path` shows as a link by its own attributes.
bool NamedAsLink(const std::string& path) {
  // Without its final separator: with it, the host looks past the link.
  const std::string name = path.size() > 3 && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
  const DWORD attributes = GetFileAttributesA(name.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The folder part of a path ("" for a drive's root or a bare name).
std::string FolderOf(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos || path.size() <= 3) return {};
  return path.substr(0, cut + 1);
}

steps::FileId FolderId(const std::string& folder) {
  const Handle handle{CreateFileA(folder.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!handle.valid() || !GetFileInformationByHandle(handle.get(), &info)) return {};
  return {info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow)};
}

// Whether the file that `handle` reached lies in the folder that `path`
// names: its final path's folder is that folder, by identity. Where the
// system cannot tell (Windows XP), it does.
bool ReachedInItsFolder(HANDLE handle, const std::string& path) {
  using FinalPathCall = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  static const auto finalPath = reinterpret_cast<FinalPathCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  const std::string named = FolderOf(path);
  if (!finalPath || named.empty()) return true;
  std::string reached(MAX_PATH, '\0');
  DWORD length = finalPath(handle, reached.data(), static_cast<DWORD>(reached.size()), 0);
  if (length >= reached.size()) {
    reached.resize(length + 1);
    length = finalPath(handle, reached.data(), static_cast<DWORD>(reached.size()), 0);
  }
  if (length == 0 || length >= reached.size()) return true;
  reached.resize(length);
  const std::string reachedFolder = FolderOf(reached);
  if (reachedFolder.empty()) return false;
  const steps::FileId there = FolderId(reachedFolder);
  return there == FolderId(named) && !(there == steps::FileId{});
}

// What the handle opened at `path` is. One rule for every decision of this
// file on whether something is a link: the handle says it is a reparse
// point, or the name's own attributes do, or a file reached through the
// name lies in another folder. Wine follows a host's symbolic link even
// when asked to open the link itself, and the handle shows no reparse
// point; the name's attributes show one for a link to a folder only, and a
// link to a file shows in where the file reached is.
steps::Looked Itself(HANDLE handle, const std::string& path) {
  steps::Looked looked = Describe(handle);
  if (looked.failure != Failure::kNone || looked.kind == Kind::kLink) return looked;
  if (NamedAsLink(path) || (looked.kind == Kind::kFile && !ReachedInItsFolder(handle, path))) {
    looked.kind = Kind::kLink;
    looked.stamp = {};  // what it leads to is not its own
  }
  return looked;
}

// Opens what is at `path` itself, never what a link there leads to (where
// the system honours the flag: see Itself).
Handle OpenItself(const std::string& path, DWORD access, DWORD share) {
  return Handle{CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
}

// A folder at `path`, checked: no reparse point. Held without delete
// sharing, so it keeps its name while held.
struct CheckedFolder {
  Failure failure = Failure::kNone;
  Handle handle;
  steps::FileId id;
};
CheckedFolder OpenChecked(const std::string& path) {
  CheckedFolder folder;
  // List access takes part in sharing (an attribute-only handle does not):
  // without delete sharing, no other program can rename or remove it.
  folder.handle = OpenItself(path, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE);
  if (!folder.handle.valid()) {
    const DWORD error = GetLastError();
    folder.failure = error == ERROR_FILE_NOT_FOUND ? Failure::kMissing : FromError(error);
    return folder;
  }
  const steps::Looked looked = Itself(folder.handle.get(), path);
  folder.failure = looked.failure != Failure::kNone ? looked.failure
                   : looked.kind == Kind::kFolder   ? Failure::kNone
                                                    : Failure::kNotChecked;
  folder.id = looked.stamp.id;
  return folder;
}

class WinFolder final : public steps::Folder {
 public:
  // `way`: the folders from the root down to this one's parent, each
  // checked when it was opened.
  WinFolder(std::string path, CheckedFolder checked, std::vector<std::string> way)
      : path_(pathtext::WithTrailingSeparator(path)),
        way_(std::move(way)),
        held_(std::move(checked.handle)),
        id_(checked.id) {}

  steps::FileId Id() const override { return id_; }

  steps::Opened OpenChild(const std::string& name) override {
    if (const Failure failure = Check(); failure != Failure::kNone) return {failure, nullptr};
    CheckedFolder child = OpenChecked(path_ + name);
    if (child.failure != Failure::kNone) return {child.failure, nullptr};
    std::vector<std::string> way = way_;
    way.push_back(path_);
    return {Failure::kNone, std::make_unique<WinFolder>(path_ + name, std::move(child), std::move(way))};
  }

  Failure MakeChild(const std::string& name) override {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    return CreateDirectoryA((path_ + name).c_str(), nullptr) ? Failure::kNone : FromError(GetLastError());
  }

  Failure CreateNew(const std::string& name, const std::string& bytes) override {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    Handle file{CreateFileA((path_ + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr)};
    if (!file.valid()) return FromError(GetLastError());
    DWORD wrote = 0;
    if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) ||
                           wrote != bytes.size())) {
      return FromError(GetLastError());
    }
    return file.Close() ? Failure::kNone : FromError(GetLastError());
  }

  Failure CreateWritten(const std::string& name, const steps::Writer& write, steps::Stamp& written) override {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    const std::string path = path_ + name;
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return Failure::kExists;
    // The writer makes it new and holds it while it writes (the archive
    // library: CREATE_NEW without sharing). Made here first and held, the
    // library would find the name taken and write beside it instead.
    if (const Failure failure = write(path); failure != Failure::kNone) return failure;
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    // Held with read access and read sharing alone while its stamp is read:
    // nothing can write, rename or remove it meanwhile.
    const Handle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (!file.valid()) return FromError(GetLastError());
    const steps::Looked looked = Itself(file.get(), path);
    if (looked.failure != Failure::kNone) return looked.failure;
    if (looked.kind != Kind::kFile) return Failure::kOther;
    written = looked.stamp;
    return Failure::kNone;
  }

  Failure RenameNew(const std::string& from, const std::string& to) override {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    // Without MOVEFILE_REPLACE_EXISTING it never replaces; a link is moved itself.
    return MoveFileExA((path_ + from).c_str(), (path_ + to).c_str(), 0) ? Failure::kNone : FromError(GetLastError());
  }

  steps::Looked Look(const std::string& name) override {
    steps::Looked looked;
    looked.failure = Check();
    if (looked.failure != Failure::kNone) return looked;
    const Handle item = OpenItself(path_ + name, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!item.valid()) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) looked.failure = FromError(error);
      return looked;
    }
    looked = Itself(item.get(), path_ + name);
    WIN32_FIND_DATAA found{};
    const FindHandle search{FindFirstFileA((path_ + name).c_str(), &found)};
    looked.name = search.valid() ? found.cFileName : name;
    return looked;
  }

  Failure Remove(const std::string& name, const steps::Expect& expect) override {
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    const std::string path = path_ + name;
    Handle item = OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (!item.valid()) return FromError(GetLastError());
    const steps::Looked there = Itself(item.get(), path);
    if (there.failure != Failure::kNone) return there.failure;
    if (there.kind != expect.kind) return Failure::kChanged;
    if (!expect.anyIdentity && (expect.kind == Kind::kFolder ? !(there.stamp.id == expect.stamp.id)
                                                             : !(there.stamp == expect.stamp))) {
      return Failure::kChanged;
    }
    if (HasHandleCalls()) {
      // The checked file itself is removed, whatever takes its name meanwhile.
      bool marked = MarkForDeletion(item.get(), true);
      if (!marked && GetLastError() == ERROR_ACCESS_DENIED && expect.kind == Kind::kFile) {
        // A read-only file (a kept copy of the user's) takes the mark once writable.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        marked = MarkForDeletion(item.get(), true);
      }
      if (!marked) return FromError(GetLastError());
      return item.Close() ? Failure::kNone : FromError(GetLastError());
    }
    // Windows XP: by name, just after the check.
    item.Close();
    if (expect.kind == Kind::kFolder) return RemoveDirectoryA(path.c_str()) ? Failure::kNone : FromError(GetLastError());
    return DeleteFileA(path.c_str()) ? Failure::kNone : FromError(GetLastError());
  }

 private:
  // The folder at its path now is the one held: same volume and number, no
  // link there nor on the way from the root. A link on the way may lead to
  // the held folder itself, moved elsewhere (Wine moves a folder's parent
  // while the folder is held): its path no longer leads where it was found.
  Failure Check() const {
    for (const std::string& folder : way_) {
      if (NamedAsLink(folder)) return Failure::kNotChecked;
    }
    const CheckedFolder now = OpenChecked(path_);
    if (now.failure == Failure::kMissing) return Failure::kNotChecked;
    if (now.failure != Failure::kNone) return now.failure;
    return now.id == id_ ? Failure::kNone : Failure::kNotChecked;
  }

  std::string path_;
  std::vector<std::string> way_;
  Handle held_;
  steps::FileId id_;
};

}  // namespace

steps::Opened FileStepsSystem::OpenRoot(const std::string& root) {
  CheckedFolder folder = OpenChecked(root);
  if (folder.failure != Failure::kNone) return {folder.failure, nullptr};
  return {Failure::kNone, std::make_unique<WinFolder>(root, std::move(folder), std::vector<std::string>{})};
}

steps::Looked LookAtItself(const std::string& path) {
  const Handle item = OpenItself(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  if (item.valid()) return Itself(item.get(), path);
  steps::Looked looked;
  const DWORD error = GetLastError();
  looked.failure = error == ERROR_FILE_NOT_FOUND ? Failure::kMissing : FromError(error);
  return looked;
}

bool ReachedAsItself(const std::string& path) {
  const steps::Looked itself = LookAtItself(path);
  if (itself.failure != Failure::kNone) return true;
  if (itself.kind == Kind::kLink) return false;
  const Handle reached{CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (!reached.valid()) return false;  // it opens as itself only: a link that leads nowhere
  const steps::Looked there = Describe(reached.get());
  return there.failure == Failure::kNone && there.stamp.id == itself.stamp.id;
}

}  // namespace winfile
