#include "game/event/scene/demo_actor_install.h"

#include "game/event/demo/demo_step_helpers.h"
#include "game/stage/gimmick/gimmick_services.h"
#include "game/stage/stage_services.h"

namespace {

StageServices g_stage;
GimmickServices g_gimmick;

}  // namespace

void InstallDemoActorQueries() {
  g_stage = GetStageServices();
  g_stage.isDemoEventType6 = &IsDemoScenePlaying;
  InstallStageServices(&g_stage);

  g_gimmick = GetGimmickServices();
  g_gimmick.isDemoEventType6 = &IsDemoScenePlaying;
  InstallGimmickServices(&g_gimmick);
}
