#pragma once
// CGimmickShipAttachmentTemplate<T>: a gimmick of class T that rides on a
// ship (kinds 40, 47, 49, 50, 51: a crate, a plain object, a fire, an
// effect object). Until it has a ship, each update looks for the ship
// under it (one may sail in below it later) and, once found, keeps its
// placement relative to the ship's hull; from then on the object goes
// wherever the hull goes. T's own update runs after either.

#include "engine/core/math/matrix44.h"
#include "game/stage/gimmick/gimmick_basic.h"

class CGimmickShipBasic;

// The ship gimmick whose object lies under the owner (a downward ray from
// 50 units above its centre); null when none, or when that object is no
// ship.
CGimmickShipBasic* FindCarryingShip(const StageObjectRecord* owner);
// The owner's matrix relative to the ship's hull.
hxgl::S_MATRIX44 GetPlacementOnShip(const StageObjectRecord* owner, const CGimmickShipBasic* ship);
// `FollowCarryingShip`: the owner and its parts moved so that the owner
// keeps its relative placement on the hull as the hull stands now.
void FollowCarryingShip(StageObjectRecord* owner, const CGimmickShipBasic* ship, const hxgl::S_MATRIX44& relative);

template <class T>
class CGimmickShipAttachmentTemplate : public T {
 public:
  void Attach(StageObjectRecord* owner) override {
    ship_ = nullptr;
    T::Attach(owner);
  }
  void Reset() override {
    ship_ = nullptr;
    T::Reset();
  }
  void Update(float dt) override {
    if (ship_ == nullptr) {
      ship_ = FindCarryingShip(this->owner);
      if (ship_ != nullptr) relative_ = GetPlacementOnShip(this->owner, ship_);
    } else {
      FollowCarryingShip(this->owner, ship_, relative_);
    }
    T::Update(dt);
  }

  const CGimmickShipBasic* CarryingShip() const { return ship_; }

 private:
  CGimmickShipBasic* ship_ = nullptr;
  hxgl::S_MATRIX44 relative_{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
};
