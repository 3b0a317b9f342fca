#pragma once
// CGimmickStepBreak: a floor that collapses in three steps (kind 21), one
// part per step. Damage breaks the first step, then the second, then the
// rest; a heavy hit breaks several at once.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickStepBreak : public CGimmickBasic {
 public:
  enum State : int32_t {
    kWhole = 0,
    kFirstGone = 1,
    kTwoGone = 2,
    kGone = 3,
    kCollapse = 4,     // becomes 3
    kFirstBreaks = 5,  // becomes 1
    kSecondBreaks = 6, // becomes 2
    kDisabled = 7,
  };
  static constexpr int32_t kSteps = 3;

  void Attach(StageObjectRecord* owner) override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

 private:
  // Part i hidden with debris (and a camera shake), its effects started.
  void BreakStep(int32_t i, bool shake);
};
