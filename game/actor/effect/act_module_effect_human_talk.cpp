#include "game/actor/effect/act_module_effect_human_talk.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/effect_entry_kinds.h"

namespace {

constexpr uint32_t kStatusNoTalkEffect = 0x40;
constexpr int32_t kFirstTalkingKind = 57;
constexpr int32_t kLastTalkingKind = 66;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectHumanTalk::~CActModuleEffectHumanTalk() = default;

// The module starts no entries of its own: only the talk effect ends.
void CActModuleEffectHumanTalk::Stop() { EndTalkEffect(); }

void CActModuleEffectHumanTalk::UpdateTalk() {
  if (talkEffect == nullptr) return;
  if (status == nullptr || status->owner == nullptr) return;
  const bool shown = status->owner->GetModel()->IsDrawRequested();
  if (!shown || (status->FirstFlags() & kStatusNoTalkEffect) != 0) {
    EndTalkEffect();
    return;
  }
  const ActorServices& services = GetActorServices();
  if (status->kind >= kFirstTalkingKind && status->kind <= kLastTalkingKind && services.isActorTalking(status->index)) {
    return;
  }
  if (EffectPlayerSlot(status) >= 0) return;
  if (services.isTalkClosing()) EndTalkEffect();
}

void CActModuleEffectHumanTalk::EndTalkEffect() {
  if (talkEffect != nullptr) GetActorServices().endEffect(*talkEffect);
  talkEffect = nullptr;
}
