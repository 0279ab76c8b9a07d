// One DVPlugExecute line against a host whose services do nothing, beside the
// same host calls made directly, so the plug-in's own share per line shows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "autostring_shim.h"
#include "plugin_exports.h"
#include "host_services.h"

namespace {

const dv::Unit16* g_commandName = u"getplayercoords";

const dv::Unit16* ParseCommandName(dv::AutoString) { return g_commandName; }
const dv::Unit16* ParseArgumentList(dv::AutoString) { return u"0, px!, py!"; }
int32_t CountArguments(dv::AutoString) { return 3; }
const dv::Unit16* ArgumentAt(dv::AutoString, int32_t n) {
  static const dv::Unit16* const kArgs[] = {u"", u"0", u"px!", u"py!"};
  return kArgs[n >= 1 && n <= 3 ? n : 0];
}
int32_t ArgumentType(dv::AutoString) { return dv::kArgNum; }
void ShowDebugText(dv::AutoString) {}
double ReadNumberVariable(dv::AutoString) { return 0; }
const dv::Unit16* ReadTextVariable(dv::AutoString) { return u""; }
int32_t ReadWorldNumber(dv::WorldNumber, int32_t, int32_t) { return 1; }
void WriteNumberVariable(dv::AutoString, double) {}

std::array<void*, dv::kHostTableSize> Table() {
  std::array<void*, dv::kHostTableSize> t{};
  dv::PutService<dv::kParseCommandName>(t.data(), &ParseCommandName);
  dv::PutService<dv::kParseArgumentList>(t.data(), &ParseArgumentList);
  dv::PutService<dv::kCountArguments>(t.data(), &CountArguments);
  dv::PutService<dv::kArgumentAt>(t.data(), &ArgumentAt);
  dv::PutService<dv::kArgumentType>(t.data(), &ArgumentType);
  dv::PutService<dv::kShowDebugText>(t.data(), &ShowDebugText);
  dv::PutService<dv::kReadNumberVariable>(t.data(), &ReadNumberVariable);
  dv::PutService<dv::kReadTextVariable>(t.data(), &ReadTextVariable);
  dv::PutService<dv::kReadWorldNumber>(t.data(), &ReadWorldNumber);
  dv::PutService<dv::kWriteNumberVariable>(t.data(), &WriteNumberVariable);
  return t;
}

// The host's functions reached through the table, as the plug-in reaches them.
std::array<void*, dv::kHostTableSize> g_table = Table();
template <dv::HostSlot Slot>
dv::ServiceFn<Slot> Service() {
  void* volatile entry = g_table[Slot];  // no inlining through the table
  return reinterpret_cast<dv::ServiceFn<Slot>>(entry);
}

void BM_PlugInLine_GetPlayerCoords(benchmark::State& state) {
  g_commandName = u"getplayercoords";
  DVPlugInit(g_table.data(), dv::kHostTableSize);
  for (auto _ : state) benchmark::DoNotOptimize(DVPlugExecute("#getplayercoords(0, px!, py!)"));
}
BENCHMARK(BM_PlugInLine_GetPlayerCoords);

void BM_HostCallsAlone_GetPlayerCoords(benchmark::State& state) {
  g_commandName = u"getplayercoords";
  dv::AutoString line = dv::shim::SysAllocString(u"#getplayercoords(0, px!, py!)");
  dv::AutoString list = dv::shim::SysAllocString(u"0, px!, py!");
  dv::AutoString args[] = {dv::shim::SysAllocString(u"0"), dv::shim::SysAllocString(u"px!"),
                           dv::shim::SysAllocString(u"py!")};
  for (auto _ : state) {
    benchmark::DoNotOptimize(Service<dv::kParseCommandName>()(line));
    benchmark::DoNotOptimize(Service<dv::kParseArgumentList>()(line));
    benchmark::DoNotOptimize(Service<dv::kCountArguments>()(list));
    for (int n = 1; n <= 3; ++n) benchmark::DoNotOptimize(Service<dv::kArgumentAt>()(list, n));
    for (auto* a : args) benchmark::DoNotOptimize(Service<dv::kArgumentType>()(a));
    benchmark::DoNotOptimize(Service<dv::kReadWorldNumber>()(dv::WorldNumber::kPartyX, 0, 0));
    benchmark::DoNotOptimize(Service<dv::kReadWorldNumber>()(dv::WorldNumber::kPartyY, 0, 0));
    Service<dv::kWriteNumberVariable>()(args[1], 1.0);
    Service<dv::kWriteNumberVariable>()(args[2], 1.0);
  }
  for (auto* a : args) dv::shim::SysFreeString(a);
  dv::shim::SysFreeString(list);
  dv::shim::SysFreeString(line);
}
BENCHMARK(BM_HostCallsAlone_GetPlayerCoords);

void BM_PlugInLine_Unknown(benchmark::State& state) {
  g_commandName = u"notacommand";
  DVPlugInit(g_table.data(), dv::kHostTableSize);
  for (auto _ : state) benchmark::DoNotOptimize(DVPlugExecute("#notacommand(1, 2)"));
}
BENCHMARK(BM_PlugInLine_Unknown);

void BM_HostCallsAlone_Unknown(benchmark::State& state) {
  g_commandName = u"notacommand";
  dv::AutoString line = dv::shim::SysAllocString(u"#notacommand(1, 2)");
  for (auto _ : state) benchmark::DoNotOptimize(Service<dv::kParseCommandName>()(line));
  dv::shim::SysFreeString(line);
}
BENCHMARK(BM_HostCallsAlone_Unknown);

// Prints the usual table, then the plug-in's own share of each line.
class ShareReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) nanoseconds_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  void PrintShares() const {
    std::printf("\n%-16s %12s %12s %12s %8s\n", "line", "plug-in ns", "host ns", "own ns", "ratio");
    for (const char* name : {"GetPlayerCoords", "Unknown"}) {
      const auto line = nanoseconds_.find(std::string("BM_PlugInLine_") + name);
      const auto host = nanoseconds_.find(std::string("BM_HostCallsAlone_") + name);
      if (line == nanoseconds_.end() || host == nanoseconds_.end()) continue;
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
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ShareReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintShares();
  benchmark::Shutdown();
  return 0;
}
