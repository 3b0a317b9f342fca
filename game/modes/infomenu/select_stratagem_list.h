#pragma once
// The stratagem command's list of owned stratagems: its line, category tab
// and column header, and the list composition the list window drives.
// The list offers the defined stratagems the player owns (0..111), one
// category per tab (-1 every category, 0..7); the list's mark set holds the
// stratagems that already sit in one of the player's slots.
//
// Threads: the thread that steps the info menu.

#include <cstdint>

#include "game/data/state/equipment_predicates.h"
#include "game/realm/battle/item_icons.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_line_tmpl.h"

inline constexpr int32_t kSelectStratagemListItems = 112;
inline constexpr int32_t kSelectStratagemListLines = 10;
inline constexpr int32_t kSelectStratagemFirstTab = -1;
inline constexpr int32_t kSelectStratagemLastTab = 7;
// The categories the tab keys pass over.
inline constexpr int32_t kSelectStratagemSkippedTabs[] = {1, 7};

// Line text colours: plain, a disabled stratagem, one already in a slot.
inline constexpr int32_t kSelectStratagemPlainColour = 0;
inline constexpr int32_t kSelectStratagemDisabledColour = 4;
inline constexpr int32_t kSelectStratagemInUseColour = 5;

// GetSelectStratagemCategory: game/realm/battle/item_icons.h.

// A stratagem line: the category icon, the list name (main text row
// 17,601 + id), the cost right-aligned, and the in-use mark while the
// stratagem sits in a slot. Ids outside 0..127 queue nothing.
class CUiSelectStratagemListElement : public CUiLineTmpl<STRATAGEM_ID> {
 public:
  // Reads the item and changes nothing: the viewer already wrote it.
  void Update() override { (void)GetItem(); }
  void Draw() override;
  // The sixth operation of this line: the item it shows.
  virtual STRATAGEM_ID GetItem() const { return item; }
  // The text colour the line takes from its marked and disabled bits.
  int32_t TextColour() const;

  CPrimFont name;
  CPrimFont value;
  CPrimSprt icon;
  CPrimSprt mark;
};

// The category of both stratagem lists' tabs: system text row 787 +
// category for 0..7, row 70 for -1 (every category), empty otherwise.
const char* GetStratagemCategoryTabTitle(int32_t category);

// The category tab; it spans the list, so the viewer sets its width every
// frame (the line width less 10).
class CUiSelectStratagemTab : public CUiSimpleTabTmpl<STRATAGEM_ID> {
 public:
  static constexpr bool kSpansList = true;
  void Update() override;
};

// The column header: a 294-wide frame with the name title (system text
// 762) and the cost title (system text 378, in 20 by 20 glyphs).
class CUiSelectStratagemIndex : public CUiIndexTmpl<3> {
 public:
  void SetUp() override;
  // Read at every draw: the text tables may load after the list is built.
  void BeforeDraw() override;
};

using CSelectStratagemFiltering = CFilteringManagerTmpl<
    CFilterTmpl<&UiFilteringFunc::Stratagem::IsOwnStratagem, kSelectStratagemFirstTab, kSelectStratagemLastTab, 0>>;
using CSelectStratagemList =
    CListMVCTmpl<kSelectStratagemListItems, kSelectStratagemListLines, CUiSelectStratagemListElement,
                 CUiSelectStratagemTab, CUiSelectStratagemIndex, CListLayout<13>, CSelectStratagemFiltering,
                 CSortingManagerTmpl<>>;
