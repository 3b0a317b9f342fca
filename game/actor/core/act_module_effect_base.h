#pragma once
// CActModuleEffectBase: the base of every effect module; many kinds use the
// base itself, which plays nothing and has no effect slots.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActModuleStatusBase;
struct ActorEffectSlot;

class CActModuleEffectBase {
 public:
  CActModuleEffectBase() = default;
  CActModuleEffectBase(const CActModuleEffectBase&) = delete;
  CActModuleEffectBase& operator=(const CActModuleEffectBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleEffectBase() = default;
  virtual void Start() {}  // 1
  // 2. The action effects keyed to the owner are stopped by the effect
  // library once it exists (the actor system's flag 0x4 skips that); the
  // base clears its marks.
  virtual void Stop() {
    effectFlags = 0;
    effectFlags2 = 0;
  }
  virtual void Update() {}                                                              // 3
  virtual void OnActionEvent(int32_t, int32_t, int32_t, int32_t, int32_t, uint32_t, int32_t) {}  // 4
  virtual void OnItemTaken(int32_t, bool) {}                                            // 5 OnMotionEvent
  // 6-8 (SpawnEffect, MoveEffect, StopEffect) come with the effect issue.
  virtual ActorEffectSlot* FindFreeEffectSlot() { return nullptr; }                     // 9
  virtual void UpdateAttachedEffects(int32_t, bool) {}                                  // 10

  CActModuleStatusBase* status = nullptr;  // the owner, wired by the spawn
  uint32_t effectFlags = 0;   // running markers of the derived modules
  uint32_t effectFlags2 = 0;
};
