// What an installation could not put in place, and the message that ends it.
// The record costs nothing while everything succeeds: only a failure adds.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace wiz {

inline constexpr char kCompleteMessage[] = "Setup Complete!!!";
inline constexpr char kIncompleteMessage[] = "Setup Not Complete!!!";

class InstallFailures {
 public:
  // How many names the closing message lists before "and N more".
  static constexpr size_t kNamed = 10;

  // A file that was not installed (failed, refused or cut short).
  void NotInstalled(const std::string& name);
  // The archive could not be opened or listed: none of its files was installed.
  void ArchiveUnreadable(const std::string& archiveName);

  // A replaced file's earlier copy that the end of the installation could
  // not remove: a stray copy is never passed over in silence.
  void LeftBehind(const std::string& path) { leftBehind_.push_back(path); }
  // The record of the installation could not be written in the temporary
  // folder `folder`: it is full (`reason` empty), or the system said
  // `reason`. Nothing was installed after that.
  void RecordNotWritten(const std::string& folder, const std::string& reason) {
    recordFolder_ = folder;
    recordReason_ = reason;
  }

  bool Any() const {
    return count_ > 0 || !unreadableArchive_.empty() || !leftBehind_.empty() || !recordFolder_.empty();
  }
  const std::string& recordFolder() const { return recordFolder_; }
  const std::string& recordReason() const { return recordReason_; }
  const std::vector<std::string>& leftBehind() const { return leftBehind_; }
  size_t count() const { return count_; }
  const std::vector<std::string>& named() const { return named_; }  // the first kNamed, in order
  const std::string& unreadableArchive() const { return unreadableArchive_; }

 private:
  size_t count_ = 0;
  std::vector<std::string> named_;
  std::string unreadableArchive_;
  std::vector<std::string> leftBehind_;
  std::string recordFolder_, recordReason_;
};

// "Setup Complete!!!" when nothing failed; otherwise "Setup Not Complete!!!"
// with what was not installed, one item a line.
std::string ClosingMessage(const InstallFailures& failures);

}  // namespace wiz
