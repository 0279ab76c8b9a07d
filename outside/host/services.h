// The host service table handed to the plug-in: every slot of the engine's
// table served against the active Host, every other slot a harmless stub.
#pragma once

#include <array>

#include "host_state.h"
#include "host_services.h"

namespace dv::engine {

constexpr int kHostTableEntries = dv::kHostTableSize;
using HostTable = std::array<void*, kHostTableEntries>;

HostTable MakeHostTable();

// The services are plain function pointers without a context argument, so
// they work on one active host; this scope makes a host active and restores
// the previous one at its end.
class ActiveHostScope {
 public:
  explicit ActiveHostScope(Host& host);
  ~ActiveHostScope();
  ActiveHostScope(const ActiveHostScope&) = delete;
  ActiveHostScope& operator=(const ActiveHostScope&) = delete;

 private:
  Host* previous_;
};

Host* ActiveHost();

}  // namespace dv::engine
