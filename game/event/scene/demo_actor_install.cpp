#include "game/event/scene/demo_actor_install.h"

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/actor/core/actor_services.h"
#include "game/event/demo/demo_accessors.h"
#include "game/event/demo/demo_actor_queries.h"
#include "game/event/demo/demo_event_effects.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_object_tables.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_track_records.h"
#include "game/event/realm/realm_cast_queries.h"
#include "game/event/realm/realm_event_faces.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/scene/demo_queries.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_services.h"

namespace {

// GetDemoSceneCameraMotionKind's answer while the entry's camera plays.
constexpr int32_t kDemoEventCameraKind = 3;

ActorServices g_actor;
ViewServices g_view;
StageServices g_stage;
GimmickServices g_gimmick;

// ------------------------------------------------------------ the actors

int32_t EventActorCode(int32_t index) { return GetDemoActorEntryIndex(DemoSceneActorTable(), index); }

bool EventActorCostume(int32_t index, int32_t* costume) {
  return GetDemoActorEntryCostume(DemoSceneActorTable(), index, costume);
}

// The talk word is the entry's list kind: the realm event's members (list
// kind 1) are the ones that talk.
int32_t EventActorCharacter(int32_t index, int32_t* talkWord) {
  const DemoActorHead* head = FindDemoActorEntry(DemoSceneActorTable(), index);
  *talkWord = head != nullptr ? head->listKind : 0;
  return head != nullptr ? head->characterRow : -1;
}

// A cast member talks in either talk state: still (1) before its words
// show, talking (2), the talk's second stage, while they do.
bool EventActorTalks(int32_t index) { return IsCastTalking(index) || IsCastStill(index); }

int32_t EventSceneState() { return gDemoEventScene != nullptr ? gDemoEventScene->state : kDemoSceneNotSetUp; }

// The scene state while an event-scene mode flag is up; -1 otherwise, so
// that only a playing scene (6) or its open skip question (7) reads as one.
int32_t DemoEventType() {
  if (IsDemoScenePlaying()) return kDemoScenePlaying;
  if (IsDemoSkipQuestionOpen()) return kDemoSceneSkipQuestion;
  return -1;
}

int32_t DemoRequestKind() { return gDemoRequest != nullptr ? gDemoRequest->state : kRealmEventIdle; }

bool DemoMessageShown() {
  return gDemoRequest != nullptr && gDemoRequest->current != nullptr && gDemoRequest->current->talk.shown != 0;
}

// A realm event hides the members its visibility pass found unseen.
bool EventHidesActor(int32_t index) {
  return IsCastUnseen(gDemoRequest != nullptr ? gDemoRequest->current : nullptr, index);
}

// The event effects of the playing entry's event-object lists.
void PlayEventEffectsOnModel(int32_t holder, CActModelObjectBase* drawObject) {
  PlayDemoEventEffectsOnModel(DemoSceneEventObjects(), holder, drawObject);
}

void StopEventEffectsOfOwner(int32_t holder) { StopDemoEventEffectsOfOwner(DemoSceneEventObjects(), holder); }

// The face clock itself: the motion modules turn it into the faces' time.
bool DemoTalkClock(float* clock) {
  if (gRealmEventFaceHolder == nullptr) return false;
  *clock = gRealmEventFaceHolder->timer;
  return true;
}

hxgl::S_VECTOR4 DemoActorPosition(int32_t index) { return GetDemoActorPosition(DemoSceneActorTable(), index); }

hxgl::S_VECTOR4 DemoActorRotation(int32_t index) { return GetDemoActorRotation(DemoSceneActorTable(), index); }

// ------------------------------------------------------------- the views

bool DemoLeadActor(hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) {
  const DemoActorTable* table = DemoSceneActorTable();
  if (table == nullptr || table->player == nullptr) return false;
  *position = GetDemoPlayerPosition(table);
  *rotation = GetDemoPlayerRotation(table);
  return true;
}

bool DemoEventType6Or7() { return IsDemoScenePlaying() || IsDemoSkipQuestionOpen(); }

void DemoEventAnchor(hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) {
  GetDemoScenePosition(position);
  GetDemoSceneViewAngles(rotation);
}

// The current entry's camera motion while the scene plays it: the track,
// the step the motion view advances by, and the entry's placement.
bool DemoEventCameraEntry(DemoEventCamera* out) {
  if (GetDemoSceneCameraMotionKind() != kDemoEventCameraKind) return false;
  const void* motion = GetDemoCurEntryCameraMotion();
  if (motion == nullptr) return false;
  out->track = static_cast<const hxgl::CMotionData2*>(motion);
  out->timeStep = GetDemoCurEntryFadedHalfStep();
  DemoEventAnchor(&out->anchorPosition, &out->anchorRotation);
  return true;
}

}  // namespace

