#pragma once
// The sides' per-frame steps (level band, income, troop sums, frame
// counters, timed effects), the territory test of a point and the removal
// of an army from its side's lists.
//
// Threads: the thread that steps the scene, inside the battle records'
// frame step (UpdateBattleData); the AI thread reads the speed factors and
// troop sums on its next tick.
//
// Not built, for their owners: the third of the side's army lists (the
// side record keeps two), and the members of BattleSceneServices the
// income, the countdown's end and the remaining-time report go through.

#include <cstdint>

struct BattleDataBlock;

// Income is paid every 60 frames, side 1 half a second after side 0.
inline constexpr uint32_t kSideIncomePeriod = 60;
inline constexpr int32_t kSideIncomeMostBases = 20;
// The tuning parameter the income scales with (thousandths).
inline constexpr int32_t kSideIncomeParameter = 52;
// The side steps sum the troops of armies 0..41 only.
inline constexpr int32_t kSideTroopArmies = 42;
// The battle mode (game-mode word 22) in which the first timed effect
// reports its remaining time.
inline constexpr int32_t kSideTimedReportMode = 20;
// The speed factors while the second timed effect runs.
inline constexpr float kSideSlowedSpeed = 0.7f;

// The steps below for sides 0 and 1, in this order. Nothing without a
// block.
void StepBattleSides(BattleDataBlock* block);

// Side 0 or 1's level band from its level (GetSideLevelBand, no draw).
// Other sides change nothing.
void UpdateSideLevel(BattleDataBlock* block, int32_t side);
// At frames where the frame counter mod 60 is 30 x side: with n the bases
// the side holds (at most 20) and n not 0, the side is paid
// trunc(P / 1000) x factor(n) / 100.
void StepSideIncome(BattleDataBlock* block, int32_t side, uint32_t frame);
// The side's troop sums over its regular list, from 0: armies 0..41 with a
// side, flags 0x1 and 0x4 clear and their set-up entry in play (not state
// 1 or 2) add their entry's two troop values.
void SumSideTroops(BattleDataBlock* block, int32_t side);
// A player's side counts playerFrames; another side counts otherFrames
// and runs its countdown, whose reaching 0 ends it (once). Both counts
// saturate.
void StepSideCounters(BattleDataBlock* block, int32_t side);
// The two timed effects against the frame counter: an effect past its end
// goes off (the second giving both speed factors back 1.0); while the
// first runs, in battle mode 20 with the second off, its remaining frames
// are reported; while the second runs both speed factors are 0.7.
void StepSideTimers(BattleDataBlock* block, int32_t side, uint32_t frame);

// Whether the point (x, z) lies in ground `side` may count as its own:
// false outside the grid or in a cell of no area; true in an area without
// an owning base, for a side above 1, or when the area's base is the
// side's. Uses the current battle data block.
bool IsPointInSideTerritory(const float point[4], int32_t side);

// Takes the army out of its side's regular list (first match; false when
// it is not listed, has no side or is out of range).
bool RemoveArmyFromSide(BattleDataBlock* block, int32_t army);
// The same on the side's special list.
bool RemoveArmyFromSideSpecial(BattleDataBlock* block, int32_t army);
