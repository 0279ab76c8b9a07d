// Compiled, not run: a host fills a slot of its service table only with a
// function of that slot's own type. The build of this file succeeds with the
// right signature and must fail with a code taken as a bare number.
#include <cstdint>

#include "host_services.h"

namespace {

#if defined(DV_RIGHT_TYPE)
int32_t DV_STDCALL ServeReadWorldNumber(dv::WorldNumber, int32_t, int32_t) { return 0; }
#else
int32_t DV_STDCALL ServeReadWorldNumber(int32_t, int32_t, int32_t) { return 0; }
#endif

}  // namespace

void FillTable(void** table) { dv::PutService<dv::kReadWorldNumber>(table, &ServeReadWorldNumber); }
