#pragma once
// CDictCharaWin: the character window of the dictionary menu: the 815
// character entries in a list with two tab rows (category, name initial),
// the entry under the cursor in a character panel on the right, and the
// related button that opens the entry's related entries over the window.
// The list itself (game/modes/dictionary/dict_chara_list.h): its third
// filter keeps the edit mode's characters when the running screen
// restricts them (the edit mode shows the same list).
//
// Sections: the detail, the window.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/dict_chara_panel.h"
#include "game/modes/dictionary/dict_chara_list.h"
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

inline constexpr int32_t kDictCharaGuide = 196;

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
  bool Input() override;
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

  // The related-entries window's back callback (owner: the window): not
  // busy, the panel shown, the list's cursor active and its input back.
  static void OnDictRelativeClosed(void* window);

  CDictCharaDetailWin detail;
  CDictDictCharaListWindow list;
  // The help text last set (-1 none yet).
  int32_t message = -1;
};
