#pragma once
// Battle item effects: what one battle item (an ItemRecord) does when a
// unit picks it up or uses it during a battle. The battle data and the
// unit strength operations are reached through battle_data_hook.h; the
// game-mode flags through growth_rules.h.

#include <cstdint>

// Game-mode flags the item rules test.
inline constexpr uint32_t kGameModeWeaponItemsFree = 0x2;
inline constexpr uint32_t kGameModeEnemyItemsRefused = 0x800000;
inline constexpr uint32_t kGameModeItemTally = 0x2000000;
inline constexpr int32_t kItemTallyIndex = 3;

// Carries out item 0..82 for unit 0..149; true when the item took effect.
//
// The unit's side is 0 or 1 when it leads that side, else it has none.
// Under game-mode flag 0x800000 every item of side 1's leader is refused.
// By the item's effect kind:
//   0: the unit's strength rises by amount x f (f = the side's item factor
//      for a leader, else 1); an amount of 0 is taken but does nothing;
//   1: leaders only: the side's gauge operation runs with 1;
//   2: leaders only: the side's gauge is refilled;
//   3: the strength rises by 1,000, and a leader's gauge is refilled;
//   4..8, 14..18: taken, nothing changes now;
//   9, 10: taken at once under game-mode flag 2; otherwise leaders only,
//      the item's weapon must be 0..4943, and items 29..48 give it to the
//      side;
//   anything else: refused.
// A taken item (other than an amount of 0) is registered on a leader's
// side effect list, runs the additional-content item hook for items
// 53..82, and counts in the battle tally under game-mode flag 0x2000000
// while the tally index is 3. False, nothing changed, for an item outside
// 0..82, a unit outside 0..149, no item table, and whenever an operation
// the effect needs is missing from the battle data.
bool ApplyItemEffect(int32_t item, int32_t unit);
