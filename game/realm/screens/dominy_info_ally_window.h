#pragma once
// CDominyInfoAllyWindow: the allied officers entry of the status control.
// Every officer in play who serves the player's influence, with the
// player's own officer, listed by position, and beside the list the info
// menu's officer detail panel on the officer under the cursor. For
// officers 0..99, button 20 opens the costume list for that officer; the
// window itself changes nothing.
//
// The detail panel belongs to the info menu's library above this one and
// comes through RealmServices::createOfficerDetailPanel; without it the
// list and the costume list still run.
//
// Two states: browsing (the list has the focus, the panel follows the
// cursor at every update) and the costume change (the costume list has
// the focus, list and panel closed). Leaving the costume list comes back
// to browsing at the same cursor.
//
// Sections: the list line and index, the list, the window.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/realm/realm_list_predicates.h"
#include "game/realm/screens/change_costume_list_window.h"
#include "game/realm/screens/officer_detail_panel.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"
#include "game/ui/window.h"

inline constexpr int32_t kAllyListCapacity = 2103;
inline constexpr int32_t kAllyListLines = 10;
// Where the set-up places the list, the costume list and the panel.
inline constexpr float kAllyListX = 97.0f;
inline constexpr float kAllyListY = 136.0f;
inline constexpr float kAllyDetailX = 633.0f;
inline constexpr float kAllyDetailY = 136.0f;
inline constexpr float kAllyDetailWidth = 554.0f;
inline constexpr float kAllyDetailHeight = 448.0f;
// The panel's words while it follows the list: pad 0, the shared mode.
inline constexpr int32_t kAllyDetailPad = 0;
inline constexpr int32_t kAllyDetailMode = 2;
// Open and close kinds: list, panel, costume list.
inline constexpr int32_t kAllyListOpenKind = 1;
inline constexpr int32_t kAllyListCloseKind = 14;
inline constexpr int32_t kAllyDetailOpenKind = 2;
inline constexpr int32_t kAllyDetailCloseKind = 15;
inline constexpr int32_t kAllyCostumeOpenKind = 5;
inline constexpr int32_t kAllyCostumeCloseKind = 18;
// Screen guide and help message owners: an officer with a costume choice
// (0..99) under the cursor, any other, the costume list.
inline constexpr int32_t kAllyGuideEntry = 1;
inline constexpr int32_t kAllyHelpCostume = 95;
inline constexpr int32_t kAllyHelp = 1;
inline constexpr int32_t kAllyHelpCostumeList = 17;

// ------------------------------------------------- the list line and index ---

// One officer: his position icon (mark sheet entry 6 + position 0..9) at
// (x + 37, y + 6); his virtue band's icon (common sheet entry 5, 5, 6, 7, 7
// for bands 0..4) at (x + 274, y + 12) and its distance from the middle
// band (2, 1, -, 1, 2) at (x + 301, y + 15), 22 x 22, colour 11; how he
// stands with the player at (x + 377, y + 15) and his name at (x + 120,
// y + 14), both 24 x 24. Colour 5 on a disabled line, else 0 on the cursor
// line and 4 elsewhere; the name is 5 on a marked line as well. Nothing is
// drawn for an id outside 0..2102.
struct AllyLinePrims {
  CPrimSprt positionIcon;
  CPrimSprt bandIcon;
  CPrimFont bandNumber;
  CPrimFont standing;
  CPrimFont name;
};

class CUiLineDominyBushouVirtueAndFriendship : public CUiLineTmpl<BUSHOU_ID> {
 public:
  // The name (officers 850..1699 by their edit record) and the standing
  // text, empty for the player's own officer; both empty for an id outside
  // 0..2102.
  void Update() override;
  // The band is read again at every draw, the texts are the update's.
  void Draw() override;

  // The band number drawn last, 0 when none.
  int32_t bandNumber = 0;
  const char* name = "";
  const char* standing = "";
  AllyLinePrims prims;
};

// The column heads: the name column, the virtue (system text row 741) and
// the friendship (row 795).
class CUiIndexDominyBushouVirtueAndFriendship : public CUiIndexTmpl<4> {
 public:
  void SetUp() override;
};

// --------------------------------------------------------------- the list ---

using CAllyBushouFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::Bushou::IsAlly, 0, 0, 1>,
                          CFilterTmpl<&UiFilteringFunc::IsAliveBushou, 0, 0, 1>>;
// Equal positions keep officer order however many officers share one.
using CAllyBushouSorting = CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouPositionThenIndex, 0>>;
using CAllyBushouListMVC =
    CListMVCTmpl<kAllyListCapacity, kAllyListLines, CUiLineDominyBushouVirtueAndFriendship, CUiTabTmpl<int32_t>,
                 CUiIndexDominyBushouVirtueAndFriendship, CListLayout<16>, CAllyBushouFiltering, CAllyBushouSorting>;

class CUiAllyBushouListWin : public CListWindow<CAllyBushouListMVC> {
 public:
  // Decide does nothing here; cancel reports 2.
  bool OnDecide() override { return false; }
  // Button 20 reports 3, only on an officer 0..99.
  bool OnPadBit20(bool fresh) override;
};

// ------------------------------------------------------------- the window ---

class CDominyInfoAllyWindow : public CCtrlWindow {
 public:
  CDominyInfoAllyWindow() = default;
  // Gives the panel back to the services that made it.
  ~CDominyInfoAllyWindow() override;
  CDominyInfoAllyWindow(const CDominyInfoAllyWindow&) = delete;
  CDominyInfoAllyWindow& operator=(const CDominyInfoAllyWindow&) = delete;

  // Slot 9 (open, a, guide; a unused). Opening: list (kind 1) and panel
  // (kind 2) opened and the list rebuilt. Closing: list (14) and panel
  // (15) closed and, while a screen runs, the screen guide fades out and
  // the help message is given up. With `guide`, either way: screen guide
  // 1 and help owner 95 for an officer 0..99 under the cursor, else 1.
  void Open(int32_t open, int32_t a, int32_t guide) override;
  // Slot 14: the list (focused, reporting here) and the costume list as
  // children, placed; the panel taken from the services and placed.
  void SetUp() override;
  // Slot 15: the list and the costume list are children no more.
  void TearDown() override;
  // The panel follows the officer under the cursor (an empty list leaves
  // it on the officer it showed), then steps.
  void OnUpdate() override;
  // The panel is drawn before, and so under, the children.
  void OnDraw() override;
  void OnDrawLate() override;

  // The list's listener: 2 tells the owner, 3 opens the costume list for
  // the officer under the cursor, cursor moves name the help message.
  void OnListEvent(int32_t code);
  // The costume list has finished: list and panel come back.
  void OnCostumeClosed();

  // The panel window, null without one.
  CDominyWindowBase* Detail() const;

  CUiAllyBushouListWin list;
  CUiDominyChangeCostumeListWindow costumeList;
  // The info menu's panel, null without it, and the release of the
  // services that made it.
  IOfficerDetailPanel* detail = nullptr;
  void (*releaseDetail)(IOfficerDetailPanel* panel) = nullptr;

 private:
  void ShowHelpForCursor();
};
