// Owners of the system's handles, one for kernel objects (files, processes,
// threads) and one for directory searches, each closing its handle when it
// goes. Both null and INVALID_HANDLE_VALUE mean none: the calls that make a
// handle answer one or the other on failure.
#pragma once

#include <windows.h>

#include <utility>

namespace winfile {

template <typename Traits>
class Owned {
 public:
  Owned() = default;
  explicit Owned(HANDLE handle) : h_(handle) {}
  Owned(Owned&& other) noexcept : h_(other.release()) {}
  Owned& operator=(Owned&& other) noexcept {
    if (this != &other) {
      Close();
      h_ = other.release();
    }
    return *this;
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  ~Owned() { Close(); }

  bool valid() const { return h_ && h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return h_; }
  // The handle, no longer owned (another owner takes it on).
  HANDLE release() { return std::exchange(h_, INVALID_HANDLE_VALUE); }
  // False when closing failed (a delayed write error shows there).
  bool Close() {
    const HANDLE was = release();
    return !(was && was != INVALID_HANDLE_VALUE) || Traits::Close(was);
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

struct KernelHandleTraits {
  static bool Close(HANDLE h) { return CloseHandle(h) != 0; }
};
struct FindHandleTraits {
  static bool Close(HANDLE h) { return FindClose(h) != 0; }
};

using Handle = Owned<KernelHandleTraits>;     // CreateFile, CreateProcess, OpenProcess, ...
using FindHandle = Owned<FindHandleTraits>;   // FindFirstFile

}  // namespace winfile
