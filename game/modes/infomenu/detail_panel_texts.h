#pragma once
// The primitives of an info-menu detail panel that its reset empties: the
// panel's texts (6 the type name, 7 a label, 8 and 9 two digit values, 10
// the description), its title sprite and the sprites of its value rows.
// The panel's other primitives belong to its drawing.

#include <cstdint>

#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"

inline constexpr int32_t kDetailPanelTexts = 11;
inline constexpr int32_t kDetailPanelRowSprites = 28;

struct DetailPanelPrims {
  CPrimFont texts[kDetailPanelTexts];
  CPrimSprt title;
  CPrimSprt rowSprites[kDetailPanelRowSprites];
};

// Lays empty strings into texts 6..10, each clearing the layout's outline
// style (6 fitted to 88 units, 8 and 9 as digit strings fitted to 66, 10
// fitted to 352), and hides the title and every value-row sprite. Nothing
// for a null panel.
void ResetDetailPanelTexts(DetailPanelPrims* panel);
