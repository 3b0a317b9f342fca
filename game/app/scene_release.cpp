#include "game/app/scene_release.h"

#include "game/app/frame.h"
#include "game/app/game_settings.h"
#include "game/actor/collision/collision_world_context.h"
#include "game/actor/collision/physics_body_table.h"
#include "game/actor/core/actor_manager.h"
#include "game/app/edit_picture_requests.h"
#include "game/app/effect_root_draws.h"
#include "game/app/mode_services.h"
#include "game/app/portrait_camera.h"
#include "game/app/scene_main.h"
#include "game/app/scene_render_systems.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/info_menu_shared.h"
#include "game/effect/player_effect_slots.h"
#include "game/render/light/light_manager.h"
#include "game/render/manager/render_mgr.h"
#include "game/render/posteffect/post_effect_manager.h"
#include "game/render/view/view_module_slots.h"
#include "game/stage/stage_root.h"
#include "sound/managers/battle_sound_manager.h"

namespace {

constexpr int32_t kQualityTable[kQualityLevels][kQualityItems][kQualitySteps] = {
    {{3, 0, 2}, {4, 1, 2}, {3, 0, 2}},
    {{4, 0, 3}, {6, 1, 5}, {8, 2, 7}},
};

}  // namespace

int32_t GetQualityTableValue(int32_t level, int32_t item) {
  int32_t q = GetPostEffectSetting();
  if (IsCurrentFrameFlag(kFrameFlagMiddleQuality)) q = 1;
  // The setting is kept in range by its setter; a stray value reads the
  // middle column rather than outside the table.
  if (q < 0 || q >= kQualitySteps) q = 1;
  return kQualityTable[level][item][q];
}

void CSceneMain::ReleaseCommon() {
  SceneRenderSystems* systems = GetSceneRenderSystems();
  // 1. The picture requests, then the portrait camera's targets and actor.
  ClearPictureRequests(GetPictureRequests());
  ReleasePortraitCamera(GetPortraitCamera());
  // 2. The deferred lighting manager.
  ReleaseSceneLighting(systems);
  // 3. The event scene's shared objects, the battle effects and the
  // effect root's per-scene resources, through their owners.
  const ModeServices& services = GetModeServices();
  services.releaseEventSceneShared();
  // The HUD's effect slots first; their effects go with the effect root's
  // scene release.
  Effect::DestroyPlayerEffectSlots();
  services.destroyBattleFxObjects();
  services.releaseEffectRootSceneResources();
  // The product's effect side goes with the scene; another in its place
  // stays.
  if (systems->effects == GetEffectRootDraws()) systems->effects = nullptr;
  // 4. The battle sound manager: its sounds fade out but the system
  // sounds, its channels stop, the option volumes return and the officer
  // banks go; then it is deleted.
  ReleaseBattleSoundManager();
  // 5. The camera view slots: their modules, storage, then the object.
  DestroyViewModuleSlots();
  // 6. The actor system, then the stage.
  if (GetActorManager() != nullptr) DestroyActorSystem();
  if (systems->stage != nullptr) {
    systems->stage->Destroy();
    systems->stage = nullptr;
  }
  // The stage root and its sets (nothing when the draws above took it, or
  // when no scene made one).
  StageRoot::Destroy();
  // The stage-set selector is the stage root's and goes with it, and so
  // do the lights the stage put into the light manager.
  systems->stageSets = nullptr;
  ClearLightManager();
  // 7. The physics bodies, then the collision world their scene is bound to.
  DestroyPhysicsBodyTable();
  DestroyCollisionWorldContext();
  // 8. The post-effect manager, then the render manager's view
  // attachments and its block.
  ReleaseScenePostEffects(systems);
  DestroyRenderMgr();
  // 9, 10.
  GetGameModeState();
  ResetInfoMenuShared();
}
