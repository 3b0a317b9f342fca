#pragma once
// Small reads the motion-node action's sources share: flag and range tests,
// the character record by index, the position module the action's
// direction and height queries read, and the horizontal distance.

#include <cmath>
#include <cstdint>

#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/actor_queries.h"
#include "game/data/state/character_record.h"

namespace motnode {

// The character table has rows 0..2359.
inline constexpr int32_t kLastCharacter = 2359;

inline bool Any(uint32_t word, uint32_t bits) { return (word & bits) != 0; }

// Bits of the low and the high half of the 64-bit action flags.
constexpr uint64_t Lo(uint32_t bits) { return bits; }
constexpr uint64_t Hi(uint32_t bits) { return uint64_t{bits} << 32; }

inline bool InRange(int32_t value, int32_t first, int32_t last) { return value >= first && value <= last; }

// Actor kinds 46..48 and 90 ride a mount.
inline bool IsMountKind(int32_t kind) { return IsVehicleKind(kind); }

// The node's attributes; a node without any (or no node) reads as all clear.
inline const MotNodeAttributes& AttributesOf(const MotNodeRecord* node) {
  static const MotNodeAttributes kNone{};
  return node != nullptr && node->attributes != nullptr ? *node->attributes : kNone;
}

// The character record of the index; null outside the table.
inline const CharacterRecord* CharacterAt(int32_t character) {
  if (character < 0 || character > kLastCharacter) return nullptr;
  return GetCharacterRecord(static_cast<const CharacterTable*>(GetCharacterTable()), character);
}

// The override position module while one is set, else the actor's own.
inline CActModulePositionBase* FacingModule(const CActModuleActionBase* action) {
  return action->facingSource != nullptr ? action->facingSource : action->position;
}

// The distance of two points on the ground plane (x and z).
inline float HorizontalDistance(float ax, float az, float bx, float bz) {
  const float dx = ax - bx;
  const float dz = az - bz;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace motnode
