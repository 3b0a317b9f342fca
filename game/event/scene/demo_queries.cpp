/*
 * Answers the game's questions about the demo event scene and the realm event player from their
 * global objects, and passes requests on to them. The state queries read through two small helpers
 * that also cover a missing object, and the camera queries share one that yields an entry just
 * while it is shown. A scene reload starts as a flag on the scene, is taken under the scene's lock
 * and becomes a job on background reader 0. DemoReloadPhase guards that path: a reload starts from
 * 0, runs under 1 and is reported finished as 2.
 */
#include "game/event/scene/demo_queries.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/app/shell_statics.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_values.h"  // InRange
#include "game/battle/mode/game_mode_state.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/character_record.h"
#include "game/data/state/content_availability.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/event/demo/demo_accessors.h"
#include "game/event/demo/demo_correction.h"
#include "game/event/demo/demo_entry_host.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_lighting_apply.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_resource_load_job.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/event/demo/demo_scene_play.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/realm/realm_event_cast.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_lookups.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_steps.h"
#include "game/event/scene/demo_loading.h"

namespace {

constexpr int32_t kRealmEventTalkClosing = 10;
constexpr int32_t kRealmEventStarting = 0;
constexpr int32_t kCastWalking = 1;
constexpr uint32_t kModeEntryRefused = 0x40000 | 0x20000 | kModeDemoRefused;
constexpr uint32_t kDemoReloadPriority = 32;
// Demos 19..26 play on their own stage set, lit by its lights.
constexpr int32_t kOwnStageDemoFirst = 19;
constexpr int32_t kOwnStageDemoLast = 26;
// An exclusive bound: officer 99 still wears the person's own costume, officer 100 does not.
constexpr int32_t kOfficerCostumeLimit = 100;
// The neutral answers of the camera's motion view.
constexpr float kNeutralCameraBlend = 0.86f;
constexpr float kCameraBlendTarget = 1.13f;
constexpr float kNeutralMotionValueA = 64.0f;
constexpr float kNeutralMotionValueB = 80000.0f;
// The officer side query: the cast slot it asks about, the armies it
// reads and the second flag word's bits that pass an army over.
constexpr int32_t kDemoSideOfficerSlot = 1;
constexpr int32_t kDemoSideArmies = 100;
constexpr uint32_t kDemoSideArmySkipFlags = 0x400u | 0x2u;

// A missing player reads as idle, so the state tests below need no null check, and a state other
// than idle proves that gDemoRequest exists.
int32_t RealmState() { return gDemoRequest != nullptr ? gDemoRequest->state : kRealmEventIdle; }

int32_t SceneState() { return gDemoEventScene != nullptr ? gDemoEventScene->state : kDemoSceneNotSetUp; }

// The current entry while the scene plays or asks to skip; null otherwise.
const DemoSceneEntry* ShownEntry() {
  // The running test comes first, so the two state questions are asked just for a running scene.
  // The result can still be null when that scene has no current entry, which is why callers test
  // it.
  if (!IsDemoSceneRunning(gDemoEventScene) || !(IsDemoScenePlaying() || IsDemoSkipQuestionOpen())) return nullptr;
  return DemoSceneCurrentEntry(gDemoEventScene);
}

}  // namespace

// ------------------------------------------------- the realm event player

bool IsRealmEventActive() {
  const int32_t state = RealmState();
  return state != kRealmEventIdle && state != kRealmEventBetweenScenes;
}

void RequestRealmEventScene(int32_t scene) {
  if (gDemoRequest == nullptr) return;
  // The index is kept even without a current record; only the reset of the play state needs one.
  gDemoRequest->requestedScene = scene;
  if (gDemoRequest->current != nullptr) gDemoRequest->current->playState = kEventPlayNotStarted;
}

bool IsRealmEventMessageMode() {
  const int32_t state = RealmState();
  return state == kRealmEventPlaying || state == kRealmEventChoosing || state == kRealmEventTalkClosing;
}

bool IsDemoType12OrKind014() {
  const int32_t scene = SceneState();
  if (scene == kDemoSceneRequested || scene == kDemoScenePreparing) return true;
  const int32_t realm = RealmState();
  return realm == kRealmEventStarting || realm == kRealmEventRequested || realm == kRealmEventWaitFirstCast;
}

