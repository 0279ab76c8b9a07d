/*
 * Allows cancelling by listed stage, so a stage added later refuses.
 */
#include "modules/install_stage.h"

namespace wiz {

bool CancelOffered(InstallStage stage) { return stage == InstallStage::kAsking || stage == InstallStage::kChanging; }

}  // namespace wiz
