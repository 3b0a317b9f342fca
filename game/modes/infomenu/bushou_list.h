#pragma once
// The officer list: a generic list control (game/ui/list_ctrl.h) whose
// lines name officers, with a fixed-size tab strip above them. A screen
// that lists officers fills it with records whose first 32-bit word is an
// officer id (0..2102) and reads the chosen one with GetCurrentListItemId
// (list_input_step.h).

#include <cstdint>

#include "game/ui/list_ctrl.h"
#include "game/ui/list_line.h"
#include "game/ui/list_tab.h"
#include "game/ui/prim_font.h"

// The tab strip of the officer list: a 222 x 36 frame 40 above the list's
// top-left corner (19 in), the names 33 above it.
class CBushouListTab : public CListTabCtrl {
 public:
  CBushouListTab();

  void ResetHook() override {}                               // slot 1
  Point2D GetTabSize() const override;                       // slot 3
  Point2D GetStripSize() const override;                     // slot 5
  void PlaceAgainstList(CListBase* list) override;           // slot 6
  void StepHook() override {}                                // slot 7
  float GetTabWidth() const override { return kTabWidth; }   // slot 9

  static constexpr float kFrameWidth = 222.0f;
  static constexpr float kFrameHeight = 36.0f;
  static constexpr float kStripHeight = 40.0f;
  static constexpr float kTabWidth = 162.0f;
};

class CBushouList : public CListCtrl {
 public:
  // Slot 0: the list control's reset, then the member tab becomes the
  // list's tab control with every column entry cleared.
  void Reset() override;

  CBushouListTab ownTab;
};

// Text colours of a line's name: the line under the cursor, the others,
// and the outline.
inline constexpr int32_t kBushouLineFocusColour = 14;
inline constexpr int32_t kBushouLineColour = 1;
inline constexpr int32_t kBushouLineOutlineColour = 14;

// Lays `text` out as a list line's name: 41 in and 4 down from the line's
// (x, y), 22-unit glyphs fitted to `width`, in the cursor colour while
// `lineFlags` has the focus bit and `colour` otherwise, outlined in 14. A
// null text shows as empty.
void LayoutListLineName(CPrimFont* font, float x, float y, uint32_t lineFlags, const char* text, float width,
                        int32_t colour = kBushouLineColour);

class CBushouListLine : public CListLineCtrl {
 public:
  // Slot 2: the base clears the state word.
  // Slot 3: the name of the officer the record's first word names, 41 in
  // and 4 down from the line, 22-unit glyphs narrowed to 66, colour 14 on
  // the line under the cursor. An officer outside 0..2102 or without a
  // person is named as the text tables name person -1.
  void SetData(void* record) override;
  // Slot 4: the list-line cursor of the base.
  // Slot 5: the pieces, then the name (dropped with the rest of the
  // ranges once the draw list is full).
  void Draw() override;
  // Slot 6.
  Point2D GetSize() const override { return Point2D{260.0f, 32.0f}; }

  CPrimFont name;
};
