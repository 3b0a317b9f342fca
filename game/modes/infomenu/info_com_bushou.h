#pragma once
// CInfoComBushou: the info menu's officer command. Three windows side by
// side: the officer command menu (CBushouMenu), the officer detail panel
// and the equipment summary panel. A decided command opens one of the
// officer's pages (weapon equipment, item equipment, action information)
// in place of the menu; when the page hands back, the detail panel reads
// the officer again (a weapon just changed shows at once) and the menu
// takes the pad again.
//
// Sub-page step: 0 the menu has the pad; 1 a page was decided and opens
// next frame; 2 the page is open and has the pad; 3 the page is closing.
//
// The skill and animal pages are set up and released with the others, but
// no command of the menu opens them.

#include <cstdint>

#include "game/modes/infomenu/bushou_info_detail.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/item_equip_win.h"
#include "game/modes/infomenu/own_animal_equip_win.h"
#include "game/modes/infomenu/personal_action_info_win.h"
#include "game/modes/infomenu/personal_wpn_equip.h"
#include "game/modes/infomenu/skill_equip_win.h"
#include "game/ui/command_menus.h"

inline constexpr int32_t kBushouSubPageNone = 0;
inline constexpr int32_t kBushouSubPageDecided = 1;
inline constexpr int32_t kBushouSubPageOpen = 2;
inline constexpr int32_t kBushouSubPageClosing = 3;

inline constexpr int32_t kBushouGuide = 237;
inline constexpr int32_t kBushouHelp = 17;
// Where the command places its panels.
inline constexpr float kBushouDetailX = 437.0f;
inline constexpr float kBushouDetailY = 136.0f;
inline constexpr float kBushouDetailWindowWidth = 750.0f;
inline constexpr float kBushouSummaryX = 991.0f;
inline constexpr float kBushouSummaryY = 136.0f;
inline constexpr float kBushouSummaryWidth = 196.0f;
// The look codes of the menu (active, covered) and of the panels.
inline constexpr int32_t kBushouMenuActiveLook = 1;
inline constexpr int32_t kBushouMenuCoveredLook = 14;

// The command's menu: the listener plays the decide and cancel sounds
// itself, since a decide without a page is refused with sound 7.
class CInfoBushouMenu : public CBushouMenu {
 public:
  void GetDecideSound(int32_t* sound) override { *sound = -1; }
  void GetCancelSound(int32_t* sound) override { *sound = -1; }
};

class CInfoComBushou : public CIMSubMenu {
 public:
  CInfoComBushou();

  // Slot 1: state 1 becomes 3 and 2 becomes 0 (the command never moves
  // itself); then the detail panel, the summary panel, the menu, the open
  // page and the item page's windows (which the item page leaves to its
  // owner, also while they slide out), in this order.
  void Update() override;
  // Slot 2: the detail panel, the summary panel and the menu, then their
  // late draws in the same order, then the open page and the item page's
  // windows.
  void Draw() override;
  void DrawLate() override {}
  // Slot 4: never: the info menu finishes a close as soon as it reads 0.
  bool IsInTransition() override { return false; }
  // Slot 6: nothing unless open; the menu's input at step 0, the sub-page
  // step at 1..3, any other step back to 0.
  bool Input() override;
  // Slot 9: see the source.
  void Open(int32_t open, int32_t immediate, int32_t message) override;
  // Slot 10: help line 17 while open, released on closing.
  void OnMessageState(int32_t open, int32_t flag) override;
  // Slot 13: once per battle; later calls do nothing until ReleaseSetUp.
  void SetUp() override;
  // Slot 16: the set-up undone when the info menu is torn down.
  void ReleaseSetUp();

  // The menu's listener: 1 decide opens the decided command's page, 2
  // cancel goes back to the top menu.
  static void OnBushouMenuEvent(void* command, int32_t event);
  // The owner callback of every page.
  static void OnBushouSubPageReturn(void* command);

  // The page a BUSHOU_COM_ID opens (null for an id that opens none).
  CIMSubMenu* SubPageFor(int32_t command);
  // The detail panel on `pad`'s player officer (kept when the pad has
  // none), in the shared mode.
  void ShowPadOfficer(int32_t pad);

  uint8_t setUpDone = 0;
  CInfoBushouMenu menu;
  int32_t subPageStep = kBushouSubPageNone;
  // Cleared by the set-up and by the way back from a page; the pages that
  // join give it its use.
  int32_t pageWord = 0;
  CIMSubMenu* currentPage = nullptr;
  CBushouInfoDetail detail;
  CEquipItemInfo equipSummary;
  CPersonalWpnEquip weaponPage;
  CItemEquipWin itemPage;
  CSkillEquipWin skillPage;
  COwnAnimalEquipWin animalPage;
  CPersonalActionInfoWin actionInfo;

 private:
  // The screen guide's pad: the deciding pad in a two-pad battle, else any.
  int32_t GuidePad() const;
  void StepSubPage();
  void ActivatePanels(bool active);
  // Hands the command's pad and the base word before it to the weapon
  // page and its two lists.
  void HandPadToWeaponPage();
  // What the decided command sets on its page before it opens.
  void PreparePage(int32_t command, int32_t deciding);
  // Every page, action information last.
  template <class F>
  void ForEachPage(F f) {
    for (CIMSubMenu* page : {static_cast<CIMSubMenu*>(&weaponPage), static_cast<CIMSubMenu*>(&itemPage),
                             static_cast<CIMSubMenu*>(&skillPage), static_cast<CIMSubMenu*>(&animalPage),
                             static_cast<CIMSubMenu*>(&actionInfo)}) {
      f(page);
    }
  }
};
