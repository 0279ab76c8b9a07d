// A zip.zip of 70,000 entries: more than a 16-bit count holds, so the archive
// carries the ZIP64 end records. Every entry must arrive, and the wizard must
// stay responsive enough to finish; its Wine time is printed.
#include <gtest/gtest.h>

#include "hostile_case.h"

namespace hostile {
namespace {

constexpr int kEntries = 70000;

std::vector<Entry> ManyEntries() {
  std::vector<Entry> entries;
  entries.reserve(kEntries);
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "d%02d/f%05d.txt", i % 70, i);
    entries.push_back({name, "entry " + std::to_string(i) + "\r\n"});
  }
  return entries;
}

TEST(HostileArchive, SeventyThousandEntriesAllArrive) {
  static const std::vector<Entry> entries = ManyEntries();
  RunCase({"zip.zip with 70,000 entries", Ending::kComplete, entries,
           [](e2e::Medium& m) {
             Put(m, "zip.zip", MakeStoredZip(entries).bytes);
             return Prepared{};
           },
           [](const e2e::Medium& m, const Outcome&) {
             EXPECT_EQ(FilesBelow(m.defaultDest()).size(), static_cast<size_t>(kEntries) + 1);  // and the log
           },
           50 * 60 * 1000});
}

}  // namespace
}  // namespace hostile
