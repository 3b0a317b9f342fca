#pragma once
// CGimmickAttackPoint: a point that launches attack actors from the
// locators of its part 0 (kind 16), or a destructible one that also takes
// hits (kind 31). It keeps the handles of the actors it launched and goes
// idle once they are all gone.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickAttackPoint : public CGimmickBasic {
 public:
  enum State : int32_t {
    kIdle = 0,
    kLaunching = 1,
    kDestroyed = 2,  // kind 31; becomes 3
    kRemoved = 3,    // kind 31
    kDisabled = 4,
  };
  static constexpr int32_t kHandles = 8;
  static constexpr int32_t kNoHandle = -1;

  void Attach(StageObjectRecord* owner) override;
  // Back to idle (a removed point repaired and shown).
  void Activate() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  int32_t handles[kHandles] = {kNoHandle, kNoHandle, kNoHandle, kNoHandle,
                               kNoHandle, kNoHandle, kNoHandle, kNoHandle};

 private:
  bool IsDestructible() const;
  void Launch();
  void ClearHandles();
  void RemoveLiveActors();
};
