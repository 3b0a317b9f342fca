#pragma once
// BattleMapColourTable: the colours of the battle map's markers (the
// mini-map window, the radar and the battle data's marker routines).
// Entries 0..8 are three groups of three side colours: a marker of group g
// (0 plain, 1 leaders, 2 special units) takes entry 3 g + the side's
// colour value 0..2. Entries 9..14 are translucent (alpha 64), 15..18
// opaque. Stored linear, as every UI colour (ToLinearColor).
//
// Threads: any; the table is built on first use and never changes.

#include <cstdint>

#include "game/ui/prim.h"

inline constexpr int32_t kBattleMapColourCount = 19;
inline constexpr int32_t kBattleMapSideColourGroup = 3;
// Entries 0..8: the three groups of side colours.
inline constexpr int32_t kBattleMapSideColourEntries = 3 * kBattleMapSideColourGroup;

// Entry 0..18 while the UI's text colour block is loaded
// (UiServices::textColours answers a table); opaque black before it is
// loaded and for an entry outside 0..18. The reference stays valid for the
// whole run; callers copy it before they change a byte (an alpha, say).
const PrimColor& GetBattleMapColour(int32_t entry);
