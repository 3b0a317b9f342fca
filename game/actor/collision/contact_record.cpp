/*
 * Overwrites every field of a caller-owned record in place, so the same call serves for first
 * set-up and for putting a used record back to its start state.
 */
#include "game/actor/collision/contact_record.h"

namespace {

constexpr hxgl::S_VECTOR4 kOrigin = {0.0f, 0.0f, 0.0f, 0.0f};
constexpr hxgl::S_VECTOR4 kIdentityRotation = {0.0f, 0.0f, 0.0f, 1.0f};
// Indexed in step with the record's factors array; index 3 is the one that starts at 0.
constexpr float kContactFactors[kContactFactorCount] = {1.0f, 1.0f, 1.0f, 0.0f, 1.0f, 0.2f, 0.2f};

}  // namespace

void InitContactRecord(ContactRecord* record) {
  if (record == nullptr) return;
  record->pointA = kOrigin;
  record->rotationA = kIdentityRotation;
  record->pointB = kOrigin;
  record->rotationB = kIdentityRotation;
  for (int32_t& w : record->cleared) w = 0;
  for (int32_t i = 0; i < kContactFactorCount; ++i) record->factors[i] = kContactFactors[i];
  record->flag = 0;
  record->link = nullptr;
  record->enabled = 1;
}

void InitCollisionSlot(CollisionSlotRecord* record) {
  if (record == nullptr) return;
  record->rotation = kIdentityRotation;
  for (int32_t& w : record->cleared) w = 0;
  record->scale = 1.0f;
  for (int32_t& w : record->cleared2) w = 0;
  record->index = -1;
}
