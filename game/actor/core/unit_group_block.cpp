/*
 * Keeps closed outlines whose corners are pointers to actors, tells whether a ground point lies
 * inside one, sorts them by shape and runs effects along their edges. Rolling the frame copies the
 * current outlines to the previous set and empties them, so they must be filled anew before they
 * are classified or given effects. The effect step compares current with previous corner counts to
 * choose between moving effects and restarting them. Corner positions are read through the actor
 * pointers, so an actor has to be taken out of the lists before it goes away.
 */
#include "game/actor/core/unit_group_block.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/actor/core/act_data.h"
#include "engine/core/math/matrix44.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

namespace {

void SetUpOutline(GroupOutline* outline) {
  outline->word = 0;
  outline->shapeClass = -1;
  outline->scale = 1.0f;
  memset(outline->cornerNodes, 0, sizeof outline->cornerNodes);
  outline->corners.Init(outline->cornerNodes, outline->cornerRing, kOutlineCorners);
}

}  // namespace

// Filling with 0xFF bytes makes each 16-bit unit slot -1, meaning no slot. Effect handles are
// zeroed without being stopped, so this suits a block with no effects running; the reset below is
// what stops them.
void SetUpUnitGroupBlock(UnitGroupBlock* block) {
  memset(block->counters, 0, sizeof block->counters);
  memset(block->unitSlots, 0xFF, sizeof block->unitSlots);
  memset(block->indexTables, 0xFF, sizeof block->indexTables);
  for (UnitGroupOutlines& kind : block->kinds) {
    memset(kind.edgeEffects, 0, sizeof kind.edgeEffects);
    for (int32_t g = 0; g < kUnitGroupCount; ++g) {
      SetUpOutline(&kind.current[g]);
      SetUpOutline(&kind.previous[g]);
      SetUpOutline(&kind.passing[g]);
    }
  }
  for (GroupOutline& outline : block->spare) SetUpOutline(&outline);
}

// Stops and forgets the edge effects and empties the index tables, but leaves the outlines, the
// unit slots and the counters as they are.
void ResetUnitGroupBlock(UnitGroupBlock* block) {
  memset(block->indexTables, 0xFF, sizeof block->indexTables);
  const ActorServices& services = GetActorServices();
  for (UnitGroupOutlines& kind : block->kinds) {
    for (auto& group : kind.edgeEffects) {
      for (uint32_t& handle : group) {
        if (handle != 0) services.stopEffect(handle);
        handle = 0;
      }
    }
  }
}

// Takes the actor out of the current map of each slot family, which is map 3 * family. The whole
// outline of its group is emptied, not just the actor's own corner.
void ClearActorGroupSlot(UnitGroupBlock* block, int32_t actorIndex) {
  if (actorIndex < 0 || actorIndex >= kGroupUnitSlots) return;
  for (int32_t family = 0; family < kGroupSlotFamilies; ++family) {
    int16_t& entry = block->unitSlots[3 * family][actorIndex];
    const int32_t slot = entry;
    // No slot in this family: leaving here keeps the counter from being lowered for an actor it
    // did not count.
    if (slot == -1) continue;
    if (slot >= 0 && slot < kUnitGroupCount) {
      SetUpOutline(&block->kinds[family].current[slot]);
      // Each group owns two neighbouring rows, and a family's rows follow those of the families
      // before it: family 0, slot 2 has rows 4 and 5.
      const int32_t row = (family * kUnitGroupCount + slot) * 2;
      memset(block->indexTables[row], 0xFF, sizeof block->indexTables[row]);
      memset(block->indexTables[row + 1], 0xFF, sizeof block->indexTables[row + 1]);
    }
    entry = -1;
    if (block->counters[3 * family] > 0) --block->counters[3 * family];
  }
}

