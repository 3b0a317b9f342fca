/*
 * Plays the event scene's timed effect requests on a model held by an actor, ends them again, and
 * keeps a table of event weapons by holder and variant. A request leaves the timed list for the
 * running list when it is started, and the stop pass looks in the running list alone. The weapon
 * table is shared by the whole process, and its setter and getters reach it through one bounds
 * check.
 */
#include "game/event/demo/demo_event_effects.h"

#include "engine/core/math/matrix44.h"
#include "engine/core/math/quaternion.h"
#include "game/event/demo/demo_actor_queries.h"
#include "game/event/demo/demo_entry_play.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_track_records.h"

namespace {

constexpr int32_t kEventTrackTimed = 2;
constexpr int32_t kEventTrackStarted = 1;

DemoEventWeapon g_eventWeapons[kDemoActorSlots][kDemoEventWeaponVariants];

int32_t EventTrackEffectId(const DemoEffectTrack& track) { return kDemoEffectIdBase + track.effectNumber; }

// Rows count from the first event actor index: with 300 as the first, holder 302 in variant 3 is
// row 2, column 3. The range tests keep the subtraction from going negative.
DemoEventWeapon* EventWeaponEntry(int32_t holder, int32_t variant) {
  if (!IsDemoActorIndex(holder) || variant < 0 || variant >= kDemoEventWeaponVariants) return nullptr;
  return &g_eventWeapons[holder - kDemoActorIndexFirst][variant];
}

}  // namespace

void PlayDemoEventEffectsOnModel(DemoEventObjectList* list, int32_t holder, CActModelObjectBase* drawObject) {
  if (list == nullptr || drawObject == nullptr) return;
  const DemoServices& services = GetDemoServices();
  const int32_t count = CountListEntries(list->timed);
  for (int32_t n = 0; n < count; ++n) {
    DemoEffectTrack* track = list->timed[n];
    if (track->targetIndex != holder || track->state != kEventTrackTimed) continue;
    const int32_t id = EventTrackEffectId(*track);
    // A track skipped here is not started and stays in the timed list.
    if (id > kDemoEffectIdLast || track->attachGroup < 1 || track->attachPoint < 1) continue;
    hxgl::S_VECTOR4 rotation;
    hxgl::QuatFromEuler(&rotation, &track->angles);
    hxgl::S_MATRIX44 placement;
    hxgl::MatrixFromScaleQuatTrans(&placement, &track->scale, &rotation, &track->position);
    const int32_t handle = services.playEffectOnModel(drawObject, id, track->attachGroup, placement, 1.0f);
    // On -1 the track keeps the handle it had. The start below runs either way, so a failed play
    // is not tried again.
    if (handle != -1) {
      track->effectHandle = handle;
      services.advanceEffect(handle, track->advanceFrames);
    }
    StartDemoEventObject(list, n);
  }
}

void StopDemoEventEffectsOfOwner(DemoEventObjectList* list, int32_t holder) {
  if (list == nullptr) return;
  const int32_t count = CountListEntries(list->running);
  for (int32_t n = 0; n < count; ++n) {
    DemoEffectTrack* track = list->running[n];
    if (track->targetIndex != holder || track->state != kEventTrackStarted) continue;
    // Passing true ends the effect at once; the release of an entry passes false instead.
    if (EventTrackEffectId(*track) <= kDemoEffectIdLast) EndDemoEffect(track, true);
  }
}

bool SetEventWeapon(int32_t holder, int32_t variant, int32_t weaponId, int32_t node) {
  DemoEventWeapon* entry = EventWeaponEntry(holder, variant);
  if (entry == nullptr) return false;
  entry->weaponId = weaponId;
  entry->node = node;
  return true;
}

void ClearEventWeapons() {
  for (auto& holder : g_eventWeapons) {
    for (DemoEventWeapon& weapon : holder) weapon = DemoEventWeapon{};
  }
}

void PrepareEventWeapon(int32_t, int32_t) {}

// A result of -1 stands both for no weapon named and for a holder or variant out of range.
int32_t GetEventWeaponId(int32_t holder, int32_t variant) {
  const DemoEventWeapon* entry = EventWeaponEntry(holder, variant);
  return entry != nullptr ? entry->weaponId : -1;
}

int32_t GetEventWeaponNode(int32_t holder, int32_t variant) {
  const DemoEventWeapon* entry = EventWeaponEntry(holder, variant);
  return entry != nullptr ? entry->node : -1;
}
