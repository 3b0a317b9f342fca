#include "game/actor/status/act_module_status_vehicle.h"

#include "game/actor/core/act_data.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusVehicle::~CActModuleStatusVehicle() = default;

int32_t CActModuleStatusVehicle::Reset() {
  rider.Forget();
  vehicleSlot = -1;
  secondId = -1;
  vehicleNumber = -1;
  furtherId = -1;
  return CActModuleStatusBase::Reset();
}

int32_t CActModuleStatusVehicle::GetSide() {
  CActDataBase* riding = rider.Get();
  return riding != nullptr ? riding->GetStatus()->GetSide() : 0;
}
