// The installation record on disk, and the log beside it.
#include "modules/install_record.h"

#include <ntsecapi.h>

#include <algorithm>
#include <cstdio>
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

// 128 bits from the system's random source, as 32 hexadecimal digits.
std::string NewToken() {
  unsigned char bytes[16] = {};
  if (!RtlGenRandom(bytes, sizeof bytes)) return {};
  std::string token;
  for (unsigned char b : bytes) {
    char two[3];
    std::snprintf(two, sizeof two, "%02x", b);
    token += two;
  }
  return token;
}

// Kept-aside names carry part of the token: a leftover of another
// installation, or a file planted to be put back, cannot carry the name.
std::string AsideTag(const std::string& token) { return token.substr(0, 8); }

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
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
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

std::string WriteNewFile(const std::string& folder, const std::string& name, const std::string& text) {
  const size_t dot = name.rfind('.');
  const std::string stem = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot);
  for (int n = 1; n <= 99; ++n) {
    const std::string path = folder + (n == 1 ? name : stem + " (" + std::to_string(n) + ")" + extension);
    OwnedHandle file{CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (!file.valid()) {
      if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
      return {};
    }
    if (WriteAll(file.h, text) && file.Close()) return path;
    DeleteFileA(path.c_str());
    return {};
  }
  return {};
}

