#pragma once
// CGimmickMoveShip: a ship that sails along the stage's recorded path (the
// path keyed by its number), dealing the attacks the path's keys ask for.
// Hits and targeting are enabled by request (the hit-enable word); a ship
// whose durability is spent sinks.
//
// Requests 0..22 as every ship (CGimmickShipBasic; the ramp requests 4..19
// are refused while the ship waits to depart or sails), then 23 back to the
// start of the path, 24 jump to its end, 25 prepare to depart (raise the
// ramps, then sail), 26 sink, 27 and 28 hit-enable word 0 and 1. Save
// record: words 0..3 the ramp states, 4 the ship state, 5 the rocking
// state, 6 the movement state, 7 the time along the path (0 while
// waiting), 8 the hit-enable word.

#include "game/stage/gimmick/gimmick_ship_basic.h"

class CGimmickMoveShip : public CGimmickShipBasic {
 public:
  CGimmickMoveShip();

  void Attach(StageObjectRecord* owner) override;
  void Activate() override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override { return hitEnable == 1; }
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  ShipStateComponent shipStateRecord;
  ShipRocking rockingRecord;
  ShipRamps rampsRecord;
  ShipMovement movementRecord;
  int32_t hitEnable = 0;  // hits and targeting only while 1

 protected:
  bool AssignsGroup(int32_t part) const override;
};
