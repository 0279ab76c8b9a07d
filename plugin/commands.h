// The ten script commands. Each receives its arguments after the common
// argument test has passed: resolved ones already resolved, raw ones as
// fetched. A command may change its argument texts in place.
#pragma once

#include <vector>

#include "text.h"

namespace dv {

using ArgumentList = std::vector<Text>;

// Player and board queries.
void RunGetBrightness(ArgumentList& args);
void RunGetDirection(ArgumentList& args);
void RunGetPlayerCoords(ArgumentList& args);

// Enemies.
void RunGetEnemyStats(ArgumentList& args);
void RunPutEnemy(ArgumentList& args);

// Items and equipment.
void RunUseItem(ArgumentList& args);
void RunGetItems(ArgumentList& args);
void RunGetEquip(ArgumentList& args);

// Special moves.
void RunGetSpecialMoves(ArgumentList& args);
void RunUseSpecialMove(ArgumentList& args);

}  // namespace dv
