// Independent calls split over two threads: every item is handled once, its
// answer lands in its own place, and a short run stays on one thread.
#include "modules/two_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

namespace wiz {
namespace {

TEST(OnTwoThreads, EachItemOnceAndEachAnswerInItsPlace) {
  for (const size_t count : {0u, 1u, 63u, 64u, 65u, 20000u}) {
    SCOPED_TRACE(count);
    std::vector<std::string> items;
    for (size_t i = 0; i < count; ++i) items.push_back("file" + std::to_string(i));
    std::atomic<size_t> calls{0};
    const std::vector<size_t> answers = OnTwoThreads<size_t>(items, [&](const std::string& item) {
      ++calls;
      return item.size() * 1000 + std::stoul(item.substr(4));
    });
    ASSERT_EQ(answers.size(), count);
    EXPECT_EQ(calls.load(), count);
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(answers[i], items[i].size() * 1000 + i);
  }
}

TEST(OnTwoThreads, ALongRunUsesASecondThreadAndAShortOneDoesNot) {
  const std::thread::id caller = std::this_thread::get_id();
  auto threadsFor = [&](size_t count) {
    std::vector<int> items(count, 0);
    const std::vector<std::thread::id> ids =
        OnTwoThreads<std::thread::id>(items, [](int) { return std::this_thread::get_id(); });
    return std::set<std::thread::id>(ids.begin(), ids.end());
  };
  EXPECT_EQ(threadsFor(10), std::set<std::thread::id>{caller});
  const std::set<std::thread::id> many = threadsFor(1000);
  EXPECT_EQ(many.size(), 2u);
  EXPECT_EQ(many.count(caller), 1u);
}

}  // namespace
}  // namespace wiz
