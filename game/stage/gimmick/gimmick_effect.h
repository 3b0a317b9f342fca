#pragma once
// CGimmickEffect: an object that is only effects (kinds 8, 9; 50 and 51
// ride a ship). Waiting, its effects start once a camera can see it and
// stop again when none can. Kinds 8 and 50 wait from the start and take no
// requests; kinds 9 and 51 start off and are switched by requests.

#include <cstdint>

#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickEffect : public CGimmickBasic {
 public:
  enum State : int32_t {
    kOff = 0,
    kRunning = 1,
    kWaiting = 2,
  };

  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  // Stops every part's effect, then the base reset. (Destruction does not
  // stop them: the object set may be gone by then.)
  void Reset() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void Update(float dt) override;
  bool SetState(int32_t state) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

 private:
  bool TakesRequests() const;
};
