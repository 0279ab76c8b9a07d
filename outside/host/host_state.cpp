/*
 * Traces an engine message before moving it into the log.
 */
#include "host_state.h"

namespace dv::engine {

void Log(Host& host, std::string entry) {
  if (host.trace) *host.trace << "[engine] " << entry << '\n';
  host.log.push_back(std::move(entry));
}

}  // namespace dv::engine
