/*
 * Wears down and restores the strength of units, groups, bases and the players' units from the
 * ground they stand on. UpdateUnitStrengths fills in the frame values and callbacks, and
 * RunUnitStrengthRules gives units, armies and bases their turns in slices spread over a second,
 * then steps the players' units on each call. The unit, group and player steps share one order:
 * terrain attrition unless a base's relief runs, then the side's attrition order, then healing
 * from relief, emplacements and, except for players, the influence layer. Work is done on the
 * current battle data block, and the outside effects go through StrengthRuleOps.
 */
#include "game/battle/scene/strength_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/frame_timer.h"
#include "engine/core/math/scalar_math.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/mode/battle_grid_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/companion_tables.h"
#include "game/battle/scene/unit_defeat.h"
#include "game/battle/scene/unit_strength.h"
#include "game/data/state/character_record.h"

// Sections: helpers, units, groups and armies, bases, players, the frame.

namespace {

// Army flags bits 0, 2 and 3: out of play, withdrawn, held.
constexpr uint32_t kArmyStrengthSkipFlags = 0x1u | 0x4u | 0x8u;
// Group flags bits 0, 1 and 2: out of play, leaderless, empty.
constexpr uint8_t kGroupStrengthSkipFlags = 0x7u;
// Special armies are indexed from here on.
constexpr int32_t kFirstSpecialArmy = 100;
constexpr float kSpecialArmyHeavyDamage = 200.0f;
constexpr float kSpecialArmyLightDamage = 100.0f;
// Group strikes carry a duration in ticks along with the amount, whereas the strikes on a special
// army's units above pass an amount only.
constexpr int32_t kGroupHeavyDamage = 2000;
constexpr int32_t kGroupLightDamage = 1000;
constexpr int32_t kGroupDamageTicks = 600;
// The event a player's unit is asked first; taking it keeps the unit out
// of this frame's rule.
constexpr int32_t kPlayerStrengthEvent = 20;
// Emplacement types whose effect heals side 0's player units, and the type
// that fills the player's stock gauge.
constexpr int32_t kEmplacementLastHealType = 1;
constexpr int32_t kEmplacementStockType = 6;
// An effect value of 60 heals 60 / 6000, which is 1 percent of the maximum strength, per second.
constexpr float kEmplacementHealDivisor = 6000.0f;

// The class picks the wear rule: special rows lose a share of their maximum down to 0, while
// officers and soldiers stop at their own floor percentages.
enum class RowClass { kSoldier, kOfficer, kSpecial };

// The class of a character row: special rows (type codes 184..197) first,
// then rows that name an officer; no row or no table reads as soldiers.
RowClass ClassOfRow(int32_t row) {
  const CharacterTable* table = GetCharacterTable();
  const CharacterRecord* record = table != nullptr ? GetCharacterRecord(table, row) : nullptr;
  if (Character::IsTypeCode184To197(record)) return RowClass::kSpecial;
  if (Character::HasOfficerLink(record)) return RowClass::kOfficer;
  return RowClass::kSoldier;
}

uint64_t BitSide(int32_t side) { return side == 0 ? kInfluenceSide0 : kInfluenceSide1; }

// Strength sums are made in 64 bits and narrowed here, so an extreme total sticks at the int32
// limit instead of wrapping.
int32_t ClampToInt(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The node record of a route node index; an index outside the table reads
// node 0, as "no node" does.
const BattleRouteNodeRecord& NodeOf(const BattleDataBlock& block, int32_t node) {
  return block.routeNodes[node >= 0 && node < kBattleRouteNodes ? node : 0];
}

// The route node under a position (0 when the cell names none).
int32_t NodeUnder(const BattleDataBlock& block, const hxgl::S_VECTOR4& position) {
  const int32_t node = TestGridCellAt(position, block.grid[GridCellNumberAt(position)]);
  return node < kBattleRouteNodes ? node : 0;
}

// The cell test: the base the cell under `position` gives `node` for
// `side` (20 none).
int32_t CellBaseUnder(const BattleDataBlock& block, const hxgl::S_VECTOR4& position, int32_t node, int32_t side) {
  return GridCellBaseOf(block.grid[GridCellNumberAt(position)], node, side);
}

// Whether `node` lies in a base owned by `side` whose relief runs at
// `tick`; its relief value in `relief` when it does.
bool BaseReliefOf(const BattleDataBlock& block, const BattleRouteNodeRecord& node, int32_t side, uint32_t tick,
                  int32_t* relief) {
  if (node.base >= kBattleNoBase) return false;
  const BattleBaseRecord& base = block.bases[node.base];
  // Relief ends on reliefUntilTick itself: at tick 500 a value of 500 no longer counts. On a false
  // return `relief` is left unwritten, so callers set it to 0 beforehand.
  if (base.owner != side || base.reliefUntilTick <= tick) return false;
  *relief = base.reliefValue;
  return true;
}

// The attrition state that applies to something of `side` on `node` at
// `position`: states 0 and 3 become 1 where the cell lies in a base for
// that node and side (base byte of `cellSide`); -1 when no terrain rule
// applies.
int32_t EffectiveState(const BattleDataBlock& block, int32_t state, const hxgl::S_VECTOR4& position, int32_t node,
                       int32_t cellSide) {
  // Only states 0 and kAttritionNone are replaced inside a base; the others pass through. The
  // result indexes kAttritionTable, so a state outside the table becomes -1 and callers must test
  // for it before the lookup.
  if ((state == 0 || state == kAttritionNone) && CellBaseUnder(block, position, node, cellSide) < kBattleNoBase) {
    return 1;
  }
  return state >= 0 && state < kAttritionStates ? state : -1;
}

bool ReadPosition(const StrengthRuleOps& ops, int32_t actor, hxgl::S_VECTOR4* out) {
  return ops.actorPosition != nullptr && ops.actorPosition(actor, out);
}

uint64_t ReadCell(uint64_t (*read)(const hxgl::S_VECTOR4&), const hxgl::S_VECTOR4& position) {
  // A missing reader or a position outside the world reads as an empty cell, so no layer bit
  // applies there.
  return read != nullptr && IsInBattleWorldBounds(position) ? read(position) : 0;
}

void DefeatUnit(const StrengthRuleOps& ops, int32_t unit) {
  if (ops.defeatUnit != nullptr) ops.defeatUnit(unit);
}

// Hands `amount` to the effect step of every emplacement the layer marks
// under `position`, in entry order.
void ApplyEmplacementEffects(const StrengthRuleOps& ops, const hxgl::S_VECTOR4& position,
                             void (*effect)(int32_t, int32_t, int32_t, float*), int32_t side, int32_t owner,
                             float* amount) {
  const uint64_t emplacements = ReadCell(ops.emplacementCell, position);
  if (effect == nullptr) return;
  for (int32_t i = 0; i < kEmplacementLayerBits; ++i) {
    // Every callback gets the same `amount` pointer, so a later emplacement sees what the earlier
    // ones left in it. The caller applies the total once afterwards.
    if ((emplacements >> i & 1u) != 0) effect(i, side, owner, amount);
  }
}

// ------------------------------------------------------------------- units

void StepUnit(BattleDataBlock& block, int32_t u, const StrengthRuleFrame& frame, const SideAttritionOrder orders[2],
              const StrengthRuleOps& ops) {
  // This is a reference into the block, not a copy. The order step below needs that, because it
  // reads the strength again after SetUnitStrength to see the new value and to catch a fall to 0.
  const BattleUnitRecord& unit = block.units[u];
  if (unit.index == kBattleNoUnit || unit.side < 0 || unit.side >= kBattleDataSides) return;
  if (unit.group < 0 || unit.group >= kBattleGroups) return;
  if ((unit.flags & (kUnitFlagDefeated | kUnitFlagFixed)) != 0) return;
  const int32_t side = unit.side;
  const int32_t actor = unit.index;
  hxgl::S_VECTOR4 position{};
  if (!ReadPosition(ops, actor, &position)) return;
  const int32_t nodeIndex = NodeUnder(block, position);
  const BattleRouteNodeRecord& node = NodeOf(block, nodeIndex);
  // A closed node: the unit waits for its next turn.
  if (node.state >= kRouteNodeStateClosed) return;

  const RowClass rowClass = ClassOfRow(unit.masterRow);
  int32_t relief = 0;
  // Running relief replaces terrain attrition for this turn. The value it leaves in `relief` is
  // used further down as a healing percentage; otherwise it stays 0.
  if (!BaseReliefOf(block, node, side, frame.tick, &relief)) {
    const int32_t state = EffectiveState(block, node.attrition[side], position, nodeIndex, side);
    if (state >= 0) {
      const AttritionRow& row = kAttritionTable[state];
      const float maximum = unit.maximumStrength;
      const float strength = unit.strength;
      float floor = 0.0f;
      float loss = 0.0f;
      if (rowClass == RowClass::kSpecial) {
        // The loss setting counts thousandths of a percent of the maximum. With 500, a maximum of
        // 2000 and factor 1 the loss is 0.5 * 2000 / 100 = 10.
        loss = static_cast<float>(block.specialUnitLoss) / 1000.0f * maximum / 100.0f * frame.factor;
      } else {
        const int32_t percent = rowClass == RowClass::kOfficer ? row.officerFloorPercent : row.soldierFloorPercent;
        // A maximum of 800 with a floor of 25 percent stops at 200, so a strength of 203 with a
        // loss of 5 becomes 200 and not 198.
        floor = maximum * static_cast<float>(percent) / 100.0f;
        loss = row.lossPerSecond * frame.factor;
      }
      // A unit already at or under its floor is left alone, never raised to it. `strength` was
      // read before the loss, so a unit worn to 0 on this turn can reach the defeat branch on its
      // next turn at the earliest.
      if (floor < strength) {
        SetUnitStrength(u, std::max(strength - loss, floor));
      } else if (strength == 0.0f) {
        DefeatUnit(ops, u);
      }
    }
  }

  const SideAttritionOrder& order = orders[side];
  // The side's order comes on top of the terrain loss and also applies under relief. Its amount is
  // taken whole, without the frame factor, and a unit it brings to 0 is defeated at once. Special
  // rows use the soldier floor here.
  if (order.amount != 0.0f) {
    const int32_t percent =
        rowClass == RowClass::kOfficer ? order.officerFloorPercent : order.soldierFloorPercent;
    const float floor = unit.maximumStrength * static_cast<float>(percent) / 100.0f;
    if (floor < unit.strength) {
      SetUnitStrength(u, std::max(unit.strength - order.amount, floor));
      if (unit.strength == 0.0f) DefeatUnit(ops, u);
    }
  }

  if (!IsInBattleWorldBounds(position)) return;
  // A relief of 3 on a maximum of 500 starts the amount at 15. The emplacement effects then adjust
  // that same amount before it is added in one call.
  float amount = unit.maximumStrength * static_cast<float>(relief) / 100.0f;
  ApplyEmplacementEffects(ops, position, ops.unitEmplacementEffect, side, u, &amount);
  AddUnitStrength(u, amount);
  const uint64_t influence = ReadCell(ops.influenceCell, position);
  // Healing and strikes both need the bit of the unit's own side in the cell. The two heal bits
  // add up, so a cell with both gives 3.
  if ((influence & BitSide(side)) == 0) return;
  if ((influence & kInfluenceHealSmall) != 0) AddUnitStrength(u, 1.0f);
  if ((influence & kInfluenceHealLarge) != 0) AddUnitStrength(u, 2.0f);
  const BattleGroupRecord& group = block.groups[unit.group];
  // Only units of armies numbered 100 and up go on to the strikes below.
  if (group.army < kFirstSpecialArmy || group.army >= kBattleArmies || ops.damageActor == nullptr) return;
  if ((influence & kInfluenceStrikeHeavy) != 0) ops.damageActor(actor, kSpecialArmyHeavyDamage);
  if ((influence & kInfluenceStrikeLight) != 0) ops.damageActor(actor, kSpecialArmyLightDamage);
}

// ------------------------------------------------------- groups and armies

struct ArmyGroupStep {
  // The attrition state of the node under the army's own group, shared by all the groups the walk
  // visits.
  int32_t state;
  // These pointers borrow from StepArmy's caller and stay valid only while the army walk runs, so
  // a callback must not keep them.
  const StrengthRuleFrame* frame;
  const SideAttritionOrder* orders;
  const StrengthRuleOps* ops;
};

// Adapts the plain callback of ForEachArmyGroup, unpacking the shared values from `data` for
// GroupStrengthStep.
void StepGroupStrength(int32_t group, void* data) {
  const ArmyGroupStep& step = *static_cast<const ArmyGroupStep*>(data);
  GroupStrengthStep(group, step.state, *step.frame, step.orders, *step.ops);
}

void StepArmy(BattleDataBlock& block, int32_t a, const StrengthRuleFrame& frame, const SideAttritionOrder orders[2],
              const StrengthRuleOps& ops) {
  const BattleArmyRecord& army = block.armies[a];
  if (army.side < 0 || army.side >= kBattleDataSides || (army.flags & kArmyStrengthSkipFlags) != 0) return;
  if (army.group < 0 || army.group >= kBattleGroups) return;
  // One group's node decides for the whole army: when it is closed, none of the groups is stepped.
  // The relief and cell tests in GroupStrengthStep still use each group's own node.
  const BattleRouteNodeRecord& node = NodeOf(block, block.groups[army.group].node);
  if (node.state >= kRouteNodeStateClosed) return;
  ArmyGroupStep step{node.attrition[army.side], &frame, orders, &ops};
  ForEachArmyGroup(a, &StepGroupStrength, &step);
}

// ------------------------------------------------------------------- bases

void StepBase(BattleDataBlock& block, int32_t b, const StrengthRuleFrame& frame, const int32_t penalties[2],
              const StrengthRuleOps& ops) {
  BattleBaseRecord& base = block.bases[b];
  if (!IsBaseValid(base) || (base.baseFlags & 0x2u) == 0) return;
  if (base.owner < 0 || base.owner >= kBattleDataSides) return;
  const hxgl::S_VECTOR4 position{base.position[0], base.position[1], base.position[2], 1.0f};
  float change = 0.0f;
  // The effects start from 0 and may sum to either sign. A change of 50 with a penalty of -80
  // makes -30, so a base at 100 goes to 70.
  ApplyEmplacementEffects(ops, position, ops.baseEmplacementEffect, base.owner, b, &change);
  int64_t total = hxgl::SaturateToInt(change);
  // While its relief runs a base is spared the penalty.
  if (frame.tick > base.reliefUntilTick) total += penalties[base.owner];
  // Without a change the base is neither clamped nor refreshed.
  if (total == 0) return;
  // The cap is applied first and the lower limit last, so kBaseStrengthFloor wins if strengthMax
  // is below it.
  const int64_t strength = std::max<int64_t>(std::min<int64_t>(base.strength + total, base.strengthMax),
                                             kBaseStrengthFloor);
  base.strength = ClampToInt(strength);
  if (ops.refreshBase != nullptr) ops.refreshBase(b);
}

// --------------------------------------------------------------- the frame

bool ProductActorPosition(int32_t actor, hxgl::S_VECTOR4* out) {
  *out = *GetActorPosition(actor);
  return true;
}

void ProductDamageActor(int32_t actor, float amount) { DamageActorStrength(GetActorManager(), actor, amount); }

uint64_t ProductInfluenceCell(const hxgl::S_VECTOR4& position) {
  const VisionMapSet* set = GetVisionMapSet();
  return set != nullptr ? ReadGridCell64(&set->influenceLayer, position) : 0;
}

uint64_t ProductEmplacementCell(const hxgl::S_VECTOR4& position) {
  const VisionMapSet* set = GetVisionMapSet();
  return set != nullptr ? ReadGridCell64(&set->objectLayer, position) : 0;
}

bool ProductEmplacementEntry(int32_t emplacement, int32_t* type, int32_t* side, int32_t* effectValue) {
  const EmplacementTable* table = GetEmplacementTable();
  // On failure the three outputs are not written, so the caller must not read them.
  if (table == nullptr || emplacement < 0 || emplacement >= kEmplacementEntries) return false;
  const EmplacementEntry& entry = table->entries[emplacement];
  *type = entry.type;
  *side = entry.side;
  *effectValue = entry.effectValue;
  return true;
}

}  // namespace

// The factor multiplies losses, so any level other than 0 halves them.
float AttritionFactor(int32_t attritionLevel) { return attritionLevel == 0 ? 1.0f : 0.5f; }

SideAttritionOrder ReadSideAttritionOrder(const BattleSideRecord& side, uint32_t tick) {
  const BattleSideRecord::AttritionOrder& order = side.attritionOrder;
  // The order still holds on untilTick itself and lapses on the tick after, when a default order
  // takes its place.
  if (tick > order.untilTick) return SideAttritionOrder{};
  return SideAttritionOrder{order.amount, order.officerFloorPercent, order.soldierFloorPercent};
}

// Runs one group's turn on a local 64-bit strength that is stored once at the end. Whatever a
// callback wrote to group.strength in between would be overwritten by that store. The side comes
// from the group's army, and `state` from the caller.
void GroupStrengthStep(int32_t g, int32_t state, const StrengthRuleFrame& frame, const SideAttritionOrder orders[2],
                       const StrengthRuleOps& ops) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || g < 0 || g >= kBattleGroups) return;
  BattleGroupRecord& group = block->groups[g];
  if (group.army < 0 || group.army >= kBattleArmies || (group.flags & kGroupStrengthSkipFlags) != 0) return;
  const int32_t side = block->armies[group.army].side;
  if (side < 0 || side >= kBattleDataSides) return;
  const hxgl::S_VECTOR4 position{group.position[0], group.position[1], group.position[2], 1.0f};
  const int32_t nodeIndex = group.node >= 0 && group.node < kBattleRouteNodes ? group.node : 0;
  const BattleRouteNodeRecord& node = block->routeNodes[nodeIndex];
  const int64_t maximum = group.strengthMax;
  int64_t strength = group.strength;

  int32_t relief = 0;
  if (!BaseReliefOf(*block, node, side, frame.tick, &relief)) {
    const int32_t s = EffectiveState(*block, state, position, nodeIndex, side);
    if (s >= 0 && ClassOfRow(group.masterRow) == RowClass::kSpecial) {
      if (strength > 0) {
        const float loss = static_cast<float>(block->specialGroupLoss) / 1000.0f * static_cast<float>(maximum) /
                           100.0f * frame.factor;
        // The inner max keeps the upper bound from dropping below 0, since std::clamp requires its
        // bounds in order.
        strength = std::clamp<int64_t>(hxgl::SaturateToInt(static_cast<float>(strength) - loss), 0, std::max<int64_t>(maximum, 0));
      }
    } else if (s >= 0) {
      // Integer division drops the fraction: 30 percent of 455 is 136. The 64-bit maximum keeps
      // the product from overflowing.
      const int64_t floor = maximum * kAttritionTable[s].soldierFloorPercent / 100;
      if (floor < strength) {
        // Groups take only the floor from the table row. Their loss is 1 percent of the maximum
        // times the factor, so a maximum of 500 at factor 1 loses 5, whatever the row's
        // lossPerSecond says.
        const float worn = static_cast<float>(strength) - static_cast<float>(maximum) / 100.0f * frame.factor;
        strength = std::min<int64_t>(std::max<int64_t>(hxgl::SaturateToInt(worn), floor), maximum);
      }
    }
  }

  const SideAttritionOrder& order = orders[side];
  // For a group the amount only switches the order on; the loss is a whole 1 percent of the
  // maximum. With a maximum of 250 and a floor of 100, a strength of 101 loses 2 and is held at
  // 100. A maximum under 100 loses nothing.
  if (order.amount != 0.0f) {
    const int64_t floor = maximum * order.soldierFloorPercent / 100;
    if (floor < strength) strength = std::max<int64_t>(strength - maximum / 100, floor);
  }

  float gain = 0.0f;
  ApplyEmplacementEffects(ops, position, ops.groupEmplacementEffect, side, g, &gain);
  // Both gains are multiplied by kTicksPerSecond, because an army's turn stands for about a second
  // of ticks. If that were 60, a relief of 2 on a maximum of 300 would give 360, which the next
  // line caps at 300.
  const int64_t gained = strength + hxgl::SaturateToInt(static_cast<float>(kTicksPerSecond) * gain) +
                         static_cast<int64_t>(relief) * maximum * kTicksPerSecond / 100;
  strength = std::min<int64_t>(maximum, std::max<int64_t>(0, gained));
  const uint64_t influence = ReadCell(ops.influenceCell, position);
  if ((influence & BitSide(side)) != 0) {
    if ((influence & kInfluenceHealSmall) != 0) strength = std::min<int64_t>(strength + 1, maximum);
    if ((influence & kInfluenceHealLarge) != 0) strength = std::min<int64_t>(strength + 2, maximum);
    if (ops.damageGroup != nullptr) {
      if ((influence & kInfluenceStrikeHeavy) != 0) ops.damageGroup(g, kGroupHeavyDamage, kGroupDamageTicks);
      if ((influence & kInfluenceStrikeLight) != 0) ops.damageGroup(g, kGroupLightDamage, kGroupDamageTicks);
    }
  }
  group.strength = ClampToInt(strength);
}

