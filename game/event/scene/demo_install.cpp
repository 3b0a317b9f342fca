#include "game/event/scene/demo_install.h"

#include <cstdint>

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/model_object_release_queue.h"
#include "game/app/frame.h"
#include "game/app/mode_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/switch_table.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/realm_player_record.h"
#include "game/effect/effect_handles.h"
#include "game/effect/effect_operations.h"
#include "game/effect/effect_play.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "game/event/demo/demo_actor_queries.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_wrappers.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_services.h"
#include "game/event/scene/demo_actor_install.h"
#include "game/event/scene/demo_loading.h"
#include "game/event/scene/demo_objects.h"
#include "game/event/scene/demo_queries.h"
#include "game/event/scene/demo_release.h"
#include "game/event/scene/demo_system.h"
#include "game/render/posteffect/post_effect_settings.h"
#include "game/stage/gimmick/gimmick_water.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kDemoEventPlaying = 6;
constexpr int32_t kDemoEventSkipQuestion = 7;

ModeServices g_mode;
Effect::EffectServices g_effects;
BattleSceneServices g_battleScene;
BattleEventServices g_battleEvent;
HudServices g_hud;
StratagemServices g_stratagem;
UiServices g_ui;
RealmEventServices g_realm;
DemoServices g_demo;

// The demo's step of a frame, then the frame-rate switch a ready or ended
// entry waits for (states 3 and 9 move on only through it), then the reads
// its step asked for, on the thread that steps the scene.
void StepDemoSystem() {
  DemoSystem::Update();
  StepDemoFrameRate();
  KickDemoSceneReads();
}

bool DemoEventIsType(int32_t type) {
  if (type == kDemoEventPlaying) return IsDemoScenePlaying();
  if (type == kDemoEventSkipQuestion) return IsDemoSkipQuestionOpen();
  return false;
}

void StartDemoFade(int32_t seconds) {
  if (gDemoFade != nullptr) gDemoFade->Start(static_cast<float>(seconds));
}

bool StratagemSceneShowing() { return IsDemoScenePlaying() || IsDemoType12OrKind014(); }

int32_t RealmRecordState() {
  const RealmEventRecord* record = gDemoRequest != nullptr ? gDemoRequest->current : nullptr;
  return record != nullptr ? record->playState : -1;
}

// The running screen's message-owner record is its wait cursor's: closing
// it gives the owner it saved back to the screen.
WindowOpenRecord* FrameMessageOwner() {
  CFrame* frame = CurrentFrame();
  return frame != nullptr ? &frame->infoIndicator : nullptr;
}

bool FrameMessageOpen() {
  const CFrame* frame = CurrentFrame();
  return frame != nullptr && frame->IsMessageOpen();
}

// ------------------------------------------------------------- the effects

bool IsRootEffectLoaded(int32_t id) {
  const Effect::SEffectRoot* root = Effect::g_pEffectRoot;
  return root != nullptr && id >= 0 && id <= Effect::kMaxEffectId && root->resources.EffectDataTable[id] != nullptr;
}

int32_t HandleOf(const Effect::CNormalEffectObject* object) {
  return object != nullptr ? static_cast<int32_t>(object->GetHandle()) : -1;
}

// An event effect hung on a node of an actor's draw object; the handle is
// read from the new object's handle cell.
int32_t PlayEffectOnActorModel(CActModelObjectBase* drawObject, int32_t id, int32_t node,
                               const hxgl::S_MATRIX44& placement, float scale) {
  if (drawObject == nullptr || node < 0) return -1;
  const uint32_t* cell = Effect::CreateAttached(drawObject, id, static_cast<uint32_t>(node), placement, scale);
  return cell != nullptr ? static_cast<int32_t>(*cell) : -1;
}

// The id's single object started at the matrix (mode 1), as PlayEffectAt.
int32_t StartRootEffect(int32_t id, const hxgl::S_MATRIX44& matrix) {
  Effect::SEffectRoot* root = Effect::g_pEffectRoot;
  Effect::CNormalEffectObject* object = root != nullptr ? root->AcquireEffectObject(id) : nullptr;
  if (object == nullptr) return -1;
  Effect::StartEffectObject(object, matrix, nullptr, 1, 0);
  return HandleOf(object);
}

