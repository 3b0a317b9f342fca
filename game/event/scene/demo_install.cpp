#include "game/event/scene/demo_install.h"

#include <cstdint>

#include "game/app/frame.h"
#include "game/app/mode_services.h"
#include "game/battle/event/battle_event_services.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/effect/effect_handles.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_fade.h"
#include "game/event/demo/demo_services.h"
#include "game/event/demo/demo_step_helpers.h"
#include "game/event/demo/demo_wrappers.h"
#include "game/event/realm/realm_event_player.h"
#include "game/event/realm/realm_event_services.h"
#include "game/event/scene/demo_actor_install.h"
#include "game/event/scene/demo_objects.h"
#include "game/event/scene/demo_queries.h"
#include "game/event/scene/demo_release.h"
#include "game/event/scene/demo_system.h"
#include "game/ui/ui_services.h"

namespace {

constexpr int32_t kDemoEventPlaying = 6;
constexpr int32_t kDemoEventSkipQuestion = 7;

ModeServices g_mode;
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
  InstallModeServices(&g_mode);

  g_battleScene = GetBattleSceneServices();
  g_battleScene.updateDemoSystem = &StepDemoSystem;
  g_battleScene.stepDemoSprites = &DemoSystem::Draw2D;
  g_battleScene.startDemoFade = &StartDemoFade;
  g_battleScene.demoType12ActiveOrKind014 = &DemoSystem::IsDemoType12ActiveOrKind014;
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
  InstallUiServices(&g_ui);

  g_realm = GetRealmEventServices();
  g_realm.frameMessageOwner = &FrameMessageOwner;
  g_realm.frameMessageOpen = &FrameMessageOpen;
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
  InstallDemoServices(&g_demo);
  // The actors', views', stage's and gimmicks' demo members.
  InstallDemoActorQueries();
}
