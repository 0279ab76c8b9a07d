// Writes a large entry on a second thread while the calling thread inflates
// the next piece, so that the two costs overlap instead of adding up. The
// bytes reach the file in order, a piece at a time; the first failed write
// stops both sides.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "file_io.h"

namespace dvzip {

// Entries at least this large are worth a thread of their own.
constexpr uint64_t kWriteBehindFrom = 2 * 1024 * 1024;

class WriteBehind {
 public:
  // Throws (std::bad_alloc, std::system_error) when its buffers or its
  // thread cannot be had; nothing is left running then.
  explicit WriteBehind(OutputFile& out);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Waits for the thread; bytes not yet handed over are dropped.
  ~WriteBehind();

  // Takes a copy of the bytes; false once a write has failed.
  bool Add(const unsigned char* data, size_t n);
  // Writes what is left and waits for it: true when every byte added
  // reached the file.
  bool Finish();

 private:
  void Run();
  bool HandOver();

  static constexpr size_t kPiece = 1024 * 1024;

  OutputFile& out_;
  std::vector<unsigned char> filling_;  // the caller's side
  std::vector<unsigned char> writing_;  // the thread's side, empty when it is idle
  std::mutex lock_;
  std::condition_variable changed_;
  bool failed_ = false;
  bool ending_ = false;
  std::thread thread_;  // started by the constructor's last statement
};

}  // namespace dvzip
