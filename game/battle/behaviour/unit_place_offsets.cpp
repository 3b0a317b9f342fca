/*
 * Turns a slot number into an offset from the centre of a group or army, rotated to a heading.
 * Both functions zero the output before their checks, so a caller gets a zero vector when a
 * record, row or slot is unusable. They differ in their source: one scales and turns the type row
 * itself, the other picks the slot and hands over to the formation reader.
 */
#include "game/battle/behaviour/unit_place_offsets.h"

#include "engine/core/math/vector4.h"
#include "engine/core/math/vector_rotation.h"
#include "game/battle/ai/group_ai.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/script/battle_table_readers.h"
#include "game/battle/sim/army_ai_record.h"
#include "game/battle/sim/army_placement.h"
#include "game/battle/sim/group_ai_record.h"

namespace {

// The type row's small values: 30 x offsets, then 30 z offsets.
constexpr int32_t kPlaceSlots = 30;

void PutZero(float out[4]) { out[0] = out[1] = out[2] = out[3] = 0.0f; }

}  // namespace

void GetGroupPlaceOffset(const GroupAiRecord* group, int32_t slot, float out[4], float angle) {
  if (out == nullptr) return;
  PutZero(out);
  const GroupTypeRow* type = group != nullptr ? GroupTypeOf(*group) : nullptr;
  if (type == nullptr || slot < 0 || slot >= kPlaceSlots) return;
  // With slot 2, an x word of 3 and a z word of 5, read 30 words further on, give (300, 0, 500)
  // before turning.
  const float x = 100.0f * static_cast<float>(type->words[kGroupTypeFirstSmall + slot]);
  const float z = 100.0f * static_cast<float>(type->words[kGroupTypeFirstSmall + kPlaceSlots + slot]);
  const hxgl::S_VECTOR4 offset{x, 0.0f, z, 0.0f};
  hxgl::S_VECTOR4 turned{};
  RotateVectorAboutY(&turned, &offset, angle);
  out[0] = turned.x;
  out[1] = turned.y;
  out[2] = turned.z;
  out[3] = 0.0f;
}

void GetArmyFormationOffset(const ArmyAiRecord* army, int32_t slot, float out[4], float angle) {
  if (out == nullptr) return;
  PutZero(out);
  const BattleArmyRecord* battle = army != nullptr ? GetArmyRecord(army->army) : nullptr;
  if (battle == nullptr) return;
  // On moving ground the groups close up on the army's own point.
  if (army->node < kBattleNoRouteNode && IsMovingGroundNode(army->node)) slot = 0;
  // This is the table reader's overload, told apart by its argument order, and not a recursive
  // call.
  GetArmyFormationOffset(battle->formation, slot, angle, out);
  out[3] = 0.0f;
}
