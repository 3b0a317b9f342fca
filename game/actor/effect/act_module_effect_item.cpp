#include "game/actor/effect/act_module_effect_item.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/effect_entry_kinds.h"

namespace {

// One entry of the item kind playing `effect` on the item's model.
void PlayItemEffect(const CActModuleEffectItem* module, int32_t effect) {
  ActionEffectRequest request = ActorEffectRequest(module);
  request.effectId = effect;
  PlayKind(module, kItemEffectKind, request);
}

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectItem::~CActModuleEffectItem() = default;

void CActModuleEffectItem::Start() {
  if (status == nullptr || status->owner == nullptr) return;
  uint32_t handle = 0;
  GetActorServices().playPositionalSe(kItemLandSound, &status->owner->GetPosition()->Position, &handle);
}

void CActModuleEffectItem::Update() {
  if (status == nullptr || status->owner == nullptr) return;
  if (!status->owner->GetModel()->IsDrawRequested()) {
    // The glow ends with the showing; it starts again when shown again.
    effectFlags &= ~kItemGlowRunning;
    return;
  }
  if ((effectFlags & kItemFirstShowPlayed) == 0) {
    // Marked played even when the manager had no free entry: the flash
    // belongs to the first showing only.
    PlayItemEffect(this, kItemFirstShowEffect);
    effectFlags |= kItemFirstShowPlayed;
  }
  if ((effectFlags & kItemGlowRunning) == 0) {
    PlayItemEffect(this, kItemGlowEffect);
    effectFlags |= kItemGlowRunning;
  }
}
