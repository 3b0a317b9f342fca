#pragma once
// CDictCharaWin: the character window of the dictionary menu: the 815
// character entries in a list with two tab rows (category, name initial),
// the entry under the cursor in a character panel on the right, and the
// related button that opens the entry's related entries over the window.
// The list's third filter keeps the edit mode's characters when the
// running screen restricts them (the edit mode shows the same list).
//
// Sections: the tabs and the line, the list windows, the detail, the
// window.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/dict_chara_panel.h"
#include "game/modes/dictionary/dictionary_data.h"
#include "game/modes/dictionary/screens/dict_base_window.h"
#include "game/modes/gallery/dictionary_list_context.h"
#include "game/ui/dominy_window.h"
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
inline constexpr int32_t kDictCharaGuide = 196;
inline constexpr float kDictCharaTabWidth = 252.0f;
// Filter slots of the list.
inline constexpr int32_t kDictCharaCategorySlot = 0;
inline constexpr int32_t kDictCharaInitialSlot = 1;

// --------------------------------------------------------- the tabs and the line ---

// Titles: category 0..6 system text rows 319, 2..6, 71; initial -1 row 70,
// 0..26 rows 73..99; the empty text for other values.
const char* GetDictCategoryTabTitle(int32_t category);
const char* GetDictInitialTabTitle(int32_t initial);

class CUiSimpleDictCategoryTab : public CUiSimpleTabTmpl<DICT_CHARA_CATEGORY_ID> {
 public:
  CUiSimpleDictCategoryTab() { width = kDictCharaTabWidth; }
  void Update() override;
};

class CUiSimpleInitialNameTab : public CUiSimpleTabTmpl<INITIAL_ID> {
 public:
  CUiSimpleInitialNameTab() { width = kDictCharaTabWidth; }
  void Update() override;
};

// Character entry `item` made current; its plain name (kept per line: the
// plain copy is one static buffer) centred on (x + 119, y + 14) in 24 x 24
// glyphs, 100 wide; colour 11 for a marked character, else 0, or 4 on a
// disabled line.
class CUiLineDictChara : public CUiSimpleLineTmpl<DICT_CHARA_ID> {
 public:
  void Update() override;
  void Draw() override;

  char name[32] = {};
  uint8_t markedChara = 0;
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
// keys step the category row, slots 32 and 33 (OnButton16 and 17) the
// initial row to the previous or next value that lists a character.
class CDictCharaListWindow : public CListWindow<CDictCharaList, DICT_CHARA_ID> {
 public:
  bool OnButton16(bool wrap) override { return StepInitial(false, wrap); }
  bool OnButton17(bool wrap) override { return StepInitial(true, wrap); }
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

// ------------------------------------------------------------------ the detail ---

class CDictCharaDetailWin : public CDominyWindowBase {
 public:
  // Slot 19: the panel unless hidden.
  void DrawContents() override;

  uint8_t hidden = 1;
  DictCharaPanel panel;
  uint8_t built = 0;
  int32_t shownItem = 0;
};

// ------------------------------------------------------------------ the window ---

class CDictCharaWin : public CDictBaseWindow {
 public:
  // Slot 6: the list's input, cancel, the related button, the help text.
  bool Run() override;
  // Slot 13: the list and the detail set up and linked, the panel for
  // character 0.
  void OnOpen() override;
  // Slot 14: both unlinked.
  void OnClose() override;
  // Slot 16: the panel follows the cursor (and is built again until its
  // portrait is in).
  void Prepare() override;
  // Slot 17: the list's late draw.
  void QueueContents() override;
  // Slot 18: opening activates both, guide 196, the list at the top with
  // both rows at all, the focus; closing deactivates both.
  void OpenClose(bool open, bool immediate) override;

  CDictCharaDetailWin detail;
  CDictDictCharaListWindow list;
  // The help text last set (-1 none yet).
  int32_t message = -1;
};

// The related-entries window's back callback (owner: the character
// window): not busy, the panel shown, the list's input back.
void OnDictCharaRelativeClosed(void* window);
