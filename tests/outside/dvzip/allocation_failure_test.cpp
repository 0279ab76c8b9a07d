// Extraction when memory runs out: every allocation the library makes while
// it unpacks a large entry (the buffers and the thread that write it behind
// included) is made to fail in turn. Each time the entry answers failure,
// leaves nothing behind, and the next entry unpacks as usual.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "test_support.h"
#include "write_behind.h"
#include "zip_builder.h"

namespace {

// Counts down the allocations of this program; the one that brings it from
// 0 to -1 fails. -1: no allocation fails.
std::atomic<long> allocationsBeforeFailure{-1};
std::atomic<bool> failureHappened{false};
std::atomic<std::size_t> largestFailed{0};  // bytes asked for by the largest failed allocation

void* Allocate(std::size_t size) {
  long left = allocationsBeforeFailure.load();
  while (left >= 0 && !allocationsBeforeFailure.compare_exchange_weak(left, left - 1)) {
  }
  if (left == 0) {
    failureHappened = true;
    if (size > largestFailed) largestFailed = size;
    return nullptr;
  }
  return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

// The program's own allocation functions, so that the library's allocations
// can fail on request (array forms fall back on these).
void* operator new(std::size_t size) {
  if (void* p = Allocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace dvzip_test {
namespace {

std::string LargeContents() {
  std::string bytes;
  while (bytes.size() < dvzip::kWriteBehindFrom + (1 << 20)) {
    bytes += "line " + std::to_string(bytes.size()) + " of the large entry\n";
  }
  return bytes;
}

TEST_F(DvzipTest, AFailedAllocationFailsOneEntryAndLeavesNothing) {
  const std::string large = LargeContents();
  const std::string archive = Join(scratch, "two.zip");
  ASSERT_TRUE(WriteBytes(archive, testzip::WriteZip({{"big/large.txt", large}, {"next.txt", "the next entry\n"}},
                                                    testzip::ZipMethod::Deflated)
                                      .bytes));
  ASSERT_EQ(zip.Open(archive.c_str()), 1);
  const std::string out = Join(scratch, "out/big/large.txt");
  const std::string next = Join(scratch, "next.txt");
  int failures = 0;
  for (long n = 0;; ++n) {
    failureHappened = false;
    allocationsBeforeFailure = n;
    const int32_t answer = zip.Extract("big/large.txt", out.c_str());
    allocationsBeforeFailure = -1;
    if (!failureHappened) {
      // Past the last allocation: the entry unpacks whole.
      EXPECT_EQ(answer, 1);
      EXPECT_TRUE(ReadBytes(out) == large);
      break;
    }
    ++failures;
    EXPECT_EQ(answer, 0) << "allocation " << n << " failed";
    EXPECT_EQ(ListTree(scratch), std::vector<std::string>{"two.zip"}) << "allocation " << n << " failed";
    EXPECT_EQ(zip.Extract("next.txt", next.c_str()), 1) << "allocation " << n << " failed";
    EXPECT_EQ(ReadBytes(next), "the next entry\n");
    ASSERT_EQ(std::remove(next.c_str()), 0);
  }
  EXPECT_GT(failures, 0);
  // The buffers that write a large entry behind (a piece of 1 MiB each) were
  // among the allocations that failed.
  EXPECT_GE(largestFailed.load(), std::size_t{1} << 20);
  zip.Close();
}

}  // namespace
}  // namespace dvzip_test
