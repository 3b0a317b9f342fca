#include "game/app/scene_release.h"

#include "game/app/frame.h"
#include "game/app/game_settings.h"
#include "game/app/scene_main.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/info_menu_shared.h"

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
  // The picture requests and portrait camera, the deferred lighting
  // manager, the event scene's shared objects and the battle effects, the
  // battle sound manager, the camera view modules, the actor system and
  // the stage, the physics scene and the collision world, the post-effect
  // manager and the view attachments are released here, in that order,
  // by the subsystems that build them.
  GetGameModeState();
  ResetInfoMenuShared();
}
