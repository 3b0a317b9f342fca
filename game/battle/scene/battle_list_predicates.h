#pragma once
// The filters of the info menu's battle lists: the battle information list
// and the army-order lists keep or drop each candidate through these
// predicates (item, parameter) -> bool, which a list's filtering manager
// calls for every item. None of them changes any state.
//
// Item ids of both lists (521 items):
//   0..249    entry n of side 0 (an army through IsSideArmyEntryShown)
//   250..499  entry n - 250 of side 1
//   500..519  base n - 500
//   520 and negative ids are never kept.
//
// Sections: the side entry test, the list predicates.

#include <cstdint>

inline constexpr int32_t kBattleListItems = 521;
inline constexpr int32_t kBattleListSideEntries = 250;
inline constexpr int32_t kBattleListFirstBase = 500;

// Game-mode flags (first word) the side entry test reads: together they
// keep the second player's army (or army 1 with one player) out of the
// lists.
inline constexpr uint32_t kModeListInfoMenu = 0x80;
inline constexpr uint32_t kModeListHidePartner = 0x800000;

// ------------------------------------------------------ the side entry test

// Whether entry `entry` of side `side` (0 or 1) names an army the lists
// may show. The side must not be hidden (bit 0 of its list flags); the
// entry maps to an army through the side's lists: 0..99 the regular list,
// 140 and 141 the second list (entry - 100) while the side's colour index
// is 0, 222..241 the special list (entry - 222); any other entry, an entry
// past its list's count or an army 250 or above names none. Under
// game-mode flags 0x800000 and 0x80 together the second player's army
// (army 1 with fewer than two players) is left out. The army's side must
// be `side`; flag word A bit 16 lists it at once, bits 0..2 never; flag
// word B bit 9 or 16 never; otherwise it is listed when its officer's
// master row (the army's) has flag bit 1 and a zero byte after its flag
// word. False
// without a battle data block.
bool IsSideArmyEntryShown(int32_t entry, int32_t side);

// The army that battle information item `item` names: items 0..249 are
// entries of side 0, 250..499 entries of side 1, resolved as
// IsSideArmyEntryShown resolves them; 250 (none) for any other item, an
// entry that names no army and without a battle data block.
int32_t ArmyOfBattleInfoItem(int32_t item);

// Whether side 0 can take an order at all: its value word is 0..48, it is
// not hidden from the lists, and some army of its regular list may take
// orders (CanOrderArmy). False without a battle data block. The info
// menu's top menu refuses its army-order command while this is false.
bool AnyStageEntryActive();

// ------------------------------------------------------- the list predicates

namespace UiFilteringFunc {

namespace BattleInfo {
// Tab 0 keeps side 0's shown entries, tab 1 side 1's, tab 2 the bases in
// the battle world.
bool IsMatchCategory(int32_t item, int32_t tab);
}  // namespace BattleInfo

namespace OrderArmy {
// Side 0's shown entries but the two players' armies (the second
// player's is compared even when one player takes part).
bool IsOrderArmy(int32_t item, int32_t parameter);
bool IsTargetAllyArmy(int32_t item, int32_t parameter);
// Side 1's shown entries.
bool IsTargetEnemyArmy(int32_t item, int32_t parameter);
// Bases in the battle world owned by side 0 (ally) or side 1 (enemy).
bool IsTargetAllyBase(int32_t item, int32_t parameter);
bool IsTargetEnemyBase(int32_t item, int32_t parameter);
}  // namespace OrderArmy

}  // namespace UiFilteringFunc

// The battle information list's disable predicate: ids above 520; an army
// item whose army stands on side 0 or 1 and is out of action (state 0..3)
// or withdrawn (flag word A bit 16). Base items and 520 are never disabled.
bool IsDisableBattleInfoList(int32_t item);

namespace CUiSortFunc {
// The battle information list's order, as the sorting manager asks it
// (true: `a` goes after `b`). Only bases that exist and lie in the battle
// world are ordered: side 0's before those of any other owner and, within
// one owner, bases of kind 0 before the others. Bases of two owners other
// than side 0 (sides 1 and 2), and every pair with an item that is no such
// base, answer false both ways.
bool BattleInfoSort(int32_t a, int32_t b);
}  // namespace CUiSortFunc

// ------------------------------------------------- the base edit list

// The base edit list's disable predicate: base 0..19 (the list's items)
// whose owner side is 1. False for another id or a missing record.
bool IsDisableBaseEditList(int32_t base);

namespace UiFilteringFunc::BaseEdit {
// The base edit list keeps the bases 0..19 that side 0 owns.
bool IsAllyBase(int32_t base, int32_t parameter);
}  // namespace UiFilteringFunc::BaseEdit

namespace CUiSortFunc {
// The base edit list's order (true: `a` goes after `b`): among bases 0..19
// that exist and lie in the battle world, those of base kind 0 (the
// record's state) come first; every other pair answers false both ways.
bool BaseEditSort(int32_t a, int32_t b);
}  // namespace CUiSortFunc
