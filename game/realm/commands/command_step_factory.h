#pragma once
// The step factory of the selection command: the step class of a step
// kind built in place in one of the selection's step areas.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

class CDominyCmdElemBase;

// The step of `kind` with `argument` (the mode of the classes that take
// one) built in `area` (kStepSlotBytes, 16-aligned); null for a kind
// without a step class here.
//   3 CDominyCmdElemBushou             16 CDominyCmdElemBushouFriendShip
//  17 CDominyCmdElemBushouCost          4, 13 CDominyCmdElemInfluence
//  0, 1 CDominyCmdElemResource           5 CDominyCmdElemCommunity
//  7, 15 CDominyCmdElemBattleBushouSel   14 CDominyCmdElemBattleBushouCheck
//  6 CDominyCmdElemHandle              11 CDominyCmdElemPlantLocation
//  8 CDominyCmdElemRequest
CDominyCmdElemBase* BuildCommandStep(int32_t kind, int32_t argument, void* area);
