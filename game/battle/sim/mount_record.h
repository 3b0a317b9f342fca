#pragma once
// MountRecord: the battle AI's record of one mount (one per mount index in
// the simulation block; the mount's actor is 150 + the index), and its
// initialisation.

#include <cstdint>

#include "engine/core/math/vector4.h"

inline constexpr int32_t kMountNoType = 280;
// Decisions of the 150 mounts are spread over this many frames.
inline constexpr int32_t kMountDecisionPeriod = 6;
// Bits of MountRecord::flags.
inline constexpr uint32_t kMountFineDestination = 0x1u;    // destinationCell is a 1,000-unit grid cell
inline constexpr uint32_t kMountCoarseDestination = 0x2u;  // destinationCell is a 250-unit coarse cell
inline constexpr uint32_t kMountRelease = 0x4u;
inline constexpr uint32_t kMountKeepTurnTarget = 0x8u;
inline constexpr uint32_t kMountKeepPadBits = 0x10u;
inline constexpr uint32_t kMountStateDone = 0x20u;
// Set by a state's entry handler once it has chosen its direction.
inline constexpr uint32_t kMountStateBit = 0x40u;
inline constexpr uint32_t kMountAligned = 0x80u;
inline constexpr uint32_t kMountRequestState2 = 0x100u;
inline constexpr uint32_t kMountRequestState3 = 0x200u;
inline constexpr uint32_t kMountRequestState8 = 0x400u;
inline constexpr uint32_t kMountOnSurface = 0x800u;
inline constexpr uint32_t kMountRequestState13 = 0x1000u;
inline constexpr uint32_t kMountMovePending = 0x2000u;
// The mount may take an owner.
inline constexpr uint32_t kMountMayTakeOwner = 0x8000u;
// A released record keeps its actor.
inline constexpr uint32_t kMountKeepActor = 0x10000u;

struct MountRecord {
  hxgl::S_VECTOR4 position;      // taken from the actor every frame
  hxgl::S_VECTOR4 lastPosition;  // at the last 30-tick check
  hxgl::S_VECTOR4 targetPoint;   // where a pending move goes
  uint32_t padWords[2];
  float facing;
  int32_t destinationCell[2];
  int32_t mount;       // 0..149
  int32_t ownerUnit;   // 150 none
  int32_t ownerArmy;   // 250 or more none
  int32_t mountType;   // 280 none
  uint32_t stateEnteredAt;
  int32_t state;  // 0..13
  int32_t decisionCountdown;
  float turnTarget;  // 2 pi none
  float settledTurnTarget;
  uint32_t flags;
  uint8_t strain;  // 3 or more asks for state 11
  // How often a following mount has turned back to face its owner (state 2).
  uint8_t faceCount;
};

// Zeroed, then the values of an unused mount for mount `index`.
void InitMountRecord(int32_t index, MountRecord* record);
