#pragma once
// CGimmickEnvMapSwitch: a stage object that switches the stage-wide
// shaders between the two environment maps (kind 48): off binds texture 0
// of the active stage's map, on texture 1. It has no update of its own.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickEnvMapSwitch : public CGimmickBasic {
 public:
  enum State : int32_t {
    kOff = 0,
    kOn = 1,
  };

  void Attach(StageObjectRecord* owner) override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;
};
