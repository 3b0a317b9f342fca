#include "game/actor/pairs/actor_enclosures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/core/pooled_list.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/unit_group_block.h"
#include "game/actor/status/act_module_status_object.h"

namespace {

constexpr int32_t kNoMark = -1;
constexpr int32_t kFamilyAMarker = 74;
constexpr float kStraightUp = std::numeric_limits<float>::infinity();

// A family's slots and the owner map (with its count) they are handed out by.
struct Family {
  GroupOutline* slots;
  int32_t map;
};

Family FamilyA(UnitGroupBlock* block) { return {block->kinds[0].current, 0}; }
Family FamilyC(UnitGroupBlock* block) { return {block->kinds[0].passing, 2}; }
Family FamilyB(UnitGroupBlock* block) { return {block->kinds[1].current, 3}; }
Family FamilyD(UnitGroupBlock* block) { return {block->kinds[1].passing, 5}; }

CActDataBase* MemberActor(const PooledListNode* node) { return reinterpret_cast<CActDataBase*>(node->value); }

const hxgl::S_VECTOR4& GroundPoint(const CActDataBase* actor) {
  return const_cast<CActDataBase*>(actor)->GetPosition()->Position;
}

// Members at no finite place on the ground (one that moved off to no
// number since it was registered) are passed over: taken as an end, one
// would shrink the outline to itself.
template <typename Fn>
void ForEachMember(const PooledList* members, Fn fn) {
  for (const PooledListNode* node = members->Front(); node != nullptr && node != members->End(); node = node->next) {
    if (node->value == 0) continue;
    const hxgl::S_VECTOR4& p = GroundPoint(MemberActor(node));
    if (std::isfinite(p.x) && std::isfinite(p.z)) fn(MemberActor(node));
  }
}

bool WithinReach(const CActDataBase* owner, const CActDataBase* object) {
  const hxgl::S_VECTOR4& a = GroundPoint(owner);
  const hxgl::S_VECTOR4& b = GroundPoint(object);
  const float dx = b.x - a.x;
  const float dz = b.z - a.z;
  // Written so that a distance that is no number is out of reach.
  return dx * dx + dz * dz <= kEnclosureReach * kEnclosureReach;
}

bool Register(const Family& family, CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object) {
  if (owner == nullptr || block == nullptr || object == nullptr) return false;
  const int32_t ownerIndex = owner->GetStatus()->index;
  if (ownerIndex < 0 || ownerIndex >= kGroupUnitSlots) return false;
  if (!WithinReach(owner, object)) return false;
  int16_t& entry = block->unitSlots[family.map][ownerIndex];
  if (entry == -1) {
    // The next slot is the first without an owner: the count's slot while
    // no owner has left, and the slot a deleted owner freed (the count went
    // down with it) rather than the slot of the owner after it. Five slots
    // per family and frame: a sixth owner is refused rather than written
    // past them.
    int32_t next = 0;
    while (next < kUnitGroupCount && family.slots[next].word != 0) ++next;
    if (next >= kUnitGroupCount) return false;
    entry = static_cast<int16_t>(next);
    family.slots[next].word = ownerIndex + 1;
    block->counters[family.map] = std::min(block->counters[family.map] + 1, kUnitGroupCount);
  }
  if (entry < 0 || entry >= kUnitGroupCount) return false;
  GroupOutline* slot = &family.slots[entry];
  if (slot->corners.count >= kOutlineCorners) slot->corners.PopFront();
  if (slot->corners.PushBack(reinterpret_cast<uintptr_t>(object)) == nullptr) return false;
  if (slot->corners.count > 2) BuildEnclosure(slot, block);
  return true;
}

int32_t& MarkRow(UnitGroupBlock* block, int32_t family, int32_t slot, int32_t second, int32_t unit) {
  return block->indexTables[(family * kUnitGroupCount + slot) * 2 + second][unit];
}

bool IsMarkAlive(int32_t handle) { return handle != kNoMark && IsActorHandleAlive(static_cast<uint32_t>(handle)); }

CActDataBase* MarkActor(int32_t handle) {
  return IsMarkAlive(handle) ? ActorAt(static_cast<int32_t>(static_cast<uint32_t>(handle) & 0xFFFFFFu)) : nullptr;
}

// The deferred deletion of a marker object: out of its group slots, a
// removal request for every pair kind in its lane, then the locked queue.
void DeleteMarker(CActDataBase* marker) { DeleteActor(marker, false, false); }

CActDataBase* SlotOwner(const GroupOutline& slot) {
  return slot.word > 0 && slot.word <= kGroupUnitSlots ? ActorAt(slot.word - 1) : nullptr;
}

}  // namespace

