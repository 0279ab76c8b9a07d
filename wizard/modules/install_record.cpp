// The installation record on disk, and the log beside it.
#include "modules/install_record.h"

#include <utility>

#include "modules/paths.h"
#include "open_file_ops.h"

namespace wiz {

namespace {

std::string Folded(const std::string& text) {
  std::string folded = text;
  if (!folded.empty()) CharUpperBuffA(folded.data(), static_cast<DWORD>(folded.size()));
  return folded;
}

uint64_t Join(DWORD high, DWORD low) { return (static_cast<uint64_t>(high) << 32) | low; }

// A folder's files moved aside one by one cost a rename each; from this
// many, moving the folder whole and making it again is cheaper.
constexpr size_t kFolderAsideFrom = 4;

struct FolderListing {
  std::vector<std::string> files;
  bool subfolders = false;
};

// The files in `folder` (ending in "\"), and whether it has subfolders.
FolderListing ListFolder(const std::string& folder) {
  FolderListing listing;
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return listing;
  do {
    const std::string name = found.cFileName;
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
      listing.files.push_back(name);
    } else if (name != "." && name != "..") {
      listing.subfolders = true;
    }
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return listing;
}

}  // namespace

uint64_t TimeNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return Join(now.dwHighDateTime, now.dwLowDateTime);
}

std::optional<WrittenFile> WrittenFileAt(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA info{};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return std::nullopt;
  }
  return WrittenFile{Join(info.nFileSizeHigh, info.nFileSizeLow),
                      Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime)};
}

bool RemoveKeptAside(const std::string& path) {
  if (DeleteFileA(path.c_str())) return true;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return false;
  if (SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY) && DeleteFileA(path.c_str())) return true;
  const DWORD error = GetLastError();
  SetFileAttributesA(path.c_str(), attributes);
  SetLastError(error);
  return false;
}

bool MergeKeptFolder(const std::string& aside, const std::string& folder, std::vector<NotDone>& failures,
                     const std::set<std::string>& stay) {
  // Nothing of the folder is left where it was: it goes back whole.
  if (!PathTaken(folder)) {
    if (MoveFileExA(GetPathFolderTrimmed(aside).c_str(), GetPathFolderTrimmed(folder).c_str(), 0)) return true;
    failures.push_back({aside, SystemReason(GetLastError())});
    return false;
  }
  const FolderListing kept = ListFolder(aside);
  const size_t before = failures.size();
  for (const std::string& name : kept.files) {
    const std::string from = aside + name, to = folder + name;
    if (stay.count(Folded(from))) continue;
    const bool replaced = PathTaken(to);
    if (replaced ? !RemoveKeptAside(from) : !winfile::RenameFile(from, to)) {
      failures.push_back({from, SystemReason(GetLastError())});
    }
  }
  if (failures.size() == before && !RemoveDirectoryA(aside.c_str())) {
    failures.push_back({aside, SystemReason(GetLastError())});
  }
  return failures.size() == before;
}

std::string SystemReason(DWORD error) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = n && text ? std::string(text, n) : "system error " + std::to_string(error);
  if (text) LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ')) reason.pop_back();
  return reason;
}

