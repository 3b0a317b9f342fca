#include "game/actor/status/act_module_status_vehicle_summon.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusVehicleSummon::~CActModuleStatusVehicleSummon() = default;

void CActModuleStatusVehicleSummon::Setup() {
  vehicleNumber = 0;
  CActModuleStatusVehicle::Setup();
}
