#pragma once
// GroupAiRecord: the battle AI's working record of one group (one per
// group index in the simulation block; the group's battle record has the
// same index), and its initialisation.
//
// The main-thread simulation writes the position and heading; the group AI
// on the AI thread writes the targets, nodes, state and counters.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct ArmyAiRecord;

inline constexpr int32_t kGroupAiNoSurface = 999;
inline constexpr int32_t kGroupAiNoBattleObject = 40;
// State steps come every this many driver calls; the step countdown of
// group i starts at i mod 36.
inline constexpr int32_t kGroupAiStepPeriod = 36;

// Flag bits of GroupAiRecord::flags.
inline constexpr uint32_t kGroupAiActive = 0x1u;
// Flag bits the battle scene's set-up and the unit binding touch.
inline constexpr uint32_t kGroupAiUnitBound = 0x4u;
inline constexpr uint32_t kGroupAiMoveBits = 0x8u | 0x10u | 0x10000u;

struct GroupAiRecord {
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 moveTarget;
  hxgl::S_VECTOR4 stepPoint;
  hxgl::S_VECTOR4 formationGoal;
  hxgl::S_VECTOR4 goalPoint;  // counted in the group count grid
  hxgl::S_VECTOR4 sixthPoint;
  float heading;
  float moveTargetHeading;
  float goalHeading;
  int32_t destinationCell[2];  // x, z; while flag 0x10 is set
  int32_t group;               // 0..599
  ArmyAiRecord* army;          // non-null for a group in play
  int32_t surface;             // 999 none
  int32_t state;               // 0..10
  GroupAiRecord* engagedGroup;
  int32_t targetBattleObject;  // 40 none
  uint32_t flags;
  int32_t stepCountdown;
  int32_t stepsInState;
  uint8_t contactCode;  // 0..3
  uint8_t node;         // 128 none
  uint8_t moveTargetNode;
  uint8_t stepNode;
  uint8_t formationNode;
  uint8_t goalNode;
  uint8_t missCounter;
  uint8_t surfaceMissCounter;  // 30 at most
  // A working byte; the battle set-up keeps the group's flag byte here.
  uint8_t workByte;
  uint8_t combatLockCounter;
  // Lowered by the frame's tick count by the main thread's record sync,
  // never below 0.
  uint32_t tickCountdown;
};

// The values of a group that has not entered the battle, for group
// `index`.
void InitGroupAiRecord(GroupAiRecord* record, int32_t index);