// The opposite of the start-up test above, not a test for kRealmEventIdle: a realm event that is
// already playing gives true here too, as long as the event scene is not requested or preparing.
bool IsRealmEventIdle() { return !IsDemoType12OrKind014(); }

int32_t GetRealmEventMusic() {
  if (gDemoRequest == nullptr || !InRange(gDemoRequest->currentScene, 0, kRealmEventSceneCount - 1)) return -1;
  const RealmEventSceneEntry* entry = GetRealmEventScene(gDemoRequest, gDemoRequest->currentScene);
  return entry != nullptr ? entry->music : -1;
}

bool IsRealmEventOver() {
  if (gDemoRequest == nullptr) return false;
  const RealmEventRecord* record = gDemoRequest->current;
  return record == nullptr || record->playState == kEventPlayEnded;
}

bool GetCastWalkFacing(int32_t position, float* facing) {
  return GetCastWalkFacingInState(position, kCastWalking, facing);
}

void ReleaseRealmEventLight(DemoRequest* request) {
  if (request == nullptr) return;
  // The false selects the event's slot flags; ResetDemoRegistryAndLoader passes true for the
  // demo's. A missing loader skips this step alone: the light slot and the faces are still given
  // up.
  if (CharaRscLoader* loader = GetCharaRscLoader()) ClearCharaRscSlotFlags(loader, false);
  // The light manager keeps no slot pool for the event's talk light yet:
  // the slot is only forgotten.
  request->lightSlot = -1;
  DropRealmEventFaces(gRealmEventFaceHolder);
}

// ----------------------------------------------------- the event scene's control

bool RequestDemoEntryIfAllowed(int32_t demoId) {
  // The result tells that the scene was asked, not what RequestDemoEntry made of the id.
  if (gDemoEventScene == nullptr || TestGameModeFlags(kModeEntryRefused, 0)) return false;
  RequestDemoEntry(gDemoEventScene, demoId);
  return true;
}

void InitDemoSceneLists(int32_t (&block)[kDemoListBlockWords]) {
  // One pointer runs through the whole block, so the order of the loops is the layout: record r of
  // the first list starts at word 1 + 9r, record r of the second at 973 + 5r, and the tail at word
  // 1173 of 1412.
  int32_t* word = block;
  *word++ = 0;
  for (int32_t r = 0; r < kDemoListRecordsA; ++r) {
    for (int32_t w = 0; w < kDemoListRecordAWords; ++w) *word++ = w < 6 ? -1 : 0;
  }
  for (int32_t r = 0; r < kDemoListRecordsB; ++r) {
    *word++ = -1;
    *word++ = -1;
    *word++ = 850;
    *word++ = 0;
    *word++ = 0;
  }
  // Fills from wherever the pointer stopped, so the writes per record above must match the record
  // sizes in the header, or the tail starts at the wrong word.
  std::fill(word, block + kDemoListBlockWords, -1);
}

void KickDemoSceneReads() {
  DemoEventScene* scene = gDemoEventScene;
  if (!IsDemoSceneRunning(gDemoEventScene)) return;
  DemoSceneEntry* entry = DemoSceneCurrentEntry(scene);
  // An entry past its preparing state is still served when DemoResourcesWanted is set.
  if (entry != nullptr && (scene->state == kDemoScenePreparing || DemoResourcesWanted.load() != 0)) {
    (void)KickDemoEntryLoad(entry);
  }
  // Reached without a current entry as well, since a reload sets the entry index anew.
  KickDemoSceneReload(scene);
}

