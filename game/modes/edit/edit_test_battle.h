#pragma once
// The edit mode's test battle: the game data an edit officer's test
// battle starts from, and the free-battle set-up's two sides filled from
// two battle member lists.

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

// The test stage. An edit officer's realm officer is the created officer
// kFirstCreatedOfficer + slot.
inline constexpr int32_t kEditTestStage = 82;

// Everything but the scene for the test battle of edit officer file n
// (0..849), officer o = 850 + n, with the set-up block in place:
// - o's character row takes the seven values of the ability-type row
//   that the stored file's byte 120 names (1..1000, 1..1000, 0..1000,
//   0..1500 and 1..500 three times, into stats 1..4 and 6..8, each only
//   when in range); then officers 0..82, 100..837 and o take their rows'
//   stats 3, 1 and 2 as their three parameter words (StoreOfficerBaseStats);
// - every officer file's look and every horse slot stored into the game
//   data (StoreAllEditOfficerLooks, StoreAllEditHorses) and o's battle
//   values prepared (ApplyEditBattleOfficerValues);
// - o's first weapon: the first of the 4,944 weapons of its row's weapon
//   type and grade 2 (kept when there is none); its second 1999, or 727
//   when the first is 1998;
// - the battle state block cleared, its entry 0 kind 2, stage 82, officer
//   pair (o, -1);
// - the battle request reset and filled: kind 2, time limit stage 82's
//   time byte x 60 (-1 for 0), one player o, the stage's field (0..179,
//   else -1) and 0..7 byte (else -1), season 0, battle 82, words 16 and 2,
//   a seed RandomInt(10,000);
// - the set-up block cleared (ResetBattleSetup), kind 12, stage 82, the
//   field when 0..179, side 0's first slot o (kind 1, byte 26 = 5) and
//   its last byte 255.
// False, with nothing changed, for n outside 0..849 or without the set-up
// block, the battle request or the stored file.
bool PrepareEditTestBattle(int32_t n);

// The opening's demo battles run so far; the stage list entry and the
// player count of the next one follow from it.
uint32_t GetOpeningDemoCount();
// After every demo battle.
void AdvanceOpeningDemoCount();

// Everything but the scene for the opening's demo battle number n (the
// demo count), every draw one step of the shared generator:
// - stage s: entry n mod 5 of the demo stage list (all stage 0); field
//   9, 17 or 23 by a draw; one player for an even n, two for an odd n;
// - the battle state block reset, its entry index and option bit cleared,
//   entry 0 kind 5 and stage s;
// - player officer A a draw mod 83, with two players B a draw mod 83
//   until it differs from A;
// - two lists of the other realm officers 0..82, each shuffled by its own
//   draws (side A's first), whose first eight fill slots 0..7 of the two
//   sides with 2,000 troops each (side A: slot 0 mark 1 role 2, slot 1
//   mark 2; side B: slot 0 role 2), then the kind byte 0, the field and
//   the stage;
// - the battle request reset and filled: kind 2, time limit the stage's
//   time byte x 60 (-1 for 0), the players, field, stage byte (one of the
//   stage's 0..7 bytes by a draw, the only one without, else 0), season a
//   draw & 3, battle s, words 31 and 5, a seed draw mod 10,000; the draws
//   in the order stage byte, seed, season;
// - officers 0..82 and 100..837 with a row take its three parameter
//   words, A and B also its weapon as their first weapon.
// Without the set-up block or the battle request nothing is written.
void BuildOpeningDemoBattle();
