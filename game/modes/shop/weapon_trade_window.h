#pragma once
// CUiWeaponTradeWindow: the shop's weapon trade. The player first picks a
// weapon type from the types that still offer a weapon he lacks (the price
// window beside it shows the first eight of them with their prices), then
// a weapon of that type; a weapon with skills can be looked at in the
// skill view. Modes: 0 type list, 1 weapon list, 2 skill view.
//
// The weapon and skill panels belong to the officer pages; until they are
// here the trade keeps the weapon each of them would show (-1 none).
//
// Threads: the thread that steps the options screen.

#include <cstdint>

#include "game/modes/shop/trade_rules.h"
#include "game/ui/dominy_window.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kWeaponTradeVisibleLines = 10;
inline constexpr int32_t kWeaponTradeModeTypes = 0;
inline constexpr int32_t kWeaponTradeModeWeapons = 1;
inline constexpr int32_t kWeaponTradeModeSkills = 2;
inline constexpr int32_t kWeaponTradeQuestionText = 1088;
inline constexpr int32_t kWeaponTradeDeclinedText = 1091;
inline constexpr int32_t kWeaponTradeBoughtText = 1105;
// Help lines: a weapon with skills, one without, the skill view.
inline constexpr int32_t kWeaponTradeHelpSkills = 55;
inline constexpr int32_t kWeaponTradeHelpPlain = 17;
inline constexpr int32_t kWeaponTradeHelpSkillView = 1;
// The trigger bit that opens the skill view.
inline constexpr uint32_t kWeaponTradeSkillButton = 0x100000;

class COptWeaponTypeListLine : public CUiLineTmpl<int32_t> {
 public:
  // The type's name and its owned count ("%3d").
  void Draw() override;

  CPrimFont name;
  CPrimFont count;
};

class CUiWeaponListLine : public CUiLineTmpl<int32_t> {
 public:
  // The weapon's name and its price, colour 10 on a refused line.
  void Draw() override;

  CPrimFont name;
  CPrimFont price;
};

class COptWeaponTypeIndex : public CUiIndexTmpl<0> {};
class COptWeaponListIndex : public CUiIndexTmpl<0> {};
class CUiWeaponListTab : public CUiTabTmpl<int32_t> {};

// The category tabs 0..7 first, so the tab keys step them.
using CWeaponTypeTradeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Weapon::IsMatchCategory, 0, 7, 0>,
                          CFilterTmpl<&UiFilteringFunc::IsTradableWeaponType, 0, 0, 1>>;
using CWeaponTypeTradeList =
    CListMVCTmpl<kTradeWeaponTypeCount, kWeaponTradeVisibleLines, COptWeaponTypeListLine, CWeaponTabWeaponType,
                 COptWeaponTypeIndex, CListLayout<4>, CWeaponTypeTradeFiltering, CSortingManagerTmpl<>>;
using CWeaponTradeFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsMatchWeaponType, 0, kTradeWeaponTypeCount - 1, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsShopWeaponID, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsWeaponTradable, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsNotPossessWeapon, 0, 0, 1>>;
using CWeaponTradeList =
    CListMVCTmpl<kTradeWeaponCount, kWeaponTradeVisibleLines, CUiWeaponListLine, CUiWeaponListTab,
                 COptWeaponListIndex, CListLayout<5>, CWeaponTradeFiltering, CSortingManagerTmpl<>,
                 &IsWeaponEnoughPoint>;

class CUiWeaponTypeTradeListWin : public CListWindow<CWeaponTypeTradeList, int32_t> {};
class CUiWeaponTradeListWin : public CListWindow<CWeaponTradeList, int32_t> {};

// The price window: eight weapons of the type under the type list's cursor
// with their prices (-1 rows hidden).
class CUiWeaponLineWindow : public CDominyWindowBase {
 public:
  CUiWeaponLineWindow();
  void DrawContents() override;

  int32_t rows[kWeaponTradeLineRows];
  CPrimFont caption;
  CPrimFont names[kWeaponTradeLineRows];
  CPrimFont prices[kWeaponTradeLineRows];
};

class CUiWeaponTradeWindow : public CCtrlWindow {
 public:
  // Slot 14: both lists and the price window placed, children and
  // listened to; the type list has the pad.
  void SetUp() override;
  // Slot 9: opening recounts the owned weapons per type and opens the type
  // list and the price window; closing closes whatever is open.
  void Open(int32_t open, int32_t a, int32_t b) override;
  // Slot 16: the skill view's input from the pad block; while the purchase
  // question is open the lists get no pad (see CGoodsTradeWin::OnInput).
  bool OnInput() override;
  // The skill view on this frame's trigger word and cancel mask: true when
  // it took the input.
  bool StepSkillView(uint32_t trigger, uint32_t cancelMask);

  void RefreshWeaponTradeLine();
  void OnWeaponTradeTypeEvent(int32_t code);
  void OnWeaponTradeListEvent(int32_t code);
  static void OnWeaponTradeAnswer(void* object);
  // The bought or declined notice closed: the weapon list takes the pad
  // again.
  static void OnWeaponTradeNoticeClosed(void* object);
  bool WeaponTradeCurrentHasSkill() const { return WeaponHasTradeSkill(weaponList.GetCurrentItem()); }

  CUiWeaponTypeTradeListWin typeList;
  CUiWeaponTradeListWin weaponList;
  CUiWeaponLineWindow priceWindow;
  int32_t mode = kWeaponTradeModeTypes;
  // The weapon the detail panel and the skill panel show (-1 none).
  int32_t detailWeapon = -1;
  int32_t skillWeapon = -1;
  uint8_t detailActive = 0;
  uint8_t skillActive = 0;
  // Weapons bought since set-up (see CGoodsTradeWin::purchases).
  int32_t purchases = 0;
  // The purchase conversation is open (from the question until its notice
  // closes).
  uint8_t asking = 0;

 private:
  // The detail panel follows the weapon list's cursor; the help line
  // tells whether the skill view is there.
  void ShowWeapon();
  void SetWeaponHelp();
  // Back from the weapon list to the type list.
  void ReturnToTypes();
};
