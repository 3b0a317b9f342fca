#pragma once
// CInfoComLifeTitle: the life-title page of the realm player information
// screen, over CIMSubMenu. Its state word runs 0 closed, 1 opening (12
// ticks, then 3), 2 closing (8 ticks, then 0), 3 open, 5 and 6 the page
// switches in and out (12 and 8 ticks, then 7), 7 at rest after a switch.
//
// The page's honour list is the owner's to attach; the title explanation
// joins with its own class, and until then the page keeps the one thing it
// hands the explanation, the chosen title.
//
// Sections: the page, the honour list's callbacks.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/realm/screens/honor_list_window.h"

// Title ids the honour list holds; a cursor item outside 0..129 chooses 0.
inline constexpr int32_t kLifeTitleItems = kHonourListItems;

// ------------------------------------------------------------------ the page ---

class CInfoComLifeTitle : public CIMSubMenu {
 public:
  // Slot 1: advances the timer by the frame's ticks in states 1, 2, 5 and
  // 6 and ends each of them at its length; other states do nothing.
  void Update() override;
  // Slot 9 (open, immediate, message flag). Opening: nothing while opening
  // or open; else timer 0, open at once with `immediate`, else opening; the
  // explanation takes the title under the list's cursor. Closing: nothing
  // while closed or closing; else timer 0, closed at once with `immediate`,
  // else closing.
  void Open(int32_t open, int32_t immediate, int32_t flag) override;

  // The item under the honour list's cursor, 0 when it is no title id (or
  // no list is attached).
  int32_t CursorTitle() const;

  // The title the explanation shows; -1 until one is chosen.
  int32_t chosenTitle = -1;
  // The page's honour list; null until the owner attaches it.
  const CDominyHonorListWindow* honourList = nullptr;
};

// ---------------------------------------------------- the honour list's callbacks ---

// The list's done callback (target: the page): the page closes (state 2)
// and its owner callback runs when one is set.
void OnHonourListDone(void* page);
// The list's event callback (target: the page): cancel (2) runs the owner
// callback when the page has user data; the tab and cursor moves (5, 6,
// 13..16) hand the explanation the title under the cursor; other events do
// nothing.
void OnHonourListEvent(void* page, int32_t event);