namespace {

void ForgetOutlineMember(GroupOutline* outline, uintptr_t value) {
  PooledListNode* node = outline->corners.Front();
  while (node != nullptr && node != outline->corners.End()) {
    // The successor is read first because removal may relink the node. The walk goes on after a
    // match, so repeated entries of one actor all go.
    PooledListNode* next = node->next;
    if (node->value == value) outline->corners.Remove(node);
    node = next;
  }
}

}  // namespace

// Compares addresses only and does not read the actor.
void ForgetGroupMember(UnitGroupBlock* block, const CActDataBase* actor) {
  if (block == nullptr || actor == nullptr) return;
  const uintptr_t value = reinterpret_cast<uintptr_t>(actor);
  for (UnitGroupOutlines& kind : block->kinds) {
    for (int32_t g = 0; g < kUnitGroupCount; ++g) {
      ForgetOutlineMember(&kind.current[g], value);
      ForgetOutlineMember(&kind.previous[g], value);
      ForgetOutlineMember(&kind.passing[g], value);
    }
  }
  for (GroupOutline& outline : block->spare) ForgetOutlineMember(&outline, value);
}

// ------------------------------------------------------- the outline steps

namespace {

// The node must hold a non-null actor; an outline that passes the validity test guarantees it.
const hxgl::S_VECTOR4& CornerPoint(const PooledListNode* node) {
  return reinterpret_cast<CActDataBase*>(node->value)->GetPosition()->Position;
}

// The next link is read after fn returns, so fn must not remove the node it is given.
template <typename Fn>
void ForEachCorner(const GroupOutline* outline, Fn fn) {
  for (const PooledListNode* node = outline->corners.Front(); node != nullptr && node != outline->corners.End();
       node = node->next) {
    fn(node);
  }
}

}  // namespace

bool IsGroupOutlineValid(const GroupOutline* outline) {
  if (outline->corners.count < 3) return false;
  bool named = true;
  ForEachCorner(outline, [&named](const PooledListNode* node) { named = named && node->value != 0; });
  return named;
}

// Signed crossing of the edge a-b with the ray from the point towards +x: 1 when z rises, -1 when
// it falls, 0 for no crossing. With a at x 4, z 0, b at x 8, z 10 and the point at 5, 5, the edge
// meets the ray at x = 4 + 5 * 4 / 10 = 6, so the result is 1; swapping a and b gives -1.
int32_t GroundWindingCrossing(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b, float x, float z) {
  const bool aAbove = a.z >= z;
  const bool bAbove = b.z >= z;
  // An end exactly at z counts as above, so a corner shared by two edges is not counted twice.
  // Level edges leave here too, which keeps the division below from having a zero divisor.
  if (aAbove == bAbove) return 0;
  bool left;
  if (a.x >= x && b.x >= x) {
    left = true;
  } else if (a.x < x && b.x < x) {
    left = false;
  } else {
    left = x <= a.x + (z - a.z) * (b.x - a.x) / (b.z - a.z);
  }
  if (!left) return 0;
  return bAbove ? 1 : -1;
}

bool IsPointInGroundRing(const hxgl::S_VECTOR4* points, uint32_t count, float x, float z) {
  if (points == nullptr || count < 3) return false;
  int32_t winding = 0;
  for (uint32_t i = 0; i < count; ++i) winding += GroundWindingCrossing(points[i], points[(i + 1) % count], x, z);
  // Either winding direction counts as inside, so the points may run clockwise or anticlockwise.
  return winding != 0;
}

bool IsPointInGroupOutline(const GroupOutline* outline, float x, float z) {
  if (!IsGroupOutlineValid(outline)) return false;
  int32_t winding = 0;
  const PooledListNode* first = outline->corners.Front();
  ForEachCorner(outline, [&](const PooledListNode* node) {
    // The last corner joins back to the first; the end marker holds no actor and must not reach
    // CornerPoint.
    const PooledListNode* nextNode = node->next == outline->corners.End() ? first : node->next;
    winding += GroundWindingCrossing(CornerPoint(node), CornerPoint(nextNode), x, z);
  });
  return winding != 0;
}

