#pragma once
// CGimmickDummyShip: a ship without ramps that neither rocks nor sails: it
// burns and sinks. Its rocking record only carries the rocking word of its
// save record.
//
// Requests (codes above 4 refused): 0 intact, 1 catch fire, 2 die down, 3
// and 4 destroyed quietly. Save record: word 0 the ship state, 1 the
// rocking state.

#include "game/stage/gimmick/gimmick_ship_basic.h"

class CGimmickDummyShip : public CGimmickShipBasic {
 public:
  CGimmickDummyShip();

  void Attach(StageObjectRecord* owner) override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override { return true; }
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  ShipStateComponent shipStateRecord;
  ShipRocking rockingRecord;

 protected:
  bool AssignsGroup(int32_t) const override { return true; }
};