// A new object of the id whatever its attribute: played at the matrix, or
// restarted in place with flag 2 without one.
int32_t CreateRootEffect(int32_t id, const hxgl::S_MATRIX44* matrix) {
  Effect::SEffectRoot* root = Effect::g_pEffectRoot;
  Effect::CNormalEffectObject* object = root != nullptr ? root->CreateEffectObject(id) : nullptr;
  if (object == nullptr) return -1;
  object->SetInUse();
  if (matrix != nullptr) {
    Effect::PlayEffectObjectScaled(*matrix, object, 1.0f, 0);
  } else {
    Effect::RestartEffectObjectScaled(object, 1.0f, 2);
  }
  return HandleOf(object);
}

// The event scene's state word while a scene exists (13 and -1 name none).
int32_t DemoSceneEventType() {
  if (gDemoEventScene == nullptr || gDemoEventScene->state == kDemoSceneStateNone) return -1;
  return gDemoEventScene->state;
}

// The weather follows the actor of the demo's current entry.
bool DemoFocusActorPosition(hxgl::S_VECTOR4* out) {
  if (DemoSceneEventType() == -1) return false;
  const int32_t actor = GetDemoEventCurEntry();
  if (actor < 0 || actor >= kActorSlotCount) return false;
  const hxgl::S_VECTOR4* position = GetActorPosition(actor);
  *out = position != nullptr ? *position : hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
  return true;
}

}  // namespace