namespace {
// A log this product's installer wrote before: it may be replaced.
bool IsOurLog(const std::string& path) {
  constexpr std::string_view kStart = "Dravik2 installation";
  OwnedHandle file{CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
  char start[kStart.size()] = {};
  DWORD got = 0;
  return file.valid() && ReadFile(file.h, start, sizeof start, &got, nullptr) && got == sizeof start &&
         std::string_view(start, got) == kStart;
}
}  // namespace

std::string WriteLogFile(const std::string& folder, const std::string& name, const std::string& text) {
  const std::string path = folder + name;
  if (IsOurLog(path) && WriteWholeFile(path, text)) return path;
  return WriteNewFile(folder, name, text);
}

StartedRecord InstallRecord::Start(const std::string& recordPath, const InstallRoots& roots, const LogHeading& heading) {
  StartedRecord started;
  const std::string token = NewToken();
  // New or nothing: a record there is another installation's, running or never ended.
  OwnedHandle file{CreateFileA(recordPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr)};
  if (!file.valid() || token.empty()) {
    const DWORD error = GetLastError();
    started.refusal = RecordRefusal::kNotWritten;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      OwnedHandle other{CreateFileA(recordPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
      started.refusal = other.valid() ? RecordRefusal::kLeftOver
                        : GetLastError() == ERROR_SHARING_VIOLATION ? RecordRefusal::kHeld
                                                                    : RecordRefusal::kNotWritten;
    }
    return started;
  }
  const InstallRoots full{FullPath(roots.destination), FullPath(roots.system), FullPath(roots.desktop)};
  std::unique_ptr<InstallRecord> record(
      new InstallRecord(recordPath, std::move(file), full, TimeNow(), token, LogHeader(heading)));
  RecordLine begin;
  begin.time = record->began_;
  begin.token = token;
  bool ok = record->Put(begin);
  const std::pair<RootRole, const std::string*> named[] = {
      {RootRole::kDestination, &full.destination}, {RootRole::kSystem, &full.system}, {RootRole::kDesktop, &full.desktop}};
  for (const auto& [role, folder] : named) {
    RecordLine root;
    root.kind = RecordKind::kRoot;
    root.role = role;
    root.path = *folder;
    ok = ok && (folder->empty() || record->Put(root));
  }
  ok = ok && record->NoteFolders(full.destination) && FlushFileBuffers(record->file_.h);
  if (!ok) {
    record->Discard();
    started.refusal = RecordRefusal::kNotWritten;
    return started;
  }
  started.record = std::move(record);
  return started;
}

InstallRecord::InstallRecord(std::string path, OwnedHandle file, InstallRoots roots, uint64_t began, std::string token,
                             std::string log)
    : path_(std::move(path)), file_(std::move(file)), roots_(std::move(roots)),
      foldedDestination_(Folded(roots_.destination)),
      foldedRecordFolder_(Folded(GetPathFolder(path_))),
      began_(began),
      token_(std::move(token)),
      log_(std::move(log)) {
  const std::string* folders[] = {&roots_.destination, &roots_.system, &roots_.desktop};
  for (size_t i = 0; i < seals_.size(); ++i) {
    seals_[i].root = *folders[i];
    seals_[i].folded = Folded(*folders[i]);
  }
}

// Each change line goes to the seal of its folder first, then to the record:
// a line the seal lacks is never acted on.
bool InstallRecord::Put(const RecordLine& line) {
  const std::optional<std::string> text = EncodeRecordLine(line);
  if (!text || !file_.valid() || !PutInSeal(line, *text) || !WriteAll(file_.h, *text)) return false;
  written_ += *text;
  return true;
}

bool InstallRecord::PutInSeal(const RecordLine& line, const std::string& text) {
  if (line.kind == RecordKind::kBegin || line.kind == RecordKind::kRoot || line.kind == RecordKind::kDone) return true;
  const std::string folded = Folded(line.path);
  // The deepest root that holds the path; a folder above the destination
  // that the installation makes belongs to the destination's seal.
  Seal* seal = nullptr;
  for (Seal& candidate : seals_) {
    const bool holds = !candidate.folded.empty() && folded.compare(0, candidate.folded.size(), candidate.folded) == 0;
    if (holds && (!seal || candidate.folded.size() > seal->folded.size())) seal = &candidate;
  }
  if (!seal && line.kind == RecordKind::kFolder && foldedDestination_.compare(0, folded.size(), folded) == 0) {
    seal = &seals_[0];
  }
  if (!seal) return false;
  if (!seal->file.valid() && !OpenSeal(*seal)) {
    // The destination is not made yet: its folders wait for its seal.
    if (line.kind != RecordKind::kFolder || seal != &seals_[0]) return false;
    seal->pending += text;
    return true;
  }
  return WriteAll(seal->file.h, text);
}

bool InstallRecord::OpenSeal(Seal& seal) {
  RecordLine begin;
  begin.time = began_;
  begin.token = token_;
  const std::optional<std::string> first = EncodeRecordLine(begin);
  OwnedHandle file{CreateFileA((seal.root + SealFileName(token_)).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr)};
  if (!first || !file.valid() || !WriteAll(file.h, *first + seal.pending)) return false;
  seal.pending.clear();
  seal.file = std::move(file);
  return true;
}

void InstallRecord::CloseSeals(bool remove) {
  for (Seal& seal : seals_) {
    if (!seal.file.valid()) continue;
    FlushFileBuffers(seal.file.h);
    seal.file.Close();
    if (remove) RemoveKeptAside(seal.root + SealFileName(token_));
  }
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
    size_t longest = 0;
    for (const std::string& name : listing.files) longest = std::max(longest, name.size());
    MoveFolderAside(visit->second, longest);
  }
  return visit->second;
}

// Records the move first, then renames the folder to a kept-aside name
// beside it and makes it again, with its attributes. Nothing is moved, and
// `keptAs` stays empty, when the folder could not be moved (a file in it is
// open) or is a link to a folder elsewhere (made again, it would no longer
// lead there): its files are then moved aside one by one.
void InstallRecord::MoveFolderAside(FolderVisit& visit, size_t longestName) {
  RecordLine line;
  line.kind = RecordKind::kFolderAside;
  line.path = visit.path;
  const std::string folder = GetPathFolderTrimmed(visit.path);
  line.aside = GetPathFolder(folder) + AsideName(AsideTag(token_), ++asideCount_) + "\\";
  // Every kept file must stay within reach of the undo and the clean-up.
  if (line.aside.size() + longestName >= MAX_PATH) return;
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

bool InstallRecord::BeforeWrite(const std::string& given) {
  const std::string path = FullPath(given);
  // Only the destination gets folders made: elsewhere a missing folder fails the copy.
  const bool inDestination = Folded(path).compare(0, foldedDestination_.size(), foldedDestination_) == 0;
  const std::string folder = GetPathFolder(path);
  if (inDestination && !NoteFolders(folder)) return false;
  if (path.back() == '\\') return true;  // a folder entry: the folder is all it makes
  FolderVisit& visit = Visit(folder, inDestination);
  const std::string name = GetPathFileName(path);
  const bool existed = visit.before.erase(Folded(name)) > 0;
  // Not in the listing, yet something answers to it: the short name of
  // another file, which the record would take for a new one.
  if (!existed && name.find('~') != std::string::npos && PathTaken(path)) return false;
  RecordLine line;
  line.path = path;
  if (existed && !visit.keptAs.empty()) {
    // Its old file is in the folder moved aside; this one is new in the folder made again.
    keptInFolder_[path] = visit.keptAs + GetPathFileName(path);
  } else if (existed) {
    line.kind = RecordKind::kAside;
    line.aside = GetPathFolder(path) + AsideName(AsideTag(token_), ++asideCount_);
    // A kept file beyond MAX_PATH could not be found again: the file stays as it is.
    if (line.aside.size() >= MAX_PATH) return false;
    const std::optional<WrittenFile> was = WrittenFileAt(path);
    if (!was) return false;  // a folder or a link of that name: not the installation's to move
    line.size = was->size;
    line.time = was->writeTime;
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

void InstallRecord::Written(const std::string& given, std::optional<uint32_t> contentSum) {
  const std::string path = FullPath(given);
  if (path.back() == '\\') return;
  // What the installation left there, recorded at once: the undo touches
  // the file only while it is still exactly this.
  if (const std::optional<WrittenFile> identity = WrittenFileAt(path)) {
    RecordLine made;
    made.kind = RecordKind::kMade;
    made.path = path;
    made.size = identity->size;
    made.time = identity->writeTime;
    made.sum = contentSum;
    Put(made);
  }
  const bool replaced = aside_.count(path) > 0 || keptInFolder_.count(path) > 0;
  const bool relocated = !relocating_.empty() && Folded(path) == Folded(relocating_);
  log_ += LogLine(relocated ? LogEvent::kRelocated : replaced ? LogEvent::kReplaced : LogEvent::kCreated, path);
  if (relocated) relocating_.clear();
}

void InstallRecord::NotWritten(const std::string& given, const std::string& reason) {
  const std::string path = FullPath(given);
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
  // A record that outlives the end must not remove it either.
  RecordLine stays;
  stays.kind = RecordKind::kKept;
  stays.path = path;
  stays.aside = kept;
  Put(stays);
}

void InstallRecord::KeptByUser(const std::string& path, const std::string& instead) {
  log_ += LogLine(LogEvent::kKept, path, "the user answered No");
  relocating_ = instead.empty() ? instead : FullPath(instead);
}

void InstallRecord::Refused(const std::string& name, const std::string& reason) {
  log_ += LogLine(LogEvent::kRefused, name, reason);
}

void InstallRecord::EndStep() {
  for (Seal& seal : seals_) {
    if (!seal.pending.empty() && !seal.file.valid()) OpenSeal(seal);
  }
  if (file_.valid()) FlushFileBuffers(file_.h);
  for (Seal& seal : seals_) {
    if (seal.file.valid()) FlushFileBuffers(seal.file.h);
  }
}

InstallRecord::Finished InstallRecord::Finish(const std::string& logFolder) {
  Finished finished;
  EndStep();
  RecordLine done;
  done.kind = RecordKind::kDone;
  Put(done);
  FlushFileBuffers(file_.h);
  const auto leftBehind = [&](const std::string& path, const std::string& why) {
    log_ += LogLine(LogEvent::kFailed, path, why);
    finished.leftBehind.push_back(path);
  };
  for (const auto& [path, aside] : aside_) {
    if (!RemoveKeptAside(aside)) leftBehind(aside, "the replaced file kept aside: " + SystemReason(GetLastError()));
  }
  aside_.clear();
  for (const auto& [folded, visit] : folders_) {
    std::vector<NotDone> failures;
    if (visit.keptAs.empty() || MergeKeptFolder(visit.keptAs, visit.path, failures, leftAside_)) continue;
    for (const NotDone& failure : failures) leftBehind(failure.path, "kept aside with its folder: " + failure.reason);
  }
  keptInFolder_.clear();
  finished.logPath = WriteLogFile(logFolder, kLogFileName, log_);
  CloseSeals(true);
  file_.Close();
  DeleteFileA(path_.c_str());
  return finished;
}

void InstallRecord::Discard() {
  CloseSeals(true);
  file_.Close();
  DeleteFileA(path_.c_str());
}

InstallRecord::Abandoned InstallRecord::Abandon() {
  // The record stays held (Discard ends it); the seals close, for the undo
  // to read and remove.
  if (file_.valid()) {
    EndStep();
    CloseSeals(false);
  }
  return {path_, written_};
}

}  // namespace wiz
