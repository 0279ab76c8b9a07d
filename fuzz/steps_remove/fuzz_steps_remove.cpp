// The removal from the installation's list against the model file system,
// the input deciding the machine, the installation, the actor, the faults,
// the kills, the stops and the lines planted in the list: any input whose
// run breaks the invariant (simulation.h) aborts with its reason, and
// replays exactly from its file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fssim::Outcome outcome = fssim::RunRemoval(std::vector<std::uint8_t>(data, data + size));
  if (!outcome.failure.empty()) {
    std::fprintf(stderr, "removal: %s\n", outcome.failure.c_str());
    std::abort();
  }
  return 0;
}
