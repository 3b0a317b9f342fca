#pragma once
// The plain officer line of the realm screens' officer lists (the officers
// of one land, ordered by position): the officer's position icon and name.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/ui/list_item_ids.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_line_tmpl.h"

class CUiLineDominyBushou : public CUiLineTmpl<BUSHOU_ID> {
 public:
  // For an officer 0..2102: the name (24 x 24 glyphs at +110, +12;
  // colour 5 on a refused line, else 0 on the cursor line and 4
  // elsewhere) and, for a position 0..9, mark sheet record 6 + position
  // at +40, +8; both queued as one range. Any other item queues nothing.
  void Draw() override;
  // The name's colour for the line's state.
  int32_t NameColour() const;

  CPrimFont name;
  CPrimSprt position;
};
