#pragma once
// CInfoComLifeTitle: the life-title page of the realm player information
// screen, over CIMSubMenu. Its state word runs 0 closed, 1 opening (12
// ticks, then 3), 2 closing (8 ticks, then 0), 3 open, 5 and 6 the page
// switches in and out (12 and 8 ticks, then 7), 7 at rest after a switch.
//
// The page owns its two windows, the honour list and the title
// explanation; set-up chains them after the page, so whoever steps and draws
// the page's chain steps and draws them, and the page itself draws nothing.
// Moving the list's cursor or its tab hands the explanation the title under
// the cursor at once; cancel in the list goes back to the owner.
//
// Sections: the page, the honour list's callbacks.

#include <cstdint>

#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/title_explain_window.h"
#include "game/realm/screens/honor_list_window.h"

// Title ids the honour list holds; a cursor item outside 0..129 chooses 0.
inline constexpr int32_t kLifeTitleItems = kHonourListItems;
// Where set-up places the two windows.
inline constexpr float kLifeTitleListX = 140.0f;
inline constexpr float kLifeTitleListY = 111.0f;
inline constexpr float kLifeTitleExplainX = 390.0f;
inline constexpr float kLifeTitleExplainY = 470.0f;
inline constexpr int32_t kLifeTitleHelp = 1;
inline constexpr int32_t kLifeTitleGuide = 44;

// ------------------------------------------------------------------ the page ---

class CInfoComLifeTitle : public CIMSubMenu {
 public:
  // Slot 1: advances the timer by the frame's ticks in states 1, 2, 5 and
  // 6 and ends each of them at its length; other states do nothing.
  void Update() override;
  // Slots 2 and 3: the windows are drawn as the page's chain.
  void Draw() override {}
  void DrawLate() override {}
  // Slot 9 (open, immediate, message flag). Opening: nothing while opening
  // or open; else timer 0, open at once with `immediate`, else opening; the
  // explanation takes the title under the list's cursor. Closing: nothing
  // while closed or closing; else timer 0, closed at once with `immediate`,
  // else closing. An opening activates both windows, gives the list the
  // focus and shows the page's help line and screen guide; a closing
  // deactivates both.
  void Open(int32_t open, int32_t immediate, int32_t flag) override;
  // Slot 10: the help line is set by Open.
  void OnMessageState(int32_t, int32_t) override {}
  // Slot 13: state and timer 0; both windows chained after the page (once),
  // set up and placed; the list reports to the page.
  void SetUp() override;
  // Slot 14: the owner's page switch. With `set`: nothing in states 5 and
  // 7; else timer 0 and state 7 at once with `immediate`, else 5. Without:
  // nothing in states 3 and 6; else timer 0 and state 3 at once with
  // `immediate`, else 6. Update ends 5 and 6 in 7.
  void SwitchPage(int32_t set, int32_t immediate);

  // The item under the honour list's cursor, 0 when it is no title id.
  int32_t CursorTitle() const;

  CDominyHonorListWindow honourList;
  CDominyTitleExplainWindow explain;
};

// ---------------------------------------------------- the honour list's callbacks ---

// The list's done callback (target: the page): the page closes (state 2)
// and its owner callback runs when one is set.
void OnHonourListDone(void* page);
// The list's event callback (target: the page): cancel (2) runs the owner
// callback when the page has user data; the tab and cursor moves (5, 6,
// 13..16) hand the explanation the title under the cursor (0 when it is no
// title); other events do nothing.
void OnHonourListEvent(void* page, int32_t event);
