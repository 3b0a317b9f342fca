#pragma once
// CActModuleEffectBase: the base of every effect module; many kinds use the
// base itself, which plays nothing and has no effect slots.

#include <cstdint>
#include <span>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

class CActModelObjectBase;
class CActModuleModelBase;
class CActModuleStatusBase;

// One effect an effect module keeps running for its actor: the derived
// modules hold tables of them, refilled from the motion's effect events.
// The free values are the constructed ones.
inline constexpr int16_t kEffectSlotNoKey = 32767;
struct ActorEffectSlot {
  uint32_t* effect = nullptr;  // the playing effect's handle (id, serial); null when free
  int32_t weaponType = -1;     // the owner's weapon type when the effect started
  int32_t motionId = -1;       // the action's motion when the effect started
  uint8_t fade = 0;            // 0 stops at once, 1 fades out
  uint8_t started = 0;         // set in the frame the effect started
  int16_t pairKeyA = kEffectSlotNoKey;  // the event that opened the slot
  int16_t pairKeyB = kEffectSlotNoKey;
  float remaining = 0.0f;      // frames until the effect is released

  bool IsFree() const { return effect == nullptr; }
  void Clear() { *this = ActorEffectSlot{}; }
};

// The first free slot of `slots`; null when all are taken.
inline ActorEffectSlot* FirstFreeEffectSlot(std::span<ActorEffectSlot> slots) {
  for (ActorEffectSlot& slot : slots) {
    if (slot.IsFree()) return &slot;
  }
  return nullptr;
}

// What an effect module hands the action effect manager to start an effect
// on its actor's behalf: the owner key (the actor index) lets the manager
// stop everything the actor owns in one call.
struct ActionEffectRequest {
  hxgl::S_MATRIX44 placement{};  // rotation from the angles, translation at the position
  int32_t ownerKey = -1;
  float scale = 1.0f;
  uint8_t attach = 1;
  CActModelObjectBase* drawObject = nullptr;  // null: a free effect (bone -1)
  uint8_t side = 255;  // the player the entry plays for: 0, 1, 255 none
  int32_t effectId = -1;  // entries by kind: the effect the entry plays (-1: the kind's own)
};

class CActModuleEffectBase {
 public:
  CActModuleEffectBase() = default;
  CActModuleEffectBase(const CActModuleEffectBase&) = delete;
  CActModuleEffectBase& operator=(const CActModuleEffectBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleEffectBase() = default;
  virtual void Start() {}  // 1
  // 2. Stops every action effect the owner keys (not in the gallery's
  // model display, actor flag 0x4, whose effects outlive the actor), then
  // clears the running marks.
  virtual void Stop();
  virtual void Update() {}                                                              // 3
  // 4. The actor was hit or reacts: hit effects at `placement`, a voice.
  virtual void OnActionEvent(const hxgl::S_MATRIX44*, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t) {}
  virtual void OnItemTaken(int32_t, bool) {}                                            // 5 OnMotionEvent
  // 6. Starts effect `effectId` placed at `position` turned by `angles`,
  // attached at `bone` to the model's draw object when there is one;
  // the new effect's handle, or null when none was started.
  virtual uint32_t* SpawnEffect(int32_t effectId, const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* angles,
                                CActModuleModelBase* model, int32_t bone, float scale);
  // 7. Moves the owner's running entry of `effectId` to a new placement.
  virtual void MoveEffect(int32_t effectId, const hxgl::S_VECTOR4* position, const hxgl::S_VECTOR4* angles);
  // 8. Stops the owner's running entry of `effectId` (fade 0 at once,
  // 1 fading out); the effect manager's answer.
  virtual int32_t StopEffect(int32_t effectId, int32_t fade);
  virtual ActorEffectSlot* FindFreeEffectSlot() { return nullptr; }                     // 9
  virtual void UpdateAttachedEffects(int32_t, bool) {}                                  // 10

  CActModuleStatusBase* status = nullptr;  // the owner, wired by the spawn
  uint32_t effectFlags = 0;   // running markers of the derived modules
  uint32_t effectFlags2 = 0;

 protected:
  // The actor index the owner's effects are keyed by; -1 without an owner.
  int32_t OwnerKey() const;
  // Stop ends the owner's effects: not in the gallery, and only with an
  // owner to key them by.
  bool StopEndsOwnEffects() const;
};
