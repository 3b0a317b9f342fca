#pragma once
// The bases' decision chain, on the thread that steps the battle frame: the
// one path of the per-base step (BaseTask). For a base the chain measures
// which side presses on it, settles a stratagem placement that enemies stand
// on, resolves a capture when the other side presses, and then keeps the
// base's durability, its garrison army, its links to the other bases, its
// under-attack flag and its items, in that order:
//
//   MeasureBasePressure   CountArmiesInBaseArea
//   CheckBasePlacement    (ClearBasePlacement: FireBaseBoundStratagem)
//   ResolveBaseCapture    (base_capture.h)
//   StepBaseAfterCapture  UpdateBaseDurability
//   UpdateBaseGarrisonArmy
//   UpdateBaseLinks       DispatchFromBase
//   ApplyBasePressure     UpdateBaseUnderAttack
//   FinishBaseStep        SpawnBaseItem
//
// The steps live with the garrison (base_garrison.h) and the capture
// (base_capture.h); this file only orders them.

#include <cstdint>

struct BaseStepScope;

// The chain for base `base`: only while game-mode flag 4 is clear, the
// battle's type is 0..11 and the base is under decision (flag bit 1);
// otherwise, or for a bad index or without a block, nothing happens.
void RunBaseDecisionChain(const BaseStepScope& scope, int32_t base);