// Steps every player's unit on each call instead of in turns, so the per-second amounts are
// divided by kTicksPerSecond before they are applied.
void UpdatePlayerUnitStrengths(BattlePlayerBlock* players, const SideAttritionOrder orders[2],
                               const StrengthRuleFrame& frame, const StrengthRuleOps& ops) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || players == nullptr) return;
  const int32_t count = std::clamp(players->playerCount, 0, kBattlePlayerCount);
  for (int32_t p = 0; p < count; ++p) {
    BattlePlayerRecord& player = players->players[p];
    const int32_t u = player.unit;
    if (u < 0 || u >= kBattleUnits || player.side < 0 || player.side >= kBattleDataSides) continue;
    const BattleUnitRecord& unit = block->units[u];
    if (unit.index == kBattleNoUnit) continue;
    const int32_t actor = unit.index;
    if (ops.postActorEvent != nullptr && ops.postActorEvent(actor, kPlayerStrengthEvent)) continue;
    hxgl::S_VECTOR4 position{};
    if (!ReadPosition(ops, actor, &position)) continue;
    const int32_t nodeIndex = NodeUnder(*block, position);
    const BattleRouteNodeRecord& node = NodeOf(*block, nodeIndex);

    // The players' rule looks at side 0's bases and cells whatever the
    // player's side.
    int32_t relief = 0;
    if (!BaseReliefOf(*block, node, 0, frame.tick, &relief)) {
      // The attrition state is taken for the player's own side, while the base test is made for
      // side 0.
      const int32_t s = EffectiveState(*block, node.attrition[player.side], position, nodeIndex, 0);
      if (s >= 0) {
        const AttritionRow& row = kAttritionTable[s];
        // The factor scales the floor here and not the loss: a maximum of 1000 at 50 percent with
        // factor 0.5 gives 250. The floor only decides whether the loss is taken.
        const float floor =
            unit.maximumStrength * static_cast<float>(row.officerFloorPercent) / 100.0f * frame.factor;
        if (unit.strength > floor) AddUnitStrength(u, -(row.lossPerSecond / kTicksPerSecond));
      }
    }

    const SideAttritionOrder& order = orders[player.side];
    // Players are held to the officer floor whatever their character row.
    if (order.amount != 0.0f &&
        unit.strength > unit.maximumStrength * static_cast<float>(order.officerFloorPercent) / 100.0f) {
      AddUnitStrength(u, -(order.amount / kTicksPerSecond));
    }

    float heal = static_cast<float>(relief) * unit.maximumStrength / 100.0f;
    float stock = 0.0f;
    const uint64_t emplacements = ReadCell(ops.emplacementCell, position);
    // The bits are walked here rather than through ApplyEmplacementEffects, because each entry's
    // type and side decide whether it feeds healing or the stock gauge.
    for (int32_t i = 0; i < kEmplacementLayerBits; ++i) {
      int32_t type = -1;
      int32_t side = kBattleNoSide;
      int32_t effect = 0;
      if ((emplacements >> i & 1u) == 0 || ops.emplacementEntry == nullptr ||
          !ops.emplacementEntry(i, &type, &side, &effect)) {
        continue;
      }
      // Healing types count only when the emplacement belongs to side 0; the stock type below has
      // no side test.
      if (type >= 0 && type <= kEmplacementLastHealType && side == 0) {
        heal += static_cast<float>(effect) * unit.maximumStrength / kEmplacementHealDivisor;
      } else if (type == kEmplacementStockType) {
        stock += static_cast<float>(effect);
      }
    }
    AddUnitStrength(u, heal / kTicksPerSecond);
    // The gauge is fed in hundredths. If a second had 60 ticks, an effect of 3 would add 3 * 100 /
    // 60 = 5 per call.
    AddStockGauge(&player.stock, hxgl::SaturateToInt(stock * 100.0f / kTicksPerSecond));
  }
}

