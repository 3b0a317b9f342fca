#pragma once
// CPersonalActionInfoWin: the action information page of an officer, opened
// from the info menu's officer command for the battle's player officer and
// from the realm's player information screen for the realm player's
// officer. One panel (CActionInfoDetail): the fixed chart of the two attack
// buttons, the weapon type of the officer's action set with up to two
// special attacks and the chart columns they belong to, and the
// character's three named actions. The page takes no input but cancel.
//
// Sections: the panel, the page.
//
// Out-of-range ids (officer above 2102, action set 140 or more, weapon type
// 125 or more, action id 468 or more) read as "none" and show the page's
// "none" texts instead of wrong entries.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/emit_2d.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/window.h"

// ----------------------------------------------------------------- the panel ---

inline constexpr int32_t kActionInfoChartColumns = 6;
inline constexpr int32_t kActionInfoSpecials = 2;
inline constexpr int32_t kActionInfoActions = 3;
// Action ids 0..467 name an action; action sets 0..139.
inline constexpr int32_t kActionIds = 468;
inline constexpr int32_t kActionSets = 140;

// Queued first: what every officer shows.
struct ActionInfoFramePrims {
  CPrimStretch9 frame;
  CPrimStretch9 panels[6];
  CPrimSprt separators[5];
  CPrimFont rowLabels[2];
  CPrimFont specialLabels[2];
  CPrimFont actionHeadings[kActionInfoActions];
  CPrimFont actionLabels[kActionInfoActions];
  CPrimSprt linkMarks[kActionInfoChartColumns - 1];
  CPrimSprt dropMarks[kActionInfoChartColumns - 1];
};

struct ActionInfoSpecialPrims {
  CPrimFont marker;
  CPrimSprt mark;
  CPrimFont number;
  CPrimFont label;
  CPrimSprt typeIcon[3];
  CPrimFont typeName;
  // The special's name, or the "none" text of a missing special.
  CPrimFont name;
};

// Queued second: the chart icons, the specials and the actions.
struct ActionInfoContentPrims {
  CPrimFont chartIcons[2][kActionInfoChartColumns];
  ActionInfoSpecialPrims specials[kActionInfoSpecials];
  CPrimFont actionNames[kActionInfoActions];
  CPrimFont actionTexts[kActionInfoActions];
};

class CActionInfoDetail : public CPartWindow {
 public:
  CActionInfoDetail() { OnOpen(); }

  // Slot 13 (the reset): pad and officer -1, the action texts and chart
  // icons hidden.
  void OnOpen() override;
  void AfterUpdate() override {}  // slot 15
  // Slot 16: for an officer 0..2102 the frame and labels, the attack set
  // and the actions laid out, in this order; nothing otherwise.
  void Prepare() override;
  // Slot 17: the frame block, then the content block.
  void QueueContents() override;

  // Lays out the whole panel for `officer` (the work of Prepare).
  void Layout(int32_t officer);

  int32_t word = 0;
  // The part-window motion the page opens and closes the panel with.
  int32_t transitionMode = 3;
  int32_t pad = -1;
  int32_t officer = -1;
  float panelX = 0.0f;
  float panelY = 0.0f;
  // Set by the page's reset: 2 without the closing slide, plus 1 without
  // the opening slide.
  int32_t transitionFlags = 0;
  ActionInfoFramePrims framePrims;
  ActionInfoContentPrims contentPrims;
};

// ------------------------------------------------------------------ the page ---

inline constexpr float kActionInfoPanelX = 267.0f;
inline constexpr float kActionInfoPanelY = 99.0f;
inline constexpr int32_t kActionInfoGuide = 231;
inline constexpr int32_t kActionInfoHelp = 1;

class CPersonalActionInfoWin : public CIMSubMenu {
 public:
  // Slot 1: the panel's frame, then state 1 becomes 3 and 2 becomes 0 once
  // the panel is no longer in transition.
  void Update() override;
  // Slots 2 and 3: the page has nothing of its own; its one child, the
  // panel, is drawn here because the menu draws only its command.
  void Draw() override { panel.Draw(); }
  void DrawLate() override {}
  // Slot 4: the panel's transition, else states 1, 2, 5, 6, 8 and 9.
  bool IsInTransition() override;
  // Slot 6: cancel from the controlling pad goes back to the owner.
  bool Input() override;
  // Slot 9: see the source.
  void Open(int32_t open, int32_t immediate, int32_t message) override;
  // Slot 10: help line 1 while open, released on closing.
  void OnMessageState(int32_t open, int32_t flag) override;
  // Slot 13: state 0, a panel left idle put back to rest, the panel placed.
  void SetUp() override;
  // Slot 14 (a, b): the panel's transition flags.
  void ResetTransition(int32_t a, int32_t b) { panel.transitionFlags = (b != 0 ? 2 : 0) + (a == 0 ? 1 : 0); }

  CActionInfoDetail panel;
};
