#pragma once
// The icons of the things a player is given or buys beside weapons: a
// stratagem's category icon and an equipment item's icon, as the realm's
// result windows and the info menu's lists and panels draw them.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/prim_sprt.h"

// The stratagem's category byte (0..7 for a stratagem): the tab filter and
// the icon of the stratagem lists; -1 without a property row.
int32_t GetSelectStratagemCategory(int32_t stratagem);

// The stratagem's icon code (byte 4 of its record) as the officer panel
// and the reward windows show it; -1 without a property row.
int32_t GetStratagemIconCode(int32_t stratagem);

// The common window sheet's entry of stratagem icon code `code`: 68 +
// code; -1 for a code outside 0..7 (no icon).
int32_t GetStratagemIconEntry(int32_t code);

// A stratagem's icon: window-sheet entry 68 + its icon code at `position`;
// hidden for a code outside 0..7.
void SetStratagemIcon(CPrimSprt* sprite, int32_t code, Point2D position);

// The item's icon entry in the common window sheet (its record's icon
// byte, read unsigned); -1 for an id outside 0..127 or without the table.
int32_t GetEquipItemIcon(int32_t item);

// `sprite` becomes item `item`'s icon at `position`, `scale` times the
// icon's size, shown; hidden for an item without an icon.
void PlaceEquipItemIcon(CPrimSprt* sprite, int32_t item, Point2D position, float scale);
