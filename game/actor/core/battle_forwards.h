#pragma once
// Small battle services the actor code hands to the battle data and the
// battle scene: the notice of a unit that left, a plain battle notice and
// the side requests of the battle scene. Each reaches its subsystem
// through the actor services.

#include <cstdint>

class CActDataBase;

// The battle scene keeps one scene object per side 0..2.
inline constexpr int32_t kBattleSceneSides = 3;
// The request a side's scene object takes while a side request runs.
inline constexpr int32_t kSideSceneRequest = 5;

// Hands the actor's index to the battle's unit report (the one the frame
// gives the units taken out of play); nothing for no actor or one without
// an index.
void NotifyUnitLeft(CActDataBase* actor);
// Hands `value` to the battle data's notice operation.
void ForwardBattleNotice(int32_t value);
// Passes request 5 to side 0..2's scene object and sets that side's request
// byte; ending it ends the request and clears the byte. Nothing for
// another side.
void BeginSideRequest(int32_t side);
void EndSideRequest(int32_t side);

// An NPC behaviour's target entry.
struct NpcTargetEntry {
  int32_t enabled = 0;
  uint32_t flags = 0;  // bit 0: evaluate; bits 1..8: the relation flags
  int32_t own = -1;    // actor indexes
  int32_t target = -1;
};
inline constexpr uint32_t kTargetEvaluate = 0x1;
inline constexpr uint32_t kTargetRelationFlags = 0x1FE;

// With the evaluate bit: clears the relation flags and sets them anew from
// the target (bit 8: an empty machine to drive; bits 1..7: how a free
// mount faces the own actor), then clears the evaluate bit. Without it: a
// target among the units and officers (0..149, 150..299, 525..576) is
// dropped to -1 with the relation flags. Nothing for no entry.
void EvaluateTargetRelation(NpcTargetEntry* entry);
