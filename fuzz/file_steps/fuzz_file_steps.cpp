// The file steps' engine against the model file system, the input deciding
// the machine, the archive, the actor, the faults and the kill: any input
// whose run breaks the invariant (simulation.h) aborts with its reason, and
// replays exactly from its file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "simulation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fssim::Outcome outcome = fssim::Run(std::vector<std::uint8_t>(data, data + size));
  if (!outcome.failure.empty()) {
    std::fprintf(stderr, "file steps: %s\n", outcome.failure.c_str());
    std::abort();
  }
  return 0;
}