std::unique_ptr<InstallRecord> InstallRecord::Start(const std::string& recordPath, const InstallRoots& roots,
                                                    const LogHeading& heading) {
  OwnedHandle file{CreateFileA(recordPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!file.valid()) return nullptr;
  std::unique_ptr<InstallRecord> record(
      new InstallRecord(recordPath, std::move(file), roots, TimeNow(), LogHeader(heading)));
  RecordLine begin;
  begin.time = record->began_;
  bool ok = record->Put(begin);
  const std::pair<RootRole, const std::string*> named[] = {
      {RootRole::kDestination, &roots.destination}, {RootRole::kSystem, &roots.system}, {RootRole::kDesktop, &roots.desktop}};
  for (const auto& [role, folder] : named) {
    RecordLine root;
    root.kind = RecordKind::kRoot;
    root.role = role;
    root.path = *folder;
    ok = ok && (folder->empty() || record->Put(root));
  }
  ok = ok && record->NoteFolders(roots.destination) && FlushFileBuffers(record->file_.h);
  if (!ok) {
    record->Abandon();
    DeleteFileA(recordPath.c_str());
    return nullptr;
  }
  return record;
}

InstallRecord::InstallRecord(std::string path, OwnedHandle file, InstallRoots roots, uint64_t began, std::string log)
    : path_(std::move(path)), file_(std::move(file)), roots_(std::move(roots)),
      foldedDestination_(Folded(roots_.destination)),
      foldedRecordFolder_(Folded(GetPathFolder(path_))),
      began_(began),
      log_(std::move(log)) {}

bool InstallRecord::Put(const RecordLine& line) {
  const std::optional<std::string> text = EncodeRecordLine(line);
  return text && file_.valid() && WriteAll(file_.h, *text);
}

// Records each folder along `folder` that is not there yet: the
// installation is about to make it.
bool InstallRecord::NoteFolders(const std::string& folder) {
  if (knownFolders_.count(Folded(folder))) return true;  // the usual case: a folder seen before
  for (size_t i = 3; i <= folder.size(); ++i) {  // past "X:\"
    if (i < folder.size() && folder[i] != '\\') continue;
    std::string along = folder.substr(0, i);
    if (along.back() != '\\') along += '\\';
    if (!knownFolders_.insert(Folded(along)).second) continue;
    if (PathTaken(along)) continue;
    folders_.try_emplace(Folded(along), FolderVisit{along, {}, {}});  // nothing there yet: no listing needed
    RecordLine line;
    line.kind = RecordKind::kFolder;
    line.path = along;
    if (!Put(line)) return false;
  }
  return true;
}

// One listing a folder, at its first visit: cheaper than asking for each
// file. A folder below the destination that holds only files, enough of
// them, is moved aside whole then.
InstallRecord::FolderVisit& InstallRecord::Visit(const std::string& folder, bool inDestination) {
  const std::string folded = Folded(folder);
  auto [visit, first] = folders_.try_emplace(folded);
  if (!first) return visit->second;
  visit->second.path = folder;
  FolderListing listing = ListFolder(folder);
  for (const std::string& name : listing.files) visit->second.before.insert(Folded(name));
  const bool belowDestination = inDestination && folded.size() > foldedDestination_.size();
  // Never the folder that holds the record itself.
  const bool holdsRecord = foldedRecordFolder_ == folded;
  if (belowDestination && !holdsRecord && !listing.subfolders && listing.files.size() >= kFolderAsideFrom) {
    MoveFolderAside(visit->second);
  }
  return visit->second;
}

// Records the move first, then renames the folder to a kept-aside name
// beside it and makes it again, with its attributes. Nothing is moved, and
// `keptAs` stays empty, when the folder could not be moved (a file in it is
// open) or is a link to a folder elsewhere (made again, it would no longer
// lead there): its files are then moved aside one by one.
void InstallRecord::MoveFolderAside(FolderVisit& visit) {
  RecordLine line;
  line.kind = RecordKind::kFolderAside;
  line.path = visit.path;
  const std::string folder = GetPathFolderTrimmed(visit.path);
  line.aside = GetPathFolder(folder) + AsideName(GetCurrentProcessId(), ++asideCount_) + "\\";
  const DWORD attributes = GetFileAttributesA(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !Put(line)) return;
  const std::string aside = GetPathFolderTrimmed(line.aside);
  if (!MoveFileExA(folder.c_str(), aside.c_str(), 0)) return;
  if (!CreateDirectoryA(folder.c_str(), nullptr)) {
    if (MoveFileExA(aside.c_str(), folder.c_str(), 0)) return;
  } else if (const DWORD own = attributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL)) {
    SetFileAttributesA(folder.c_str(), own);
  }
  visit.keptAs = line.aside;
}

bool InstallRecord::BeforeWrite(const std::string& path) {
  // Only the destination gets folders made: elsewhere a missing folder fails the copy.
  const bool inDestination = Folded(path).compare(0, foldedDestination_.size(), foldedDestination_) == 0;
  const std::string folder = GetPathFolder(path);
  if (inDestination && !NoteFolders(folder)) return false;
  if (path.back() == '\\') return true;  // a folder entry: the folder is all it makes
  FolderVisit& visit = Visit(folder, inDestination);
  const bool existed = visit.before.erase(Folded(GetPathFileName(path))) > 0;
  RecordLine line;
  line.path = path;
  if (existed && !visit.keptAs.empty()) {
    // Its old file is in the folder moved aside; this one is new in the folder made again.
    keptInFolder_[path] = visit.keptAs + GetPathFileName(path);
  } else if (existed) {
    line.kind = RecordKind::kAside;
    line.aside = folder + AsideName(GetCurrentProcessId(), ++asideCount_);
    if (!Put(line)) return false;
    // A rename within the folder: the old file keeps its bytes, attributes and times.
    if (winfile::RenameFile(path, line.aside)) {
      aside_[path] = line.aside;
      return true;
    }
    if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
  }
  line.kind = RecordKind::kNew;
  line.aside.clear();
  return Put(line);
}

