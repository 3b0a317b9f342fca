#pragma once
// The realm's weapon shop. The player picks a weapon type (the preview
// beside the list shows up to eight weapons of it on sale), then a weapon
// of that type with its details (and, for a weapon with skills, its skill
// panel), and confirms the purchase, paid from the player's money
// (shop_purchases.h). Weapons are only bought, never sold back.
//
// Modes of the purchase window: 0 the type list, 1 the weapon list, 2 the
// skill panel. When a message closes with nothing left to buy, the
// purchase window raises its sold-out flag and the shop tells so (system
// text row 2294) and closes.
//
// Sections: the lists, the preview, the purchase window, the shop.
//
// Threads: the thread that steps the realm screens.

#include <cstdint>

#include "game/data/state/equipment_predicates.h"
#include "game/modes/infomenu/weapon_detail.h"
#include "game/modes/infomenu/weapon_lists.h"
#include "game/modes/shop/goods_trade_win.h"
#include "game/modes/shop/trade_rules.h"
#include "game/realm/realm_shop_rules.h"
#include "game/realm/shop_purchases.h"
#include "game/realm/shops/shop_window_base.h"
#include "game/ui/command_menus.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kWeaponShopModeTypes = 0;
inline constexpr int32_t kWeaponShopModeWeapons = 1;
inline constexpr int32_t kWeaponShopModeSkills = 2;
inline constexpr int32_t kWeaponShopConfirmText = 1088;
inline constexpr int32_t kWeaponShopNotBoughtText = 1091;
inline constexpr int32_t kWeaponShopBoughtText = 1105;
inline constexpr int32_t kWeaponShopSoldOutText = 2294;
inline constexpr int32_t kWeaponShopDetailCaption = 269;
inline constexpr int32_t kWeaponShopColumnTexts[3] = {182, 257, 184};
// Help lines: a weapon with skills, one without, the skill panel.
inline constexpr int32_t kWeaponShopHelpSkills = 55;
inline constexpr int32_t kWeaponShopHelpPlain = 17;
inline constexpr int32_t kWeaponShopHelpSkillPanel = 1;
// The pad bits that show and hide the skill panel.
inline constexpr uint32_t kWeaponShopSkillShowBit = 0x100000;
inline constexpr uint32_t kWeaponShopSkillHideBit = 0x400000;
// The category tab the type list's tab keys skip.
inline constexpr int32_t kWeaponShopSkippedCategory = 2;

// ------------------------------------------------------------------ the lists
class CShopWeaponListLine : public CUiLineTmpl<int32_t> {
 public:
  // The rank icon (ranks 0..5), the name, the price for the player ("%d",
  // colour 10 on a disabled line), the skill-count icon (1..6 skills), the
  // grade label and, on the cursor line, the pulsing marker.
  void Draw() override;

  CPrimSprt rankIcon;
  CPrimFont name;
  CPrimFont price;
  CPrimSprt skillCount;
  CPrimFont grade;
  CPrimSprt marker;
};

// The list's type: its icon (with the favourite-type mark for a player
// officer below 100) and its name; nothing for a type outside 0..124.
class CShopWeaponListTab : public CUiTabTmpl<int32_t> {
 public:
  void Draw() override;

  CPrimSprt icon[3];
  CPrimFont name;
};
// Column titles: system text rows 182, 257 and 184.
class CShopWeaponListIndex : public CUiIndexTmpl<3> {
 public:
  void SetUp() override;
  void BeforeDraw() override;
};

// The weapon page's filters: the category tab steps the first; the shop
// keeps its stock test on and switches the equip test (the weapon types
// the officer can wear) off.
using CShopWeaponTypeFiltering = CWeaponTypeFiltering;
using CShopWeaponTypeList =
    CListMVCTmpl<kShopWeaponTypes, kWeaponListLines, CWeaponListLine, CWeaponTabWeaponType, CUiWeaponTypeIndex,
                 CListLayout<4>, CShopWeaponTypeFiltering, CSortingManagerTmpl<>>;
// The type under the list's cursor (while a one-line scroll runs, the one
// it carries the cursor to) has a weapon the shop sells
// (IsWeaponTypeOffered); false on an empty list or a null one.
bool HasShopWeaponOfType(const CUiListBase* list);
// A decide on a type the shop sells nothing of is refused.
class CShopWeaponTypeListWin : public CListWindow<CShopWeaponTypeList, int32_t> {
 public:
  bool IsDecideRefused() override {
    return CListWindow::IsDecideRefused() || !HasShopWeaponOfType(Data());
  }
};

using CShopWeaponFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsMatchWeaponType, 0, kShopWeaponTypes - 1, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsShopWeaponID, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsWeaponPurchasable, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsNotPossessWeapon, 0, 0, 1>>;
using CShopWeaponList = CListMVCTmpl<kShopWeapons, kWeaponListLines, CShopWeaponListLine, CShopWeaponListTab,
                                     CShopWeaponListIndex, CListLayout<5>, CShopWeaponFiltering,
                                     CSortingManagerTmpl<>, &IsWeaponEnoughMoney>;
// The decide is refused by the money itself too, not only by the
// disabled bits of the last rebuild.
class CWeaponDisplayListWin : public CGoodsTradeListWin<CShopWeaponList, &IsWeaponEnoughMoney> {};

// ---------------------------------------------------------------- the preview
class CShopWeaponLineWindow : public CDominyWindowBase {
 public:
  CShopWeaponLineWindow();
  void SetUp() override {}
  void OnUpdate() override {}
  // The column titles (rows 182, 257 and 184) and, for each id 0..4,943,
  // the rank icon, the name, the price for the player and the grade label;
  // empty entries hidden.
  void DrawContents() override;

  int32_t ids[kShopPreviewWeapons];
  CPrimFont titles[3];
  CPrimSprt rankIcons[kShopPreviewWeapons];
  CPrimFont names[kShopPreviewWeapons];
  CPrimFont prices[kShopPreviewWeapons];
  CPrimFont grades[kShopPreviewWeapons];
};

// --------------------------------------------------------- the purchase window
class CWeaponShopPurchaseWindow : public CCtrlWindow {
 public:
  // Slot 14: the type list (97, 137) sized (410, 455) with its first and
  // second filters on and category 2 skipped, the weapon list (97, 136)
  // sized (490, 461), the preview (677, 136) sized (510, 392), the detail
  // panel reset at (605, 136) sized (582, 246), the skill panel at
  // (314, 205); the type list takes the input, sold-out cleared.
  void SetUp() override;
  // Slot 9: opening recounts the weapons per type, activates and rebuilds
  // the type list, fills and activates the preview; closing deactivates
  // whatever is open.
  void Open(int32_t show, int32_t a, int32_t b) override;
  // Slot 16: no input while a purchase message is open; else the skill
  // panel's two bits (this frame's pad 0 presses).
  bool OnInput() override;
  // The skill panel on `pressed`; true when it took the input. Only while
  // the weapon list's current weapon has skills.
  bool StepSkillPanel(uint32_t pressed);

  // The eight preview ids for the type list's current type.
  void FillPreview();
  void OnWeaponTypeInput(int32_t code);
  void OnShopWeaponInput(int32_t code);
  // The detail panel shows the weapon list's current weapon.
  void ShowShopWeaponDetail();
  static void OnWeaponPurchaseAnswer(void* object);
  static void OnShopMessageClosed(void* object);

  CShopWeaponTypeListWin typeList;
  CWeaponDisplayListWin weaponList;
  CShopWeaponLineWindow preview;
  CWeaponDetail detail;
  CWeaponSkillDetail skillPanel;
  int32_t mode = kWeaponShopModeTypes;
  // The person link of the player's officer, -1 none.
  int32_t shownPerson = -1;
  uint8_t soldOut = 0;
  // From a purchase message's opening until it closes.
  uint8_t asking = 0;

 private:
  void SetWeaponHelp();
  // The weapons per type recounted, the type list rebuilt and activated
  // with the input, the preview filled and activated; mode 0.
  void ShowTypes();
  // From the weapon list back to the type list.
  void ReturnToTypes();
  // A message whose close comes back to OnShopMessageClosed.
  void Notify(int32_t row);
};

// -------------------------------------------------------------------- the shop
class CWeaponShopWin : public CRealmShopWindow {
 public:
  // Slot 14: the purchase window set up and made a child, with
  // CloseWeaponShop as its owner callback.
  void SetUp() override;
  // Slot 9: opening gives the purchase window the player's person, opens
  // it and gives it the input; closing does nothing more than the base.
  void Open(int32_t show, int32_t a, int32_t b) override;
  // Slot 15: the purchase window taken out again.
  void TearDown() override;
  // Slot 17: a raised sold-out flag is cleared and told (row 2294); the
  // message's close closes the shop (at once without a frame).
  void OnUpdate() override;

  // Built and destroyed with the shop, never opened.
  CWeaponShopMenu menu;
  CWeaponShopPurchaseWindow purchaseWindow;
};
// The purchase window's owner callback (object: the shop): the purchase
// window closed, then the shop closed to its owner.
void CloseWeaponShop(void* shop);
