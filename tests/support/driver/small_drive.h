// A drive of its own that a test can fill: a small RAM disk of the host (a
// tmpfs mounted for the test) mapped to a free drive letter of this Wine
// prefix, both made by a shell of the host that Wine starts, and taken down
// again at the end. Only under Wine, as root, on a host that can mount a
// tmpfs: elsewhere the drive is not ready, and `why()` says why, for the
// test to skip with.
#pragma once

#include <cstdint>
#include <string>

namespace drv {

// Runs a command line of the host's shell (under Wine) and waits for its
// end; true when it succeeded.
bool RunOnHost(const std::string& command);

// The host's name of a Windows path, as Wine gives it ("" elsewhere, or
// where it cannot tell).
std::string HostPathOf(const std::string& path);

class SmallDrive {
 public:
  explicit SmallDrive(unsigned kilobytes);
  SmallDrive(const SmallDrive&) = delete;
  SmallDrive& operator=(const SmallDrive&) = delete;
  ~SmallDrive();

  bool ready() const { return !root_.empty(); }
  const std::string& why() const { return why_; }
  // "T:\" or the letter it got.
  const std::string& root() const { return root_; }
  // Bytes free on it now, as the system tells programs.
  uint64_t Free() const;
  // Writes a filler file until `bytes` are left free; true when exactly that is free.
  bool LeaveFree(uint64_t bytes);

 private:
  bool Host(const std::string& command) { return RunOnHost(command); }

  std::string hostFolder_;  // where the tmpfs is mounted
  std::string link_;        // the drive letter's entry in the prefix, "t:"
  std::string root_;
  std::string why_;
};

}  // namespace drv