void InstallRecord::Written(const std::string& path) {
  if (path.back() == '\\') return;
  madeInStep_.push_back(path);
  const bool replaced = aside_.count(path) > 0 || keptInFolder_.count(path) > 0;
  const bool relocated = !relocating_.empty() && Folded(path) == Folded(relocating_);
  log_ += LogLine(relocated ? LogEvent::kRelocated : replaced ? LogEvent::kReplaced : LogEvent::kCreated, path);
  if (relocated) relocating_.clear();
}

void InstallRecord::NotWritten(const std::string& path, const std::string& reason) {
  log_ += LogLine(LogEvent::kFailed, path, reason);
  std::string kept;
  bool withFolder = false;
  if (const auto alone = aside_.find(path); alone != aside_.end()) {
    kept = alone->second;
    aside_.erase(alone);
  } else if (const auto inFolder = keptInFolder_.find(path); inFolder != keptInFolder_.end()) {
    kept = inFolder->second;
    withFolder = true;
    keptInFolder_.erase(inFolder);
  } else {
    return;
  }
  // The path was free for this write: what the failed write left there is
  // its own, and goes. The earlier file then comes back: one kept alone
  // now; one kept with its folder when the folder is merged back at the end
  // (or put back whole by an undo, which finds nothing of this file to remove).
  const bool leftover = PathTaken(path);
  const bool free = !leftover || DeleteFileA(path.c_str());
  if (free && (withFolder || winfile::RenameFile(kept, path))) return;
  // It stays where it was kept, and the log says where.
  log_ += LogLine(LogEvent::kNotUndone, path, "kept as " + kept + ": " + SystemReason(GetLastError()));
  leftAside_.insert(Folded(kept));
}

void InstallRecord::KeptByUser(const std::string& path, const std::string& instead) {
  log_ += LogLine(LogEvent::kKept, path, "the user answered No");
  relocating_ = instead;
}

void InstallRecord::Refused(const std::string& name, const std::string& reason) {
  log_ += LogLine(LogEvent::kRefused, name, reason);
}

void InstallRecord::EndStep() {
  // One question a file, answered without a trip to the file system's
  // server: cheaper than listing each folder again.
  std::string lines;
  for (const std::string& path : std::exchange(madeInStep_, {})) {
    const std::optional<WrittenFile> identity = WrittenFileAt(path);
    if (!identity) continue;
    RecordLine made;
    made.kind = RecordKind::kMade;
    made.path = path;
    made.size = identity->size;
    made.time = identity->writeTime;
    if (const std::optional<std::string> text = EncodeRecordLine(made)) lines += *text;
  }
  if (!file_.valid()) return;
  WriteAll(file_.h, lines);
  FlushFileBuffers(file_.h);
}

bool InstallRecord::Finish(const std::string& logPath) {
  EndStep();
  RecordLine done;
  done.kind = RecordKind::kDone;
  Put(done);
  FlushFileBuffers(file_.h);
  for (const auto& [path, aside] : aside_) {
    if (!RemoveKeptAside(aside)) log_ += LogLine(LogEvent::kFailed, aside, "the replaced file kept aside: " + SystemReason(GetLastError()));
  }
  aside_.clear();
  for (const auto& [folded, visit] : folders_) {
    std::vector<NotDone> failures;
    if (visit.keptAs.empty() || MergeKeptFolder(visit.keptAs, visit.path, failures, leftAside_)) continue;
    for (const NotDone& failure : failures) {
      log_ += LogLine(LogEvent::kFailed, failure.path, "kept aside with its folder: " + failure.reason);
    }
  }
  keptInFolder_.clear();
  const bool logged = WriteWholeFile(logPath, log_);
  file_.Close();
  DeleteFileA(path_.c_str());
  return logged;
}

void InstallRecord::Discard() {
  Abandon();
  DeleteFileA(path_.c_str());
}

std::string InstallRecord::Abandon() {
  if (file_.valid()) {
    EndStep();
    file_.Close();
  }
  return path_;
}

}  // namespace wiz
