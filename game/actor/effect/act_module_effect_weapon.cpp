#include "game/actor/effect/act_module_effect_weapon.h"

#include "engine/core/math/vector4.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/effect/effect_entry_kinds.h"
#include "game/actor/effect/motion_effect_events.h"

namespace {

// The scenes in which a weapon's own effects stand still: the event and
// talk scenes and the two model displays.
constexpr uint32_t kHeldSystemFlags = kActorModeEvent | kActorModeGallery | kActorModeEditGallery;

}  // namespace

// The destructor out of line keeps the class's virtual table in this file.
CActModuleEffectWeapon::~CActModuleEffectWeapon() = default;

void CActModuleEffectWeapon::Stop() {
  EndAttachments();
  StopEffectKind(this, &effectFlags, kWeaponAuraRunning, kWeaponAuraKind);
  CActModuleEffectBase::Stop();
}

void CActModuleEffectWeapon::Update() {
  if (TestActorFlags(kHeldSystemFlags)) return;
  if (status == nullptr || status->owner == nullptr) return;
  StepSlots();
  CActModuleModelBase* model = status->owner->GetModel();
  const bool shown = model->IsDrawRequested();
  const bool present = shown && model->GetDrawModelObject() != nullptr;
  // One read serves both steps: null without the record.
  ActorWeaponEffectRecord own;
  const ActorWeaponEffectRecord* record =
      GetActorServices().weaponEffectRecord(status->GetResourceId(), &own) ? &own : nullptr;
  StepAttachments(present, shown, record);
  StepAura(present, record);
}

void CActModuleEffectWeapon::StepSlots() {
  const float step = status->owner->GetAction()->frameStep;
  for (ActorEffectSlot& slot : slots) {
    if (slot.IsFree()) continue;
    if (EffectHandleId(slot.effect) <= kLastLiveEffectId && slot.remaining > 0.0f) {
      slot.remaining -= step;
      if (slot.remaining > 0.0f) continue;
    }
    ReleaseEffectSlot(&slot, slot.fade);
  }
}

void CActModuleEffectWeapon::EndAttachments() {
  for (uint32_t& handle : attachments) {
    if (handle != 0) GetActorServices().endEffect(handle);
    handle = 0;
  }
}

void CActModuleEffectWeapon::StepAttachments(bool present, bool shown, const ActorWeaponEffectRecord* record) {
  if (!shown) {
    EndAttachments();
    return;
  }
  if (!present || record == nullptr) return;
  CActModelObjectBase* drawObject = status->owner->GetModel()->GetDrawModelObject();
  for (int32_t i = 0; i < kWeaponAttachmentCount; ++i) {
    const ActorWeaponEffectAttachment& entry = record->attachments[i];
    if (attachments[i] != 0 || entry.bone < 0) continue;
    const hxgl::S_VECTOR4 offset{static_cast<float>(entry.offset[0]), static_cast<float>(entry.offset[1]),
                                 static_cast<float>(entry.offset[2]), 1.0f};
    // A refused effect leaves the handle 0: it is asked for again next
    // frame.
    attachments[i] = GetActorServices().playEffectOnModelAtOffset(
        &offset, entry.effect, drawObject, entry.bone, static_cast<float>(entry.scalePercent) / 100.0f);
  }
}

void CActModuleEffectWeapon::StepAura(bool present, const ActorWeaponEffectRecord* record) {
  // A weapon whose record has no aura never shows one, whatever is asked.
  if (record == nullptr || !record->aura) return;
  if (present && (effectFlags & kWeaponAuraRequest) != 0) {
    StartEffectKind(this, &effectFlags, kWeaponAuraRunning, kWeaponAuraKind);
  } else {
    StopEffectKind(this, &effectFlags, kWeaponAuraRunning, kWeaponAuraKind);
  }
}
