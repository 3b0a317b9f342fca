#pragma once
// The officer lists of the free battle: one fills a slot of an army
// battle's position window, the other picks the player's officer of an
// event or request battle. Both list every person that can take part, in
// 23 category tabs, in reading order; the main menu places them, reacts to
// their events (decide, cancel, the costume button, cursor moves) and shows
// the officer under the cursor in its 3D preview.
//
// Categories: 0..4 the stock officers 0..82 and 100..837 by their soldier
// type, 5 the officers 0..99, 6..22 the created officers 850..1699 in
// blocks of 50.
//
// Threads: the thread that steps the free menu.

#include <cstdint>

#include "game/modes/free/free_land_select_win.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/list_sort.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

inline constexpr int32_t kFreeOfficerItems = 2103;
inline constexpr int32_t kFreeOfficerLines = 10;
inline constexpr int32_t kFreeCharaCategories = 23;
// Category 5: the officers 0..99, who also have costumes.
inline constexpr int32_t kFreeCharaCategoryMain = 5;
inline constexpr int32_t kFreeMainOfficers = 100;
// Categories 6..22: created officers 850..1699, 50 to a category.
inline constexpr int32_t kFreeCharaCategoryCreated = 6;
inline constexpr int32_t kFreeCreatedFirst = 850;
inline constexpr int32_t kFreeCreatedLast = 1699;
// The officer ids that name a stock officer in the preview.
inline constexpr int32_t kFreeLastStockOfficer = 849;

enum FREE_CHARA_CATEGORY_ID : int32_t {};

namespace UiFilteringFunc {
namespace FreeCaharacterSelect {
// Whether `person` belongs to `category` (0..22; the table above).
bool IsFreeCharaCategory(int32_t person, int32_t category);
// Whether the person can take part (IsPersonUsable); the parameter is not
// read.
bool IsSelectable(int32_t person, int32_t parameter);
}  // namespace FreeCaharacterSelect
}  // namespace UiFilteringFunc

// The tab's caption for `category`: system text row category + 8 for 0..4,
// row 71 for 5, the created officers' group name 0..16 kept in the live
// progress data for 6..22; the empty text otherwise and while the tables
// or the progress data are missing.
const char* GetFreeCharaCategoryTitle(int32_t category);

// Whether `person` stands in any of the 40 slots of the battle set-up
// (false without a set-up or for an id outside 0..2102).
bool IsInFreeBattleSetup(int32_t person);

// The name a list line shows for `person`: created officers 850..1699 by
// the name in their created-officer entry, written into `buffer` (at least
// 13 bytes; the empty text without the entry); every other id by the
// officer's name. Never null.
const char* GetFreeCharaLineName(int32_t person, char* buffer, int32_t bufferBytes);

// The tab's width once it shows one of the 23 categories.
inline constexpr float kFreeCharaTabWidth = 294.0f;

// Categories 0..22 take their caption and the width above; any other
// value leaves the tab as it was. It spans the list: each refresh first
// makes it 10 narrower than the lines (376 in the free lists), and its own
// update then narrows it for a known category.
class CUiSimpleTabFreeCharaSel : public CUiSimpleTabTmpl<FREE_CHARA_CATEGORY_ID> {
 public:
  static constexpr bool kSpansList = true;

  void Update() override;
};

// The name at (47, 14) from the line's origin, 144 wide, glyph size 24,
// colour 0 under the cursor and 4 elsewhere; nothing for an id outside
// 0..2102 or without its officer record.
class CFreeEventCharacterSelectLine : public CUiLineTmpl<BUSHOU_ID> {
 public:
  void Update() override;
  void Draw() override;
  // Whether the line's id has an officer record to draw.
  bool HasOfficer() const;

  CPrimFont nameFont;
  char name[32] = {};
};

// The same line with a mark at (15, 14) on the persons the battle set-up
// already holds.
class CFreeCharacterSelectLine : public CFreeEventCharacterSelectLine {
 public:
  void Update() override;
  void Draw() override;

  CPrimSprt mark;
  bool markShown = false;
};

template <class Line>
using CFreeCharaListTmpl = CListMVCTmpl<
    kFreeOfficerItems, kFreeOfficerLines, Line, CUiSimpleTabFreeCharaSel, CUiIndexTmpl<0>, CListLayout<43>,
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::FreeCaharacterSelect::IsFreeCharaCategory, 0,
                                      kFreeCharaCategories - 1, 0>,
                          CFilterTmpl<&UiFilteringFunc::FreeCaharacterSelect::IsSelectable, 0, 0, 1>>,
    CSortingManagerTmpl<CUiSortTmpl<&CUiSortFunc::BushouRuby, 0>>>;

// The costume button (slot 37, event 3) is accepted on an officer below
// 100, the ones with costumes.
template <class Line>
class CFreeCharaSelectListWinTmpl : public CListWindow<CFreeCharaListTmpl<Line>, BUSHOU_ID> {
 public:
  bool OnPadBit20(bool) override {
    const int32_t item = this->GetCurrentItem();
    return item >= 0 && item < kFreeMainOfficers;
  }
};

class CFreeCharacterSelectListWin : public CFreeCharaSelectListWinTmpl<CFreeCharacterSelectLine> {};
class CFreeEventCharacterSelectListWin : public CFreeCharaSelectListWinTmpl<CFreeEventCharacterSelectLine> {};

// The officer under the cursor when it is one of the stock officers
// 0..849 (created officers have no preview); -1 otherwise.
int32_t GetFreeCharacterSelectOfficer(const CFreeCharacterSelectListWin* window);
