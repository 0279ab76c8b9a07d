#include "win_file_steps.h"

#include <windows.h>

#include <memory>
#include <utility>
#include <vector>

#include "handles.h"
#include "nt_calls.h"
#include "open_file_ops.h"
#include "path_text.h"

namespace winfile {

namespace {

using steps::Failure;
using steps::Kind;

// Widening comes before the shift, since a 32-bit value cannot be shifted by 32. High 1 and low 5
// give 4294967301.
std::uint64_t Join(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// Call this only after a failed call and before another system call can replace the last error.
// Codes not listed, success included, become kOther.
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
    // Access denied is grouped with the sharing errors, so a caller cannot tell a refused
    // permission from a file in use.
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

steps::Looked Failed(Failure failure) {
  steps::Looked looked;
  looked.failure = failure;
  return looked;
}

Failure FromStatus(ntcall::Status status) {
  return ntcall::Succeeded(status) ? Failure::kNone : FromError(ntcall::DosError(status));
}

// What an open handle is, asked with GetFileInformationByHandle (its volume
// included): for the calls by path.
steps::Looked Describe(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION info{};
  steps::Looked looked;
  if (!GetFileInformationByHandle(handle, &info)) {
    looked.failure = FromError(GetLastError());
    return looked;
  }
  looked.stamp.id = {info.dwVolumeSerialNumber, Join(info.nFileIndexHigh, info.nFileIndexLow)};
  looked.kind = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT ? Kind::kLink
                : info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY  ? Kind::kFolder
                                                                    : Kind::kFile;
  return looked;
}

// Whether `path` is a drive's root ("X:\"): the root of the volume the
// letter names, never a link to elsewhere, whatever its name's attributes
// say (under Wine a letter is a host's link to the folder it maps, and a
// host's mount point shows as one too).
bool DriveRoot(const std::string& path) {
  return path.size() == 3 && path[1] == ':' && (path[2] == '\\' || path[2] == '/') &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// Whether the name `path` shows as a link by its own attributes.
bool NamedAsLink(const std::string& path) {
  if (DriveRoot(path)) return false;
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

// The last name of a path ("" for a drive's root, "." and ".." too: they
// name no entry of their folder).
std::string LeafOf(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  const size_t cut = path.find_last_of('\\');
  if (cut == std::string::npos || path.size() <= 3) return {};
  std::string leaf = path.substr(cut + 1);
  return leaf == "." || leaf == ".." ? std::string{} : leaf;
}

// Whether `name` names an entry of a folder itself: one component, no
// separator, not "." or "..", which a relative open could take out of it.
bool OneName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/") == std::string::npos;
}

// `name` inside the folder the system names `folder`.
std::wstring Within(const std::wstring& folder, const std::wstring& name) {
  return !folder.empty() && folder.back() == L'\\' ? folder + name : folder + L'\\' + name;
}

// What was opened at a name, judged by the one rule.
struct Judged {
  steps::Looked looked;
  bool throughLink = false;  // the handle is of what a link there leads to, not of the link
  std::wstring reached;      // the system's name of what was opened, when asked
};

// One rule for every decision of this file on whether something is a link:
// the handle opened at the name itself says it is a reparse point, or the
// name's own attributes do, or the handle of a file reached through the
// name is not named by the system as the name inside its folder (`folder`:
// the system's name of the folder; empty where it is not known, a root).
// Wine follows a host's symbolic link even when asked to open the link
// itself, and the handle shows no reparse point; the name's attributes show
// one for a link to a folder only, and a link to a file shows in the name
// the system gives the file reached (its own, in another folder or under
// another name). Folders are not judged by their name: the 32-bit system
// folder is named by where the system redirects it. `volume` is the
// folder's: what is in a folder and no link is on its volume.
Judged Judge(HANDLE handle, std::uint64_t volume, const std::wstring& folder, const std::wstring& name,
             bool namedAsLink) {
  Judged judged;
  steps::Looked& looked = judged.looked;
  ntcall::Info info;
  if (const ntcall::Status status = ntcall::Query(handle, info); !ntcall::Succeeded(status)) {
    looked.failure = FromStatus(status);
    return judged;
  }
  looked.stamp.id = {volume, info.number};
  const bool folderKind = info.attributes & FILE_ATTRIBUTE_DIRECTORY;
  if (!folder.empty() && !name.empty()) {
    // A name the system cannot give (the name leads nowhere now) is no
    // name of this folder's.
    if (!ntcall::Succeeded(ntcall::ReachedName(handle, judged.reached))) judged.reached.clear();
    if (!folderKind && !ntcall::SameName(judged.reached, Within(folder, name))) judged.throughLink = true;
  }
  if (info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    looked.kind = Kind::kLink;
  } else if (namedAsLink || judged.throughLink) {
    judged.throughLink = true;
    looked.kind = Kind::kLink;
    looked.stamp = {};  // what it leads to is not its own
  } else if (folderKind) {
    looked.kind = Kind::kFolder;
  } else {
    looked.kind = Kind::kFile;
    looked.stamp.size = info.size;
    looked.stamp.written = info.written;
  }
  // As the folder holds it (its letter case); empty where unknown.
  const size_t cut = judged.reached.find_last_of(L'\\');
  if (!judged.throughLink && cut != std::wstring::npos) looked.name = NarrowName(judged.reached.c_str() + cut + 1);
  return judged;
}

// Opens what is at `path` itself, never what a link there leads to (where
// the system honours the flag: see Judge).
Handle OpenItself(const std::string& path, DWORD access, DWORD share) {
  // Without the backup flag CreateFile cannot open a folder; without the reparse flag it would
  // follow a link.
  return Handle{CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// List access takes part in sharing (an attribute-only handle does not):
// held without delete sharing, no other program can rename or remove it.
constexpr DWORD kHeldAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES;
constexpr DWORD kHeldShare = FILE_SHARE_READ | FILE_SHARE_WRITE;

// A folder held, checked: no link by the rule. `name`: its system name.
struct CheckedFolder {
  Failure failure = Failure::kNone;
  Handle handle;
  steps::FileId id;
  std::wstring name;
};

// A root by its path: the rule without a folder around it, and its volume.
CheckedFolder OpenRootChecked(const std::string& path) {
  CheckedFolder folder;
  folder.handle = OpenItself(path, kHeldAccess, kHeldShare);
  if (!folder.handle.valid()) {
    const DWORD error = GetLastError();
    folder.failure = error == ERROR_FILE_NOT_FOUND ? Failure::kMissing : FromError(error);
    return folder;
  }
  std::uint64_t volume = 0;
  if (const ntcall::Status status = ntcall::VolumeSerial(folder.handle.get(), volume); !ntcall::Succeeded(status)) {
    folder.failure = FromStatus(status);
    return folder;
  }
  const Judged judged = Judge(folder.handle.get(), volume, {}, {}, NamedAsLink(path));
  folder.failure = judged.looked.failure != Failure::kNone ? judged.looked.failure
                   : judged.looked.kind == Kind::kFolder   ? Failure::kNone
                                                           : Failure::kNotChecked;
  folder.id = judged.looked.stamp.id;
  if (folder.failure == Failure::kNone && !ntcall::Succeeded(ntcall::ReachedName(folder.handle.get(), folder.name))) {
    folder.failure = Failure::kNotChecked;
  }
  return folder;
}

class WinFolder;

// A new file held by the handle that wrote it, without sharing: no other
// program can write, rename or remove it; renamed through that handle.
class WinNewFile final : public steps::NewFile {
 public:
  WinNewFile(WinFolder& folder, Handle file) : folder_(folder), file_(std::move(file)) {}
  Failure RenameTo(const std::string& to) override;

 private:
  WinFolder& folder_;
  Handle file_;
};

class WinFolder final : public steps::Folder {
 public:
  // `way`: the folders from the root down to this one's parent, each
  // checked when it was opened.
  WinFolder(std::string path, CheckedFolder checked, std::vector<std::string> way)
      : path_(pathtext::WithTrailingSeparator(path)),
        way_(std::move(way)),
        held_(std::move(checked.handle)),
        id_(checked.id),
        name_(std::move(checked.name)) {}

  steps::FileId Id() const override { return id_; }

  steps::Opened OpenChild(const std::string& name) override {
    if (!OneName(name)) return {Failure::kNotChecked, nullptr};
    if (const Failure failure = Check(); failure != Failure::kNone) return {failure, nullptr};
    CheckedFolder child;
    Judged judged;
    const Failure opened = OpenIn(name, kHeldAccess, kHeldShare, 0, child.handle, judged);
    if (opened != Failure::kNone) return {opened, nullptr};
    if (judged.looked.kind != Kind::kFolder) return {Failure::kNotChecked, nullptr};
    if (judged.reached.empty() && !ntcall::Succeeded(ntcall::ReachedName(child.handle.get(), judged.reached))) {
      return {Failure::kNotChecked, nullptr};
    }
    child.id = judged.looked.stamp.id;
    child.name = std::move(judged.reached);
    std::vector<std::string> way = way_;
    way.push_back(path_);
    return {Failure::kNone, std::make_unique<WinFolder>(path_ + name, std::move(child), std::move(way))};
  }

  Failure MakeChild(const std::string& name) override {
    if (!OneName(name)) return Failure::kNotChecked;
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    Handle made;
    return FromStatus(ntcall::OpenIn(held_.get(), WidePath(name), FILE_LIST_DIRECTORY, kShareAll, FILE_CREATE,
                                     FILE_DIRECTORY_FILE, made));
  }

  Failure CreateNew(const std::string& name, const std::string& bytes, steps::Written& written) override {
    if (!OneName(name)) return Failure::kNotChecked;
    // Checked too, though made through the held folder's handle: under Wine
    // that folder may have been moved since, into a folder of the system's.
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    Handle file;
    const ntcall::Status status = ntcall::OpenIn(held_.get(), WidePath(name), GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE,
                                                 0, FILE_CREATE, FILE_NON_DIRECTORY_FILE, file);
    if (!ntcall::Succeeded(status)) return FromStatus(status);
    DWORD wrote = 0;
    if (!bytes.empty() && (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) ||
                           wrote != bytes.size())) {
      return FromError(GetLastError());
    }
    // Its stamp from the handle that wrote it, held without sharing: the
    // write time set now stays as read when the handle closes.
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    if (const ntcall::Status pinned = ntcall::PinWriteTime(file.get(), Join(now.dwHighDateTime, now.dwLowDateTime));
        !ntcall::Succeeded(pinned)) {
      return FromStatus(pinned);
    }
    ntcall::Info info;
    if (const ntcall::Status queried = ntcall::Query(file.get(), info); !ntcall::Succeeded(queried)) {
      return FromStatus(queried);
    }
    written.stamp = {{id_.volume, info.number}, info.size, info.written};
    written.file = std::make_unique<WinNewFile>(*this, std::move(file));
    return Failure::kNone;
  }

  Failure CreateWritten(const std::string& name, const steps::Writer& write, steps::Written& written) override {
    if (!OneName(name)) return Failure::kNotChecked;
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    Handle there;
    const ntcall::Status status = ntcall::OpenIn(held_.get(), WidePath(name), FILE_READ_ATTRIBUTES, kShareAll,
                                                 FILE_OPEN, FILE_OPEN_REPARSE_POINT, there);
    if (ntcall::Succeeded(status)) return Failure::kExists;
    if (const Failure failure = FromStatus(status); failure != Failure::kMissing) return failure;
    // The writer makes it new and holds it while it writes (the archive
    // library: CREATE_NEW without sharing). Made here first and held, the
    // library would find the name taken and write beside it instead. The
    // library takes a path: the path was checked to lead to the held folder
    // just now, and again after it wrote.
    if (const Failure failure = write(path_ + name); failure != Failure::kNone) return failure;
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    // Held with read access and read sharing alone while its stamp is read
    // and until it is renamed through this handle: nothing can write,
    // rename or remove it meanwhile.
    Handle file;
    Judged judged;
    if (const Failure failure =
            OpenIn(name, GENERIC_READ | DELETE, FILE_SHARE_READ, FILE_NON_DIRECTORY_FILE, file, judged);
        failure != Failure::kNone) {
      return failure;
    }
    if (judged.looked.kind != Kind::kFile) return Failure::kOther;
    written.stamp = judged.looked.stamp;
    written.file = std::make_unique<WinNewFile>(*this, std::move(file));
    return Failure::kNone;
  }

  // Renames the new file `item` holds (made in this folder, held without
  // delete sharing since) to `to` here, never replacing. Its folder's path
  // is checked first: Wine renames by the path the file was made at.
  Failure RenameHeld(HANDLE item, const std::string& to) {
    if (!OneName(to)) return Failure::kNotChecked;
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    return FromStatus(ntcall::RenameInto(item, held_.get(), WidePath(to)));
  }

  Failure RenameNew(const std::string& from, const std::string& to) override {
    if (!OneName(from) || !OneName(to)) return Failure::kNotChecked;
    Handle item;
    Judged judged;
    if (const Failure failure = OpenIn(from, DELETE | FILE_READ_ATTRIBUTES, kShareAll, 0, item, judged);
        failure != Failure::kNone) {
      return failure;
    }
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    // A link opened as itself is moved itself; through a link that the
    // system followed, what it leads to would move: never.
    if (judged.throughLink) return Failure::kNotChecked;
    // Never replacing; within the held folder whatever its path is now.
    return FromStatus(ntcall::RenameInto(item.get(), held_.get(), WidePath(to)));
  }

  steps::Looked Look(const std::string& name) override {
    if (!OneName(name)) return Failed(Failure::kNotChecked);
    // Only asks: through the held folder, which is the one opened whatever
    // its path is now.
    Handle item;
    Judged judged;
    const Failure failure = OpenIn(name, FILE_READ_ATTRIBUTES, kShareAll, 0, item, judged);
    if (failure == Failure::kMissing) return {};
    if (failure != Failure::kNone) return Failed(failure);
    if (judged.looked.name.empty()) judged.looked.name = name;
    return judged.looked;
  }

  Failure Remove(const std::string& name, const steps::Expect& expect) override {
    if (!OneName(name)) return Failure::kNotChecked;
    Handle item;
    Judged judged;
    if (const Failure failure = OpenIn(name, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, kShareAll, 0, item,
                                       judged);
        failure != Failure::kNone) {
      return failure;
    }
    if (const Failure failure = Check(); failure != Failure::kNone) return failure;
    const steps::Looked& there = judged.looked;
    if (there.kind != expect.kind) return Failure::kChanged;
    if (!expect.anyIdentity && (expect.kind == Kind::kFolder ? !(there.stamp.id == expect.stamp.id)
                                                             : !(there.stamp == expect.stamp))) {
      return Failure::kChanged;
    }
    // The checked file itself is removed, whatever takes its name meanwhile.
    ntcall::Status status = ntcall::MarkRemoved(item.get());
    if (!ntcall::Succeeded(status) && expect.kind == Kind::kFile && ntcall::DosError(status) == ERROR_ACCESS_DENIED) {
      // A read-only file (a kept copy of the user's) takes the mark once writable.
      if (ntcall::Succeeded(ntcall::SetAttributes(item.get(), FILE_ATTRIBUTE_NORMAL))) {
        status = ntcall::MarkRemoved(item.get());
      }
    }
    if (!ntcall::Succeeded(status)) return FromStatus(status);
    return item.Close() ? Failure::kNone : FromError(GetLastError());
  }

 private:
  // Opens `name` in the held folder (never a path: no link on the way can
  // intervene) as itself where the system can, and judges it by the rule.
  Failure OpenIn(const std::string& name, DWORD access, DWORD share, ULONG options, Handle& item, Judged& judged) {
    const ntcall::Status status =
        ntcall::OpenIn(held_.get(), WidePath(name), access, share, FILE_OPEN, options | FILE_OPEN_REPARSE_POINT, item);
    if (!ntcall::Succeeded(status)) return FromStatus(status);
    judged = Judge(item.get(), id_.volume, name_, WidePath(name), NamedAsLink(path_ + name));
    return judged.looked.failure;
  }

  // The folder at its path now is the one held (the same file number, no
  // link or mount point there nor on the way from the root), for every call
  // that changes something. The calls act through the held handle, but the
  // system may still record and move what they open by its path (Wine
  // does), and Wine lets a held folder's parent be moved: then its path
  // would lead elsewhere, or through a link on the way to the held folder
  // itself, moved. The volume is not asked again (under Wine that one query
  // costs more than the whole call): the path reaches another volume only
  // through a mount point, a reparse point by the rule, on the way.
  Failure Check() const {
    for (const std::string& folder : way_) {
      if (NamedAsLink(folder)) return Failure::kNotChecked;
    }
    const Handle now = OpenItself(path_, FILE_READ_ATTRIBUTES, kShareAll);
    if (!now.valid()) {
      const DWORD error = GetLastError();
      return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Failure::kNotChecked : FromError(error);
    }
    ntcall::Info info;
    if (const ntcall::Status status = ntcall::Query(now.get(), info); !ntcall::Succeeded(status)) {
      return FromStatus(status);
    }
    if ((info.attributes & FILE_ATTRIBUTE_REPARSE_POINT) || NamedAsLink(path_)) return Failure::kNotChecked;
    return info.number == id_.number ? Failure::kNone : Failure::kNotChecked;
  }

  std::string path_;
  std::vector<std::string> way_;
  Handle held_;
  steps::FileId id_;
  std::wstring name_;  // the system's name of the held folder
};

Failure WinNewFile::RenameTo(const std::string& to) { return folder_.RenameHeld(file_.get(), to); }

}  // namespace

steps::Opened FileStepsSystem::OpenRoot(const std::string& root) {
  CheckedFolder folder = OpenRootChecked(root);
  if (folder.failure != Failure::kNone) return {folder.failure, nullptr};
  return {Failure::kNone, std::make_unique<WinFolder>(root, std::move(folder), std::vector<std::string>{})};
}

steps::Looked LookAtItself(const std::string& path) {
  const Handle item = OpenItself(path, FILE_READ_ATTRIBUTES, kShareAll);
  if (!item.valid()) {
    steps::Looked looked;
    const DWORD error = GetLastError();
    looked.failure = error == ERROR_FILE_NOT_FOUND ? Failure::kMissing : FromError(error);
    return looked;
  }
  std::uint64_t volume = 0;
  if (const ntcall::Status status = ntcall::VolumeSerial(item.get(), volume); !ntcall::Succeeded(status)) {
    return Failed(FromStatus(status));
  }
  // The folder around it by its path, as the system names it now.
  std::wstring folderName;
  const std::string folder = FolderOf(path), leaf = LeafOf(path);
  if (!folder.empty() && !leaf.empty()) {
    const Handle around = OpenItself(folder, FILE_READ_ATTRIBUTES, kShareAll);
    if (!around.valid() || !ntcall::Succeeded(ntcall::ReachedName(around.get(), folderName))) folderName.clear();
  }
  Judged judged = Judge(item.get(), volume, folderName, WidePath(leaf), NamedAsLink(path));
  if (judged.looked.name.empty()) judged.looked.name = leaf;
  return judged.looked;
}

bool ReachedAsItself(const std::string& path) {
  const steps::Looked itself = LookAtItself(path);
  if (itself.failure != Failure::kNone) return true;
  if (itself.kind == Kind::kLink) return false;
  const Handle reached{CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                                   FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
  if (!reached.valid()) return false;  // it opens as itself only: a link that leads nowhere
  const steps::Looked there = Describe(reached.get());
  return there.failure == Failure::kNone && there.stamp.id == itself.stamp.id;
}

}  // namespace winfile
