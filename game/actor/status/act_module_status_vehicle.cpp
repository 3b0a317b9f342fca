/*
 * Builds a vehicle's status from its animal record and answers the status queries from that record
 * and the rider. The vehicle number is the key: it must be set before Setup, and Reset needs it to
 * decide whether a loader request is dropped. Record values are looked up again on each call, and
 * side and move speed follow the current rider. The functions at the end share the burst window
 * and counter with StepTimers, which closes the window.
 */
#include "game/actor/status/act_module_status_vehicle.h"

#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/actor/resource/chara_rsc_slot_groups.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/content_availability.h"

// The destructor out of line keeps the class's virtual table in this file.
CActModuleStatusVehicle::~CActModuleStatusVehicle() = default;

namespace {

// Vehicle record values in the record's stat order.
constexpr int32_t kSpeedA = 0;
constexpr int32_t kSpeedB = 1;
constexpr int32_t kSpeedC = 2;
constexpr int32_t kParamA = 3;

const AnimalRecord* VehicleRecord(int32_t number) { return GetAnimalRecord(GetAnimalTable(), number); }

}  // namespace

void CActModuleStatusVehicle::Setup() {
  const AnimalRecord* record = VehicleRecord(vehicleNumber);
  SetModelId(ResolveDlcHorseIndex(record));
  charaTypeId = GetAnimalField(record, ANIMAL_TYPE_CODE);
  LoadBodyShape(this);
  CharaRscLoader* loader = GetCharaRscLoader();
  // Only numbers that IsCharaCodeEnabled turns down need a loader request; Reset tests the same
  // condition, so the two must change together.
  if (!IsCharaCodeEnabled(vehicleNumber) && loader != nullptr) {
    AddCharaRscAnimalRequester(loader, index, vehicleNumber);
  }
  // Without resources the vehicle stays in its slot but out of play.
  if (!FindAssignedCharaRscSlot(vehicleNumber)) SetFlags(kStatusInactiveSet, 0);
}

int32_t CActModuleStatusVehicle::Reset() {
  // Must run before vehicleNumber becomes -1 below, or the test would no longer concern this
  // vehicle's request.
  if (!IsCharaCodeEnabled(vehicleNumber)) RemoveCharaRscAnimalRequester(index);
  bodyHeight = 0.0f;
  bodyRadius = 0.0f;
  bodySubRadius = 0.0f;
  shapeValue = 0.0f;
  rider.Forget();
  vehicleSlot = -1;
  secondId = -1;
  vehicleNumber = -1;
  furtherId = -1;
  // The record too: a block reused by the next spawn must not keep this
  // vehicle's deletion or inactive marks.
  return CActModuleStatusBase::Reset();
}

int32_t CActModuleStatusVehicle::GetModelAttribute() {
  ActorBodyRow row;
  return GetActorServices().modelBodyRow(GetModelId(), &row) ? row.attribute : -1;
}

int32_t CActModuleStatusVehicle::RecordValue(int32_t which) const {
  const AnimalRecord* record = VehicleRecord(vehicleNumber);
  return record != nullptr ? GetAnimalField(record, ANIMAL_STAT, which) : 0;
}

float CActModuleStatusVehicle::GetParamA() { return static_cast<float>(RecordValue(kParamA)); }

int32_t CActModuleStatusVehicle::GetSide() {
  CActDataBase* riding = rider.Get();
  return riding != nullptr ? riding->GetStatus()->GetSide() : 0;
}

float CActModuleStatusVehicle::GetMoveSpeed() {
  // A stored 100 gives 100 x 0.1 = 10 ridden and 12 riderless.
  return static_cast<float>(RecordValue(kSpeedA)) * 0.1f * (rider.Get() != nullptr ? 1.0f : 1.2f);
}

float CActModuleStatusVehicle::GetSpeedB() { return static_cast<float>(RecordValue(kSpeedB)) * 0.1f; }

float CActModuleStatusVehicle::GetSpeedC() { return static_cast<float>(RecordValue(kSpeedC)) * 0.1f; }

void CActModuleStatusVehicle::StepTimers(float dt, bool holdA, bool holdB, bool keepAwake, bool noDrain) {
  CActModuleStatusUnitCommon::StepTimers(dt, holdA, holdB, keepAwake, noDrain);
  // With the window already closed the counter is left alone, so bursts added then last until
  // ClearVehicleBurst or a later closing.
  if (burstWindow <= 0.0f) return;
  if (holdA) {
    // Clamped at 0: with 3 left and dt 5 the window closes and the counter is cleared below.
    burstWindow = burstWindow - dt > 0.0f ? burstWindow - dt : 0.0f;
    if (burstWindow > 0.0f) return;
  } else {
    burstWindow = 0.0f;
  }
  burstCounter = 0;
}

void OpenVehicleBurstWindow(CActModuleStatusVehicle* vehicle) {
  // Reopening restarts the full window rather than adding to it, and keeps the counter.
  if (vehicle != nullptr) vehicle->burstWindow = kVehicleBurstWindow;
}

void AddVehicleBurst(CActModuleStatusVehicle* vehicle, int32_t count) {
  if (vehicle != nullptr) vehicle->burstCounter += count;
}

void ClearVehicleBurst(CActModuleStatusVehicle* vehicle) {
  if (vehicle != nullptr) vehicle->burstCounter = 0;
}

bool IsVehicleBurstWindowOpen(const CActModuleStatusVehicle* vehicle) {
  return vehicle != nullptr && vehicle->burstWindow > 0.0f;
}
