#include "game/stage/stage_object_lod.h"

// Sections: timed object slots, the level-of-detail pass.

#include <cmath>
#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"

using hxgl::S_VECTOR4;

// --- timed object slots ---

void InitTimedObjectSlots(StageTimedObjectSlots* slots) {
  if (slots == nullptr) return;
  for (StageTimedObjectSlot& slot : slots->slots) slot = StageTimedObjectSlot{};
  slots->counter = 0;
}

int32_t AcquireTimedObjectSlot(StageTimedObjectSlots* slots, const S_VECTOR4* position, const S_VECTOR4* angles,
                               const uint8_t* payload, float duration, float delay) {
  if (slots == nullptr || position == nullptr || angles == nullptr) return kStageTimedAcquireFailed;
  LockOrGlobalScope hold(slots->lock);
  for (StageTimedObjectSlot& slot : slots->slots) {
    if (slot.handle <= kStageTimedHandleLimit) continue;
    slot.position = *position;
    slot.duration = duration;
    slot.elapsed = 0.0f;
    slot.delay = delay;
    if (payload != nullptr) {
      std::memcpy(slot.payload, payload, kStageTimedPayloadBytes);
    } else {
      std::memset(slot.payload, 0, kStageTimedPayloadBytes);
    }
    slot.handle = slots->counter;
    slots->counter = static_cast<uint16_t>(slots->counter + 1);
    hxgl::QuatFromEuler(&slot.rotation, angles);
    if (GetStageServices().placeTimedObject(&slot)) return static_cast<int32_t>(slot.handle);
    slot = StageTimedObjectSlot{};
  }
  return kStageTimedAcquireFailed;
}

int32_t AcquireTimedObjectSlotActive(const S_VECTOR4* position, const S_VECTOR4* angles, const uint8_t* payload,
                                     float duration, float delay) {
  StageObjectSet* set = GetCurStageSetSlot6();
  return set != nullptr ? AcquireTimedObjectSlot(set->timedSlots, position, angles, payload, duration, delay)
                        : kStageTimedAcquireFailed;
}

void StepTimedObjectSlots(StageTimedObjectSlots* slots, float dt) {
  if (slots == nullptr) return;
  LockOrGlobalScope hold(slots->lock);
  for (StageTimedObjectSlot& slot : slots->slots) {
    if (slot.handle > kStageTimedHandleLimit) continue;
    slot.elapsed += dt;
    if (slot.delay > 0.0f) {
      slot.delay -= dt;
      continue;
    }
    slot.duration -= dt;
    if (slot.duration <= 0.0f) slot = StageTimedObjectSlot{};
  }
}

// --- the level-of-detail pass ---

void StepObjectLevelOfDetailTimer(StageObjectSet* set, float dt) {
  if (set != nullptr) set->lodTimer -= dt;
}

void UpdateObjectLevelOfDetail(StageObjectSet* set) {
  if (set == nullptr || set->lodTimer > 0.0f) return;
  set->lodTimer = 1.0f;
  if (set->groups == nullptr) return;
  const StageServices& services = GetStageServices();
  // The players' positions on the ground: view 0's camera, and view 1's
  // while the second view is in use.
  S_VECTOR4 views[2] = {};
  bool hasView[2] = {false, false};
  for (int32_t v = 0; v < 2; ++v) {
    float eye[4] = {};
    if (IsRenderKindEnabled(v) && services.viewCameraPosition(v, eye)) {
      views[v] = S_VECTOR4{eye[0], 0.0f, eye[2], 1.0f};
      hasView[v] = true;
    }
  }
  const float nearRadius = set->distances[kStageDistanceNear];
  for (int32_t g = 0; g < set->groupCount; ++g) {
    StageObjectGroup& group = set->groups[g];
    const S_VECTOR4 half{(group.boxMax.x - group.boxMin.x) * 0.5f, (group.boxMax.y - group.boxMin.y) * 0.5f,
                         (group.boxMax.z - group.boxMin.z) * 0.5f, 0.0f};
    const float reach = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) + nearRadius;
    bool nearView = false;
    for (int32_t v = 0; v < 2; ++v) {
      if (hasView[v] && GetHorizontalDistance(group.centre, views[v]) < reach) nearView = true;
    }
    for (int32_t i = 0; group.firstEntry != nullptr && i < group.entryCount; ++i) {
      StageObjectEntry& part = group.firstEntry[i];
      const bool farOff = !nearView && (part.definition == nullptr || part.definition->farCollision < 1);
      if ((part.flags & kStagePartNoCollision) != 0 || farOff) {
        if (part.collisionKind != kStagePartCollisionDynamic) services.releasePartCollision(&part);
      } else {
        services.createPartCollision(&part);
      }
    }
    services.applyObjectFlagDesign(&group);
  }
}

void ResetStageObjectSet(StageObjectSet* set) {
  if (set == nullptr) return;
  GetStageServices().restartGimmicks();
  set->lodTimer = -1.0f;
  UpdateObjectLevelOfDetail(set);
}
