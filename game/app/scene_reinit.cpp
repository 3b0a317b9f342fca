/*
 * Resets the scene's systems in place through global accessors, keeping no state and reporting no
 * failure to the caller.
 */
#include "game/app/scene_reinit.h"

#include "game/actor/core/actor_budgets.h"
#include "game/actor/core/actor_manager.h"
#include "game/app/mode_services.h"
#include "game/effect/battle_fx_per_side.h"
#include "game/effect/battle_fx_shared.h"
#include "game/effect/player_effect_slots.h"
#include "game/stage/stage_root.h"
#include "game/ui/loading_windows.h"

namespace {

constexpr int32_t kReinitFadeQuarters = 3;

}  // namespace

void ResetSceneStageAndActors() {
  StageRoot::ResetObjects();
  SetLoadingProgress(kReinitFadeQuarters);
  SelectActorMode();
  // Must follow SelectActorMode: the budgets are those of the mode just chosen.
  ApplyActorBudgets();
}

void PrepareSceneEffectsAndEvents() {
  BattleFxPerSide* perSide = GetBattleFxPerSide();
  // Comes before LoadSoundTables, which fills this work area; the result is dropped, so the later
  // steps run regardless.
  if (perSide != nullptr) (void)perSide->SetupWorkArea();
  ResetBattleFxShared();
  Effect::ClearSideEffectSlots();
  if (perSide != nullptr) (void)perSide->LoadSoundTables();
  GetModeServices().prepareEventSystems();
}
