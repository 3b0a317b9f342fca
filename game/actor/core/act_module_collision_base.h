#pragma once
// CActModuleCollisionBase: the base of every collision module; many still
// kinds use the base itself, which has no body and answers every query
// with nothing.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActModuleStatusBase;
class CActModulePositionBase;

class CActModuleCollisionBase {
 public:
  CActModuleCollisionBase() = default;
  CActModuleCollisionBase(const CActModuleCollisionBase&) = delete;
  CActModuleCollisionBase& operator=(const CActModuleCollisionBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleCollisionBase() = default;
  virtual void Setup() {}                                                   // 1
  virtual void Reset() { flags = 0; }                                       // 2
  virtual void ClearContacts() {}                                           // 3
  virtual void Rebuild() {}                                                 // 4
  virtual bool QueryBodyState() { return false; }                           // 5
  virtual void SyncBody() {}                                                // 6
  virtual void CheckContacts() {}                                           // 7
  virtual void ApplyToPosition(CActModulePositionBase*, bool) {}            // 8
  // 9: the post-collision step (StepAfterCollision); the PBPrim module
  // checks its contacts once its first body is built. The argument is unused.
  virtual void CheckContactsIfBuilt(CActModulePositionBase*) {}
  virtual void AddActorPush(const hxgl::S_VECTOR4*) {}                            // 10
  virtual void AddStagePush(int32_t, const hxgl::S_VECTOR4*) {}                   // 11
  virtual bool HasStagePush() { return false; }                             // 12
  virtual bool IsStageContactFlagged() { return false; }                    // 13
  virtual void SetPushPriority(uint32_t) {}                                 // 14
  virtual uint32_t GetPushPriority() { return 0xFFFFFFFFu; }                // 15

  CActModuleStatusBase* status = nullptr;  // the owner, wired by the spawn
  // 0x2: raise body 0 by its half height; 0x20, 0x40: body 0 stands for a
  // linked rider or linked actor.
  uint32_t flags = 0;
  // What an object that its owner carries weighs (written by the owner's
  // object pair every frame) and how high it is lifted (0: the pair does
  // not write the lift yet).
  float carryWeight = 1.0f;
  float carryLift = 0.0f;
};
