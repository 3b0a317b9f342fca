#pragma once
// CPlayerInfoPages: the info menu's windows that the realm's player
// information control shows: the officer detail panel, the equipment
// summary and the stratagem, weapon, item, action and life-title pages,
// held together as the control's IPlayerInfoPages set. InstallInfoMenu
// offers the set to the realm through RealmServices.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/infomenu/bushou_info_detail.h"
#include "game/modes/infomenu/info_com_life_title.h"
#include "game/modes/infomenu/info_com_select_stratagem.h"
#include "game/modes/infomenu/item_equip_win.h"
#include "game/modes/infomenu/personal_action_info_win.h"
#include "game/modes/infomenu/personal_wpn_equip.h"
#include "game/realm/screens/officer_detail_panel.h"
#include "game/realm/screens/player_info_pages.h"

class CPlayerInfoPages final : public IPlayerInfoPages {
 public:
  CDominyWindowBase* Detail() override { return &detail; }
  CDominyWindowBase* EquipSummary() override { return &equipSummary; }
  CUIWindow* Page(int32_t page) override;
  void BindDetail(int32_t officer) override;
  void SetUpPages() override;
  void PreparePage(int32_t page) override;
  void TearDownPages() override;

  CBushouInfoDetail detail;
  CEquipItemInfo equipSummary;
  CInfoComSelectStratagem stratagems;
  CPersonalWpnEquip weapons;
  CItemEquipWin items;
  CPersonalActionInfoWin actions;
  CInfoComLifeTitle lifeTitles;
};

// The officer detail panel of the realm's ally officer window.
class COfficerDetailPanel final : public IOfficerDetailPanel {
 public:
  CDominyWindowBase* Window() override { return &detail; }
  void ShowOfficer(int32_t officer, int32_t pad, int32_t mode) override;

  CBushouInfoDetail detail;
};

// The RealmServices pair of the panel: one on the program heap (null when
// it cannot be had), and its release.
IOfficerDetailPanel* CreateOfficerDetailPanel();
void DestroyOfficerDetailPanel(IOfficerDetailPanel* panel);

// The RealmServices pair: a set on the program heap (null when it cannot
// be had), and its release.
IPlayerInfoPages* CreatePlayerInfoPages();
void DestroyPlayerInfoPages(IPlayerInfoPages* pages);
