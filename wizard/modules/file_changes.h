// What the installation steps tell before and after each file they write,
// so that the change is recorded first (and can be undone) and the log can
// say what became of the file. The installation record answers it; a step
// given none writes as it always did.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace wiz {

struct FileChanges {
  virtual ~FileChanges() = default;
  // Before `path` is written. A file there is moved aside first; false when
  // that failed, and the file must then be left as it is.
  virtual bool BeforeWrite(const std::string& path) = 0;
  // Why the last BeforeWrite answered false, for the log.
  virtual std::string RefusalReason() const { return "the file there could not be kept aside"; }
  // The file is in place; `contentSum`, where known, is the CRC-32 of what
  // was written, taken while writing it.
  virtual void Written(const std::string& path, std::optional<uint32_t> contentSum = std::nullopt) = 0;
  // It is not, and why; whatever was moved aside for it goes back.
  virtual void NotWritten(const std::string& path, const std::string& reason) = 0;
  // The user kept the file there, and the new copy went to `instead` (or
  // nowhere when `instead` is empty).
  virtual void KeptByUser(const std::string& path, const std::string& instead) = 0;
  // A file the installation does not write, and why.
  virtual void Refused(const std::string& name, const std::string& reason) = 0;
};

// For steps run without a record: every file is written as it always was.
struct UnrecordedChanges final : FileChanges {
  bool BeforeWrite(const std::string&) override { return true; }
  void Written(const std::string&, std::optional<uint32_t>) override {}
  void NotWritten(const std::string&, const std::string&) override {}
  void KeptByUser(const std::string&, const std::string&) override {}
  void Refused(const std::string&, const std::string&) override {}
};

}  // namespace wiz
