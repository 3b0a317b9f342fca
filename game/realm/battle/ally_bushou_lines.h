#pragma once
// The lines of the two officer lists the realm's battle result screens
// offer after a victory: allies that may be recruited, and allies that may
// be released. Each line is a list line of an officer id with its
// primitives, in member order; the font starts as every text primitive
// does (kind 4, scale mode 2, depth preset 3, alpha 255).
//
// Their drawing and the list windows that hold them are the battle result
// windows' (battle_result_windows.h).
//
// Threads: the thread that steps the result screen.

#include "game/ui/list_item_ids.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_line_tmpl.h"

// One officer that can be recruited: the position icon and the name.
class CUiLineRecruitAllyBushou : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Draw() override;
  CPrimSprt positionIcon;
  CPrimFont name;
};

// One allied officer that can be released: the check mark (marked or
// not), the position icon and the name, greyed when he may not go.
class CUiLineFireAllyBushouSelect : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Draw() override;
  CPrimSprt checkMark;
  CPrimSprt positionIcon;
  CPrimFont name;
};
