/*
 * Readies a demo entry for play and binds its tracks to the actors and objects they will drive.
 * StartDemoEntry resets the timing, evaluates the view placement at position 0, then takes the
 * actors, both object tables and the effects in that order, because an effect track looks up its
 * target among the others. Actor tracks drop motions left from an earlier play before they are
 * bound. What gets bound is entered in the event scene's shared tables, which the stopping code
 * later empties.
 */
#include "game/event/demo/demo_entry_start.h"

#include "engine/core/math/math_constants.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_tracks.h"
#include "game/render/frame/render_frame_services.h"

namespace {

// Gives an unattached object track a code when it has none, then enters it
// in the prop table and puts its actor in place.
void StartObjectTrack(DemoObjectTrack* track, const DemoCurveTable* curves, bool attachedTest, DemoPropTable* props,
                      IDemoEntryHost* host) {
  // The reset comes first because attached tracks need it too; those of the first table then leave
  // without a prop. The second table passes false for `attachedTest`, so its tracks are entered
  // even when attached.
  ResetDemoObjectTrack(track, curves, host);
  if (attachedTest && track->attached != 0) return;
  InsertDemoProp(GetDemoObjectCode(track, host), props, track, host);
}

// The object code of object track `index` of a table (taken now when it
// has none); false for an index outside the table.
bool ObjectTarget(DemoObjectTrack* table, uint32_t count, int32_t index, IDemoEntryHost* host, int32_t* code) {
  // The sign is tested before the cast, since -1 as unsigned would be a huge index. On false,
  // `code` keeps its old value.
  if (table == nullptr || index < 0 || static_cast<uint32_t>(index) >= count) return false;
  *code = GetDemoObjectCode(&table[index], host);
  return true;
}

void StartEffectTrack(DemoSceneEntry* entry, DemoEffectTrack* effect, IDemoEntryHost* host) {
  switch (effect->kind) {
    case 1:
    case 2:
      // A negative attach code skips the search but not the registration below; targetIndex then
      // stays as it was.
      if (effect->attachCode < 0) break;
      // The loop does not stop at a match: with two tracks of the same actorKey, both get an index
      // and the later one becomes the target.
      for (uint32_t a = 0; a < entry->actorCount; ++a) {
        DemoActorTrack* actor = &entry->actors[a];
        if (actor->actorKey == effect->attachCode) effect->targetIndex = AssignDemoActorIndex(actor, host);
      }
      break;
    // Kind 3 takes its index into the first object table from modelId, kind 4 its index into the
    // second from characterCode.
    case 3:
      ObjectTarget(entry->objects, entry->objectCount, effect->modelId, host, &effect->targetIndex);
      break;
    case 4:
      ObjectTarget(entry->secondObjects, entry->secondObjectCount, effect->characterCode, host,
                   &effect->targetIndex);
      break;
    default:
      return;  // placed and looping effects play by themselves
  }
  RegisterDemoEventObject(DemoSceneEventObjects(), effect);
}

}  // namespace

int32_t AssignDemoActorIndex(DemoActorTrack* track, IDemoEntryHost* host) {
  // A track that came with its own index keeps it.
  if (track->head.actorIndex == -1) (void)BindDemoActorIndex(&track->head, host);
  return track->head.actorIndex;
}

void ReleaseDemoActorMotions(DemoActorTrack* track, IDemoEntryHost* host) {
  if (track == nullptr) return;
  // Without a host nothing is released, yet the fields below are still cleared. Clearing them
  // keeps a second call, such as a start after a stop, from releasing the same motion twice.
  if (host != nullptr) {
    if (track->head.heldMotion != nullptr) host->ReleaseMotion(track->head.heldMotion);
    if (track->currentMotionId >= 0) host->QueueReleaseA(track->currentMotionId);
    if (track->previousMotionId >= 0) host->QueueReleaseA(track->previousMotionId);
  }
  track->head.heldMotion = nullptr;
  track->currentMotionId = -1;
  track->previousMotionId = -1;
  track->releaseMotionId = -1;
}

bool StartDemoEntry(DemoSceneEntry* entry, IDemoEntryHost* host) {
  if (entry == nullptr || host == nullptr) return true;
  entry->endPosition = entry->length;
  entry->endFade = 1.0f;
  entry->voiceCounter = 0;
  UpdateDemoViewTrack(entry, 0.0f, 2.0f, host);
  GetDemoServices().refreshArmyUnitsForEvent();

  for (uint32_t i = 0; entry->cameraMotions != nullptr && i < entry->cameraMotionCount; ++i) {
    entry->cameraMotions[i].currentKey = 0;
    entry->cameraMotions[i].currentMotionId = -1;
  }
  for (uint32_t i = 0; entry->actors != nullptr && i < entry->actorCount; ++i) {
    DemoActorTrack* track = &entry->actors[i];
    // A track whose row is outside the character table is passed over whole: no motion release, no
    // index, no registration.
    if (track->head.characterRow < 0 || track->head.characterRow >= kDemoCharacterRowCount) continue;
    ReleaseDemoActorMotions(track, host);
    AssignDemoActorIndex(track, host);
    if (DemoActorTable* table = DemoSceneActorTable()) {
      RegisterDemoActor(track->head.actorIndex, table, track->head.listKind, &track->head);
    }
  }
  DemoPropTable* props = DemoScenePropTable();
  for (uint32_t i = 0; entry->objects != nullptr && i < entry->objectCount; ++i) {
    StartObjectTrack(&entry->objects[i], &entry->curves, true, props, host);
  }
  for (uint32_t i = 0; entry->secondObjects != nullptr && i < entry->secondObjectCount; ++i) {
    StartObjectTrack(&entry->secondObjects[i], &entry->curves, false, props, host);
  }
  for (uint32_t i = 0; entry->effects != nullptr && i < entry->effectCount; ++i) {
    StartEffectTrack(entry, &entry->effects[i], host);
  }
  for (uint32_t i = 0; entry->cameras != nullptr && i < entry->cameraCount; ++i) entry->cameras[i].currentKey = 0;
  for (uint32_t i = 0; entry->gimmicks != nullptr && i < entry->gimmickCount; ++i) {
    EnableDemoGimmickTrack(&entry->gimmicks[i], host);
  }
  ForceDemoPostEffectQuality();
  return true;
}

