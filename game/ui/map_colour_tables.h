#pragma once
// The two fixed colour tables of the maps, stored linear as every UI
// colour (ToLinearColor):
// - InfluenceColourTable: an influence's map colour by its colour number
//   0..23; the land map fills each land with it, and the realm start-up
//   screens and the scenario editor show the same colours.
// - BattleMapColourTable: the colours of the battle map's markers (the
//   mini-map window, the radar and the battle data's marker routines).
//   Entries 0..8 are three groups of three side colours: a marker of group
//   g (0 plain, 1 leaders, 2 special units) takes entry 3 g + the side's
//   colour value 0..2. Entries 9..14 are translucent (alpha 64), 15..18
//   opaque.
// Each table is built on its first use and never changes; the references
// the accessors answer stay valid for the whole run, and callers copy them
// before they change a byte (an alpha, say).
//
// Threads: any.

#include <cstdint>

#include "game/ui/prim.h"

inline constexpr int32_t kInfluenceColourCount = 24;
inline constexpr int32_t kBattleMapColourCount = 19;
inline constexpr int32_t kBattleMapSideColourGroup = 3;
// Entries 0..8: the three groups of side colours.
inline constexpr int32_t kBattleMapSideColourEntries = 3 * kBattleMapSideColourGroup;

// Colour number 0..23's colour; opaque black for any other number.
const PrimColor& GetInfluenceColour(int32_t colourNumber);
// Entry 0..18 while the UI's text colour block is loaded
// (UiServices::textColours answers a table); opaque black before it is
// loaded and for an entry outside 0..18.
const PrimColor& GetBattleMapColour(int32_t entry);
