#pragma once
// The strength rules of a running battle: units, groups and bases lose
// strength while they stand in hostile ground (the attrition state of the
// route node under them), the sides' attrition orders and base penalties
// wear them down further, base relief heals them, and the emplacements
// that cover their cell and the influence layer of the vision map move
// them either way. The players' own units follow their own rule every
// frame.
//
// Sections: the tables, one frame's inputs, the operations of other
// parts, the rules.
//
// Staggering: each frame handles every 60 / k-th unit, army and base from
// index (T mod 60) / k, with T the battle tick counter and k the frame's
// ticks, so every record is handled once a second at 60 and at 30 frames
// per second; the amounts are per-second amounts. Nothing allocates.
//
// Runs on the thread that steps the scene, inside the battle records'
// step; the AI thread reads the strengths meanwhile and accepts a value
// one frame old.
//
// What the rules ask of parts of the battle that are not built is an
// operation left null in StrengthRuleOps; the step that needs it then sees
// nothing and changes nothing (see UpdateUnitStrengths for which).

#include <cstdint>

#include "engine/core/math/vector4.h"
#include "game/battle/mode/battle_data_block.h"

struct BattlePlayerBlock;

// ------------------------------------------------------------------ tables

// Attrition states 0..2 of a route node for a side; 3 is none.
inline constexpr int32_t kAttritionStates = 3;
inline constexpr int32_t kAttritionNone = kRouteNodeNoAttrition;
// A route node in this state or above cannot be walked: nothing on it is
// worn down.
inline constexpr int32_t kRouteNodeStateClosed = 6;

struct AttritionRow {
  float lossPerSecond;          // soldier units
  int32_t officerFloorPercent;  // officer units
  int32_t soldierFloorPercent;  // soldier units and groups
};
inline constexpr AttritionRow kAttritionTable[kAttritionStates] = {
    {20.0f, 70, 30},
    {30.0f, 60, 20},
    {40.0f, 50, 10},
};

// The influence layer's side bits and effect bits.
inline constexpr uint64_t kInfluenceSide0 = 0x20000000u;
inline constexpr uint64_t kInfluenceSide1 = 0x40000000u;
inline constexpr uint64_t kInfluenceHealSmall = 0x100u;
inline constexpr uint64_t kInfluenceHealLarge = 0x200u;
inline constexpr uint64_t kInfluenceStrikeHeavy = 0x400u;
inline constexpr uint64_t kInfluenceStrikeLight = 0x800u;
// The emplacement layer holds one bit per emplacement entry 0..39.
inline constexpr int32_t kEmplacementLayerBits = 40;

// A base's strength never falls below this.
inline constexpr int32_t kBaseStrengthFloor = -1000;

// ------------------------------------------------------ one frame's inputs

struct StrengthRuleFrame {
  uint32_t tick = 0;       // the battle tick counter T
  int32_t frameTicks = 1;  // k: 1, or 2 at 30 frames per second
  float factor = 1.0f;     // AttritionFactor of the game-mode state's level
};
// 1.0 at attrition level 0, 0.5 at any other level.
float AttritionFactor(int32_t attritionLevel);

// A side's attrition order as it stands at tick T: an order whose
// until-tick T has passed reads amount 0 with floors 100 and 100.
struct SideAttritionOrder {
  float amount = 0.0f;
  int32_t officerFloorPercent = 100;
  int32_t soldierFloorPercent = 100;
};
SideAttritionOrder ReadSideAttritionOrder(const BattleSideRecord& side, uint32_t tick);

// ------------------------------------------- the operations of other parts

struct StrengthRuleOps {
  // The world position of actor `actor`; false when it has none.
  bool (*actorPosition)(int32_t actor, hxgl::S_VECTOR4* out) = nullptr;
  // The 64-bit cells of the vision map's influence and emplacement layers
  // under a position inside the battle world.
  uint64_t (*influenceCell)(const hxgl::S_VECTOR4& position) = nullptr;
  uint64_t (*emplacementCell)(const hxgl::S_VECTOR4& position) = nullptr;
  // The effect steps of emplacement `emplacement` for a unit, a group and
  // a base of side `side`: each may change the amount it is handed (a
  // unit's strength amount, a group's gain a tick, a base's change).
  void (*unitEmplacementEffect)(int32_t emplacement, int32_t side, int32_t unit, float* amount) = nullptr;
  void (*groupEmplacementEffect)(int32_t emplacement, int32_t side, int32_t group, float* gain) = nullptr;
  void (*baseEmplacementEffect)(int32_t emplacement, int32_t side, int32_t base, float* change) = nullptr;
  // Entry `emplacement` of the emplacement table: its type (-1 unused,
  // 0..6), side and the effect value of its type's master-data row; false
  // when there is no such entry.
  bool (*emplacementEntry)(int32_t emplacement, int32_t* type, int32_t* side, int32_t* effectValue) = nullptr;
  // The defeat of a unit whose strength is 0.
  void (*defeatUnit)(int32_t unit) = nullptr;
  // Damage dealt to an actor.
  void (*damageActor)(int32_t actor, float amount) = nullptr;
  // A damage request to a group: `amount` spread over `ticks`.
  void (*damageGroup)(int32_t group, int32_t amount, int32_t ticks) = nullptr;
  // A base's object on the influence maps, refreshed after its strength
  // changed.
  void (*refreshBase)(int32_t base) = nullptr;
  // Posts an event code to an actor's action; true when the action takes
  // it.
  bool (*postActorEvent)(int32_t actor, int32_t code) = nullptr;
};

// ---------------------------------------------------------------- the rules

// One frame of the rules on the current battle data block and player
// block, unless game-mode flags 0x580004 (first word) or 0x1000 (second
// word) hold: the staggered units, armies (their groups) and bases, then
// UpdatePlayerUnitStrengths. Nothing without a current block.
void RunUnitStrengthRules(const StrengthRuleFrame& frame, const StrengthRuleOps& ops);

// RunUnitStrengthRules with this frame's battle tick counter, frame ticks
// and attrition level, over the parts that exist: the actors' positions
// and the damage to an actor, the cells of the vision map set's influence
// and object layers (game/battle/ai/vision_map_set.h; 0 outside a battle's
// set), the emplacement table's entries (read only where the object layer
// marks a cell) and the defeat of a unit worn to 0 (DefeatBattleUnit, with
// no defeating unit). Not built, so not run: the emplacements' effect
// steps, the groups' damage requests, the bases' map objects and the
// actors' action events.
void UpdateUnitStrengths();

// One group's rule for attrition state `state` of its army's lead group's
// route node (the army step's callback for every group of the army).
void GroupStrengthStep(int32_t group, int32_t state, const StrengthRuleFrame& frame, const SideAttritionOrder orders[2],
                       const StrengthRuleOps& ops);

// The players' units, every frame, for each player of the block's player
// count.
void UpdatePlayerUnitStrengths(BattlePlayerBlock* players, const SideAttritionOrder orders[2],
                               const StrengthRuleFrame& frame, const StrengthRuleOps& ops);

