#pragma once
// CDictMenuWin: the dictionary's menu of five kinds of entry (stories,
// characters, wars, words, tables) and the entry windows it opens. While
// an entry window is current the menu is closed; the entry's back callback
// (ReturnToDictionaryMenu) brings the menu back. Its set-up lends the
// list-element pool to the dictionary's lists and makes the picture slots
// the entry panels draw into.
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/modes/dictionary/screens/dict_base_window.h"
#include "game/modes/dictionary/screens/dict_chara_win.h"
#include "game/modes/dictionary/screens/dict_word_win.h"
#include "game/modes/dictionary/screens/dict_story_win.h"
#include "game/modes/dictionary/screens/dict_table_win.h"
#include "game/ui/command_menus.h"
#include "game/ui/list_element.h"

inline constexpr int32_t kDictMenuItemCount = 5;
// Menu items (DICT_MENU_ID) and the entry windows they open.
inline constexpr int32_t kDictItemStories = 0;
inline constexpr int32_t kDictItemCharacters = 1;
inline constexpr int32_t kDictItemWars = 2;
inline constexpr int32_t kDictItemWords = 3;
inline constexpr int32_t kDictItemTables = 4;
inline constexpr uint32_t kDictListPoolSize = 4402;
inline constexpr int32_t kDictMenuGuide = 198;
inline constexpr int32_t kDictMenuMessage = 17;

class CDictMenuWin : public CDictBaseWindow {
 public:
  CDictMenuWin();

  // Slot 6: outside a transition the command menu's input step.
  bool Input() override;
  // Slot 13: the command menu reset and linked, the pool lent, the entry
  // windows (and the related-entries window) linked with this menu as
  // owner, the four picture slots made. Linking an idle window sets it up
  // (its slot 13, after the pool is lent): this is the one place the entry
  // windows are set up, so none is set up twice and the lists take their
  // elements in one fixed order.
  void OnOpen() override;
  // Slot 14: the children torn down and made idle, the picture slots
  // released.
  void OnClose() override;
  // Slot 18: as the base, then the menu's focus, cursor, guide 198 and
  // message owner 17 (opening) or their release (closing).
  void OpenClose(bool open, bool immediate) override;

  // The entry window of `item`, null for an item without one.
  CDictBaseWindow* EntryWindow(int32_t item) const;
  // Installs `window` as the entry window of `item` (0..4).
  void SetEntryWindow(int32_t item, CDictBaseWindow* window);
  // The related-entries window shared by the entry windows (not owned).
  void SetRelatedWindow(CDictBaseWindow* window) { related = window; }

  CDictMenu menu;
  CDictBaseWindow* current = nullptr;
  CDictBaseWindow* entries[kDictMenuItemCount] = {};
  CDictBaseWindow* related = nullptr;
  CListElement pool[kDictListPoolSize];
  CDictCharaWin charaWin;
  CDictWarWin warWin;
  CDictWordWin wordWin;
  CDictStoryWin storyWin;
  CDictTableWin tableWin;
};

// The command menu's listener (target: the menu window): a decided item
// opens its entry window and closes the menu (an item without a window
// plays the refusal sound); a cancel calls the menu's back callback.
void OnDictMenuItem(void* window, int32_t event);
// Every entry window's back callback (owner: the menu window).
void ReturnToDictionaryMenu(void* window);
