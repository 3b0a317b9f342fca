/*
 * Makes a rare random roll and, when it comes up, requests one action effect at a node of the
 * owner's model. The checks that need no random number run first, so a call they refuse draws
 * nothing from the shared generator. The weather mode then picks effect, node and raise, and one
 * common tail builds the request.
 */
#include "game/actor/effect/weather_effects.h"

#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

constexpr int32_t kWeatherEffectA = 1459;
constexpr int32_t kWeatherEffectB = 1460;
constexpr int32_t kWeatherNodeA = 79;
constexpr int32_t kDemoNoWeather = 6;
constexpr uint32_t kGameModeNoWeather = 0x1;
constexpr float kWeatherRaise = 10.0f;

}  // namespace

void PlayWeatherEffects(CActModuleStatusBase* status) {
  if (status == nullptr || status->owner == nullptr) return;
  const ActorServices& services = GetActorServices();
  if (TestGameModeFlags(kGameModeNoWeather, 0) || services.demoEventType() == kDemoNoWeather) return;
  const int32_t modelId = status->GetModelId();
  if (modelId < 0 || modelId > 99) return;
  const int32_t weather = services.stageWeatherMode();
  int32_t effect = -1;
  int32_t node = 0;
  float raise = 0.0f;
  if (weather == 4 || weather == 5) {
    if (RandomInt(60) != 0) return;
    effect = kWeatherEffectA;
    node = kWeatherNodeA;
  } else if (weather == 1 || weather == 2 || weather == 20) {
    // A hit here draws a second number for the node, while the branch above draws once, so the two
    // consume the generator differently.
    if (RandomInt(60) != 0) return;
    effect = kWeatherEffectB;
    // Bit 16 of the generator's new state is bit 0 of the value it gives.
    node = (NextRandom() & 0x1) != 0 ? 16 : 15;
    raise = kWeatherRaise;
  } else {
    return;
  }
  ActionEffectRequest request;
  request.ownerKey = status->index;
  // The matrix is copied, so the raise below moves this request and not the model's node.
  request.placement = *status->owner->GetModel()->GetNodeMatrix(node);
  request.placement.m[3][1] += raise;
  services.requestActionEffect(&request, effect, -1);
}
