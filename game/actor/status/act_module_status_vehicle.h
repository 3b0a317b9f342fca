#pragma once
// CActModuleStatusVehicle: the status of rideable vehicles and horses
// (kinds 46-48): an animal-shaped unit that takes its model, type and
// speeds from a vehicle record (the game data's animal records) instead of
// a character record, and fights for whoever rides it. Actor kinds hold
// it by value, so its size is part of their pool's block size.

#include <cstdint>

#include "game/actor/status/act_func_status_remembered_actor.h"
#include "game/actor/status/act_module_status_animal.h"

class CActDataBase;

// The burst window a behaviour opens on a vehicle, in ticks.
inline constexpr float kVehicleBurstWindow = 180.0f;
// Every vehicle answers with this character id.
inline constexpr int32_t kVehicleCharaId = 2135;

class CActModuleStatusVehicle : public CActModuleStatusAnimal {
 public:
  CActModuleStatusVehicle() = default;
  ~CActModuleStatusVehicle() override;
  // From the vehicle record of the vehicle number; no unit set-up (a
  // vehicle has no character record, player or officer flag).
  void Setup() override;
  // Releases the loader's slot, then the body (class kept), the rider, the
  // ids and the vehicle number, then the status record.
  int32_t Reset() override;
  int32_t GetModelAttribute() override;                                      // 8
  int32_t GetVehicleId() override { return vehicleNumber; }                 // 16
  int32_t GetHitClass() override { return 0; }                              // 21
  float GetHitHeight() override { return 200.0f; }                          // 22
  float GetHitRadius() override { return bodyRadius + 100.0f; }             // 23
  float GetHitSubRadius() override { return bodyHeight * 0.5f + 100.0f; }   // 24
  float GetParamA() override;                                               // 34
  int32_t GetCharaId() override { return kVehicleCharaId; }                 // 112
  // A vehicle fights for whoever rides it; without a rider, side 0.
  int32_t GetSide() override;                                               // 113
  // Speed A x 0.1, x 1.2 without a rider.
  float GetMoveSpeed() override;                                            // 132
  float GetSpeedB() override;                                               // 133
  float GetSpeedC() override;                                               // 134
  void RefreshBattleFlags() override {}                                     // 137
  // The unit step, then the burst window: held open by holdA it runs down
  // by dt; without holdA it closes at once. A window that closes this way
  // clears the burst counter.
  void StepTimers(float dt, bool holdA, bool holdB, bool keepAwake, bool noDrain) override;  // 138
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

 protected:
  // The record's speed A, B, C or parameter A (0..3), at most 500; 0
  // without a record.
  int32_t RecordValue(int32_t which) const;
};

// The burst operations of the vehicle behaviours.
void OpenVehicleBurstWindow(CActModuleStatusVehicle* vehicle);
void AddVehicleBurst(CActModuleStatusVehicle* vehicle, int32_t count);
void ClearVehicleBurst(CActModuleStatusVehicle* vehicle);
bool IsVehicleBurstWindowOpen(const CActModuleStatusVehicle* vehicle);
