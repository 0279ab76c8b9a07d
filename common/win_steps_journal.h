// The file steps' record on disk (steps::Journal over files) and its next
// start. The record "~dvrec<token>.tmp" is made new in the temporary
// folder and held without write sharing while the installation runs; in
// each root folder a seal "~dvseal<token>.tmp" is made new before that
// root's first line, and each line goes to its root's seal first, then to
// the record (file_steps_record.h, file_steps_seal.h).
#pragma once

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "file_steps.h"
#include "file_steps_seal.h"
#include "handles.h"

namespace winfile {

std::string RecordName(const std::string& token);  // "~dvrec<token>.tmp"

class StepsJournal final : public steps::Journal {
 public:
  // The record made new in `folder`; nullptr when it cannot be (the name
  // taken, the folder not writable, `token` no token).
  static std::unique_ptr<StepsJournal> Create(const std::string& folder, const std::string& token);
  // Lets go of the files and leaves them as they are, as a kill would.
  ~StepsJournal() override = default;
  StepsJournal(const StepsJournal&) = delete;
  StepsJournal& operator=(const StepsJournal&) = delete;

  // False once any write failed: from then on no line is kept, so that a
  // line torn by the failure stays the record's last.
  bool Append(const steps::Line& line) override;
  // Hands every byte written so far to the disk (record and seals).
  bool Flush();
  // After the installation's settling: record and seals go when nothing is
  // left, else they are written anew with the lines that wait.
  bool Close(const steps::Report& report);

  const std::string& path() const { return path_; }

 private:
  struct Seal {
    std::string path;
    Handle file;
  };
  StepsJournal(std::string path, std::string token, Handle record);
  bool Write(HANDLE file, const std::string& text);

  std::string path_;
  std::string token_;
  Handle record_;
  std::map<int, Seal> seals_;  // by root number
  steps::SealRoutes routes_;
  std::map<int, std::string> rootPaths_;
  bool failed_ = false;
};

// What a start found of one record left by an earlier installation.
struct LeftRecord {
  std::string path;
  std::string problem;   // the record does not read: it stays as it is
  bool waiting = false;  // a root is away: record and seals stay for a later start
  std::vector<steps::Refusal> refused;  // lines no seal repeats: never acted on
  steps::Report report;  // what settling the sealed lines did; report.unsettled stays recorded
};

// At a start: each record in `folder` that no running installation holds,
// its sealed lines settled over `fs`; removed with its seals when nothing
// is left, else written anew with what waits.
std::vector<LeftRecord> SettleLeftRecords(const std::string& folder, steps::FileSystem& fs);

}  // namespace winfile
