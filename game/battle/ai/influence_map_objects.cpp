/*
 * Gives each kind of tracked battlefield thing its way to start, to be located and to be
 * recognised. InitAs sets the state the kinds share and each Init passes its own kind number, a
 * base also reading its position there. FetchPosition refreshes position from the current record,
 * while Update ages the entry and copies position into stampedPosition. Records are looked up by
 * recordIndex at each use, so no record pointer is held.
 */
#include "game/battle/ai/influence_map_objects.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/battle_data_block.h"

namespace {

hxgl::S_VECTOR4 PointOf(const float* xyzw) { return hxgl::S_VECTOR4{xyzw[0], xyzw[1], xyzw[2], xyzw[3]}; }

// The frame's ticks as a countdown loses them: 1 before the frame rate is
// set, never more than a second.
int32_t FrameTicksForLifetime() { return std::clamp(GetCurrentTicksPerFrame(), 1, kTicksPerSecond); }

}  // namespace

// --------------------------------------------------------------- the base

void CBattleObject::InitAs(int32_t classKind, int32_t index, int32_t w, int32_t h) {
  recordIndex = index;
  // Clamped before the narrowing cast so that a large size cannot wrap: 40000 becomes 32767, where
  // the cast alone would give -25536.
  width = static_cast<int16_t>(std::clamp<int32_t>(w, INT16_MIN, INT16_MAX));
  height = static_cast<int16_t>(std::clamp<int32_t>(h, INT16_MIN, INT16_MAX));
  next = nullptr;
  stamped = 0;
  lifetime = kBattleObjectUnlimited;
  // position, id and mask are not reset here, so the stamped position starts equal to whatever
  // position the object already holds.
  stampedPosition = position;
  workWord = 0;
  workByte = 0;
  kind = classKind;
}

void CBattleObject::Init(int32_t index, int32_t w, int32_t h, int32_t) {
  InitAs(kBattleObjectKindNone, index, w, h);
}

bool CBattleObject::Update() {
  if (IsExpired()) return true;
  // Only a positive lifetime counts down: with 5 left and 2 ticks a frame it goes 3, 1, -1, and
  // the third call returns true. The caller must end the object then, because 0 or less reads as
  // unlimited on the next call.
  if (lifetime > 0) {
    lifetime -= FrameTicksForLifetime();
    if (lifetime < 1) return true;
  }
  stampedPosition = position;
  return false;
}

void CBattleObject::FetchPosition() {}

bool CBattleObject::IsExpired() const { return false; }

bool CBattleObject::Matches(const void*) const { return false; }

// ----------------------------------------------------------------- armies

void CBattleObjectArmy::Init(int32_t index, int32_t w, int32_t h, int32_t) {
  InitAs(kBattleObjectKindArmy, index, w, h);
}

void CBattleObjectArmy::FetchPosition() {
  // When the lookup gives no record, the last known position stays.
  if (const BattleArmyRecord* army = GetArmyRecord(recordIndex)) position = PointOf(army->position);
}

bool CBattleObjectArmy::Matches(const void* record) const { return record == GetArmyRecord(recordIndex); }

// ----------------------------------------------------------------- groups

void CBattleObjectGroup::Init(int32_t index, int32_t w, int32_t h, int32_t) {
  InitAs(kBattleObjectKindGroup, index, w, h);
}

void CBattleObjectGroup::FetchPosition() {
  if (const BattleGroupRecord* group = GetGroupRecord(recordIndex)) position = PointOf(group->position);
}

bool CBattleObjectGroup::Matches(const void* record) const { return record == GetGroupRecord(recordIndex); }

// ------------------------------------------------------------------ units

void CBattleObjectUnit::Init(int32_t index, int32_t w, int32_t h, int32_t) {
  InitAs(kBattleObjectKindUnit, index, w, h);
}

void CBattleObjectUnit::FetchPosition() {
  const BattleUnitRecord* unit = GetUnitRecord(recordIndex);
  const int32_t actor = unit != nullptr ? unit->index : -1;
  // A unit without an actor goes to the origin; it does not keep its last position as armies and
  // groups do.
  if (ActorAt(actor) == nullptr) {
    position = hxgl::S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
    return;
  }
  const hxgl::S_VECTOR4* at = GetActorPosition(actor);
  position = hxgl::S_VECTOR4{at->x, at->y, at->z, 1.0f};
}

bool CBattleObjectUnit::Matches(const void* record) const { return record == GetUnitRecord(recordIndex); }

// ------------------------------------------------------------------ bases

void CBattleObjectBase::Init(int32_t index, int32_t w, int32_t h, int32_t) {
  InitAs(kBattleObjectKindBase, index, w, h);
  // InitAs has already copied the old position, so stampedPosition catches up at the first Update
  // that returns false.
  if (const BattleBaseRecord* base = GetBaseRecord(recordIndex)) {
    position = hxgl::S_VECTOR4{base->position[0], base->position[1], base->position[2], 1.0f};
  }
}

bool CBattleObjectBase::Matches(const void* record) const { return record == GetBaseRecord(recordIndex); }

// ------------------------------------------------------------------- grid

void CBattleObjectGrid::Init(int32_t index, int32_t w, int32_t h, int32_t) {
  InitAs(kBattleObjectKindGrid, index, w, h);
}
