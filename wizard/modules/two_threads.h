// Long runs of independent file-system calls, split over two threads: under
// Wine each call waits mostly on the server's answer, and a second caller
// keeps the server busy meanwhile.
#pragma once

#include <cstddef>
#include <system_error>
#include <thread>
#include <vector>

namespace wiz {

// Calls `each(item)` for every item, the second half on a thread of its own,
// and answers what each call answered, in the items' order. Each call writes
// only its own answer, and the second thread is joined before any is read.
// Below `fewest` items, or where no thread can be started, one thread does
// it all.
template <typename Answer, typename Item, typename Each>
std::vector<Answer> OnTwoThreads(const std::vector<Item>& items, Each each, size_t fewest = 64) {
  std::vector<Answer> answers(items.size());
  size_t half = items.size() < fewest ? items.size() : items.size() / 2;
  auto run = [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) answers[i] = each(items[i]);
  };
  std::thread second;
  if (half < items.size()) {
    try {
      second = std::thread(run, half, items.size());
    } catch (const std::system_error&) {
      half = items.size();  // no second thread to be had: one does it all
    }
  }
  run(0, half);
  if (second.joinable()) second.join();
  return answers;
}

}  // namespace wiz
