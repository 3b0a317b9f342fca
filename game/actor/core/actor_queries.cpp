#include "game/actor/core/actor_queries.h"

#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_removal.h"
#include "game/actor/core/actor_services.h"

// ------------------------------------------------------------ shared helpers

const hxgl::S_VECTOR4* ActorZeroPoint() {
  static const hxgl::S_VECTOR4 kZeroPoint{0.0f, 0.0f, 0.0f, 1.0f};
  return &kZeroPoint;
}

float WrapAngleOnce(float angle) {
  if (angle > hxgl::kPi) return angle - hxgl::kTwoPi;
  if (angle <= -hxgl::kPi) return angle + hxgl::kTwoPi;
  return angle;
}

float AngleToPoint(const hxgl::S_VECTOR4* from, const hxgl::S_VECTOR4* to) {
  return std::atan2(to->x - from->x, to->z - from->z);
}

CActDataBase* ActorAt(int32_t index) { return ActorAtIndex(GetActorManager(), index); }

int32_t MapArmsType(int32_t armsType) {
  switch (armsType) {
    case 123: return 0;
    case 126: return 1;
    case 127:
    case 130: return 2;
    case 128: return 3;
    default: return -1;
  }
}

// ------------------------------------------------------ reading one actor

const hxgl::S_VECTOR4* GetActorPosition(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? ActorZeroPoint() : &actor->GetPosition()->Position;
}

float GetActorDirection(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  return actor == nullptr ? 0.0f : actor->GetPosition()->Rotation.y;
}

bool IsActorCode22Ready(int32_t index) {
  CActDataBase* actor = ActorAt(index);
  if (actor == nullptr) return false;
  if (!QueryActorActionState(index, 22) || QueryActorActionState(index, 3)) return false;
  CActModuleStatusBase* status = actor->GetStatus();
  return status->CheckRanbuStock() && (status->FirstFlags() & 0x10000u) == 0;
}

int32_t GetActorType6Partner(int32_t index) {
  if (!QueryActorActionState(index, 16)) return -1;
  return FindSideListActorType6(&GetActorManager()->pairs, ActorAt(index));
}

bool HasActorType6Partner(int32_t index) {
  const int32_t partner = GetActorType6Partner(index);
  return partner >= 0 && partner < kActorSlotCount;
}

bool IsEntryColumnEnabled(int32_t entry, int32_t column) {
  if (entry < 0 || entry >= 280 || column < 0 || column > 27) return false;
  int16_t type = -1;
  if (!GetActorServices().animalEntryType(entry, &type)) return false;
  // The enabled columns of each type, bit c for column c.
  constexpr uint32_t kCommon = (1u << 0) | (1u << 1);
  const auto bits = [](int32_t t) -> uint32_t {
    switch (t) {
      case 198: return kCommon | (1u << 22);
      case 199:
      case 203:
      case 204: return kCommon | (1u << 23);
      case 200:
      case 201:
      case 202: return kCommon | (1u << 22) | (1u << 23) | (1u << 26) | (1u << 27);
      case 205: return 0x7F0u | 0x1FFE000u;  // 4..10, 13..24
      case 206:
      case 207: return 0;
      default: return t >= 208 && t <= 217 ? kCommon | (1u << 22) | (1u << 23) | (1u << 27) : 0;
    }
  };
  return (bits(type) & (1u << column)) != 0;
}

bool MakeActorHandle(int32_t index, uint32_t* out) {
  const ActorManager* manager = GetActorManager();
  if (manager == nullptr || index < 0 || index > kLastActorIndex) return false;
  *out = (uint32_t{manager->generations[index]} << 24) | static_cast<uint32_t>(index);
  return true;
}

// ----------------------------------------------------- the actor of a player

int32_t GetPlayerActorIndex(int32_t player) {
  if (player != 0 && player != 1) return -1;
  return GetActorServices().playerActorIndex(player);
}

int32_t GetPlayerArmsPartnerType(int32_t player) {
  const int32_t own = GetPlayerActorIndex(player);
  if (ActorAt(own) == nullptr) return -1;
  const int32_t partner = FindSideListActorType6(&GetActorManager()->pairs, ActorAt(own));
  CActDataBase* arms = ActorAt(partner);
  if (arms == nullptr || !IsArmsKind(arms->GetStatus()->kind)) return -1;
  return MapArmsType(arms->GetStatus()->GetModelId());
}

// --------------------------------------------------------------- commands

namespace {

// The position module follows a placed point: current position, its
// motion position, the second field and the three collision positions.
void SetPositionFromVector(CActModulePositionBase* position, const hxgl::S_VECTOR4* point) {
  const hxgl::S_VECTOR4 copy = *point;
  position->Position = copy;
  position->SetMotionPosition(&copy);
  position->PreviousPosition = copy;
  position->SetPreCollisionPosition(&copy);
  position->SetCollisionVectorA(&copy);
  position->SetCollisionVectorB(&copy);
}

void StartAddedStateOfKind(CActModuleActionBase* action, int32_t kind, int16_t duration, int16_t amount,
                           bool percent) {
  const float value = percent ? static_cast<float>(amount) / 100.0f + 1.0f : static_cast<float>(amount);
  GetActorServices().startActorAddedState(action, kind, static_cast<float>(duration), value);
}

}  // namespace

void SetActorDirection(ActorManager* manager, int32_t index, float angle, const hxgl::S_VECTOR4* position) {
  CActDataBase* actor = ActorAtIndex(manager, index);
  if (actor == nullptr) return;
  CActModulePositionBase* placed = actor->GetPosition();
  SetPositionFromVector(placed, position);
  placed->Rotation.y = WrapAngleOnce(angle);
  if (IsVehicleKind(actor->GetStatus()->kind)) placed->ClearHeightUpdated();
}

void StartActorAddedState49(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent) {
  StartAddedStateOfKind(action, 49, duration, amount, percent);
}

void StartActorAddedState50(CActModuleActionBase* action, int16_t duration, int16_t amount, bool percent) {
  StartAddedStateOfKind(action, 50, duration, amount, percent);
}

// ------------------------------------------------- the operation value pool

bool AddActorAttachment(ActorOperationPool* pool, ActorOperationList* list, const hxgl::S_MATRIX44* rotation,
                        uint8_t argument) {
  ActorOperationEntry** slot = nullptr;
  for (ActorOperationEntry*& candidate : list->slots) {
    if (candidate == nullptr) {
      slot = &candidate;
      break;
    }
  }
  if (slot == nullptr) return false;  // ten taken: nothing may be written past them
  if (pool->used < 0 || pool->used >= kOperationValueCapacity) {
    *slot = nullptr;
    return false;
  }
  hxgl::S_VECTOR4* value = &pool->values[pool->used];
  hxgl::MatrixToQuat(value, rotation);
  ActorOperationEntry* entry = &pool->entries[pool->used];
  *entry = ActorOperationEntry{value, 9, argument};
  ++pool->used;
  *slot = entry;
  return true;
}

void ClearActorOperationPool(ActorOperationPool* pool) {
  for (ActorOperationEntry& entry : pool->entries) entry = ActorOperationEntry{nullptr, 0xFF, 0xFF};
  pool->used = 0;
}