void KickDemoSceneReload(DemoEventScene* scene) {
  if (scene == nullptr) return;
  bool reload = false;
  {
    // Reading and clearing under one hold means a request set in between cannot be lost. The lock
    // is let go before the reader is asked.
    LockOrGlobalScope hold(scene->lock);
    reload = scene->loadRequest != 0;
    scene->loadRequest = 0;
  }
  // The flag is already cleared at this point, so a request that meets a running or queued reload
  // starts no second one and is not kept.
  if (!reload || DemoReloadPhase != 0 || HasBackReadRequest(0, ReloadDemoSceneJob)) return;
  // The cut back to entry 0 comes before the id test, so it stays in force even when the demo id
  // is out of range and no job is queued.
  scene->entryCount = 1;
  scene->currentEntry = 0;
  scene->loadIndex = 0;
  if (!IsPerDemoId(scene->entryDemoIds[0])) return;
  // Must be set before the job is queued: the job runs on another thread and reads the entry anew
  // only while the phase is 1, otherwise it tears every entry down. If queueing fails it has to
  // return to 0, or the retry would stop at the phase test above.
  DemoReloadPhase = 1;
  if (!RequestBackRead(0, ReloadDemoSceneJob, ReloadDemoSceneDone, kDemoReloadPriority)) {
    // No slot was free: the reload is asked for again on the next frame.
    DemoReloadPhase = 0;
    SetDemoSceneLoadRequest(scene, 1);
  }
}

void RestartDemoPlayers() {
  if (DemoEventScene* scene = gDemoEventScene; IsDemoSceneRunning(scene)) RestartDemoScene(scene);
  if (IsRealmEventActive()) (void)StartRealmEventScene(gDemoRequest);
}

void ReloadDemoSceneDone(uint32_t code, uint32_t) {
  // Any other code leaves the phase and the queued job as they are.
  if (code != kBackReadDone) return;
  DemoReloadPhase = 2;
  if (ActorManager* manager = GetActorManager()) UpdateActorShaderParams(&manager->drawSet);
  // While the job still stands in the reader, HasBackReadRequest would keep KickDemoSceneReload
  // from starting another reload.
  CancelBackRead(0, ReloadDemoSceneJob);
}

void OnDemoWindowEvent() {
  if (gDemoEventScene != nullptr) RequestDemoSkip(gDemoEventScene);
}

void RequestDemoSkip(DemoEventScene* scene) {
  // Once the state has moved to the skip question this test fails, so a repeated window event does
  // not open the question or pause the sounds again.
  if (scene == nullptr || scene->state != kDemoScenePlaying || scene->skipOff != 0) return;
  GetDemoServices().openSkipQuestion();
  PauseDemoSounds();
  scene->state = kDemoSceneSkipQuestion;
}

// --------------------------------------------------------------- scene queries

int32_t GetDemoEventKeyIndex() {
  // Unlike the light block, the key index is not given while the skip question is open.
  if (SceneState() != kDemoScenePlaying) return -1;
  return DemoCameraMotionKeyIndex(DemoSceneCurrentEntry(gDemoEventScene));
}

bool IsDemoSceneKind8To12() { return InRange(SceneState(), kDemoSceneEntryEnded, kDemoSceneEnd); }

const uint8_t* GetDemoSceneLightBlock() {
  const int32_t state = SceneState();
  if (state != kDemoScenePlaying && state != kDemoSceneSkipQuestion) return nullptr;
  const DemoSceneEntry* entry = DemoSceneCurrentEntry(gDemoEventScene);
  // Both ends count: demos 19 and 26 give null, demo 27 gives its entry's block.
  if (entry == nullptr || InRange(DemoSceneCurrentDemoId(gDemoEventScene), kOwnStageDemoFirst, kOwnStageDemoLast)) {
    return nullptr;
  }
  return entry->lightBlock;
}

void GetDemoScenePosition(hxgl::S_VECTOR4* out) {
  const DemoSceneEntry* entry = DemoSceneCurrentEntry(gDemoEventScene);
  if (entry == nullptr || out == nullptr) return;
  // Row 3 of the matrix holds the translation. No scene state is tested, so any current entry
  // answers, shown or not.
  const float(&row)[4] = entry->placement.m[3];
  *out = hxgl::S_VECTOR4{row[0], row[1], row[2], row[3]};
}

void GetDemoSceneViewAngles(hxgl::S_VECTOR4* out) {
  const DemoSceneEntry* entry = DemoSceneCurrentEntry(gDemoEventScene);
  if (entry == nullptr || out == nullptr) return;
  hxgl::MatrixToEuler(out, &entry->placement);
}

