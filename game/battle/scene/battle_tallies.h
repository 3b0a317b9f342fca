#pragma once
// The battle tallies of the free-battle record: while the game-mode flag
// kModeTalliesCount holds, the tally the block's index word names (0..28)
// counts up to 999. The battle scene answers the state library's tally
// questions from the current battle data block while it is set up.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"

inline constexpr uint32_t kModeTalliesCount = 0x2000000u;

// The counting tally's index, or -1 without tallies, while not counting or
// for an index word outside 0..28.
int32_t BattleTallyIndexOf(const BattleTallies* tallies, bool counting);
// One more on the counting tally (kept at most 999); false when nothing
// counted.
bool CountBattleTally(BattleTallies* tallies, bool counting);

// The state services' tally members answered by the current battle, and
// the skill notice lists by the HUD's banners (FillBattleNoticeLists), over
// the set in place; put back by the restore.
void InstallBattleTallyServices();
void RestoreBattleTallyServices();
