#pragma once
// The rules of the base edit command: which power-ups a base of side 0
// can take (a level more, or a conversion into base kind 3, 4 or 5), what
// each costs, who pays, and the change itself.
//
// A base's "base kind" (0..5) is its record's `state`; its "name kind"
// (0..4, the garrison rows) is its record's `kind`.
//
// Costs come from the battle parameter table's six power-up rows (one per
// base kind, nine values: 1..3 reaching level 1..3, 4..7 a conversion from
// level 0..3, 8 the kinds it may become, bit k for kind k; 0xFFFF marks a
// cost as unavailable). Every power-up needs a battle request of kind 0
// (the realm's ordinary battle); in any other battle nothing is possible
// and the funds read 0.

#include <cstdint>

struct BattleBaseRecord;
struct CounterBlock;

// The power-up list's items.
enum EDIT_BASE_CATEGORY_ID : int32_t {
  EDIT_BASE_LEVEL_UP = 0,
  EDIT_BASE_TO_KIND3 = 1,
  EDIT_BASE_TO_KIND4 = 2,
  EDIT_BASE_TO_KIND5 = 3,
};
inline constexpr int32_t kBasePowerUps = 4;
inline constexpr int32_t kBaseEditTopLevel = 3;
// A side may hold at most this many bases of each of kinds 3, 4 and 5.
inline constexpr int32_t kBaseKindLimit = 3;
inline constexpr int32_t kNoSelectedBase = 20;

// The base decided in the base list (0..19; 20 none), which the power-up
// list, its predicates and its lines read.
int32_t GetSelectedEditBase();
void SetSelectedEditBase(int32_t base);

// The base kind an item converts to (3, 4, 5); -1 for item 0 and others.
int32_t PowerUpTargetKind(int32_t item);
// The cost of `item` for a base of `baseKind` at `level`: value level + 1
// for item 0 (only up to level 3), value 4 + level for items 1..3; -1 when
// the table marks it unavailable or an argument is out of range.
int32_t GetPowerUpCost(int32_t baseKind, int32_t item, int32_t level);
// Whether power-ups are possible at all (battle request kind 0).
bool ArePowerUpsPossible();
// The purse that pays: the influence's while the player officer's
// position is 0 or 1, else the player's purse. Null when there is none.
CounterBlock* GetPowerUpPayer();
// The amount the funds window shows: 0 when power-ups are not possible or
// there is no payer, else the payer's money.
int32_t GetPowerUpFunds();
// Item 0 always; items 1..3 while side 0 holds fewer than three bases of
// the target kind. False for every item when power-ups are not possible.
bool IsPowerUpCountAllowed(int32_t item);
// The cost is known and not above the payer's money (both compared as
// unsigned numbers, so an unavailable cost is never affordable); a payer
// whose money is below 0 affords nothing.
bool CanAffordPowerUp(int32_t baseKind, int32_t item, int32_t level);
// Whether the power-up list offers it at all (both predicates aside).
bool IsPowerUpListed(const BattleBaseRecord& base, int32_t item);
// The garrison a base of `nameKind` has at `level`: the kind's base
// garrison plus its garrison per level for each level; -1 without the
// kind rows or for a name kind outside 0..4.
int32_t BaseGarrisonAtLevel(int32_t nameKind, int32_t level);
// Applies a power-up the list allowed: the level or the kind changes, the
// payer pays (an influence's money is left alone when the payment would
// take it outside -999,999..999,999; the change still happens), and side
// 0's counts of bases of kinds 3, 4 and 5 are made anew. A cost of 0 (or
// an unavailable one) changes nothing. False when nothing changed.
bool ApplyBasePowerUp(BattleBaseRecord* base, int32_t item);

namespace UiFilteringFunc::EditBase {
// The power-up list's filter: IsPowerUpListed for the selected base;
// false without one.
bool IsEnablePowerUp(int32_t item, int32_t parameter);
}  // namespace UiFilteringFunc::EditBase