void EnableDemoGimmickTrack(DemoGimmickTrack* gimmick, IDemoEntryHost* host) {
  // A track turned away here is not marked enabled, and RestDemoGimmick goes by that mark when the
  // entry stops.
  if (gimmick == nullptr || host == nullptr || gimmick->stageObjectIndex < 0) return;
  if (gimmick->kind == 0) {
    host->ResetStageGimmick(gimmick->stageObjectIndex);
  } else if (gimmick->kind == 1) {
    host->ResetStageHeightObjects(gimmick->stageObjectIndex);
  }
  gimmick->enabled = 1;
}

void ForceDemoPostEffectQuality() {
  // Mode 1 is what RestoreDemoPostEffectQuality later looks for when it decides to put the quality
  // back.
  if (GetDemoServices().postEffectForced()) GetDemoServices().setPostEffectMode(1);
  GetDemoServices().setPostEffectQuality(GetRenderFrameServices().qualityValue(1, 0));
}

void UpdateDemoViewTrack(DemoSceneEntry* entry, float t, float s, IDemoEntryHost* host) {
  if (entry == nullptr) return;
  entry->placement = entry->secondMatrix;
  // With no key in the window these defaults stand: w = 1 picks up the translation of
  // secondMatrix, so a matrix moved to (10, 0, 5) gives exactly that place.
  hxgl::S_VECTOR4 position{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 angles{0.0f, 0.0f, 0.0f, 1.0f};
  const uint32_t rows = DemoRowCount(&entry->curves, 0);
  for (uint32_t l = 0; entry->viewPlacements != nullptr && l < entry->viewPlacementCount; ++l) {
    const DemoViewPlacementList& list = entry->viewPlacements[l];
    for (uint32_t k = 0; list.keys != nullptr && k < list.keyCount; ++k) {
      const DemoViewPlacementKey& key = list.keys[k];
      const float start = key.start;
      if (!IsInKeyWindow(start, key.end, t, s)) continue;
      // Curves are read from the key's own start: at t = 45 a key starting at 30 is sampled at 15.
      // A later key in the window overwrites all six channels.
      const float time = t - start;
      position.x = DemoChannel(&entry->curves, rows, key.values[0], time, 0.0f);
      position.y = DemoChannel(&entry->curves, rows, key.values[1], time, 0.0f);
      position.z = DemoChannel(&entry->curves, rows, key.values[2], time, 0.0f);
      // The angle channels hold degrees: 90 becomes about 1.571 radians.
      angles.x = DemoChannel(&entry->curves, rows, key.values[3], time, 0.0f) * hxgl::kDegToRad;
      angles.y = DemoChannel(&entry->curves, rows, key.values[4], time, 0.0f) * hxgl::kDegToRad;
      angles.z = DemoChannel(&entry->curves, rows, key.values[5], time, 0.0f) * hxgl::kDegToRad;
    }
  }
  hxgl::S_VECTOR4 translation;
  hxgl::Vec4Transform(&translation, &entry->secondMatrix, &position);
  MakeEulerRotationMatrix(&entry->placement, &angles);
  // Written after the rotation is built, so that step cannot replace the translation.
  entry->placement.m[3][0] = translation.x;
  entry->placement.m[3][1] = translation.y;
  entry->placement.m[3][2] = translation.z;
  entry->placement.m[3][3] = 1.0f;
  if (host != nullptr) {
    const hxgl::S_VECTOR4 at{translation.x, translation.y, translation.z, 1.0f};
    GetDemoServices().updateEventView(0, at, 0.0f);
  }
}

void InsertDemoProp(int32_t code, DemoPropTable* table, DemoObjectTrack* track, IDemoEntryHost* host) {
  if (track == nullptr) return;
  // A full list keeps the reference, and the object is placed all the same.
  if (RegisterDemoProp(table, code, track)) PlaceDemoObject(track, host);
}

void PlaceDemoObject(DemoObjectTrack* track, IDemoEntryHost* host) {
  if (track == nullptr || host == nullptr) return;
  hxgl::S_VECTOR4 position;
  hxgl::S_VECTOR4 angles;
  ComputeDemoWorldPlacement(track->parentMatrix, track->localPosition, track->localAngles, false, &position, &angles);
  // The actor is named by the track's own actorCode, not by the code given to InsertDemoProp, and
  // takes only the y angle; the other two are dropped.
  host->PlaceActor(track->actorCode, position, angles.y);
}
