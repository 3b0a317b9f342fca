#pragma once
// The edit mode's test battle: the free-battle set-up's two sides filled
// from two battle member lists.

#include <cstdint>

struct BattleMemberRecord;

// Resets both sides of the set-up (InitFreeBattleSetup), then fills member
// i of side 0 from `first` and of side 1 from `second`: a member whose
// officer is 0..2,102 and has a person takes the officer, its value in both
// value words, byte 26 = 5, the officer's six stratagem bytes (into bytes
// 8..13), the member kind (byte 24) and the role (byte 22), and its value
// counts toward its side's total; other members stay as reset. While the
// battle request's byte 3 is set, member 8 of side 0 is the second player
// instead (kind 2, with the value and stratagems of side 0's first member
// of kind 1, when there is one) and nothing else is filled for member 8 of
// either side. The totals go to each side's first header word. False, with
// nothing changed, without the set-up or a list.
bool FillFreeBattleSidesFromLists(const BattleMemberRecord* first, const BattleMemberRecord* second);
