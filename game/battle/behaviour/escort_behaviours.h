#pragma once
// The behaviours of the players' escorts: the units of the players' armies
// (140 and 141) that serve their player. They bring the item of the
// player's item slot they serve (kinds 49, 50, 51), refill the player's
// gauge (62), start an encouragement on the player's officer (63), drop
// objects before the player (67, 68) and keep station beside the player
// (66); any unit may tend a downed unit (92).
//
// What these kinds need of the players' battle records beyond the
// simulation's services (the item slots' uses and cool-downs, the boosts,
// the gauge, the escort switch) and the start of an actor action come
// through EscortOps; a null member is a part not built yet, read as said
// beside it.
//
// Threads: the thread that steps the battle frame (the unit step).

#include <cstdint>

struct PlayerGauge;
struct UnitRuntimeRecord;

struct EscortOps {
  // The item 0..34 in the player's item slot that escort `unit` serves
  // (GetUnitLinkedValue); none: -1.
  int32_t (*unitLinkedItem)(int32_t unit) = nullptr;
  // Player `player`'s item cool-down end (a mode frame count, -1 when the
  // count would overflow); none: nothing.
  void (*setItemCoolDownEnd)(int32_t player, int32_t endFrame) = nullptr;
  // Player `player`'s self-use timer set to 0; none: nothing.
  void (*clearSelfUseTimer)(int32_t player) = nullptr;
  // The use counter of item slot `slot` (0..3) raised by one; none:
  // nothing.
  void (*countItemSlotUse)(int32_t player, int32_t slot) = nullptr;
  // Timed boost `boost` (0: item 12's, 1: item 13's) with its end frame
  // (-2 on overflow) and strength; none: nothing.
  void (*setBoost)(int32_t player, int32_t boost, int32_t endFrame, int32_t strength) = nullptr;
  // Player `player`'s gauge; none (or null): the gauge cannot be filled.
  PlayerGauge* (*playerGauge)(int32_t player) = nullptr;
  // Whether player `player` lets its escorts keep station; none: false.
  bool (*isEscortEnabled)(int32_t player) = nullptr;
  // Whether the player's effect `code` (7, 8, 9) is active; none: false.
  bool (*isPlayerEffectActive)(int32_t player, int32_t code) = nullptr;
  // Starts action `code` on actor `actor`; none: nothing.
  void (*startActorAction)(int32_t actor, int32_t code) = nullptr;
  // The state word of battle unit `unit` (1: down); none: 0.
  int32_t (*unitStateWord)(int32_t unit) = nullptr;
};

// The operations in use: the installed set, else all null.
const EscortOps& GetEscortOps();
// Replaces the operations (a battle scene joins its own; tests install
// fakes). Null puts back the empty set.
void InstallEscortOps(const EscortOps* ops);

// Flag word bit 12: the escort has reached the unit it tends.
inline constexpr uint32_t kUnitAidReached = 0x1000u;
// A timed escort kind ends after this many ticks.
inline constexpr uint32_t kEscortKindTicks = 600;
inline constexpr uint32_t kAidKindTicks = 180;
// The escort roles.
inline constexpr uint8_t kEscortRoleSupport = 25;
inline constexpr uint8_t kEscortRoleDrop = 26;

// The end frame `ticks` after the mode frame counter; `overflow` when it
// would pass the largest signed count.
int32_t EscortEndFrame(uint32_t ticks, int32_t overflow);

// The action handlers (range pointer holding the escort).
void EscortUseItemOnPlayer(UnitRuntimeRecord* const* range);  // 49: the item's first effect on the player
void EscortGrantBoost(UnitRuntimeRecord* const* range);       // 50: item 12's or 13's boost
void EscortUseItemOnSelf(UnitRuntimeRecord* const* range);    // 51: the item's second effect on the escort
void EscortFillGauge(UnitRuntimeRecord* const* range);        // 62: the player's gauge +100
void EscortEncourage(UnitRuntimeRecord* const* range);        // 63: action 7, 8 or 9 on the player
void EscortDropObject(UnitRuntimeRecord* const* range);       // 67: one object before the player
void EscortDropObjects(UnitRuntimeRecord* const* range);      // 68: three in a fan
void EscortKeepStation(UnitRuntimeRecord* const* range);  // kind 66
void AidDownedUnit(UnitRuntimeRecord* const* range);      // kind 92
