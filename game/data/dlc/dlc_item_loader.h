#pragma once
// LoadDlcItem: what a registered additional-content item brings into the
// game, chosen by the range its id falls in: a costume flag, a gallery
// wallpaper, a music piece with its title and comment, a stage with its
// texts, model parts, appearance records for the officer editor, or texts
// alone. Ids outside every range bring nothing.
//
// An item's container holds the item header (entry 0), its texts (entry
// 1: a container of one XL table per language, row 0 holding the texts in
// columns 0..2) and its data (entry 2: a container whose entries the
// item's range decides). Items come from bundles and are not trusted: a
// loader first reads everything its range needs and stores only when all
// of it is there and well formed, so a malformed item changes nothing.

#include <cstdint>

#include "game/data/dlc/dlc_registry.h"

// Loads item `id` from `item`, its whole container. A container of fewer
// than two entries loads nothing. Where a table the item writes into does
// not exist (the costume, wallpaper or stage table, the music manager, the
// appearance block, the text block), that part is left out.
void LoadDlcItem(uint32_t id, DlcView item);
