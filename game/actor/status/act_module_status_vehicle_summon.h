#pragma once
// CActModuleStatusVehicleSummon: the summoned vehicle's status (kind 90), a
// vehicle of record 0 with no fields of its own. Actor kinds hold it by
// value, so its size is part of their pool's block size.

#include "game/actor/status/act_module_status_vehicle.h"

class CActModuleStatusVehicleSummon : public CActModuleStatusVehicle {
 public:
  CActModuleStatusVehicleSummon() = default;
  ~CActModuleStatusVehicleSummon() override;
  // Vehicle record 0, then the vehicle set-up.
  void Setup() override;
};
