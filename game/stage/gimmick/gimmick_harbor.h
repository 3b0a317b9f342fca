#pragma once
// CGimmickHarbor: the harbour pier, which has only the four boarding ramps
// of the ships (parts 1..4, with their blockers 5..8).
//
// Requests 4r + k for ramp r (0..3): k = 0 lowered at once, 1 raised at
// once, 2 start lowering (only from raised; already lowering succeeds), 3
// start raising (only from lowered; already raising succeeds). 4r and
// 4r + 2 are done when the ramp is lowered, 4r + 1 and 4r + 3 when raised.
// Save record: words 0..3 the ramp states. Attacks never touch it.

#include "game/stage/gimmick/gimmick_ship_basic.h"

class CGimmickHarbor : public CGimmickShipBasic {
 public:
  CGimmickHarbor();

  void Attach(StageObjectRecord* owner) override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  ShipRamps rampsRecord;

 protected:
  bool AssignsGroup(int32_t part) const override;
};
