#pragma once
// ScopedBattleScene: the battle scene's installation (InstallBattleScene)
// for the life of one scope, over sets of the scope's own; leaving it puts
// back every set the installation changed. The escorts' and the battle
// script's sets are installed by value, so they are copied before and
// written back by hand.

#include "game/app/mode_services.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/behaviour/escort_behaviours.h"
#include "game/battle/scene/battle_request_setup.h"
#include "game/battle/scene/battle_scene_install.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/battle/scene/battle_task_ops.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/effect/effect_services.h"
#include "game/render/view/view_services.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "tests/support/scoped_services.h"

class ScopedBattleScene {
 public:
  ScopedBattleScene() { InstallBattleScene(); }
  ~ScopedBattleScene() {
    InstallBattleScriptServices(script_);
    InstallEscortOps(&escorts_);
  }
  ScopedBattleScene(const ScopedBattleScene&) = delete;
  ScopedBattleScene& operator=(const ScopedBattleScene&) = delete;

 private:
  EscortOps escorts_ = GetEscortOps();
  BattleScriptServices script_ = GetBattleScriptServices();
  ScopedServices<&GetModeServices, &InstallModeServices> modes_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simulation_;
  ScopedServices<&GetGimmickServices, &InstallGimmickServices> gimmicks_;
  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ScopedServices<&GetStratagemServices, &InstallStratagemServices> stratagems_;
  ScopedServices<&GetBattleTaskOps, &InstallBattleTaskOps> tasks_;
  ScopedServices<&GetBattleRequestSetupOps, &InstallBattleRequestSetupOps> requestSetup_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> scene_;
  ScopedServices<&Effect::GetEffectServices, &Effect::InstallEffectServices> effects_;
  ScopedServices<&GetViewServices, &InstallViewServices> views_;
};
