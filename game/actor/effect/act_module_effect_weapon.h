#pragma once
// CActModuleEffectWeapon: the effect module of weapons held or thrown. It
// keeps the ten effect slots its holder's signal events fill
// (weapon_signal_effects.h) and runs them down, the two effects its
// resource record keeps on the weapon's model, and the aura its holder
// asks for. Actor kinds hold it by value, so its size is part of their
// pool's block size.

#include <cstdint>

#include "game/actor/core/act_module_effect_base.h"

struct ActorWeaponEffectRecord;

inline constexpr int32_t kWeaponEffectModuleSlots = 10;
inline constexpr int32_t kWeaponAttachmentCount = 2;

// Effect flags: the aura (entry kind 59) runs; the aura is asked for (set
// by the weapon's holder through the weapon pair).
inline constexpr uint32_t kWeaponAuraRunning = 0x20000;
inline constexpr uint32_t kWeaponAuraRequest = 0x40000;
inline constexpr int32_t kWeaponAuraKind = 59;

class CActModuleEffectWeapon : public CActModuleEffectBase {
 public:
  CActModuleEffectWeapon() = default;
  ~CActModuleEffectWeapon() override;

  // 2. The model's effects end, the aura stops, then the base's stop.
  void Stop() override;
  // 3. Skipped while the actor system holds the actors (flags 0xe): the
  // slots run down, the model's effects follow its showing, the aura its
  // request.
  void Update() override;
  ActorEffectSlot* FindFreeEffectSlot() override { return FirstFreeEffectSlot(slots); }  // 9

  ActorEffectSlot slots[kWeaponEffectModuleSlots];
  // The effects played on the model from the resource record's two
  // attachments; 0 when not playing.
  uint32_t attachments[kWeaponAttachmentCount] = {0, 0};

 private:
  void StepSlots();
  void EndAttachments();
  void StepAttachments(bool present, bool shown, const ActorWeaponEffectRecord* record);
  void StepAura(bool present, const ActorWeaponEffectRecord* record);
};