// Measures the outline along the axis from its centre to the first corner, and across it. The
// centre averages all corners but the last, hence the need for at least two. With two corners the
// centre is the first corner itself, so the axis falls back to +z: a second corner 1000 further
// along z gives class 0, along x class 1.
int32_t ClassifyGroupOutline(const GroupOutline* outline) {
  const uint32_t count = outline->corners.count;
  if (count < 2) return -1;
  float cx = 0.0f;
  float cz = 0.0f;
  uint32_t seen = 0;
  ForEachCorner(outline, [&](const PooledListNode* node) {
    if (seen++ + 1 >= count) return;  // all but the last
    cx += CornerPoint(node).x;
    cz += CornerPoint(node).z;
  });
  cx /= static_cast<float>(count - 1);
  cz /= static_cast<float>(count - 1);
  const hxgl::S_VECTOR4& head = CornerPoint(outline->corners.Front());
  float ux = head.x - cx;
  float uz = head.z - cz;
  const float length = std::sqrt(ux * ux + uz * uz);
  if (length > 0.0f) {
    ux /= length;
    uz /= length;
  } else {
    ux = 0.0f;
    uz = 1.0f;
  }
  float dPlus = 0.0f, dMinus = 0.0f, ePlus = 0.0f, eMinus = 0.0f;
  ForEachCorner(outline, [&](const PooledListNode* node) {
    const float rx = CornerPoint(node).x - cx;
    const float rz = CornerPoint(node).z - cz;
    const float across = rx * uz - rz * ux;
    const float along = rx * ux + rz * uz;
    dPlus = std::max(dPlus, across);
    dMinus = std::min(dMinus, across);
    ePlus = std::max(ePlus, along);
    eMinus = std::min(eMinus, along);
  });
  const float acrossExtent = dPlus - dMinus;
  const float alongExtent = ePlus - eMinus;
  // The order matters, small before square: 500 by 500 is 3, 700 by 900 is 2, 900 across by 500
  // along is 1, and the reverse is 0.
  if (acrossExtent < 600.0f && alongExtent < 600.0f) return 3;
  if (std::fabs(acrossExtent - alongExtent) < 300.0f) return 2;
  return acrossExtent > alongExtent ? 1 : 0;
}

void PrepareUnitGroups(UnitGroupBlock* block) {
  // Only the first kind is classified. A valid outline keeps its scale; an invalid one goes back
  // to 1.
  for (GroupOutline& outline : block->kinds[0].current) {
    if (IsGroupOutlineValid(&outline)) {
      outline.shapeClass = ClassifyGroupOutline(&outline);
    } else {
      outline.shapeClass = -1;
      outline.scale = 1.0f;
    }
  }
}

void RollUnitGroupFrame(UnitGroupBlock* block) {
  for (int32_t kind = 0; kind < kOutlineKindCount; ++kind) {
    UnitGroupOutlines& outlines = block->kinds[kind];
    for (int32_t g = 0; g < kUnitGroupCount; ++g) {
      GroupOutline& current = outlines.current[g];
      GroupOutline& previous = outlines.previous[g];
      SetUpOutline(&previous);
      previous.word = current.word;
      previous.shapeClass = current.shapeClass;
      previous.scale = current.scale;
      // Corners are pushed one by one because the list nodes live inside each outline; copying the
      // struct would leave links into the source. The cursor is carried over to the matching new
      // node.
      ForEachCorner(&current, [&](const PooledListNode* node) {
        PooledListNode* copied = previous.corners.PushBack(node->value);
        if (copied != nullptr && node == current.corners.cursor) previous.corners.cursor = copied;
      });
      // Must be tested before the set-up below zeroes the word. A nonzero word keeps the group's
      // index rows for the next frame.
      if (current.word == 0) {
        const int32_t row = (kind * kUnitGroupCount + g) * 2;
        memset(block->indexTables[row], 0xFF, sizeof block->indexTables[row]);
        memset(block->indexTables[row + 1], 0xFF, sizeof block->indexTables[row + 1]);
      }
      SetUpOutline(&current);
      SetUpOutline(&outlines.passing[g]);
    }
  }
  // The owner maps and counts: A and B become last frame's, the rest empty.
  for (int32_t family = 0; family < kGroupSlotFamilies; ++family) {
    const int32_t now = 3 * family;
    // The copy has to come before the loop below, which wipes the map it reads from.
    memcpy(block->unitSlots[now + 1], block->unitSlots[now], sizeof block->unitSlots[now]);
    block->counters[now + 1] = block->counters[now];
    for (int32_t map : {now, now + 2}) {
      memset(block->unitSlots[map], 0xFF, sizeof block->unitSlots[map]);
      block->counters[map] = 0;
    }
  }
}

