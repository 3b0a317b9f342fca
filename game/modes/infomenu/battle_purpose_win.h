#pragma once
// CBattlePurposeWin: the info menu's battle purposes command. The four
// purposes of the player are listed with their state; in the battle's
// preparation phase each can be replaced by one of the candidates offered
// for it (the candidate list opens over it) or cleared. The detail window
// shows the purpose under the cursor. The purposes themselves are
// generated when the command is set up (battle_purpose_rules.h).
//
// Sections: the lines, the lists, the detail window, the command.

#include <cstdint>

#include "game/battle/mode/battle_purpose_slots.h"
#include "game/modes/infomenu/battle_purpose_rules.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

// The button that brings up the purposes from the info menu's pages, and
// the game-mode flag of a battle that has purposes.
inline constexpr uint32_t kPurposeButton = 0x800000;
inline constexpr uint32_t kModePurposes = 0x200;

// ------------------------------------------------------------------ the lines

// The drawer both purpose lines share: the name and the detail text in
// the two fonts (colour 0 on the cursor line, else 4), and the state icon
// for an icon value 0..2 (any other value, -1 among them, shows none).
void DrawBattlePurposeEntry(float x, float y, const char* detail, CPrimFont* nameFont, CPrimFont* detailFont,
                            CPrimSprt* icon, int32_t iconValue, const char* nameText, bool cursor);

// Both lines show a purpose's name and value; the own line adds the state
// icon outside the preparation phase. Update takes the texts from the
// record each frame; a line with no purpose keeps its primitives hidden.
class CUiLineBattlePurpose : public CUiLineTmpl<int32_t> {
 public:
  void Update() override;
  void Draw() override;
  // The purpose the line shows: own slot `item`.
  virtual const int32_t* Purpose() const { return GetOwnBattlePurpose(item); }
  virtual bool ShowsState() const;

  CPrimFont name;
  CPrimFont value;
  CPrimSprt stateIcon;
  // The record's state icon, -1 for none.
  int32_t iconValue = -1;
  // The value with its unit ("%w%s").
  char detail[32] = {};
  const char* nameText = "";
  uint8_t shown = 0;
};

class CUiLineCandidateBattlePurpose : public CUiLineBattlePurpose {
 public:
  const int32_t* Purpose() const override { return GetCandidateBattlePurpose(item); }
  bool ShowsState() const override { return false; }
};

// ------------------------------------------------------------------ the lists

using OwnPurposeList =
    CListMVCTmpl<kOwnPurposes, kOwnPurposes, CUiLineBattlePurpose, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                 CListLayout<26>, CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::BattlePurpose::IsOwn, 0, 0, 1>>,
                 CSortingManagerTmpl<>>;
using CandidatePurposeList =
    CListMVCTmpl<kCandidatePurposes, 8, CUiLineCandidateBattlePurpose, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                 CListLayout<26>,
                 CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::BattlePurpose::IsMatchCategory, 0, 0, 1>>,
                 CSortingManagerTmpl<>>;

class CUiBattlePurposeListWinDerived : public CListWindow<OwnPurposeList, int32_t> {
 public:
  void SetUp() override;
  void OnUpdate() override;
  // Slots 24 and 37: decide and the clear button only in the preparation
  // phase; slot 36 never.
  bool OnDecide() override { return InPreparation(); }
  bool OnPadBit20(bool) override { return InPreparation(); }
  bool OnPadBit23(bool) override { return false; }

  // Frame ticks since the last set-up.
  int32_t blink = 0;
};

class CUiCandidateBattlePurposeListWinDerived : public CListWindow<CandidatePurposeList, int32_t> {
 public:
  void SetUp() override;
  void OnUpdate() override;

  // Frame ticks since the last set-up.
  int32_t blink = 0;
};

// ----------------------------------------------------------- the detail window

class CBattlePurposeDetailWin : public CDominyWindowBase {
 public:
  // Slot 18: the texts composed from the record.
  void OnUpdate() override;
  void DrawContents() override;
  // Shows a copy of `purpose` (none for null).
  void Show(const int32_t* purpose);

  int32_t record[kSlotSettingValues] = {-1, -1, -1, -1, -1, -1, -1, 0, -1};
  PurposeTexts texts{};
  CPrimStretch9 frame;
  CPrimStretch9 panels[2];
  CPrimFont label;
  CPrimFont reward;
  CPrimFont name;
  CPrimFont value;
  CPrimFont description;
};

// ---------------------------------------------------------------- the command

class CBattlePurposeWin : public CIMSubMenu {
 public:
  void Update() override;
  void Draw() override;
  // Slot 6, while open: the open list takes the pad.
  bool Input() override;
  // Slot 9 (open, immediate, flag): states 0 and 3 only, no transition.
  void Open(int32_t open, int32_t immediate, int32_t notify) override;
  // Slot 13: the windows placed and the purposes generated.
  void SetUp() override;
  // Slot 16, what the menu calls instead of SetUp before it opens the
  // command: the windows chained and the own purpose under the cursor
  // shown.
  virtual void ChainPurposeWindows();

  static void OnOwnListEvent(void* command, int32_t code);
  static void OnCandidateListEvent(void* command, int32_t code);
  // The own purpose under the cursor into the detail window.
  void ShowCurrentOwn();

  CUiCandidateBattlePurposeListWinDerived candidates;
  CBattlePurposeDetailWin detail;
  CUiBattlePurposeListWinDerived own;
};

// ---------------------------------------------------------- the purpose page

// The purposes over the battle scene, opened from the battle information
// command's situation page; the battle map draws the purposes, this window
// only takes the pad: cancel goes back, the pause button leaves the menu
// (with the close-all flag), both through the owner callback.
class CBattlePurposeInfoWin : public CPartWindow {
 public:
  // Called by the command before it opens the page: the 12-tick opening,
  // the pad-state entry, the close-all flag cleared, frame message owner 1.
  void PreparePurposePage(int32_t entry);
  // Slot 9: opening (at once or in 12 ticks) or closing (at once or in 8).
  void Open(int32_t open, int32_t immediate, int32_t notify) override;
  // Slot 6, while open.
  bool Input() override;

  // The pad-state entry (2 the combined pads, set-up's value).
  int32_t padEntry = 2;
  uint8_t closeAll = 0;
};
