#pragma once
// The dictionary's character list: the 815 character entries with two tab
// rows (category, name initial), the line that names an entry, and the
// list window whose initial row skips initials without characters. The
// dictionary's character window and the edit mode's name page show it.
//
// Sections: the tabs and the line, the list windows.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/gallery/dictionary_list_context.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_two_tab_tmpl.h"

inline constexpr int32_t kDictCharaListLines = 10;
inline constexpr int32_t kDictCharaListLayout = 20;
inline constexpr float kDictCharaTabWidth = 252.0f;
// Filter slots of the list.
inline constexpr int32_t kDictCharaCategorySlot = 0;
inline constexpr int32_t kDictCharaInitialSlot = 1;

// --------------------------------------------------------- the tabs and the line ---

// Titles: category 0..6 system text rows 319, 2..6, 71; initial -1 row 70,
// 0..26 rows 73..99; the empty text for other values. Both tabs are built
// with the simple tab's 222 width and take 252 with the title of a known
// value; another value leaves title and width as they were.
const char* GetDictCategoryTabTitle(int32_t category);
const char* GetDictInitialTabTitle(int32_t initial);

class CUiSimpleDictCategoryTab : public CUiSimpleTabTmpl<DICT_CHARA_CATEGORY_ID> {
 public:
  void Update() override;
};

class CUiSimpleInitialNameTab : public CUiSimpleTabTmpl<INITIAL_ID> {
 public:
  void Update() override;
};

// Character entry `item` made current; its plain name (kept per line: the
// plain copy is one static buffer) centred on (x + 119, y + 14) in 24 x 24
// glyphs, 100 wide; colour 11 for a marked character, else 0 on the
// cursor line and 4 elsewhere. An id outside 0..814, or one without its
// entry, draws nothing.
class CUiLineDictChara : public CUiSimpleLineTmpl<DICT_CHARA_ID> {
 public:
  void Update() override;
  void Draw() override;

  char name[32] = {};
  uint8_t markedChara = 0;
  bool hasEntry = false;
};

// ------------------------------------------------------------ the list windows ---

using CDictCharaFiltering =
    CFilteringManagerTmpl<CFilterTmpl<&UiFilteringFunc::IsMatchDictCategory, kDictCharaCategoryAll,
                                      kDictCharaCategoryLast, 0>,
                          CFilterTmpl<&UiFilteringFunc::IsMatchNameInitial, kDictCharaInitialAll,
                                      kDictCharaInitialLast, 0>,
                          CFilterTmpl<&UiFilteringFunc::Dictionary::IsValid, 0, 0, 1>>;
using CDictCharaList =
    CListMVCTmpl<kDictCharaEntryCount, kDictCharaListLines, CUiLineDictChara,
                 CUiTwoTabTmpl<DICT_CHARA_CATEGORY_ID, INITIAL_ID, CUiSimpleDictCategoryTab, CUiSimpleInitialNameTab>,
                 CUiIndexTmpl<0>, CListLayout<kDictCharaListLayout>, CDictCharaFiltering, CSortingManagerTmpl<>>;

// The character list (the edit mode's screens hold it too): the category
// keys step the category row, slots 32 and 33 (OnPadBit16 and 17) the
// initial row to the previous or next value that lists a character.
class CDictCharaListWindow : public CListWindow<CDictCharaList, DICT_CHARA_ID> {
 public:
  bool OnPadBit16(bool wrap) override { return StepInitial(false, wrap); }
  bool OnPadBit17(bool wrap) override { return StepInitial(true, wrap); }
  // The initial row to the previous or next value that lists a character
  // under the other filters; the list rebuilt when it moved. False while
  // the list is locked or when there is none to move to.
  bool StepInitial(bool forward, bool wrap);
};

// The dictionary's own: neither decide nor cancel is the list's (the
// window reads cancel after the list).
class CDictDictCharaListWindow : public CDictCharaListWindow {
 public:
  bool OnDecide() override { return false; }
  bool OnCancel() override { return false; }
};

// Marks in the list's initial filter the values that list no character
// under its other filters, so the steps skip them.
void MarkEmptyDictInitials(CDictCharaListWindow* list);
