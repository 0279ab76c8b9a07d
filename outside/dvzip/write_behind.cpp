#include "write_behind.h"

#include <zlib.h>

#include <utility>

namespace dvzip {

WriteBehind::WriteBehind(OutputFile& out, PieceBuffers& buffers)
    : out_(out),
      filling_(buffers.filling),
      writing_(buffers.writing),
      crc_(static_cast<uint32_t>(crc32(0, nullptr, 0))) {
  filling_.resize(kPiece);
  writing_.resize(kPiece);
  // Started last, once the buffers it shares are whole: an allocation that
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
    changed_.wait(hold, [this] { return toWrite_ > 0 || ending_; });
    if (toWrite_ == 0) return;  // ending with nothing left to write
    // Summed and written outside the lock: the caller fills the other
    // buffer meanwhile.
    const size_t n = toWrite_;
    hold.unlock();
    crc_ = static_cast<uint32_t>(crc32(crc_, writing_.data(), static_cast<uInt>(n)));
    const bool ok = out_.Write(writing_.data(), n);
    hold.lock();
    if (!ok) failed_ = true;
    toWrite_ = 0;
    changed_.notify_all();
  }
}

// Waits until the thread is idle, then gives it the filled buffer.
bool WriteBehind::HandOver() {
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return toWrite_ == 0; });
  if (failed_) return false;
  std::swap(filling_, writing_);
  toWrite_ = filled_;
  filled_ = 0;
  changed_.notify_all();
  return true;
}

unsigned char* WriteBehind::Room(size_t& size) {
  size = kPiece - filled_;
  return filling_.data() + filled_;
}

bool WriteBehind::Filled(size_t n) {
  filled_ += n;
  return filled_ < kPiece || HandOver();
}

bool WriteBehind::Finish() {
  if (filled_ > 0 && !HandOver()) return false;
  std::unique_lock<std::mutex> hold(lock_);
  changed_.wait(hold, [this] { return toWrite_ == 0; });
  return !failed_;
}

}  // namespace dvzip
