#pragma once
// CActModuleStatusVehicle: the status of rideable vehicles and horses
// (kinds 46-48). The body shape, set-up and speeds arrive with the vehicle
// status work; what is here is what the spawn and the ride pair write.
// Actor kinds hold it by value, so its size is part of their pool's block
// size.

#include <cstdint>

#include "game/actor/core/act_module_status_base.h"
#include "game/actor/status/act_func_status_remembered_actor.h"

class CActDataBase;

class CActModuleStatusVehicle : public CActModuleStatusBase {
 public:
  CActModuleStatusVehicle() = default;
  ~CActModuleStatusVehicle() override;
  // The vehicle fields to their reset values, then the record's reset.
  int32_t Reset() override;
  int32_t GetVehicleId() override { return vehicleNumber; }  // 16
  // A vehicle fights for whoever rides it; without a rider, side 0.
  int32_t GetSide() override;                                  // 113
  CActDataBase* GetRider() const override { return rider.Get(); }

  // Set and cleared by the ride pair; by handle, as a respawned unit is
  // rebuilt in the block its old self left.
  StatusRememberedActor rider;
  // The vehicle slot (a spawn request's parameter 2, 0..89) and a second id.
  int32_t vehicleSlot = -1;
  int32_t secondId = -1;
  // A vehicle record number 0..279 of the game data (the request's
  // parameter 1; -1 when it names none); edit horses are 30..229.
  int32_t vehicleNumber = -1;
  int32_t furtherId = -1;
  int32_t burstCounter = 0;
  float burstWindow = 0.0f;
  int32_t gridValue = 128;
};