bool RegisterEnclosureObjectA(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object) {
  return block != nullptr && Register(FamilyA(block), owner, block, object);
}
bool RegisterEnclosureObjectB(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object) {
  return block != nullptr && Register(FamilyB(block), owner, block, object);
}
bool RegisterEnclosureObjectC(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object) {
  return block != nullptr && Register(FamilyC(block), owner, block, object);
}
bool RegisterEnclosureObjectD(CActDataBase* owner, UnitGroupBlock* block, CActDataBase* object) {
  return block != nullptr && Register(FamilyD(block), owner, block, object);
}

void BuildEnclosureChain(PooledList* out, const PooledList* members, const CActDataBase* from,
                         const CActDataBase* to, bool upper) {
  if (out == nullptr || members == nullptr || from == nullptr) return;
  ResetLinkedPool(out);
  out->PushBack(reinterpret_cast<uintptr_t>(from));
  const CActDataBase* current = from;
  // Every step raises x, or keeps it and moves z one way, so the walk
  // visits no member twice.
  for (uint32_t steps = 0; current != to && steps < members->count; ++steps) {
    const hxgl::S_VECTOR4& c = GroundPoint(current);
    const CActDataBase* best = nullptr;
    float bestSlope = 0.0f;
    ForEachMember(members, [&](const CActDataBase* member) {
      const hxgl::S_VECTOR4& p = GroundPoint(member);
      float slope;
      if (p.x > c.x) {
        slope = (p.z - c.z) / (p.x - c.x);
      } else if (p.x == c.x && (upper ? p.z > c.z : p.z < c.z)) {
        // Straight up (upper) or down (lower) at the same x: only at the
        // outline's left and right ends, whose corners above or below one
        // another would otherwise be left out.
        slope = upper ? kStraightUp : -kStraightUp;
      } else {
        return;
      }
      if (best == nullptr || (upper ? slope > bestSlope : slope < bestSlope)) {
        best = member;
        bestSlope = slope;
      }
    });
    if (best == nullptr) break;
    out->PushBack(reinterpret_cast<uintptr_t>(best));
    current = best;
  }
}

void BuildEnclosure(GroupOutline* slot, UnitGroupBlock* block) {
  if (slot == nullptr || block == nullptr) return;
  const CActDataBase* left = nullptr;
  const CActDataBase* right = nullptr;
  ForEachMember(&slot->corners, [&](const CActDataBase* member) {
    const float x = GroundPoint(member).x;
    if (left == nullptr || x < GroundPoint(left).x) left = member;
    if (right == nullptr || x > GroundPoint(right).x) right = member;
  });
  if (left == nullptr) return;
  if (right == left) {
    // All at one x: the chains would end where they start and the outline
    // shrink to its first corner, losing the line's two ends for the
    // objects still to come. The line's far end in z is the end instead.
    float reach = 0.0f;
    const float z = GroundPoint(left).z;
    ForEachMember(&slot->corners, [&](const CActDataBase* member) {
      const float d = std::fabs(GroundPoint(member).z - z);
      if (d > reach) {
        reach = d;
        right = member;
      }
    });
  }
  PooledList* upperChain = &block->spare[0].corners;
  PooledList* lowerChain = &block->spare[1].corners;
  BuildEnclosureChain(upperChain, &slot->corners, left, right, true);
  BuildEnclosureChain(lowerChain, &slot->corners, left, right, false);
  ResetLinkedPool(&slot->corners);
  for (const PooledListNode* node = upperChain->Front(); node != nullptr && node != upperChain->End();
       node = node->next) {
    slot->corners.PushBack(node->value);
  }
  for (const PooledListNode* node = lowerChain->Tail(); node != nullptr && node != lowerChain->End();
       node = node->previous) {
    slot->corners.PushBack(node->value);
  }
}

int32_t EnclosureMarkerEffect(int32_t ownerMotionId) {
  if (ownerMotionId >= 1574 && ownerMotionId <= 1606) return 81;
  if (ownerMotionId >= 1607 && ownerMotionId <= 1639) return 79;
  if (ownerMotionId >= 1640 && ownerMotionId <= 1709) return 83;
  return kFamilyAMarker;
}

