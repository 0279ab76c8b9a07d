// The installation record on disk, and the log beside it.
#include "modules/install_record.h"

#include <ntsecapi.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "file_system.h"
#include "modules/paths.h"

namespace wiz {

namespace {

std::string Folded(const std::string& text) { return winfile::FoldAsSystem(text); }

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
  for (const winfile::FolderEntry& entry : winfile::ListFolder(folder)) {
    if (entry.folder()) {
      listing.subfolders = true;
    } else {
      listing.files.push_back(entry.name);
    }
  }
  return listing;
}

// Appends `text` whole or not at all: a write cut short (a full disk) is
// taken back, so that no line of a record or a seal is ever half there, and
// the lines before it read as they were.
bool AppendWhole(HANDLE file, const std::string& text, uint64_t& size) {
  if (WriteAll(file, text)) {
    size += text.size();
    return true;
  }
  const DWORD error = GetLastError();
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(size);
  SetFilePointerEx(file, end, nullptr, FILE_BEGIN);
  SetEndOfFile(file);
  SetLastError(error ? error : ERROR_WRITE_FAULT);
  return false;
}

bool IsDiskFull(DWORD error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

}  // namespace

uint64_t TimeNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return Join(now.dwHighDateTime, now.dwLowDateTime);
}

StartedRecord InstallRecord::Start(const std::string& recordPath, const InstallRoots& roots, const LogHeading& heading) {
  StartedRecord started;
  const std::string token = NewToken();
  // New or nothing: a record there is another installation's, running or never ended.
  OwnedHandle file{winfile::OpenPath(recordPath, GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW, FILE_ATTRIBUTE_NORMAL)};
  if (!file.valid() || token.empty()) {
    const DWORD error = GetLastError();
    started.refusal = RecordRefusal::kNotWritten;
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      OwnedHandle other{winfile::OpenPath(recordPath, GENERIC_READ, 0, OPEN_EXISTING, 0)};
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
  ok = ok && record->NoteFolders(full.destination, Folded(full.destination)) && FlushFileBuffers(record->file_.get());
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
// Once a line could not reach the record, no later line goes there: the
// record stays whole up to its last line, and nothing more is changed.
bool InstallRecord::Put(const RecordLine& line) {
  const std::optional<std::string> text = EncodeRecordLine(line);
  if (recordError_ || !text || !file_.valid() || !PutInSeal(line, *text)) return false;
  if (!AppendWhole(file_.get(), *text, size_)) {
    recordError_ = GetLastError();
    return false;
  }
  written_ += *text;
  return true;
}

std::optional<InstallRecord::Trouble> InstallRecord::trouble() const {
  if (!recordError_) return std::nullopt;
  return Trouble{GetPathFolder(path_), IsDiskFull(recordError_), SystemReason(recordError_)};
}

std::string InstallRecord::RefusalReason() const {
  const std::optional<Trouble> stopped = trouble();
  if (!stopped) return FileChanges::RefusalReason();
  return stopped->full ? "the temporary folder " + stopped->folder +
                             " is full: the record of the installation could not be written there"
                       : "the record of the installation could not be written in the temporary folder " +
                             stopped->folder + ": " + stopped->reason;
}

InstallRecord::Seal* InstallRecord::SealFor(const RecordLine& line) {
  // The record's paths are full, with "\\" only: the folder is all up to the last one.
  const size_t folderEnd = line.path.rfind('\\') + 1;
  if (lastSeal_ && folderEnd == lastSealFolder_.size() && line.path.compare(0, folderEnd, lastSealFolder_) == 0) {
    return lastSeal_;
  }
  const std::string folded = Folded(line.path);
  // The deepest root that holds the path; a folder above the destination
  // that the installation makes belongs to the destination's seal.
  Seal* seal = nullptr;
  for (Seal& candidate : seals_) {
    const bool holds = !candidate.folded.empty() && folded.compare(0, candidate.folded.size(), candidate.folded) == 0;
    if (holds && (!seal || candidate.folded.size() > seal->folded.size())) seal = &candidate;
  }
  if (seal) {
    lastSealFolder_.assign(line.path, 0, folderEnd);
    lastSeal_ = seal;
  } else if (line.kind == RecordKind::kFolder && foldedDestination_.compare(0, folded.size(), folded) == 0) {
    seal = &seals_[0];
  }
  return seal;
}

bool InstallRecord::PutInSeal(const RecordLine& line, const std::string& text) {
  if (line.kind == RecordKind::kBegin || line.kind == RecordKind::kRoot || line.kind == RecordKind::kDone) return true;
  Seal* seal = SealFor(line);
  if (!seal) return false;
  if (!seal->file.valid() && !OpenSeal(*seal)) {
    // The destination is not made yet: its folders wait for its seal.
    if (line.kind != RecordKind::kFolder || seal != &seals_[0]) return false;
    seal->pending += text;
    return true;
  }
  return AppendWhole(seal->file.get(), text, seal->size);
}

bool InstallRecord::OpenSeal(Seal& seal) {
  RecordLine begin;
  begin.time = began_;
  begin.token = token_;
  const std::optional<std::string> first = EncodeRecordLine(begin);
  OwnedHandle file{winfile::OpenPath(seal.root + SealFileName(token_), GENERIC_WRITE, FILE_SHARE_READ, CREATE_NEW,
                                     FILE_ATTRIBUTE_HIDDEN)};
  seal.size = 0;
  if (!first || !file.valid() || !AppendWhole(file.get(), *first + seal.pending, seal.size)) return false;
  seal.pending.clear();
  seal.file = std::move(file);
  return true;
}

void InstallRecord::CloseSeals(bool remove) {
  for (Seal& seal : seals_) {
    if (!seal.file.valid()) continue;
    if (!remove) FlushFileBuffers(seal.file.get());  // a seal about to go needs no trip to the disk
    seal.file.Close();
    if (remove) RemoveKeptAside(seal.root + SealFileName(token_));
  }
}

// Records each folder along `folder` that is not there yet: the
// installation is about to make it.
bool InstallRecord::NoteFolders(const std::string& folder, const std::string& folded) {
  if (knownFolders_.count(folded)) return true;  // the usual case: a folder seen before
  for (size_t i = 3; i <= folder.size(); ++i) {  // past "X:\"
    if (i < folder.size() && folder[i] != '\\') continue;
    std::string along = folder.substr(0, i);
    if (along.back() != '\\') along += '\\';
    const std::string foldedAlong = folded.substr(0, along.size());
    if (!knownFolders_.insert(foldedAlong).second) continue;
    if (PathTaken(along)) continue;
    folders_.try_emplace(foldedAlong, FolderVisit{along, {}, {}});  // nothing there yet: no listing needed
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
InstallRecord::FolderVisit& InstallRecord::Visit(const std::string& folder, const std::string& folded,
                                                 bool inDestination) {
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
  line.aside = GetPathFolder(folder) + AsideName(AsideTag(token_), ++asideCount_) + "\\";
  const winfile::PathState there = winfile::WhatIsAt(folder);
  if (!there.taken() || there.kind == winfile::PathKind::kLink || !Put(line)) return;
  const DWORD attributes = there.attributes;
  const std::string aside = GetPathFolderTrimmed(line.aside);
  if (!winfile::MoveFolderAside(folder, aside)) return;
  if (!winfile::MakeFolder(folder)) {
    if (winfile::MoveFolderAside(aside, folder)) return;
  } else if (const DWORD own = attributes & ~(FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL)) {
    winfile::SetPathAttributes(folder, own);
  }
  visit.keptAs = line.aside;
}

bool InstallRecord::BeforeWrite(const std::string& given) {
  const std::string path = FullPath(given);
  // Folded once: the folder's and the name's folded forms are its parts.
  const std::string folded = Folded(path);
  // Only the destination gets folders made: elsewhere a missing folder fails the copy.
  const bool inDestination = folded.compare(0, foldedDestination_.size(), foldedDestination_) == 0;
  const std::string folder = GetPathFolder(path);
  const std::string foldedFolder = folded.substr(0, folder.size());
  if (inDestination && !NoteFolders(folder, foldedFolder)) return false;
  if (path.back() == '\\') return true;  // a folder entry: the folder is all it makes
  FolderVisit& visit = Visit(folder, foldedFolder, inDestination);
  const std::string name = GetPathFileName(path);
  bool existed = visit.before.erase(folded.substr(folder.size())) > 0;
  // The listing is of the first visit only: a name it does not hold is new
  // only if nothing answers to it now. Something may: a file another program
  // wrote since, an earlier file put back after a failed entry of another
  // spelling (a case twin), the short name of another file.
  bool appeared = false;
  if (!existed) {
    const winfile::PathState now = winfile::WhatIsAt(path);
    if (now.taken()) {
      // A short name of another file: the record would keep the other one under it.
      if (name.find('~') != std::string::npos || now.kind != winfile::PathKind::kFile) return false;
      existed = appeared = true;
    }
  }
  RecordLine line;
  line.path = path;
  // A file that appeared since the folder was moved aside whole is not in the kept folder: it is kept alone.
  if (existed && !appeared && !visit.keptAs.empty()) {
    // Its old file is in the folder moved aside; this one is new in the folder made again.
    keptInFolder_[path] = visit.keptAs + GetPathFileName(path);
  } else if (existed) {
    line.kind = RecordKind::kAside;
    line.aside = GetPathFolder(path) + AsideName(AsideTag(token_), ++asideCount_);
    const std::optional<WrittenFile> was = WrittenFileAt(path);
    if (!was) return false;  // a folder or a link of that name: not the installation's to move
    line.size = was->size;
    line.time = was->writeTime;
    if (!Put(line)) return false;
    // A rename within the folder: the old file keeps its bytes, attributes and times.
    if (winfile::MoveAside(path, line.aside)) {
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
  const bool free = !leftover || winfile::RemoveFile(path);
  if (free && (withFolder || winfile::MoveAside(kept, path))) return;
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
  if (file_.valid()) FlushFileBuffers(file_.get());
  for (Seal& seal : seals_) {
    if (seal.file.valid()) FlushFileBuffers(seal.file.get());
  }
}

InstallRecord::Finished InstallRecord::Finish(const std::string& logFolder) {
  Finished finished;
  EndStep();
  RecordLine done;
  done.kind = RecordKind::kDone;
  Put(done);
  FlushFileBuffers(file_.get());
  const auto leftBehind = [&](const std::string& path, const std::string& why) {
    log_ += LogLine(LogEvent::kFailed, path, why);
    finished.leftBehind.push_back(path);
  };
  for (const auto& [path, aside] : aside_) {
    if (!RemoveKeptAside(aside)) leftBehind(aside, "the replaced file kept aside: " + SystemReason(GetLastError()));
  }
  aside_.clear();
  // The files the installation wrote over in folders moved aside whole.
  std::set<std::string> replaced;
  for (const auto& [path, kept] : keptInFolder_) replaced.insert(Folded(path));
  for (const auto& [folded, visit] : folders_) {
    std::vector<NotDone> failures;
    if (visit.keptAs.empty() || MergeKeptFolder(visit.keptAs, visit.path, failures, leftAside_, replaced, true)) continue;
    for (const NotDone& failure : failures) leftBehind(failure.path, "kept aside with its folder: " + failure.reason);
  }
  keptInFolder_.clear();
  finished.logPath = WriteLogFile(logFolder, kLogFileName, log_);
  CloseSeals(true);
  file_.Close();
  winfile::RemoveFile(path_);
  return finished;
}

void InstallRecord::Discard() {
  CloseSeals(true);
  file_.Close();
  winfile::RemoveFile(path_);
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
