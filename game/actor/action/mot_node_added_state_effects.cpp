#include <algorithm>

#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"

// The rates every frame starts from 1.0; the states raise them to their
// largest value (never the product), then the kind-48 boost, the
// difficulty tier and the speed cap apply in that order.

namespace {

constexpr uint32_t kTierExempt = 0x2000000;
constexpr uint32_t kTier1 = 0x4000000;
constexpr uint32_t kTier2 = 0x8000000;
constexpr uint32_t kStatusEndsMarks = 0x100;
constexpr uint32_t kStatusBoosted = 0x60000000;
constexpr float kSpeedCap = 1.5f;

// Columns: the game-mode selector 0..5.
constexpr float kTierAttack[2][6] = {{1.15f, 1.25f, 1.3f, 1.35f, 1.4f, 2.0f}, {3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f}};
constexpr float kTierDefence[2][6] = {{2.0f, 2.2f, 2.4f, 2.6f, 2.8f, 3.4f},
                                      {20.0f, 20.0f, 20.0f, 20.0f, 20.0f, 25.0f}};

struct Rates {
  float attack = 1.0f;
  float defence = 1.0f;
  float speed = 1.0f;
};

// Folds one state into the rates or applies its effect.
void FoldState(CActModuleActionMotNode* action, CActAddStateBase* state, Rates* rates) {
  CActModuleStatusBase* status = action->status;
  switch (state->kind) {
    case 0: case 4: case 49: rates->attack = std::max(rates->attack, state->GetValue()); break;
    case 1: case 5: case 50: rates->defence = std::max(rates->defence, state->GetValue()); break;
    case 2: case 51: rates->speed = std::max(rates->speed, state->GetValue()); break;
    case 7: {
      const float value = state->GetValue();
      if (value > 0.0f) status->Damage(value, true);
      break;
    }
    case 53: {
      const float value = state->GetValue();
      if (value > 0.0f) status->Heal(value);
      break;
    }
    case 54: {
      const float value = state->GetValue();
      if (value > 0.0f) status->AddRanbuGauge(value);
      break;
    }
    case 34: {
      rates->attack = std::max(rates->attack, 2.0f);
      rates->defence = std::max(rates->defence, 2.0f);
      const float h = status->GetMoveSpeed();
      // Without a move speed there is no step to add: the plain rate.
      if (h != 0.0f) rates->speed = std::max(rates->speed, (h + 6.0f) / h);
      break;
    }
    case 42:
      if ((status->FirstFlags() & kStatusEndsMarks) != 0) {
        UnlinkAddState(action, state);
        ReleaseAddState(state, GetActorManager());
        return;
      }
      break;
    default: break;
  }
}

}  // namespace

void CActModuleActionMotNode::ApplyAddedStateEffects() {
  if (status == nullptr || IsVehicleKind(status->kind)) return;
  Rates rates;
  for (CActAddStateBase* state = actionRequest.addedStates; state != nullptr;) {
    CActAddStateBase* next = state->next;
    FoldState(this, state, &rates);
    state = next;
  }
  if (HasAddState(this, 48)) rates.attack *= GetAddedStateFloat(this, 48);

  const uint32_t flags = status->FirstFlags();
  const int32_t selector = GetActorServices().gameModeSelector();
  if ((flags & kTierExempt) == 0 && selector >= 0 && selector < 6) {
    const int32_t tier = (flags & kTier2) != 0 ? 1 : (flags & kTier1) != 0 ? 0 : -1;
    if (tier >= 0) {
      rates.attack *= kTierAttack[tier][selector];
      rates.defence *= kTierDefence[tier][selector];
    }
  }

  rates.speed = std::min(rates.speed, kSpeedCap);
  status->SetRateA(rates.attack);
  status->SetRateB(rates.defence);
  status->SetRateC(rates.speed);

  if (HasAddState(this, 23)) status->SetFlags(kStatusBoosted, 0);
}
