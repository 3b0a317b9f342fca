#pragma once
// CActModuleBehaviorBase: the base of every behaviour module; many kinds use
// the base itself, which thinks nothing and knows no mount, ladder, aim or
// pending actor.

#include <cstdint>

#include "engine/core/math/vector4.h"

class CActModuleStatusBase;

class CActModuleBehaviorBase {
 public:
  CActModuleBehaviorBase() = default;
  CActModuleBehaviorBase(const CActModuleBehaviorBase&) = delete;
  CActModuleBehaviorBase& operator=(const CActModuleBehaviorBase&) = delete;

  // Slots in table order; slot 0 is the destructor.
  virtual ~CActModuleBehaviorBase() = default;
  virtual void Start() {}                                                   // 1
  virtual void Reset() {}                                                   // 2
  virtual void Think() {}                                                   // 3
  virtual bool CanStartClimb() { return false; }                            // 4
  virtual bool IsPlainMountSide() { return false; }                         // 5
  virtual bool IsTypeAMountSide() { return false; }                         // 6
  virtual bool IsTypeBMountSide() { return false; }                         // 7
  virtual bool IsSpecialMountReady() { return false; }                      // 8
  virtual bool HasNearGimmick() { return false; }                           // 9
  virtual int32_t IsMountOnNegativeSide() { return -1; }                    // 10
  virtual bool IsMountInFront() { return false; }                           // 11
  virtual int32_t IsTypeAMountOnNegativeSide() { return -1; }               // 12
  virtual int32_t IsTypeBMountOnNegativeSide() { return -1; }               // 13
  virtual bool IsNearClimbTop() { return false; }                           // 14
  virtual bool IsNearClimbBottom() { return false; }                        // 15
  virtual bool MustLeaveClimb() { return false; }                           // 16
  virtual void GetClimbPoint(hxgl::S_VECTOR4* out, const hxgl::S_VECTOR4* position) {   // 17
    *out = *position;
  }
  virtual hxgl::S_VECTOR4 GetClimbAxis() { return hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}; }  // 18
  virtual void SetMountTarget(int32_t) {}                                   // 19
  virtual int32_t GetMountTarget() { return -1; }                           // 20
  virtual int32_t GetNearGimmickIndex() { return -1; }                      // 21
  virtual int32_t GetNearGimmickValue() { return -1; }                      // 22
  virtual void SetAimTarget(const hxgl::S_VECTOR4*) {}                            // 23
  virtual hxgl::S_VECTOR4 GetAimTarget() { return hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f}; }  // 24
  virtual void AimCommand(int32_t, bool) {}                                 // 25
  virtual void StopAim() {}                                                 // 26
  virtual bool HasPendingActor() { return false; }                          // 27
  virtual void SetPendingActor(int32_t) {}                                  // 28
  virtual int32_t GetPendingActor() { return -1; }                          // 29
  virtual void SetUserValue(int32_t) {}                                     // 30
  virtual int32_t GetUserValue() { return -1; }                             // 31
  // The aim's yaw relative to the actor's facing, as the arms behaviour
  // keeps it (the aim-direction query adds it to the facing); 0 elsewhere.
  virtual float GetAimYaw() { return 0.0f; }
  // The turn values the motion-node action turns an object's bones by,
  // by their number in the behaviour's record: 2 the pitch, 3 the yaw, 10
  // and 11 the left and right wheel; 0 for any other number and for
  // behaviours that turn nothing.
  virtual float GetTurnValue(int32_t) { return 0.0f; }
  // The behaviour's state bits and the point it steers for, which the node
  // data's conditions test (bit 0x10; the goal's x and z). Behaviours that
  // keep neither answer 0 and none.
  virtual uint32_t GetStateWord() { return 0; }
  virtual const hxgl::S_VECTOR4* GetGoalPoint() { return nullptr; }

  CActModuleStatusBase* status = nullptr;  // wired by the spawn
};
