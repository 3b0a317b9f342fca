#pragma once
// The word and war windows of the dictionary menu: the 55 words (or wars)
// of the dictionary data in a list on the left, the entry under the cursor
// in a detail panel on the right. The related button opens the related
// entries of the shown entry over the window. The two windows are twins:
// they differ in the line, the panel and the guide.
//
// Sections: the lines, the windows, the shared steps.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/dictionary/screens/dict_base_window.h"
#include "game/modes/dictionary/screens/dict_entry_panel.h"
#include "game/ui/list_item_ids.h"
#include "game/ui/list_model/list_mvc.h"
#include "game/ui/list_model/list_window.h"
#include "game/ui/list_sort/filtering_manager_tmpl.h"
#include "game/ui/list_sort/sorting_manager_tmpl.h"
#include "game/ui/list_view.h"
#include "game/ui/ui_index_tmpl.h"
#include "game/ui/ui_tab_tmpl.h"

inline constexpr int32_t kDictEntryListLines = 12;
inline constexpr int32_t kDictWordListLayout = 22;
inline constexpr int32_t kDictWarListLayout = 21;
inline constexpr float kDictEntryListX = 97.0f;
inline constexpr float kDictEntryListY = 136.0f;
inline constexpr float kDictEntryLineWidth = 374.0f;
inline constexpr float kDictEntryLineHeight = 52.0f;
inline constexpr int32_t kDictWordGuide = 200;
inline constexpr int32_t kDictWarGuide = 195;

// ---------------------------------------------------------------- the lines ---

// Word entry `item` made current; its name is the line's text. Both lines
// leave themselves as they were for an id outside 0..54.
class CUiLineDictWord : public CUiSimpleLineTmpl<DICT_WORD_ID> {
 public:
  void Update() override;
};

// War entry `item` made current; its name drawn centred on (x + 187,
// y + 14) in 24 x 24 glyphs, colour 0 on the cursor line and 4 elsewhere.
class CUiLineDictWar : public CUiSimpleLineTmpl<DICT_WAR_ID> {
 public:
  void Update() override;
  void Draw() override;
};

template <class Line, int32_t Layout>
using CDictEntryList = CListMVCTmpl<55, kDictEntryListLines, Line, CUiTabTmpl<int32_t>, CUiIndexTmpl<0>,
                                    CListLayout<Layout>, CFilteringManagerTmpl<>, CSortingManagerTmpl<>>;

// Neither decide nor cancel is the list's (the window reads cancel after
// the list), and it has no categories.
template <class Line, int32_t Layout, class ItemId>
class CDictEntryListWindow : public CListWindow<CDictEntryList<Line, Layout>, ItemId> {
 public:
  bool OnDecide() override { return false; }
  bool OnCancel() override { return false; }
  bool OnPrevCategory(bool) override { return false; }
  bool OnNextCategory(bool) override { return false; }
};

// ---------------------------------------------------------------- the windows ---

class CDictWordWin : public CDictBaseWindow {
 public:
  using ListWindow = CDictEntryListWindow<CUiLineDictWord, kDictWordListLayout, DICT_WORD_ID>;

  CDictWordWin();

  // Slot 6.
  bool Input() override;
  // Slot 13: the list set up and linked, placed, the panel for word 0.
  void OnOpen() override;
  // Slot 14: the list unlinked.
  void OnClose() override;
  // Slot 16: the panel follows the cursor; the map animates.
  void Prepare() override;
  // Slot 17: the list's late draw, then the panel.
  void QueueContents() override;
  // Slot 18: as the base; opening activates the list (cursor at the top),
  // guide 200 and the focus; closing deactivates the list.
  void OpenClose(bool open, bool immediate) override;
  // The related-entries window's back callback (owner: the window): not
  // busy, the panel shown, the list's cursor active and its input back.
  static void OnDictRelativeClosed(void* window);

  ListWindow list;
  DictEntryPanel panel;
  uint8_t panelHidden = 0;
  int32_t shownItem = 0;
  // The help text last set (-1 none yet).
  int32_t message = -1;
};

class CDictWarWin : public CDictBaseWindow {
 public:
  using ListWindow = CDictEntryListWindow<CUiLineDictWar, kDictWarListLayout, DICT_WAR_ID>;

  CDictWarWin();

  bool Input() override;
  void OnOpen() override;
  void OnClose() override;
  // Slot 16: as the word window's; also built again while the picture is
  // not in.
  void Prepare() override;
  // Slot 17: the panel.
  void QueueContents() override;
  // Slot 18: as the word window's, guide 195.
  void OpenClose(bool open, bool immediate) override;
  // As the word window's.
  static void OnDictRelativeClosed(void* window);

  DictWarPanel panel;
  uint8_t panelHidden = 0;
  ListWindow list;
  int32_t shownItem = 0;
  int32_t message = -1;
};

// ----------------------------------------------------------- the shared steps ---

// The help text for the entry under the cursor: 85 when its link block has
// links, 14 when not or without an entry.
int32_t DictEntryMessage(int32_t section, int32_t item);