void InstallDemoActorQueries() {
  g_actor = GetActorServices();
  g_actor.eventActorCode = &EventActorCode;
  g_actor.eventActorCostume = &EventActorCostume;
  g_actor.eventActorCharacter = &EventActorCharacter;
  g_actor.eventKind = &EventSceneState;
  g_actor.demoEventType = &DemoEventType;
  g_actor.demoRequestKind = &DemoRequestKind;
  g_actor.demoMessageShown = &DemoMessageShown;
  g_actor.isActorTalking = &IsCastTalking;
  g_actor.isEventActorTalking = &EventActorTalks;
  g_actor.isEventActorTalkSecondStage = &IsCastTalking;
  g_actor.eventActorTalkValue = &GetCastTalkValue;
  g_actor.eventHidesActor = &EventHidesActor;
  g_actor.isInEventSceneCast = &IsDemoSceneCharacter;
  g_actor.demoTalkClock = &DemoTalkClock;
  g_actor.demoActorPosition = &DemoActorPosition;
  g_actor.demoActorRotation = &DemoActorRotation;
  g_actor.eventObjectPosition = &GetEventObjectPosition;
  g_actor.eventObjectRotation = &GetEventObjectRotation;
  g_actor.setDemoActorHeadPosition = &SetDemoActorHeadPosition;
  g_actor.setDemoActorHeadAngles = &SetDemoActorHeadAngles;
  g_actor.isDemoActorPropShown = &IsDemoActorPropShown;
  g_actor.hideDemoActorProp = &HideDemoActorProp;
  g_actor.demoEntryStep = &GetDemoCurEntryFadedHalfStep;
  g_actor.prepareEventWeapon = &PrepareEventWeapon;
  g_actor.eventWeaponNode = &GetEventWeaponNode;
  g_actor.eventWeaponId = &GetEventWeaponId;
  g_actor.playEventEffectsOnModel = &PlayEventEffectsOnModel;
  g_actor.stopEventEffectsOfOwner = &StopEventEffectsOfOwner;
  InstallActorServices(&g_actor);

  g_view = GetViewServices();
  g_view.demoLeadActor = &DemoLeadActor;
  g_view.demoEventType6Or7 = &DemoEventType6Or7;
  g_view.demoEventCamera = &DemoEventCameraEntry;
  g_view.demoEventAnchor = &DemoEventAnchor;
  g_view.demoEventHeightOffset = &GetDemoSceneHeightCorrection;
  g_view.demoEventNear = &GetDemoSceneMotionValueA;
  g_view.demoEventFar = &GetDemoSceneMotionValueB;
  g_view.demoEventScale = &GetDemoSceneCameraBlend;
  InstallViewServices(&g_view);

  g_stage = GetStageServices();
  g_stage.isDemoEventType6 = &IsDemoScenePlaying;
  InstallStageServices(&g_stage);

  g_gimmick = GetGimmickServices();
  g_gimmick.isDemoEventType6 = &IsDemoScenePlaying;
  InstallGimmickServices(&g_gimmick);
}
