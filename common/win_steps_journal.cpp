#include "win_steps_journal.h"

#include <optional>
#include <utility>

#include "file_steps_record.h"
#include "path_text.h"

namespace winfile {

namespace {

constexpr DWORD kMostRead = 64u << 20;  // a record or seal larger than this is no one's

std::string SealPath(const std::string& root, const std::string& token) {
  return pathtext::WithTrailingSeparator(root) + steps::SealName(token);
}

bool WriteAll(HANDLE file, const std::string& text) {
  DWORD wrote = 0;
  return text.empty() ||
         (WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &wrote, nullptr) && wrote == text.size());
}

// A plain file's whole content, or nullopt (a link, a folder, too large).
std::optional<std::string> ReadAll(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
      info.nFileSizeHigh != 0 || info.nFileSizeLow > kMostRead) {
    return std::nullopt;
  }
  std::string text(info.nFileSizeLow, '\0');
  DWORD got = 0;
  if (!text.empty() && (!ReadFile(file, text.data(), info.nFileSizeLow, &got, nullptr) || got != text.size())) {
    return std::nullopt;
  }
  return text;
}

// Where a record's or seal's new text is written first: ".tmp" -> ".new".
std::string Beside(const std::string& path) { return path.substr(0, path.size() - 4) + ".new"; }

