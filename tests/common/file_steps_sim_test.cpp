// The simulation of the file steps (simulation.h) over numbered seeds: each
// run is one machine, installation, actor, fault and kill. A failing seed is
// named; DV_SIM_SEED=n runs that one alone, DV_SIM_SEEDS=n sets how many
// and DV_SIM_FIRST=n the first (runs side by side over other seeds),
// DV_SIM_TRACE=1 prints every call and report of the runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "simulation.h"

namespace {

std::uint64_t FromEnvironment(const char* name, std::uint64_t otherwise) {
  const char* value = std::getenv(name);
  return value && *value ? std::strtoull(value, nullptr, 10) : otherwise;
}

// The seeds to run, as the environment asks; `only` when one is replayed.
struct Seeds {
  std::uint64_t only = FromEnvironment("DV_SIM_SEED", ~0ull);
  std::uint64_t first = only != ~0ull ? only : FromEnvironment("DV_SIM_FIRST", 0);
  std::uint64_t last = only != ~0ull ? only + 1 : first + FromEnvironment("DV_SIM_SEEDS", 3000);
  bool all() const { return only == ~0ull; }
};

TEST(FileStepsSimulation, TheInvariantHoldsForEverySeed) {
  const Seeds seeds;
  const std::uint64_t first = seeds.first, last = seeds.last, only = seeds.only;
  long calls = 0;
  int kills = 0;
  int ends = 0;
  for (std::uint64_t seed = first; seed < last; ++seed) {
    const fssim::Outcome outcome = fssim::Run(fssim::SeedInput(seed));
    ASSERT_EQ(outcome.failure, "") << "seed " << seed << " (replay: DV_SIM_SEED=" << seed << ")";
    calls += outcome.calls;
    kills += outcome.killed;
    ends += outcome.ended;
  }
  // The runs must reach what they are for: kills and both ways to end.
  if (only == ~0ull) {
    EXPECT_GT(kills, 0);
    EXPECT_GT(ends, 0);
    EXPECT_LT(ends, static_cast<int>(last - first));
  }
  std::printf("%llu runs, %ld calls, %d killed, %d ended normally\n",
              static_cast<unsigned long long>(last - first), calls, kills, ends);
}

// A removal after a normal end, from the list the installation leaves,
// with the same actor, faults and kills, stops and planted lines
// (simulation.h); DV_SIM_SEED and DV_SIM_SEEDS as above.
TEST(FileStepsSimulation, ARemovalTakesOnlyWhatTheInstallationMadeAndFinishesAfterAKillOrAStop) {
  const Seeds seeds;
  int removals = 0;
  int kills = 0;
  int stops = 0;
  int again = 0;
  for (std::uint64_t seed = seeds.first; seed < seeds.last; ++seed) {
    const fssim::Outcome outcome = fssim::RunRemoval(fssim::SeedInput(seed));
    ASSERT_EQ(outcome.failure, "") << "seed " << seed << " (replay: DV_SIM_SEED=" << seed << ")";
    removals += outcome.removalRuns > 0;
    kills += outcome.removalKilled;
    stops += outcome.removalStopped;
    again += outcome.removalRuns > 1;
  }
  // The runs must reach what they are for: removals, killed and stopped ones, second runs.
  if (seeds.all()) {
    EXPECT_GT(kills, 0);
    EXPECT_GT(stops, 0);
    EXPECT_GT(again, 0);
  }
  std::printf("%llu runs, %d removals, %d killed, %d stopped, %d run more than once\n",
              static_cast<unsigned long long>(seeds.last - seeds.first), removals, kills, stops, again);
}

TEST(FileStepsSimulation, ASeedReplaysExactly) {
  for (std::uint64_t seed : {3ull, 77ull, 1234ull}) {
    const fssim::Outcome first = fssim::Run(fssim::SeedInput(seed));
    const fssim::Outcome again = fssim::Run(fssim::SeedInput(seed));
    EXPECT_EQ(first.calls, again.calls) << seed;
    EXPECT_EQ(first.starts, again.starts) << seed;
    EXPECT_EQ(first.killed, again.killed) << seed;
    EXPECT_EQ(first.failure, again.failure) << seed;
    const fssim::Outcome removal = fssim::RunRemoval(fssim::SeedInput(seed));
    const fssim::Outcome removalAgain = fssim::RunRemoval(fssim::SeedInput(seed));
    EXPECT_EQ(removal.calls, removalAgain.calls) << seed;
    EXPECT_EQ(removal.removalRuns, removalAgain.removalRuns) << seed;
    EXPECT_EQ(removal.failure, removalAgain.failure) << seed;
  }
}

}  // namespace
