#pragma once
// CDominyHandleWindow: how a plant is handled, one or two options. The
// first (system text 2199, id 0) is always offered; the second (text
// 2201, id 1) only while bit 0 of the realm calendar block's flag word
// is set when the window is built. Up and down walk the options,
// wrapping only on a fresh press. It reports decide (1), cancel (2) and
// cursor moves (13, 14) to its owner's listener and shows the options as
// the centred choice box. Its blink counter is never stepped, so the
// cursor's row is highlighted without pulsing.
//
// Threads: the thread that steps the residence screens.

#include <cstdint>

#include "game/realm/strategy/choice_cursor.h"
#include "game/ui/choice_box.h"
#include "game/ui/dominy_window.h"

inline constexpr int32_t kHandleOptions = 2;
inline constexpr int32_t kHandleOptionText0 = 2199;
inline constexpr int32_t kHandleOptionText1 = 2201;

class CDominyHandleWindow : public CDominyWindowBase {
 public:
  // The first option, the second when the realm's flag word offers it,
  // the cursor on the first.
  CDominyHandleWindow();

  // The second option offered after the first; nothing when it already is.
  void AddSecondOption();

  // Opening puts the cursor back on the first option.
  void OnActivate() override { cursor = 0; }
  void DrawContents() override { DrawChoiceBox(&box, optionTexts, count, cursor, blinkCounter); }
  bool OnDecide() override { return CursorOption() >= 0; }
  bool OnCancel() override { return true; }
  bool OnUp(bool fresh) override { return MoveChoiceCursor(&cursor, count, -1, fresh); }
  bool OnDown(bool fresh) override { return MoveChoiceCursor(&cursor, count, 1, fresh); }

  // The option id under the cursor; -1 when the cursor is off the options.
  int32_t CursorOption() const;

  int32_t optionIds[kHandleOptions] = {-1, -1};
  int32_t count = 0;
  int32_t cursor = 0;
  int32_t blinkCounter = 0;
  const char* optionTexts[kHandleOptions] = {nullptr, nullptr};
  ChoiceBoxPrims box;
};
