#pragma once
// CGimmickAppear: an object that appears and vanishes on request (kinds 13
// and 54; 54 starts hidden). Its effects start once per appearance, as
// soon as a camera can see it.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickAppear : public CGimmickBasic {
 public:
  enum State : int32_t {
    kShown = 0,
    kHidden = 1,
  };

  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  uint8_t effectsPending = 1;
};