void UpdateEnclosureMarkers(UnitGroupBlock* block, CActDataBase* unit) {
  if (block == nullptr || unit == nullptr) return;
  const int32_t e = unit->GetStatus()->index;
  if (e < 0 || e >= kGroupUnitSlots) return;
  const ActorUnitStatusRecord unitRecord = UnitStatusRecordOf(e);
  if (unitRecord.side == 2) return;
  const hxgl::S_VECTOR4 p = unit->GetPosition()->Position;
  for (int32_t family = 0; family < kGroupSlotFamilies; ++family) {
    for (int32_t k = 0; k < kUnitGroupCount; ++k) {
      const GroupOutline& slot = block->kinds[family].current[k];
      CActDataBase* owner = SlotOwner(slot);
      if (owner == nullptr) continue;
      if (UnitStatusRecordOf(slot.word - 1).sideCode == unitRecord.sideCode) continue;
      int32_t& mark = MarkRow(block, family, k, 0, e);
      int32_t& marker = MarkRow(block, family, k, 1, e);
      if (slot.corners.count < 3) {
        mark = marker = kNoMark;
        continue;
      }
      if (IsPointInGroupOutline(&slot, p.x, p.z)) {
        if (IsMarkAlive(mark)) continue;
        mark = static_cast<int32_t>(MakeActorHandle(unit));
        marker = kNoMark;
        const int32_t effect = family == 0 ? kFamilyAMarker : EnclosureMarkerEffect(owner->GetAction()->GetNodeId());
        GetActorServices().spawnPairEffectDirected(effect, nullptr, &p, unit, owner);
        continue;
      }
      if (!IsMarkAlive(mark)) continue;
      if (CActDataBase* object = MarkActor(marker)) {
        if (auto* status = dynamic_cast<CActModuleStatusObject*>(object->GetStatus())) status->carrier.Forget();
        DeleteMarker(object);
      }
      mark = marker = kNoMark;
    }
  }
}

void HandOverEnclosureMarker(UnitGroupBlock* block, CActDataBase* object) {
  if (block == nullptr || object == nullptr) return;
  const int32_t handle = static_cast<int32_t>(MakeActorHandle(object));
  const auto* status = dynamic_cast<const CActModuleStatusObject*>(object->GetStatus());
  CActDataBase* carrier = status != nullptr ? status->carrier.Get() : nullptr;
  const int32_t carrierIndex = carrier != nullptr ? carrier->GetStatus()->index : -1;
  if (carrier != nullptr) {
    // Only units are marked: a carrier beyond them has no rows.
    if (carrierIndex < 0 || carrierIndex >= kGroupUnitSlots) return;
    const int32_t family = object->GetAction()->GetNodeId() == kFamilyAMarker ? 0 : 1;
    for (int32_t k = 0; k < kUnitGroupCount; ++k) {
      if (IsMarkAlive(MarkRow(block, family, k, 0, carrierIndex))) MarkRow(block, family, k, 1, carrierIndex) = handle;
    }
    return;
  }
  // A handle of -1 would match every empty row.
  for (int32_t family = 0; family < kGroupSlotFamilies && handle != kNoMark; ++family) {
    for (int32_t k = 0; k < kUnitGroupCount; ++k) {
      for (int32_t i = 0; i < kGroupUnitSlots; ++i) {
        if (MarkRow(block, family, k, 1, i) != handle) continue;
        MarkRow(block, family, k, 0, i) = kNoMark;
        MarkRow(block, family, k, 1, i) = kNoMark;
      }
    }
  }
  DeleteMarker(object);
}

bool HadEnclosureLastFrame(const CActDataBase* owner, const UnitGroupBlock* block) {
  if (owner == nullptr || block == nullptr) return false;
  const int32_t index = const_cast<CActDataBase*>(owner)->GetStatus()->index;
  if (index < 0 || index >= kGroupUnitSlots) return false;
  for (int32_t family = 0; family < kGroupSlotFamilies; ++family) {
    const int32_t slot = block->unitSlots[3 * family + 1][index];
    if (slot >= 0 && slot < kUnitGroupCount && block->kinds[family].previous[slot].corners.count >= 3) return true;
  }
  return false;
}

void InstallActorEnclosureServices(ActorServices* services) {
  if (services == nullptr) return;
  services->checkUnitGroup = &UpdateEnclosureMarkers;
}