void RunUnitStrengthRules(const StrengthRuleFrame& frame, const StrengthRuleOps& ops) {
  // Any hit on these mode flags skips the whole frame, the players' units included.
  if (TestGameModeFlags(0x580004u, 0x1000u)) return;
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return;
  const int32_t ticks = std::clamp(frame.frameTicks, 1, kTicksPerSecond);
  // Each call handles one slice. With 60 ticks a second and 2 per frame, say, `step` is 30, and
  // tick 125 gives 5 / 2 = 2, so entries 2, 32, 62 and so on get their turn. The clamp above keeps
  // both divisions away from 0 and `step` at 1 or more.
  const int32_t first = static_cast<int32_t>(frame.tick % kTicksPerSecond) / ticks;
  const int32_t step = kTicksPerSecond / ticks;

  // The orders are read once per call, so units, groups and players all work from the same values.
  SideAttritionOrder orders[kBattleDataSides];
  for (int32_t side = 0; side < kBattleDataSides; ++side) {
    orders[side] = ReadSideAttritionOrder(block->sides[side], frame.tick);
  }
  for (int32_t u = first; u < kBattleUnits; u += step) StepUnit(*block, u, frame, orders, ops);
  for (int32_t a = first; a < kBattleArmies; a += step) StepArmy(*block, a, frame, orders, ops);

  int32_t penalties[kBattleDataSides];
  for (int32_t side = 0; side < kBattleDataSides; ++side) {
    const BattleSideRecord::BasePenalty& penalty = block->sides[side].basePenalty;
    // Stored negated so StepBase can simply add it. Unlike the attrition order, a penalty has
    // already ended on untilTick itself.
    penalties[side] = penalty.untilTick > frame.tick ? -penalty.value : 0;
  }
  for (int32_t b = first; b < kBattleBases; b += step) StepBase(*block, b, frame, penalties, ops);

  UpdatePlayerUnitStrengths(GetCurrentBattlePlayerBlock(), orders, frame, ops);
}

void UpdateUnitStrengths() {
  StrengthRuleFrame frame;
  frame.tick = GetModeFrameCounter();
  frame.frameTicks = GetCurrentTicksPerFrame();
  frame.factor = AttritionFactor(GetGameModeState()->attritionLevel.load(std::memory_order_relaxed));
  // Every member is optional: the rules test each callback for null before calling it and leave
  // out that effect.
  StrengthRuleOps ops;
  ops.actorPosition = &ProductActorPosition;
  ops.damageActor = &ProductDamageActor;
  ops.emplacementEntry = &ProductEmplacementEntry;
  ops.influenceCell = &ProductInfluenceCell;
  ops.emplacementCell = &ProductEmplacementCell;
  ops.defeatUnit = [](int32_t unit) { DefeatBattleUnit(unit, kBattleNoUnit, nullptr); };
  RunUnitStrengthRules(frame, ops);
}
