#pragma once
// CGimmickChainShip: a ship moored at a quay by a chain (part 10). It
// rocks, burns and lowers its ramps like every ship; attacks only bite on
// its chain, and when the chain's durability is spent the chain breaks.
//
// Requests 0..22 as every ship (CGimmickShipBasic), then 23 chain intact,
// 24 chain broken quietly, 25 chain breaks (with debris); 23 is done when
// the chain is intact, 24 and 25 when it is broken. Save record: words 0..3
// the ramp states, 4 the ship state, 5 the rocking state, 6 the chain
// state.

#include "game/stage/gimmick/gimmick_ship_basic.h"

class CGimmickChainShip : public CGimmickShipBasic {
 public:
  CGimmickChainShip();

  void Attach(StageObjectRecord* owner) override;
  bool GetSaveState(GimmickSaveRecord* out) override;
  bool RestoreState(const GimmickSaveRecord* record) override;
  void OnAttacked(int32_t hit, int32_t part) override;
  bool CanBeAttacked() override { return true; }
  bool IsRequestReached(int32_t request) override;
  bool ApplyRequest(int32_t request) override;

  ShipStateComponent shipStateRecord;
  ShipRocking rockingRecord;
  ShipRamps rampsRecord;
  // -1 until attached, so that the attach shows the chain.
  ShipChain chainRecord{.ship = nullptr, .state = -1};

 protected:
  bool AssignsGroup(int32_t part) const override;
};