// Writes `text` whole under `path`: beside it first, then renamed over it,
// so that a kill leaves the old text or the new one.
bool Replace(const std::string& path, const std::string& text, DWORD attributes) {
  const std::string beside = Beside(path);
  Handle file{CreateFileA(beside.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, attributes, nullptr)};
  if (!file.valid() || !WriteAll(file.get(), text) || !FlushFileBuffers(file.get()) || !file.Close()) {
    DeleteFileA(beside.c_str());
    return false;
  }
  if (!MoveFileExA(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileA(beside.c_str());
    return false;
  }
  return true;
}

// The record first, then the seals: at every moment each seal holds every
// line of the record about its root.
bool WriteBack(const std::string& path, const std::string& token, const std::map<int, std::string>& roots,
               const std::vector<steps::Line>& lines) {
  const std::optional<std::string> text = steps::EncodeRecord(token, lines);
  if (!text || !Replace(path, *text, FILE_ATTRIBUTE_NORMAL)) return false;
  const std::map<int, std::vector<steps::Line>> byRoot = steps::SealsOf(lines);
  bool ok = true;
  for (const auto& [root, rootPath] : roots) {
    const auto held = byRoot.find(root);
    const std::string seal = SealPath(rootPath, token);
    if (held == byRoot.end()) {
      DeleteFileA(seal.c_str());
      continue;
    }
    const std::optional<std::string> sealText = steps::EncodeRecord(token, held->second);
    ok = sealText && Replace(seal, *sealText, FILE_ATTRIBUTE_HIDDEN) && ok;
  }
  return ok;
}

// Record and seals, and what a kill during a rewrite left beside them.
bool RemoveAll(const std::string& path, const std::string& token, const std::map<int, std::string>& roots) {
  for (const auto& [root, rootPath] : roots) {
    DeleteFileA(SealPath(rootPath, token).c_str());
    DeleteFileA(Beside(SealPath(rootPath, token)).c_str());
  }
  DeleteFileA(Beside(path).c_str());
  return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

// Whether a root's disk is away now: the engine's file system says so, or
// the drive its path names does not answer.
bool Away(steps::FileSystem& fs, const std::string& root) {
  const steps::Opened opened = fs.OpenRoot(root);
  if (opened.failure == steps::Failure::kUnreachable) return true;
  if (opened.failure == steps::Failure::kNone || root.size() < 3 || root[1] != ':') return false;
  return GetFileAttributesA(root.substr(0, 3).c_str()) == INVALID_FILE_ATTRIBUTES;
}

LeftRecord SettleOne(const std::string& path, const std::string& token, Handle& record, steps::FileSystem& fs) {
  LeftRecord left;
  left.path = path;
  const std::optional<std::string> text = ReadAll(record.get());
  if (!text) {
    left.problem = "the record cannot be read";
    return left;
  }
  const steps::RecordText read = steps::DecodeRecord(*text);
  if (!read.problem.empty() && !read.cutShort) {
    left.problem = read.problem;
    return left;
  }
  if (read.token != token) {
    left.problem = "the record's token is not its name's";
    return left;
  }
  std::map<int, std::string> roots;
  std::map<int, std::string> seals;
  for (const steps::Line& root : steps::RootLines(read.lines)) {
    roots[root.number] = root.name;
    if (Away(fs, root.name)) left.waiting = true;
  }
  if (left.waiting) return left;  // no seal of that root can be read now: all of it waits
  for (const auto& [number, rootPath] : roots) {
    const Handle seal{CreateFileA(SealPath(rootPath, token).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (!seal.valid()) continue;
    if (const std::optional<std::string> sealText = ReadAll(seal.get())) seals[number] = *sealText;
  }
  const steps::Sealed sealed = steps::SealedLines(token, read.lines, seals);
  left.refused = sealed.refused;
  left.report = steps::Settle(fs, sealed.lines);
  record.Close();
  if (left.report.unsettled.empty()) {
    RemoveAll(path, token, roots);
  } else {
    WriteBack(path, token, roots, left.report.unsettled);
  }
  return left;
}

}  // namespace

std::string RecordName(const std::string& token) { return "~dvrec" + token + ".tmp"; }

StepsJournal::StepsJournal(std::string path, std::string token, Handle record)
    : path_(std::move(path)), token_(std::move(token)), record_(std::move(record)) {}

std::unique_ptr<StepsJournal> StepsJournal::Create(const std::string& folder, const std::string& token) {
  const std::optional<std::string> header = steps::EncodeHeader(token);
  if (!header) return nullptr;
  const std::string path = pathtext::WithTrailingSeparator(folder) + RecordName(token);
  // Readable by others, writable by none while held.
  Handle record{CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr)};
  if (!record.valid()) return nullptr;
  if (!WriteAll(record.get(), *header)) {
    record.Close();
    DeleteFileA(path.c_str());
    return nullptr;
  }
  return std::unique_ptr<StepsJournal>(new StepsJournal(path, token, std::move(record)));
}

bool StepsJournal::Write(HANDLE file, const std::string& text) {
  if (!failed_ && !WriteAll(file, text)) failed_ = true;
  return !failed_;
}

bool StepsJournal::Append(const steps::Line& line) {
  if (failed_) return false;
  const std::optional<std::string> text = steps::EncodeLine(line);
  if (!text) return false;
  const std::vector<int> roots = routes_.RootsOf(line);
  if (roots.empty()) return false;
  for (const int root : roots) {
    if (seals_.count(root)) continue;
    // The root's seal, made new before its first line: a seal already
    // there is another's, and this installation does not write into it.
    Seal seal;
    seal.path = SealPath(line.name, token_);
    seal.file = Handle{CreateFileA(seal.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_HIDDEN, nullptr)};
    if (!seal.file.valid()) return false;
    if (!WriteAll(seal.file.get(), *steps::EncodeHeader(token_))) {
      seal.file.Close();
      DeleteFileA(seal.path.c_str());
      return false;
    }
    rootPaths_[root] = line.name;
    seals_.emplace(root, std::move(seal));
  }
  for (const int root : roots) {
    if (!Write(seals_.at(root).file.get(), *text)) return false;
  }
  if (!Write(record_.get(), *text)) return false;
  routes_.Kept(line);
  return true;
}

bool StepsJournal::Flush() {
  bool ok = record_.valid() && FlushFileBuffers(record_.get());
  for (auto& [root, seal] : seals_) ok = FlushFileBuffers(seal.file.get()) && ok;
  return ok;
}

bool StepsJournal::Close(const steps::Report& report) {
  record_.Close();
  seals_.clear();
  if (report.unsettled.empty()) return RemoveAll(path_, token_, rootPaths_);
  return WriteBack(path_, token_, rootPaths_, report.unsettled);
}

std::vector<LeftRecord> SettleLeftRecords(const std::string& folder, steps::FileSystem& fs) {
  std::vector<LeftRecord> settled;
  const std::string base = pathtext::WithTrailingSeparator(folder);
  std::vector<std::string> names;
  WIN32_FIND_DATAA found{};
  {
    const FindHandle search{FindFirstFileA((base + "~dvrec*.tmp").c_str(), &found)};
    if (!search.valid()) return settled;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(search.get(), &found));
  }
  for (const std::string& name : names) {
    if (name.size() <= 10 || name.rfind("~dvrec", 0) != 0) continue;
    const std::string token = name.substr(6, name.size() - 10);
    if (!steps::IsToken(token)) continue;
    // Held by no one: a running installation holds its record for writing.
    Handle record{CreateFileA((base + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr)};
    if (!record.valid()) continue;
    settled.push_back(SettleOne(base + name, token, record, fs));
  }
  return settled;
}

}  // namespace winfile
