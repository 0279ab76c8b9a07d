#include "write_behind.h"

#include <algorithm>
#include <utility>

namespace dvzip {

WriteBehind::WriteBehind(OutputFile& out) : out_(out) {
  filling_.reserve(kPiece);
  writing_.reserve(kPiece);
  // Started last, once the buffers it shares are whole: a reservation that
  // fails throws before any thread exists, and the caller fails the entry.
  thread_ = std::thread([this] { Run(); });
}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    ending_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::Run() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return !writing_.empty() || ending_; });
    if (writing_.empty()) return;  // ending with nothing left to write
    // The file is written outside the lock: the caller fills the other
    // buffer meanwhile.
    hold.unlock();
    const bool ok = out_.Write(writing_.data(), writing_.size());
    hold.lock();
    if (!ok) failed_ = true;
    writing_.clear();
    changed_.notify_all();
  }
}

// Waits until the thread is idle, then gives it the filled buffer.
bool WriteBehind::HandOver() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return writing_.empty(); });
  if (failed_) return false;
  std::swap(filling_, writing_);
  changed_.notify_all();
  return true;
}

bool WriteBehind::Add(const unsigned char* data, size_t n) {
  while (n > 0) {
    const size_t take = std::min(n, kPiece - filling_.size());
    filling_.insert(filling_.end(), data, data + take);
    data += take;
    n -= take;
    if (filling_.size() == kPiece && !HandOver()) return false;
  }
  return true;
}

bool WriteBehind::Finish() {
  if (!filling_.empty() && !HandOver()) return false;
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return writing_.empty(); });
  return !failed_;
}

}  // namespace dvzip