bool IsDemoOfficerSideActive() {
  const int32_t officer = GetDemoCastOfficer(kDemoSideOfficerSlot);
  if (!IsOfficer(officer)) return false;
  const int32_t row = GetRootOfficerCharacter(officer);
  // Without a character row the officer leads no army; armies without a
  // master (row -1) are not the officer's.
  const BattleDataBlock* block = GetBattleDataBlock();
  if (row < 0 || block == nullptr) return true;
  for (int32_t i = 0; i < kDemoSideArmies; ++i) {
    const BattleArmyRecord& army = block->armies[i];
    // The field test has to pass before army.side is used as an index below, since it also limits
    // the side to 0 or 1.
    if (!IsArmyOnField(army) || (army.flagsB & kDemoSideArmySkipFlags) != 0 || army.masterRow != row) continue;
    // The first match decides: if the officer leads armies 3 and 40, only the side of army 3 is
    // looked at.
    return block->sides[army.side].controlFlag != 0;
  }
  return true;
}

int32_t GetDemoActorCostume(int32_t row, int32_t actorIndex) {
  const CharacterRecord* record = GetCharacterRecord(GetCharacterTable(), row);
  const bool ownCostume = row == kPlayerCharacterRowA || row == kPlayerCharacterRowB ||
                          (record != nullptr && InRange(record->officer, 0, kOfficerCostumeLimit - 1));
  if (ownCostume) return GetAvailableCostume(record);
  const DemoActorTable* table = DemoSceneActorTable();
  if (table == nullptr || !InRange(actorIndex, kDemoActorIndexFirst, kDemoActorIndexLast)) return 0;
  // The table starts at the first valid actor index, so that index is element 0.
  const DemoActorHead* head = table->byIndex[actorIndex - kDemoActorIndexFirst];
  return head != nullptr ? head->costume : 0;
}

int32_t GetDemoActorCode() {
  DemoActorTable* table = DemoSceneActorTable();
  DemoActorHead* player = table != nullptr ? table->player : nullptr;
  if (player == nullptr) return 0;
  // Not a pure read: the player's index is bound here on first use.
  const int32_t index = BindDemoActorIndex(player, GetDemoEntryHost());
  return InRange(index, kDemoActorIndexFirst, kDemoActorIndexLast) ? index : 0;
}

float GetDemoSceneHeightCorrection() { return ShownEntry() != nullptr ? DemoCurrentHeightCorrection() : 0.0f; }

float GetDemoSceneCameraBlend() {
  const DemoSceneEntry* entry = ShownEntry();
  // A negative camera value counts as none set.
  if (entry == nullptr || entry->cameraValue < 0.0f) return kNeutralCameraBlend;
  const float w = DemoLightingWeight(entry);
  // The weight moves the result from 1.13 at 0 to the entry's own value at 1: a value of 0.93 at
  // weight 0.5 gives 0.465 + 0.565 = 1.03.
  return entry->cameraValue * w + (1.0f - w) * kCameraBlendTarget;
}

float GetDemoSceneMotionValueB() {
  const DemoSceneEntry* entry = ShownEntry();
  // Only the neutral value is scaled here: at a resolution scale of 0.5 it is 40,000, while an
  // entry's value is returned as stored.
  return entry != nullptr ? entry->motionValueB : kNeutralMotionValueB * GetResolutionScale();
}

float GetDemoSceneMotionValueA() {
  const DemoSceneEntry* entry = ShownEntry();
  return entry != nullptr ? entry->motionValueA : kNeutralMotionValueA;
}

int32_t GetDemoSceneCameraMotionKind() {
  const DemoSceneEntry* entry = ShownEntry();
  // The id tested is the last one requested, not one read from the entry.
  if (entry == nullptr || DemoRequestedDemoId > kLastDemoId || entry->cameraMotion == nullptr) return -1;
  return 3;
}

bool IsDemoSceneCharacter(int32_t row) {
  // Does not go through ShownEntry, so a running scene that is still preparing its entry can
  // answer too.
  if (!IsDemoSceneRunning(gDemoEventScene) || !TestGameModeFlags(kModeDemoPlaying, 0)) return false;
  if (DemoRequestedDemoId > kLastDemoId) return false;
  return IsDemoEntryCharacter(DemoSceneCurrentEntry(gDemoEventScene), row);
}
