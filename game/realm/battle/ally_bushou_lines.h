#pragma once
// The lines of the two officer lists the realm's battle result screens
// offer after a victory: allies that may be recruited, and allies that may
// be released. Each line is a list line of an officer id with its
// primitives, in member order; the font starts as every text primitive
// does (kind 4, scale mode 2, depth preset 3, alpha 255).
//
// Only the members are here so far: the lines' drawing (position icon,
// name, the release list's check mark) and the list windows that hold
// them come with the realm's battle result screens.
//
// Threads: the thread that steps the result screen.

#include "game/ui/list_item_ids.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_line_tmpl.h"

// One officer that can be recruited.
class CUiLineRecruitAllyBushou : public CUiLineTmpl<BUSHOU_ID> {
 public:
  CPrimSprt positionIcon;
  CPrimFont name;
};

// One allied officer that can be released.
class CUiLineFireAllyBushouSelect : public CUiLineTmpl<BUSHOU_ID> {
 public:
  CPrimSprt checkMark;
  CPrimSprt positionIcon;
  CPrimFont name;
};
