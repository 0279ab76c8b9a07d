// Writes a large entry on a second thread while the calling thread inflates
// the next piece, so that the two costs overlap instead of adding up. The
// caller inflates straight into the buffer being filled (no copy), and the
// thread sums each piece (CRC-32) before writing it, which takes that cost
// off the inflating side too. The bytes reach the file in order, a piece at
// a time; the first failed write stops both sides.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "entry_target.h"
#include "file_io.h"

namespace dvzip {

// Entries at least this large are worth a thread of their own.
constexpr uint64_t kWriteBehindFrom = 2 * 1024 * 1024;

// The two piece buffers, kept by the archive from one large entry to the
// next: their pages are made once, not once per entry.
struct PieceBuffers {
  std::vector<unsigned char> filling;
  std::vector<unsigned char> writing;
};

class WriteBehind final : public EntryTarget {
 public:
  static constexpr size_t kPiece = 1024 * 1024;

  // Throws (std::bad_alloc, std::system_error) when its buffers or its
  // thread cannot be had; nothing is left running then.
  WriteBehind(OutputFile& out, PieceBuffers& buffers);
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;
  // Waits for the thread; bytes not yet handed over are dropped.
  ~WriteBehind();

  // The free part of the buffer being filled: never empty.
  unsigned char* Room(size_t& size) override;
  // Takes the first n bytes written into Room(); false once a write has
  // failed.
  bool Filled(size_t n) override;
  // Writes what is left and waits for it: true when every byte taken
  // reached the file.
  bool Finish();
  // CRC-32 of the bytes written; read once Finish has answered true.
  uint32_t Crc() const { return crc_; }

 private:
  void Run();
  bool HandOver();

  OutputFile& out_;
  std::vector<unsigned char>& filling_;  // the caller's side
  std::vector<unsigned char>& writing_;  // the thread's side
  size_t filled_ = 0;                    // bytes of filling_ taken
  size_t toWrite_ = 0;                   // bytes of writing_ handed over; 0 while the thread is idle
  uint32_t crc_;                         // the thread's, until Finish
  std::mutex lock_;
  std::condition_variable changed_;
  bool failed_ = false;
  bool ending_ = false;
  std::thread thread_;  // started by the constructor's last statement
};

}  // namespace dvzip
