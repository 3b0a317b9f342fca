#pragma once
// The movement results of the groups: every worker step, right after a
// group's contact, the group's battle record takes its movement. A group
// led by a unit follows that unit; any other group marches once a second
// (its contact step) up to one second's travel toward the step point the
// group AI gave it, or takes a special move (scatter in its node, placement
// at a spawn spot); a group on a stage surface rides it, and groups are
// bound to the surfaces under them.
//
// Runs on the "ThreadUpdateAlgo" worker inside its step (UpdateGroupResults);
// writes the group records' positions, nodes and headings, the army records'
// positions, the group AI records' step points and flags, and draws from
// the shared generator. The unit runtime records it reads were written by
// the main thread's simulation phase, which ends before the worker is
// kicked.

#include <cstdint>

#include "engine/core/math/vector4.h"

// A group led by a unit has its leader (slot 0) both occupied and bound.
bool IsGroupLedByUnit(int32_t group);

// The movement of group `group` (0..599) after its contact result
// `contact` (1: it fought, attacked or handed over members this second and
// marches slowed). Nothing for an inactive AI record or one out of range.
void ApplyGroupMovement(int32_t group, uint8_t contact, int32_t ticksPerFrame);

// The group takes its leading unit's place, node and heading, then the AI
// step reset.
void FollowLeaderUnit(int32_t group);
// Writes the group record's node (127 at most), point and heading. Under
// army order 16 a group that can move (and whose row is not of kind 193 or
// 194) faces the order's goal point instead; a stationary one keeps its
// heading.
void SetGroupPlacement(int32_t group, int32_t node, const hxgl::S_VECTOR4& point, float heading);
// One second's march: ComputeGroupStep, then SetGroupPlacement.
void AdvanceGroup(uint8_t contact, int32_t group);
// The march step toward the AI record's step point; false (the outputs
// untouched) for a group out of range.
bool ComputeGroupStep(int32_t group, uint8_t contact, hxgl::S_VECTOR4* point, int32_t* node, float* heading);
// The group placed at `point` in `node` (y written 0); its army follows
// when it is the army's current group; then the AI step reset. Only for an
// active AI record.
void PlaceGroupAt(int32_t group, int32_t node, const hxgl::S_VECTOR4& point);
// PlaceGroupAt with the route node under the point.
void PlaceGroupAtPoint(int32_t group, const hxgl::S_VECTOR4& point);
// A group on an unusable route node is placed at the nearest point of a
// usable area, or at (0, 0, 0, 1) when the map has none.
void RecoverFromUnusableNode(int32_t group);
// Flag 0x10000 cleared; the group placed at a random point of its node
// within 3000.
void ScatterInNode(int32_t group);
// Flag 0x20000 cleared; the group placed at its nearest spawn spot.
void MoveToSpawnSpot(int32_t group);
// The AI record's step point back to its position and node, its move flags
// and contact code cleared.
void ResetGroupAiStep(int32_t group);

// While the game mode keeps stage surfaces: the anchor of stage surface
// `surface` (kept within the battle world), its word and the route node of
// the anchor's grid cell (its second part's when the cell's own is 0 or
// none); 1. Otherwise 0 with (0, 0, 0, 1), word 0 and area 128.
uint8_t GetSurfaceAnchor(hxgl::S_VECTOR4* point, int32_t* word, int32_t* area, int32_t surface);
// The group on stage surface `surface`: a moving surface lets it take its
// own march step once a second where that step stays on the surface's
// object or reaches its step node; otherwise it rides along at its offset
// from the surface's anchor.
void RideSurface(int32_t group, int32_t surface, int32_t ticksPerFrame);
// While the game mode keeps stage surfaces: binds a group on surface
// ground to the surface under it, lets go after 30 checks without one,
// and moves a stranded group that no unit leads out by an exit point.
void UpdateGroupSurface(int32_t group);

// At most a quarter turn from `heading` toward `wanted`; the result in
// (-pi, pi].
float TurnToward(float heading, float wanted);
// The march factor of an army's speed percent, halved (about) while
// `slowed`: 0..1.5.
float SpeedFactor(int32_t percent, uint8_t slowed);
// x and z kept within the battle world.
void ClampToBattleWorld(hxgl::S_VECTOR4* point);
// A random point within `radius` of `centre` that lies in `node`; the
// centre after 10 tries.
hxgl::S_VECTOR4 RandomPointInNode(int32_t node, const hxgl::S_VECTOR4& centre, float radius);
