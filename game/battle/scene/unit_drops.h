#pragma once
// What a unit's defeat counts for the player who made it and what the
// fallen unit drops: the players' kill counters with their milestones, and
// the drop choice from four sources in a fixed order: the item its army
// reserved, a weapon for a player's special-attack kill of an officer, and
// in battles of type 12 the drop roll by level and the bonus roll. A
// dropped weapon takes one of the map record's 20 weapon drop slots, which
// turns one of the items 29..48 into its carrier.
//
// Sections: the operations of other owners, the kill counters, the drop
// rolls, weapon drops, the drop decision.
//
// Every roll draws from the shared generator in the order written here.
// Runs on the thread that steps the battle frame, inside the defeat.

#include <algorithm>
#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/scene/battle_player_records.h"

struct DamageKillRecord;

// -------------------------------------------------- the operations of others

// A null member is a part not built: nothing is posted or applied, a null
// test reads as written.
struct KillCountOps {
  // The kill-milestone event of player p at `kills` (a hundred), and the
  // two great-kill events of the 500th (which 0) and 1000th (which 1).
  void (*postKillMilestone)(int32_t player, int32_t kills) = nullptr;
  void (*postGreatKill)(int32_t player, int32_t which) = nullptr;
  // The player's weapon skills 45..47 applied to its actor, every 50 kills.
  void (*applyKillSkills)(int32_t player) = nullptr;
  // The player's milestone call (TryPlayerCall).
  PlayerRecordOps records;
};

struct DropOps {
  // The player's own drop choice for an officer it beat (an item 0..82 or
  // -1). Null: no item.
  int32_t (*playerBonusDrop)(int32_t player) = nullptr;
  // How many of weapon `weapon` the player holds. Null: none held.
  int32_t (*weaponHeld)(int32_t weapon) = nullptr;
};

// -------------------------------------------------------- the kill counters

inline constexpr int32_t kPlayerCounterCap = 9999;
// `*counter` one higher, within 1..cap: a counter below 0 (as a damaged
// record may hold) still counts this one, one at the cap stays there.
inline void RaiseCapped(int32_t* counter, int32_t cap) { *counter = std::clamp(*counter, 0, cap - 1) + 1; }
inline constexpr int32_t kSideMoraleCap = 999;
// The side's morale (its rating word) moved by `delta`, kept in 0..999;
// nothing without a side.
inline void AddSideMorale(BattleSideRecord* side, int32_t delta) {
  if (side != nullptr) {
    side->rating = static_cast<int32_t>(std::clamp<int64_t>(int64_t{side->rating} + delta, 0, kSideMoraleCap));
  }
}
inline constexpr int32_t kKillMoraleGain = 10;
inline constexpr int32_t kKillSkillStep = 50;
// One kill for player p of the block (0 or 1): the count (kept at most
// 9999); a hundred crossed posts the milestone, tries the player's call,
// posts the great-kill events at 500 and 1000 and raises the player's
// side's morale (its rating word, at most 999) by 10; fifty crossed
// applies the kill skills. Returns the hundred crossed (100, 200, ...) or
// 0.
int32_t CountPlayerKillOf(BattlePlayerBlock* players, int32_t p, const KillCountOps& ops);
// The three event counters of a player record, each kept in 0..9999.
void CountEventKindKill(BattlePlayerRecord* player);
void CountSpecialRowKill(BattlePlayerRecord* player);
void CountPlayerCounter312(BattlePlayerRecord* player);
// Player p's kill count; 0 without a block or for a player not taking part.
int32_t GetPlayerKillCount(const BattlePlayerBlock* players, int32_t p);

// -------------------------------------------------------------- drop rolls

inline constexpr int32_t kDropLevels = 6;
inline constexpr int32_t kDropRollItems = 10;
// The level the rolls read (the game-mode state's word 12) kept in 0..5.
int32_t DropLevel();
// The drop roll: r = a draw mod 100 must fall below the level's drop
// chance or, drawn again, below `chance`; then an item 0..9 by the weights
// of the item rows (byte 11 for a soldier, byte 10 for a unit led by an
// officer), drawn when their sum is 2 or more. -1 when no roll succeeds or
// no weight is set. `bonus` (the defeater's army's bonus word) never
// enters the weights.
int32_t ChooseDropItemKind(int32_t chance, int32_t bonus, bool soldier);
// The bonus roll: the level's bonus chance, then its weight row over the
// items 1, 0, 4, 5, 7, 8, 9. -1 when neither gives an item.
int32_t ChooseBonusDrop();

// ----------------------------------------------------------- weapon drops

inline constexpr int32_t kWeaponDropSlots = 20;
inline constexpr int32_t kFirstWeaponCarrier = 29;
inline constexpr int32_t kDroppableWeapons = 4416;
// Whether weapon `weapon` may drop: a valid row (its index and type in
// range), not held by the player, and (IsWeaponDropFree) in no taken drop
// slot.
bool IsWeaponDroppable(int32_t weapon, const DropOps& ops);
bool IsWeaponDropFree(int32_t weapon, const DropOps& ops);
// The first free drop slot i turned into the carrier item 29 + i of weapon
// `weapon` (its item row: kinds 9 and 12 and the weapon) and, for a weapon
// below 4416 that is free to drop, the slot taken. -1 (nothing changed)
// when every slot is taken or the weapon is not valid.
int32_t AddWeaponDropSlot(BattleMapRecord* map, int32_t weapon, const DropOps& ops);
// The slot of carrier `item` (29..48) set to `weapon`; nothing for another
// item.
void SetWeaponDropSlot(BattleMapRecord* map, int32_t item, int32_t weapon);
// A weapon for a player's special kill of officer row `row`: with a 10
// percent roll unless the row is a low officer's, from the droppable
// weapons of rarity below L (the level plus word 16 / 10): those of the
// row's officer's or the player's army officer's weapon type first, else
// the types 83..91. -1 when none, for a row without an officer, under
// game-mode flag 2, or outside a campaign battle (kinds 0..11).
int32_t ChooseWeaponDrop(BattleMapRecord* map, int32_t row, int32_t player, const BattlePlayerBlock* players,
                         const DropOps& ops);

// -------------------------------------------------------- the drop decision

// Unit `unit`'s drop when defeater unit `defeater` (150 none) beats it,
// with the kill record or null: sets or keeps its first item slot, clears
// its second (see the source for the order of the sources). Nothing for an
// index outside 0..149.
void DecideUnitDropItem(BattleDataBlock* block, const BattlePlayerBlock* players, int32_t unit, int32_t defeater,
                        const DamageKillRecord* info, const DropOps& ops);
