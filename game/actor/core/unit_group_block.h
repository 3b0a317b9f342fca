#pragma once
// UnitGroupBlock (also known as ActorGroupSlotTable): the five unit groups' outlines (a ring of corner objects
// per group and outline kind: the current outline, its previous-frame copy
// and the passing outline), their edge effects, and the per-unit slot
// indices. Every corner list lives over the block's own storage: nothing
// is taken from a heap.

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "engine/core/pooled_list.h"

class CActDataBase;

inline constexpr int32_t kUnitGroupCount = 5;
inline constexpr int32_t kOutlineKindCount = 2;
inline constexpr int32_t kOutlineCorners = 32;
inline constexpr int32_t kGroupEdgeEffects = 32;
inline constexpr int32_t kGroupUnitSlots = 150;

// An outline: a circular list of corner nodes, each naming the object whose
// position is the corner.
struct GroupOutline {
  // The slot's owner: its actor index + 1 (owners are units 0..149); 0 for
  // a free slot.
  int32_t word;
  PooledList corners;
  PooledListNode cornerNodes[kOutlineCorners];
  uint32_t cornerRing[kOutlineCorners];
  int32_t shapeClass;  // -1 none
  float scale;
};

struct UnitGroupOutlines {
  GroupOutline current[kUnitGroupCount];
  GroupOutline previous[kUnitGroupCount];  // last frame's copy
  GroupOutline passing[kUnitGroupCount];   // cleared every frame
  uint32_t edgeEffects[kUnitGroupCount][kGroupEdgeEffects];
};

struct UnitGroupBlock {
  // The owner maps' used counts, in the maps' order.
  int32_t counters[6];
  UnitGroupOutlines kinds[kOutlineKindCount];
  GroupOutline spare[2];
  // Owner maps (slot per owner actor 0..149, -1 none) in the order A, A'
  // (A of the previous frame), C, B, B', D.
  int16_t unitSlots[6][kGroupUnitSlots];
  // Two per group and outline kind: the marker rows, actor handles (-1
  // none) by the marked unit's index. They hold whole handles, generation
  // byte included, so a row compared against a later actor in the same
  // slot reads as dead.
  int32_t indexTables[kUnitGroupCount * kOutlineKindCount * 2][kGroupUnitSlots];
};

// Counters 0, slots and index tables -1, edge effects cleared, every
// outline word 0, shape class -1, scale 1.0 and an empty corner list.
void SetUpUnitGroupBlock(UnitGroupBlock* block);
// The families whose slots keep per-officer state: family A is outline kind
// 0's current outlines, family B kind 1's. Owner map of family f:
// unitSlots[3 * f] (slot 0..4 per owner actor 0..149, -1 none); its used
// count: counters[3 * f]; its marker rows for slot g: indexTables[(f * 5 + g) *
// 2] and the next row.
inline constexpr int32_t kGroupSlotFamilies = 2;
// Detaches actor 0..149 from its slot in families A and B: the slot's
// corners emptied and its word 0, both marker rows -1, the owner entry -1,
// the family's count one less. Other indices are left alone.
void ClearActorGroupSlot(UnitGroupBlock* block, int32_t actorIndex);
// Takes the actor out of every outline that names it (each kind's current,
// previous and passing outlines and the spare lists), so no outline keeps
// an actor whose slot goes back to its pool. Nothing for a null actor.
void ForgetGroupMember(UnitGroupBlock* block, const CActDataBase* actor);
// The manager's reset: index tables -1; each set edge effect stopped, then
// cleared.
void ResetUnitGroupBlock(UnitGroupBlock* block);

// ------------------------------------------------------- the outline steps
// (the enclosure operations name these IsInsideEnclosure and
// RollOverGroupSlots)

// At least 3 corners, and every corner node up to the last names an object.
bool IsGroupOutlineValid(const GroupOutline* outline);
// Winding test in the ground plane: each edge crossing the line through z
// counts +1 (upwards) or -1 (downwards) when the point lies left of it; the
// point is inside when the count is not 0. An invalid outline: outside.
bool IsPointInGroupOutline(const GroupOutline* outline, float x, float z);
// The winding count's share of the edge a -> b for the point (x, z): +1 or
// -1 when the edge crosses the line through z with the crossing at or
// right of x, else 0.
int32_t GroundWindingCrossing(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, float x, float z);
// The same winding test over a ring of points (the last joined to the
// first), which asks nothing of where the points come from: enclosures of
// placed objects need only 3 members. Fewer than 3 points: outside.
bool IsPointInGroundRing(const hxgl::S_VECTOR4* points, uint32_t count, float x, float z);
// Shape class of a valid outline: 3 when both extents (across and along the
// direction from the centre to the first corner) are below 600; else 2
// when they differ by less than 300; else 1 when the across extent is the
// larger, else 0. The centre is the mean of all corners but the last.
int32_t ClassifyGroupOutline(const GroupOutline* outline);
// Each current outline of kind 1 (the first set): a valid one is
// classified, an invalid one gets class -1 and scale 1.0.
void PrepareUnitGroups(UnitGroupBlock* block);
// Each group and kind: the previous-frame copy takes the current outline
// (word, corners up to its capacity with the cursor's place, class, scale);
// the current and passing outlines are emptied; a group whose copied word
// is 0 has its two index tables of that kind set to -1. Then the owner
// maps and counts of A and B move to A' and B', and every other map is -1
// and count 0.
void RollUnitGroupFrame(UnitGroupBlock* block);
// The end-of-frame effects: each current outline keeps one persistent
// effect per edge (2441 for kind 1, 2576 for kind 2), moved along while the
// corner count stays, made anew when it changes, stopped when the outline
// is invalid; each valid passing outline of more than 2 corners plays one
// effect per edge once (2444, 2577), scaled (edge length + 30) / 500.
void FinishUnitGroups(UnitGroupBlock* block);
