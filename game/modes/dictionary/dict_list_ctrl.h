#pragma once
// CDictListCtrl: the dictionary's own list control, used by the
// chronological table and the related-entries window: a generic list
// (game/ui/list_ctrl.h) with up to two tab rows whose changes reach the
// owner through two hooks. Its elements come from the shared element pool
// that the dictionary menu lends while it is set up (SetListElementPool).
//
// Threads: the thread that steps the screen.

#include <cstdint>

#include "game/ui/list_ctrl.h"

inline constexpr float kDictListSpacing = 16.0f;

class CDictListCtrl : public CListBase {
 public:
  // Slot 4 and 5: the first or second tab row moved to column `column`;
  // nothing in the base.
  virtual void OnFirstTabChanged(int32_t /*column*/) {}
  virtual void OnSecondTabChanged(int32_t /*column*/) {}

  CTabBase* firstTab = nullptr;
  CTabBase* secondTab = nullptr;
  // Copied into the tab rows every update.
  uint8_t busy = 0;
};

// Slot 0: the scroll state cleared and the line spacing set to 16.
void ResetDictListLayout(CDictListCtrl* list);
// On the top line the page moves up by the visible lines less one (not
// past line 0) and the cursor follows it; elsewhere the cursor goes to the
// top line. False when nothing moved.
bool PageUpDictList(CListBase* list);
