/*
 * Steps a stage's timed object slots, classifies its parts by distance for each enabled view, and
 * gives or takes part collision by how near the views are. StepObjectLevelOfDetailTimer counts the
 * set's timer down, and UpdateStageObjectViews ends by calling the collision pass, which does
 * nothing until that timer has run out. ResetStageObjectSet forces the pass by making the timer
 * negative. Cameras, collision and placing are reached through the stage services.
 */
#include "game/stage/stage_object_lod.h"

// Sections: timed object slots, the level-of-detail pass, the frame's view
// step, reset and defaults.

#include <cfloat>
#include <cmath>
#include <cstring>

#include "engine/core/math/quaternion.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "engine/scene/camera.h"
#include "game/stage/stage_draw_lists.h"
#include "game/stage/stage_helpers.h"
#include "game/stage/stage_model_object.h"
#include "game/stage/stage_object_submit.h"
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
  // Held through the search and the placing call, so that nobody else taking this lock sees a
  // half-filled slot.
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
    // The 16-bit counter goes from 65535 back to 0, so a used slot's handle cannot rise above the
    // limit that marks a slot free.
    slot.handle = slots->counter;
    slots->counter = static_cast<uint16_t>(slots->counter + 1);
    hxgl::QuatFromEuler(&slot.rotation, angles);
    // Placing is given only the slot, so the inputs must be written to it first. A refusal clears
    // the slot but leaves the counter advanced: if handle 7 is refused, the next free slot is
    // tried with handle 8.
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
      // Time beyond the delay is not taken from the duration: with 0.05 left and a step of 0.1,
      // the slot waits out this step and its duration starts running at the next. The elapsed time
      // covers both phases.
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
  // Set rather than added to, so a late pass is not made up for by an extra one.
  set->lodTimer = 1.0f;
  if (set->groups == nullptr) return;
  const StageServices& services = GetStageServices();
  // The players' positions on the ground: view 0's camera, and view 1's
  // while the second view is in use.
  S_VECTOR4 views[2] = {};
  bool hasView[2] = {false, false};
  for (int32_t v = 0; v < 2; ++v) {
    float eye[4] = {};
    // A view that is disabled or gives no position leaves hasView false; with neither view, no
    // group counts as near.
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
    // A box of 6 by 0 by 8 has a half diagonal of 5, so with a near radius of 20 the group is near
    // at distances below 25.
    const float reach = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) + nearRadius;
    bool nearView = false;
    for (int32_t v = 0; v < 2; ++v) {
      if (hasView[v] && GetHorizontalDistance(group.centre, views[v]) < reach) nearView = true;
    }
    for (int32_t i = 0; group.firstEntry != nullptr && i < group.entryCount; ++i) {
      StageObjectEntry& part = group.firstEntry[i];
      // A farCollision of 1 or more keeps a part's collision at any distance, while a part without
      // a definition is treated like one with 0.
      const bool farOff = !nearView && (part.definition == nullptr || part.definition->farCollision < 1);
      if ((part.flags & kStagePartNoCollision) != 0 || farOff) {
        // Dynamic parts are left as they are, even with the no-collision flag set.
        if (part.collisionKind != kStagePartCollisionDynamic) services.releasePartCollision(&part);
      } else {
        services.createPartCollision(&part);
      }
    }
    services.applyObjectFlagDesign(&group);
  }
}

namespace {

// What the views kept of the last frames: their chains, the parts they
// submitted and their counters.
void ClearViewRecords(StageObjectDrawLists* lists) {
  if (lists == nullptr) return;
  for (int32_t v = 0; v < kStageDrawViews; ++v) {
    StageVisibleChain& chain = lists->visible[v];
    chain.head = -1;
    for (int32_t n = 0; chain.next != nullptr && n < chain.capacity; ++n) chain.next[n] = -1;
    // Cleared over the whole capacity, not just the submitted count, so that no part pointer
    // remains from an earlier, fuller frame.
    for (uint32_t n = 0; lists->submitted[v] != nullptr && n < lists->submittedCapacity; ++n) {
      lists->submitted[v][n] = nullptr;
    }
    lists->submittedCount[v] = 0;
    lists->viewItems[v] = 0;
  }
  lists->frameItems = 0;
  lists->setItems = 0;
  lists->reportedParts = 0;
  lists->shadowItems = 0;
}

}  // namespace

void UpdateStageObjectViews(StageObjectSet* set) {
  if (set == nullptr) return;
  const StageServices& services = GetStageServices();
  const float bias = GetStageDrawBias();
  for (int32_t view = 0; view < kStageDrawViews; ++view) {
    if (!IsRenderKindEnabled(view)) continue;
    // The camera is asked for once the view has a part to classify.
    const hxgl::S_CAMERA* camera = nullptr;
    // Kept apart from the pointer because null is a possible answer; testing the camera instead
    // would ask again for every part.
    bool asked = false;
    ForEachStageObjectPart(set, [&](StageObjectEntry* part) {
      if (part->draw == nullptr) return;
      if (!asked) {
        camera = services.viewCamera(view);
        asked = true;
      }
      float distance = FLT_MAX;
      if (camera != nullptr) {
        const float dx = part->centre.x - camera->eye.x;
        const float dy = part->centre.y - camera->eye.y;
        const float dz = part->centre.z - camera->eye.z;
        distance = std::sqrt(dx * dx + dy * dy + dz * dz);
      }
      ClassifyObjectVisibility(set, part, view, distance, bias);
    });
  }
  UpdateObjectLevelOfDetail(set);
}

void ResetStageObjectSet(StageObjectSet* set) {
  if (set == nullptr) return;
  // The cloth objects first: a part's index would name a reset object.
  ForEachStageObjectPart(set, [set](StageObjectEntry* part) { ReleaseEntryClothObject(set, part); });
  if (StageModelObjectPools* pools = set->modelObjects) {
    for (int32_t i = 0; pools->models != nullptr && i < kStageModelObjectCount; ++i) {
      ResetStageModelObject(&pools->models[i]);
    }
    for (int32_t i = 0; pools->cloths != nullptr && i < kStageClothObjectCount; ++i) {
      ReleaseStageClothObject(&pools->cloths[i]);
    }
  }
  ClearViewRecords(set->drawLists);
  GetStageServices().restartGimmicks();
  // Below 0 so that the pass gets through its timer test now; it then sets the timer to 1 second
  // itself.
  set->lodTimer = -1.0f;
  UpdateObjectLevelOfDetail(set);
}

bool ResetObjectSetDefaults(StageObjectSet* set) {
  if (set == nullptr) return false;
  // Must come first, since the depth keys and the hidden test below both work from these
  // distances.
  InitStageObjectSetDistances(set);
  // The lists stay; their depth keys follow the new distances.
  SetStageObjectDrawListDepths(set);
  ForEachStageObjectPart(set, [set](StageObjectEntry* part) {
    // A part without a draw state has nothing to clear here but still goes through the hidden test
    // below.
    if (StagePartDraw* draw = part->draw) {
      for (int32_t v = 0; v < kStageDrawViews; ++v) {
        draw->viewState[v] = 0;
        draw->viewDistance[v] = 0.0f;
      }
      draw->beyondCheck = 0;
    }
    // The same rule the load hid the part by, on the new distances; a part
    // hidden for another reason (its source, its gimmick) stays hidden.
    if (IsStagePartClassHidden(set, part->definition)) part->flags |= kStagePartHidden;
  });
  return true;
}
