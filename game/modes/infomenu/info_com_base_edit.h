#pragma once
// CInfoComBaseEdit: the info menu's base edit command. Side 0's bases
// are listed; the base under the cursor is shown in a detail window; a
// funds window shows the money that pays; deciding a base opens the
// power-up window (its list of power-ups with their costs, and the detail
// of the power-up under the cursor), where an affordable power-up is
// bought (base_power_up.h holds the rules).
//
// Sections: the base list, the power-up list, the detail and funds
// windows, the power-up window, the command.

#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_list_predicates.h"
#include "game/modes/infomenu/base_power_up.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/info_com_battle.h"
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

// ----------------------------------------------------------- the base list ---

class CUiSBaseEditListElement : public CUiLineTmpl<uint32_t> {
 public:
  // Slot 2: the base kind's icon and name and the level plus one.
  void Draw() override;

  CPrimFont name;
  CPrimFont level;
  CPrimSprt icon;
  CPrimSprt levelMark;
};

using BaseEditFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::BaseEdit::IsAllyBase, 0, 0, 1>>;
using BaseEditSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BaseEditSort, 0>>;
using BaseEditList = CListMVCTmpl<kBattleBases, 10, CUiSBaseEditListElement, CUiTabTmpl<int32_t>,
                                  CUiIndexTmpl<0>, CListLayout<1>, BaseEditFiltering, BaseEditSorting,
                                  &IsDisableBaseEditList>;

class CBaseEditListWin : public CListWindow<BaseEditList, int32_t> {
 public:
  // Slot 14: the managers bound, the items rebuilt.
  void SetUp() override;
};

// -------------------------------------------------------- the power-up list ---

class CUiPowerUpBaseEditListLine : public CUiLineTmpl<EDIT_BASE_CATEGORY_ID> {
 public:
  // Slot 2: icon, name and cost, in the refused colours when the power-up
  // is not allowed.
  void Draw() override;

  CPrimFont name;
  CPrimFont cost;
  CPrimSprt icon;
  CPrimSprt costMark;
};

class CUiCUiPowerUpBaseEditListIndex : public CUiIndexTmpl<0> {
 public:
  // The header row: frame, header text and two sheet marks.
  void BeforeDraw() override;

  CPrimStretch9 frame;
  CPrimFont header;
  CPrimSprt marks[2];
};

using PowerUpFiltering = CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::EditBase::IsEnablePowerUp, 0, 0, 1>>;
using PowerUpList = CListMVCTmpl<kBasePowerUps, kBasePowerUps, CUiPowerUpBaseEditListLine, CUiTabTmpl<int32_t>,
                                 CUiCUiPowerUpBaseEditListIndex, CListLayout<68>, PowerUpFiltering,
                                 CSortingManagerTmpl<>>;

// Whether power-up `item` may be bought for the selected base now: it is
// affordable and the kind limit allows it.
bool IsPowerUpAllowed(int32_t item);

class CBasePowerUpListWindow : public CListWindow<PowerUpList, int32_t> {
 public:
  void SetUp() override;
  // Slots 21 and 24: the power-up under the cursor refused or allowed.
  bool IsDecideRefused() override { return !IsPowerUpAllowed(GetCurrentItem()); }
  bool OnDecide() override { return IsPowerUpAllowed(GetCurrentItem()); }
};

// ------------------------------------------------ detail and funds windows ---

class CBaseEditExplainWin : public CDominyWindowBase {
 public:
  // Slot 14: the frame's place and size, blink counter 0.
  void SetUp() override;
  // Slot 18: the blink counter runs by the frame's ticks.
  void OnUpdate() override;
  // Slot 19: the base marked on the scene's battle map, pulsing by the
  // blink counter, and the battle information's base detail panel with the
  // base's current garrison.
  void DrawContents() override;

  int32_t base = kNoSelectedBase;
  int32_t blink = 0;
  CPrimStretch9 frame;
  static constexpr int32_t kTexts = kBattleDetailPanelTexts;
  CPrimFont texts[kTexts];
};

class CBaseEditPowerUpExplainWin : public CDominyWindowBase {
 public:
  void SetUp() override;
  void Rebuild() override { powerUp = -1; }
  // Slot 19: the power-up's title and description.
  void DrawContents() override;

  int32_t powerUp = -1;
  CPrimStretch9 frame;
  CPrimFont title;
  CPrimFont description;
};

class CUiHoldRscSupplyWindow : public CDominyWindowBase {
 public:
  void SetUp() override;
  void Rebuild() override { amount = 0; }
  // Slot 18: the amount made anew (GetPowerUpFunds).
  void OnUpdate() override { amount = GetPowerUpFunds(); }
  void DrawContents() override;

  int32_t amount = 0;
  CPrimStretch9 frame;
  CPrimFont label;
  CPrimFont figure;
  CPrimSprt icon;
};

// --------------------------------------------------------- the power-up window ---

class CBaseEditCtrlWindow : public CCtrlWindow {
 public:
  // Slot 9: opening clears the list's cursor and rebuilds it for the
  // selected base, activates the list and the detail and recounts side
  // 0's converted bases; closing deactivates both and gives the frame's
  // message window up.
  void Open(int32_t open, int32_t immediate, int32_t notify) override;
  // Slot 14: the children set up and added; slot 15 forgets them.
  void SetUp() override;
  void TearDown() override { ClearChildren(); }

  static void OnPowerUpListEvent(void* window, int32_t code);
  // The item under the cursor, when 0..3, becomes the one the detail shows.
  void ShowCurrentPowerUp();

  CBasePowerUpListWindow list;
  CBaseEditPowerUpExplainWin explain;
  int32_t selectedPowerUp = -1;
};

// ------------------------------------------------------------- the command ---

class CInfoComBaseEdit : public CIMSubMenu {
 public:
  // Slot 1: the 12-tick opening and the 8-tick closing.
  void Update() override;
  void Draw() override;
  // Slot 6, while open (3, 4 or 7): cancel goes back, the pause button
  // leaves the menu; else the open window takes the pad.
  bool Input() override;
  // Slot 9: opens or closes the command with its windows.
  void Open(int32_t open, int32_t immediate, int32_t notify) override;
  // Slot 13: the windows set up and chained.
  void SetUp() override;

  static void OnBaseListEvent(void* command, int32_t code);
  static void OnPowerUpWindowEvent(void* command);
  // The base under the list's cursor into the detail window.
  void ShowCurrentBase();

  CBaseEditListWin list;
  CBaseEditExplainWin explain;
  CUiHoldRscSupplyWindow funds;
  CBaseEditCtrlWindow control;

  // The pad-state entry (2 the combined pads) and the controlling pad (-1
  // any); both become the deciding pad before an opening (SetBaseEditPad).
  int32_t padWords[2] = {2, -1};
  int32_t currentBase = kNoSelectedBase;
  // Leaves the power-up window out of the chain.
  uint8_t withoutPowerUps = 0;
  // Set on opening when the scene's battle map was already up or moving:
  // the command then neither shows it nor takes it down.
  uint8_t mapAlreadyShown = 0;
};

// Both pad words of the command become `pad`; nothing for a null command.
void SetBaseEditPad(CInfoComBaseEdit* command, int32_t pad);
