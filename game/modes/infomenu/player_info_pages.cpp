#include "game/modes/infomenu/player_info_pages.h"

#include "engine/core/memory/program_heap.h"
#include "game/data/state/officer_record.h"

CUIWindow* CPlayerInfoPages::Page(int32_t page) {
  switch (page) {
    case PLAYER_INFO_PAGE_STRATAGEM: return &stratagems;
    case PLAYER_INFO_PAGE_WEAPON: return &weapons;
    case PLAYER_INFO_PAGE_ITEM: return &items;
    case PLAYER_INFO_PAGE_ACTION: return &actions;
    case PLAYER_INFO_PAGE_LIFE_TITLE: return &lifeTitles;
    default: return nullptr;
  }
}

void CPlayerInfoPages::BindDetail(int32_t officer) {
  // The panel takes any officer up to the last, -1 included; the realm
  // keeps the one it showed instead.
  detail.SetOfficer(IsOfficer(officer) ? officer : detail.officer, kOfficerDetailModeShared, 0);
}

void CPlayerInfoPages::SetUpPages() {
  stratagems.SetUp();
  weapons.SetUp();
  items.SetUp();
  actions.SetUp();
  lifeTitles.SetUp();
}

void CPlayerInfoPages::PreparePage(int32_t page) {
  switch (page) {
    case PLAYER_INFO_PAGE_WEAPON:
      // Back on the slot menu with its cursor, lists and panels reset; the
      // realm's player equips with pad 0 outside any battle.
      weapons.SetUp();
      weapons.PrepareOpening(0, true, false, 0);
      break;
    case PLAYER_INFO_PAGE_ITEM: items.control.equipEnabled = 1; break;
    default: break;
  }
}

void CPlayerInfoPages::TearDownPages() {
  if (weapons.menuState != kSubMenuClosed) weapons.CloseAtOnce(true);
  weapons.page = kWpnPageSlots;
  weapons.returnPage = kWpnPageSlots;
  items.control.TearDown();
  RemoveFromChain(&lifeTitles, &lifeTitles.honourList);
  RemoveFromChain(&lifeTitles, &lifeTitles.explain);
}

IPlayerInfoPages* CreatePlayerInfoPages() { return NewOnProgramHeap<CPlayerInfoPages>(); }

void DestroyPlayerInfoPages(IPlayerInfoPages* pages) {
  DeleteOnProgramHeap(static_cast<CPlayerInfoPages*>(pages));
}

void COfficerDetailPanel::ShowOfficer(int32_t officer, int32_t pad, int32_t mode) {
  // The panel takes any officer up to the last, -1 included; the realm
  // keeps the one it showed instead.
  detail.SetOfficer(IsOfficer(officer) ? officer : detail.officer, mode, pad);
}

IOfficerDetailPanel* CreateOfficerDetailPanel() { return NewOnProgramHeap<COfficerDetailPanel>(); }

void DestroyOfficerDetailPanel(IOfficerDetailPanel* panel) {
  DeleteOnProgramHeap(static_cast<COfficerDetailPanel*>(panel));
}
