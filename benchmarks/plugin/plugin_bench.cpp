// One DVPlugExecute line against the engine stand-in, beside the same host
// calls made directly through its table, so the plug-in's own share per line
// shows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "autostring_shim.h"
#include "plugin_exports.h"
#include "host_services.h"
#include "host_state.h"
#include "services.h"
#include "world.h"

namespace {

// The host's functions reached through the table, as the plug-in reaches them.
dv::engine::HostTable g_table = dv::engine::MakeHostTable();
// Looks the slot up on every call and casts the untyped entry to the function type belonging to
// that slot, so slot and signature cannot be mismatched at the call.
template <dv::HostSlot Slot>
dv::ServiceFn<Slot> Service() {
  void* volatile entry = g_table[Slot];  // no inlining through the table
  return reinterpret_cast<dv::ServiceFn<Slot>>(entry);
}

// DVPlugInit runs before the loop, so handing over the table is not part of the time per line.
void BM_PlugInLine_GetPlayerCoords(benchmark::State& state) {
  DVPlugInit(g_table.data(), dv::kHostTableSize);
  for (auto _ : state) benchmark::DoNotOptimize(DVPlugExecute("#getplayercoords(0, px!, py!)"));
}
BENCHMARK(BM_PlugInLine_GetPlayerCoords);

// Replays the host calls for the line above: one name parse, one list parse, one count, three
// arguments fetched, three types asked, two reads and two writes. The strings are made before the
// loop and freed after it, so their cost is not counted. If the plug-in's calls for this command
// change, this sequence has to follow, or the "own" share is wrong.
void BM_HostCallsAlone_GetPlayerCoords(benchmark::State& state) {
  dv::AutoString line = dv::shim::SysAllocString(u"#getplayercoords(0, px!, py!)");
  dv::AutoString list = dv::shim::SysAllocString(u"0, px!, py!");
  dv::AutoString args[] = {dv::shim::SysAllocString(u"0"), dv::shim::SysAllocString(u"px!"),
                           dv::shim::SysAllocString(u"py!")};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Service<dv::kParseCommandName>()(line));
    benchmark::DoNotOptimize(Service<dv::kParseArgumentList>()(line));
    benchmark::DoNotOptimize(Service<dv::kCountArguments>()(list));
    // Arguments are numbered from 1 here, while `args` is indexed from 0.
    for (int n = 1; n <= 3; ++n) benchmark::DoNotOptimize(Service<dv::kArgumentAt>()(list, n));
    for (auto* a : args) benchmark::DoNotOptimize(Service<dv::kArgumentType>()(a));
    benchmark::DoNotOptimize(Service<dv::kReadWorldNumber>()(dv::WorldNumber::kPartyX, 0, 0));
    benchmark::DoNotOptimize(Service<dv::kReadWorldNumber>()(dv::WorldNumber::kPartyY, 0, 0));
    // Writes a constant to px! and py!; the values read just above are not carried over.
    Service<dv::kWriteNumberVariable>()(args[1], 1.0);
    Service<dv::kWriteNumberVariable>()(args[2], 1.0);
  }
  for (auto* a : args) dv::shim::SysFreeString(a);
  dv::shim::SysFreeString(list);
  dv::shim::SysFreeString(line);
}
BENCHMARK(BM_HostCallsAlone_GetPlayerCoords);

void BM_PlugInLine_Unknown(benchmark::State& state) {
  DVPlugInit(g_table.data(), dv::kHostTableSize);
  for (auto _ : state) benchmark::DoNotOptimize(DVPlugExecute("#notacommand(1, 2)"));
}
BENCHMARK(BM_PlugInLine_Unknown);

// For an unknown name the host's part is taken to be the name parse alone, so everything beyond it
// counts as the plug-in's own.
void BM_HostCallsAlone_Unknown(benchmark::State& state) {
  dv::AutoString line = dv::shim::SysAllocString(u"#notacommand(1, 2)");
  for (auto _ : state) benchmark::DoNotOptimize(Service<dv::kParseCommandName>()(line));
  dv::shim::SysFreeString(line);
}
BENCHMARK(BM_HostCallsAlone_Unknown);

// Prints the usual table, then the plug-in's own share of each line.
class ShareReporter : public benchmark::ConsoleReporter {
 public:
  // Keeps only plain iteration runs, leaving out aggregates such as mean and median; with
  // repetitions the last one overwrites the others. The adjusted time is per iteration in the
  // run's time unit, nanoseconds by default, as the column headings assume.
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) nanoseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  // Pairs the benchmarks by the suffix after BM_PlugInLine_ and BM_HostCallsAlone_, so a new pair
  // needs matching names and an entry in the list below. A pair with one half missing, for example
  // because of a filter, is skipped.
  void PrintShares() const {
    std::printf("\n%-16s %12s %12s %12s %8s\n", "line", "plug-in ns", "host ns", "own ns", "ratio");
    for (const char* name : {"GetPlayerCoords", "Unknown"}) {
      const auto line = nanoseconds_.find(std::string("BM_PlugInLine_") + name);
      const auto host = nanoseconds_.find(std::string("BM_HostCallsAlone_") + name);
      if (line == nanoseconds_.end() || host == nanoseconds_.end()) continue;
      // A line of 900 ns with 300 ns of host calls shows 600 ns of its own and a ratio of 3.0x.
      std::printf("%-16s %12.1f %12.1f %12.1f %7.1fx\n", name, line->second, host->second,
                  line->second - host->second, host->second > 0 ? line->second / host->second : 0.0);
    }
  }

 private:
  std::map<std::string, double> nanoseconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows, so whatever remains is a mistake and ends
  // the run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The example battle's world: the party member in slot 0 has coordinates.
  dv::engine::Host host;
  host.world = dv::engine::LoadWorld(DV_EXAMPLES_DIR "battle.json");
  // The service calls carry no host argument, so this one has to be active before the benchmarks
  // run. Declared after `host`, the scope ends before it is destroyed.
  const dv::engine::ActiveHostScope active(host);
  ShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Has to follow the run, which fills the reporter's times.
  reporter.PrintShares();
  benchmark::Shutdown();
  return 0;
}