void InstallDemoSystem() {
  g_mode = GetModeServices();
  g_mode.createDemoObjects = &CreateDemoObjects;
  g_mode.updateDemoSystem = &StepDemoSystem;
  g_mode.releaseEventSceneShared = &ReleaseDemoObjects;
  g_mode.flushDemoSystem = &ResetDemoForSceneLoad;
  g_mode.demoEventIsType = &DemoEventIsType;
  g_mode.pauseDemoEvent = &OnDemoWindowEvent;
  // The shell's world release reaches the demo system's release.
  g_mode.releaseDemoSystem = &DemoSystem::Release;
  // A scene's load prepares the demo systems it runs with; a scene that
  // ends at once is the demo's to report.
  g_mode.prepareEventSystems = [] { (void)LoadDemoScenes(); };
  // The scene's view preparation hands the effect root's lists of the view
  // to the render queue.
  g_mode.queueEffectRootView = [](int32_t view) {
    if (Effect::g_pEffectRoot != nullptr && view >= 0) Effect::g_pEffectRoot->SubmitEffectDraws(static_cast<uint32_t>(view));
  };
  InstallModeServices(&g_mode);

  g_battleScene = GetBattleSceneServices();
  g_battleScene.updateDemoSystem = &StepDemoSystem;
  g_battleScene.stepDemoSprites = &DemoSystem::Draw2D;
  g_battleScene.startDemoFade = &StartDemoFade;
  g_battleScene.demoType12ActiveOrKind014 = &DemoSystem::IsDemoType12ActiveOrKind014;
  g_battleScene.demoType12ActiveOrKind41213 = &DemoSystem::IsDemoType12ActiveOrKind41213;
  // The battle's start message is the event scene's entry of that number,
  // asked for as any scene's start is (none while an entry is refused).
  g_battleScene.showEventSceneMessage = [](int32_t scene) { (void)RequestDemoEntryIfAllowed(scene); };
  InstallBattleSceneServices(&g_battleScene);

  g_battleEvent = GetBattleEventServices();
  g_battleEvent.demoType12OrKind014 = &IsDemoType12OrKind014;
  g_battleEvent.demoScenePlaying = &IsDemoScenePlaying;
  InstallBattleEventServices(&g_battleEvent);

  g_hud = GetHudServices();
  g_hud.talk.talkPaused = &IsDemoType12OrKind014;
  InstallHudServices(&g_hud);

  g_stratagem = GetStratagemServices();
  g_stratagem.startDemoScene = &RequestDemoEntryIfAllowed;
  g_stratagem.isDemoScenePlaying = &StratagemSceneShowing;
  InstallStratagemServices(&g_stratagem);

  g_ui = GetUiServices();
  g_ui.demoRequestState = &RealmRecordState;
  g_ui.demoRequestIdle = &IsRealmEventOver;
  // The subtitles' caption rows name the running scene's cast.
  g_ui.sceneCastOfficer = &GetDemoCastOfficer;
  InstallUiServices(&g_ui);

  g_realm = GetRealmEventServices();
  g_realm.frameMessageOwner = &FrameMessageOwner;
  g_realm.frameMessageOpen = &FrameMessageOpen;
  // The scenes that keep the realm's music keep the residence music the
  // player chose.
  g_realm.realmCurrentMusic = [] { return GetLastWord(GetRealmPlayerRecord()); };
  InstallRealmEventServices(&g_realm);

  g_demo = GetDemoServices();
  FillDemoSceneServices(&g_demo);
  // The demo's effect tracks name their effects by effect root handles.
  g_demo.effectExists = [](int32_t handle) { return Effect::FindEffectObject(static_cast<uint32_t>(handle)) != nullptr; };
  g_demo.endEffect = [](int32_t handle, bool immediate) {
    Effect::EndEffectByHandle(static_cast<uint32_t>(handle), !immediate);
  };
  g_demo.stopEffect = [](int32_t handle, bool immediate) {
    Effect::StopEffectByHandle(static_cast<uint32_t>(handle), !immediate);
  };
  // A created officer's actor reports its own body scale once it is built
  // from its edit data (the status flag); others leave the height to the
  // master rows.
  g_demo.actorModelScale = [](int32_t actor, float* scale) {
    if (!HasStatusFlagBit24(actor)) return false;
    CActDataBase* data = ActorAtIndex(GetActorManager(), actor);
    if (data == nullptr || data->GetModel() == nullptr) return false;
    *scale = data->GetModel()->GetScaleQuery();
    return true;
  };
  g_demo.isEffectLoaded = &IsRootEffectLoaded;
  g_demo.rootHasEffectLoaded = &IsRootEffectLoaded;
  g_demo.startEffectObject = &StartRootEffect;
  g_demo.createRootEffect = &CreateRootEffect;
  g_demo.playEffectOnModel = &PlayEffectOnActorModel;
  // The demo effect set of a demo number lives in the effect root.
  g_demo.loadEffectSet = [](int32_t demoId) {
    return Effect::g_pEffectRoot != nullptr && Effect::g_pEffectRoot->LoadEventEffectSet(demoId);
  };
  g_demo.releaseEffectSet = [] {
    if (Effect::g_pEffectRoot != nullptr) Effect::g_pEffectRoot->UnloadEventEffectSet();
  };
  // A gimmick track's heights go to the free water surfaces of its link.
  g_demo.setStageGimmickHeight = [](int32_t key, float value) { (void)SetActiveWaterLevel(key, value); };
  // An entry that plays takes the post effects' quality over.
  g_demo.postEffectForced = [] { return GetPostEffectSettings()->forced != 0; };
  g_demo.postEffectMode = [] { return GetPostEffectSettings()->mode; };
  g_demo.setPostEffectMode = [](int32_t mode) { GetPostEffectSettings()->mode = mode; };
  g_demo.setPostEffectQuality = [](int32_t quality) { GetPostEffectSettings()->quality = quality; };
  g_demo.restorePostEffectQuality = [] {
    PostEffectSettings* settings = GetPostEffectSettings();
    (void)ApplyPostEffectQuality(0, settings, settings->saved);
  };
  // The demo's and the realm events' switches go to the battle's switch
  // table.
  g_demo.applyEventSwitch = [](int32_t table, int32_t entry) {
    return ApplyEventSwitch(table, GetSwitchTable(), entry);
  };
  g_demo.advanceEffect = [](int32_t handle, float frames) {
    if (Effect::CNormalEffectObject* object = Effect::FindEffectObject(static_cast<uint32_t>(handle))) {
      Effect::AdvanceEffectObject(object, frames);
    }
  };
  InstallDemoServices(&g_demo);

  // The effects filter what they step and draw by the demo's event type.
  g_effects = Effect::GetEffectServices();
  g_effects.demoEventType = &DemoSceneEventType;
  g_effects.demoFocusActorPosition = &DemoFocusActorPosition;
  Effect::InstallEffectServices(&g_effects);
  // The actors', views', stage's and gimmicks' demo members.
  InstallDemoActorQueries();
}