namespace {

constexpr int32_t kEdgeEffectIds[kOutlineKindCount] = {2441, 2576};
constexpr int32_t kPassingEffectIds[kOutlineKindCount] = {2444, 2577};

// Calls fn(edge, from, to) for each edge of the closed outline, at most
// kGroupEdgeEffects of them.
template <typename Fn>
void ForEachEdge(const GroupOutline* outline, Fn fn) {
  const PooledListNode* first = outline->corners.Front();
  int32_t edge = 0;
  ForEachCorner(outline, [&](const PooledListNode* node) {
    // The edge number indexes the group's effect handles, so edges beyond the array are skipped.
    if (edge >= kGroupEdgeEffects) return;
    const PooledListNode* next = node->next == outline->corners.End() ? first : node->next;
    fn(edge++, CornerPoint(node), CornerPoint(next));
  });
}

float Distance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void StopEdgeEffects(uint32_t* effects) {
  const ActorServices& services = GetActorServices();
  for (int32_t i = 0; i < kGroupEdgeEffects; ++i) {
    if (effects[i] != 0) services.stopEffect(effects[i]);
    effects[i] = 0;
  }
}

}  // namespace

void FinishUnitGroups(UnitGroupBlock* block) {
  const ActorServices& services = GetActorServices();
  for (int32_t kind = 0; kind < kOutlineKindCount; ++kind) {
    UnitGroupOutlines& outlines = block->kinds[kind];
    for (int32_t g = 0; g < kUnitGroupCount; ++g) {
      const GroupOutline* current = &outlines.current[g];
      uint32_t* effects = outlines.edgeEffects[g];
      if (!IsGroupOutlineValid(current)) {
        StopEdgeEffects(effects);
      } else if (current->corners.count == outlines.previous[g].corners.count) {
        ForEachEdge(current, [&](int32_t edge, const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
          hxgl::S_MATRIX44 span;
          // A zero handle is skipped, so an edge whose effect has gone stays without one until the
          // corner count changes or the outline turns invalid and valid again with a different
          // count.
          if (effects[edge] == 0 || !MakeSpanTransform(&a, &b, Distance(a, b), &span)) return;
          if (!services.placeEffect(effects[edge], &span)) effects[edge] = 0;  // gone: dropped
        });
      } else {
        StopEdgeEffects(effects);
        ForEachEdge(current, [&](int32_t edge, const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
          hxgl::S_MATRIX44 span;
          // When no transform can be made, the handle stays 0 from the stop above.
          if (MakeSpanTransform(&a, &b, Distance(a, b), &span)) {
            effects[edge] = services.createEffect(kEdgeEffectIds[kind], &span);
          }
        });
      }
      const GroupOutline* passing = &outlines.passing[g];
      if (!IsGroupOutlineValid(passing)) continue;
      ForEachEdge(passing, [&](int32_t, const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
        hxgl::S_MATRIX44 span;
        // These effects are played once and no handle is kept. The value passed is the length plus
        // 30 in units of 500, so an edge of 470 gives 1 and one of 970 gives 2.
        if (MakeSpanTransform(&a, &b, (Distance(a, b) + 30.0f) / 500.0f, &span)) {
          services.playEffectOnce(kPassingEffectIds[kind], &span);
        }
      });
    }
  }
}
