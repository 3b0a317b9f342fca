#pragma once
// The dictionary's own list and tab controls, used by the chronological
// table and the related-entries window: a generic list (game/ui/list_ctrl.h)
// with a frame, a scroll bar and up to two tab rows whose changes reach the
// owner through two hooks; fixed line objects; and tab rows drawn as a
// frame with a centred label between two arrow marks. The lists' elements
// come from the shared element pool that the dictionary menu lends while it
// is set up (SetListElementPool).
//
// Sections: the list, the lines, the tab rows, input and drawing.
//
// Threads: the thread that steps the screen.

#include <cstddef>
#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/list_ctrl.h"
#include "game/ui/list_tab.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/scroll_bar.h"

// ---------------------------------------------------------------- the list ---

inline constexpr float kDictListSpacing = 16.0f;

class CDictListCtrl : public CListBase {
 public:
  CDictListCtrl();

  // Slot 0: ResetDictListLayout.
  void Reset() override;
  // Slot 3: UpdateDictList.
  void UpdateScrollGeometry() override;
  // Slot 4 and 5: the first or second tab row moved to column `column`;
  // nothing in the base.
  virtual void OnFirstTabChanged(int32_t /*column*/) {}
  virtual void OnSecondTabChanged(int32_t /*column*/) {}

  CTabBase* firstTab = nullptr;
  CTabBase* secondTab = nullptr;
  // Behind the lines; the owner lays it out.
  CPrimStretch9 frame;
  CScrollBar ownScrollBar;
  // Copied into the tab rows every update.
  uint8_t busy = 0;
};

// Slot 0: the scroll state cleared, the line spacing set to 16 and the
// scroll bar bound to the list.
void ResetDictListLayout(CDictListCtrl* list);
// Slot 3, from the list's update: the busy byte into both tab rows and
// their update; with a new layout the scroll bar stands right of the
// lines, 8 below the list top, as long as the visible lines less one pitch
// and 16; while the list has more entries than visible lines the thumb
// follows the top line, a quarter of the way a frame while a scroll runs.
void UpdateDictList(CDictListCtrl* list);
// On the top line the page moves up by the visible lines less one (not
// past line 0) and the cursor follows it; elsewhere the cursor goes to the
// top line. False when nothing moved.
bool PageUpDictList(CListBase* list);

// ---------------------------------------------------------------- the lines ---

// Bit of a line's flags that lights it (the list sets it on the cursor
// line): its text is drawn in colour 0, else 4.
inline constexpr uint32_t kDictLineLit = kListLineFocused;
inline constexpr int32_t kDictLineLitColour = 0;
inline constexpr int32_t kDictLineDimColour = 4;
inline constexpr float kDictLineTextHeight = 32.0f;

// A fixed line of a dictionary list: flags 0x10000302, no entry (-1),
// three frame pieces; its subclass says what an entry looks like.
class CDictListLineCtrl : public CListLineCtrl {
 public:
  // Slot 6: the line's size.
  Point2D GetSize() const override { return Point2D{width, height}; }
  // Slot 7: the text height.
  float GetHeight() const override { return kDictLineTextHeight; }

  // The colour the line's text takes.
  int32_t TextColour() const { return (flags & kDictLineLit) != 0 ? kDictLineLitColour : kDictLineDimColour; }

  float width = 0.0f;
  float height = 0.0f;
};

// Links a list's fixed lines to it afresh, `spacing` apart (a set-up again
// finds them still linked to the list it emptied and showing their old
// records), moves the list's area by `shift` and lays the lines out.
template <typename Line, size_t N>
void AttachDictListLines(CDictListCtrl* list, Line (&lines)[N], float spacing, Point2D shift) {
  list->spacing = spacing;
  for (Line& line : lines) {
    line.owner = nullptr;
    line.next = nullptr;
    line.SetData(nullptr);
    line.x = 0.0f;
    line.y = 0.0f;
    (void)ListAddElement(list, &line);
  }
  list->areaLeft += static_cast<int32_t>(shift.x);
  list->areaRight += static_cast<int32_t>(shift.x);
  list->areaTop += static_cast<int32_t>(shift.y);
  list->areaBottom += static_cast<int32_t>(shift.y);
  ListCtrlLayoutElements(list, 0);
}

// ------------------------------------------------------------- the tab rows ---

inline constexpr int32_t kDictTabLabelGlyphs = 24;
inline constexpr float kDictTabGlyph = 22.0f;
inline constexpr int32_t kDictTabNoRecordColour = 14;
// Arrow marks (SetupBouncingMark kinds): active left and right, inactive.
inline constexpr int32_t kDictTabArrowActiveLeft = 4;
inline constexpr int32_t kDictTabArrowActiveRight = 5;
inline constexpr int32_t kDictTabArrowInactiveLeft = 6;
inline constexpr int32_t kDictTabArrowInactiveRight = 7;
inline constexpr int32_t kDictTabBlinkTicks = 60;

// A tab row: a frame (window record 152) at its origin, the label of the
// current column centred in it and two arrow marks. The columns' labels
// are system text rows the subclasses add in SetUpDictTabColumns.
class CDictListTabCtrl : public CTabBase {
 public:
  // One place of the row, showing its owner's record `id`.
  class CColumn : public CTabColumn {
   public:
    // Slot 2.
    void Clear() override {}
    // Slot 3: DrawDictTabLabel.
    void Prepare() override;
    // Slot 4: the label's glyphs on the draw list.
    void Draw() override;
    // Slot 5.
    Point2D GetSize() const override { return Point2D{width, glyphHeight}; }

    CPrimSprt glyphs[kDictTabLabelGlyphs];
    float width = 0.0f;
    float glyphWidth = kDictTabGlyph;
    float glyphHeight = kDictTabGlyph;
  };

  CDictListTabCtrl();

  // Slot 0: SetUpDictTabColumns. The base empties the labels and links the
  // two columns (each once); the subclasses then add their labels.
  void LinkColumns() override;
  // The tab's size (the frame's).
  Point2D GetTabSize() const override { return Point2D{tabWidth, tabHeight}; }
  // How far apart the columns stand: a column's width and the spacing.
  float GetTabWidth() const override { return columnWidth + columnSpacing; }
  // Slot 6: the frame at the origin with the tab size, the columns centred
  // in it. The list is not read.
  void PlaceAgainstList(CListBase* list) override;
  // Slot 7: UpdateDictTabArrows.
  void StepHook() override;
  // Slot 8: the frame and, once laid out, the arrows on the draw list.
  void DrawArrows() override;

  CColumn ownColumns[2];
  CPrimStretch9 background;
  float originX = 0.0f;
  float originY = 0.0f;
  float tabWidth = 0.0f;
  float tabHeight = 0.0f;
  float centreX = 0.0f;
  float centreY = 0.0f;
  float columnWidth = 0.0f;
  float columnSpacing = 0.0f;
  CPrimSprt arrows[2];
  int32_t blinkPhase = 0;
  // The width LayOutDictTabArrows last used.
  float arrowWidth = 0.0f;
  uint8_t arrowsLaidOut = 0;
  uint8_t arrowsActive = 0;
  uint8_t busy = 0;
};

// Adds a column labelled with system text row `row`, in use and available.
// False past 28 columns.
bool AddDictTabColumn(CDictListTabCtrl* tab, int32_t row);
// The tab's origin and size, its columns' width and spacing; the frame and
// the columns laid out (slot 6).
void PlaceDictTab(CDictListTabCtrl* tab, Point2D origin, Point2D size, float columnWidth, float spacing);
// The arrows at the tab's centre minus and plus half of `width`
// (vertically centred), marks 4 and 5 when active, else 6 and 7; laid out
// and the active flag remembered.
void LayOutDictTabArrows(CDictListTabCtrl* tab, float width, bool active);
// Unless not laid out or busy: the blink counter advanced by the frame's
// ticks (mod 60) and the arrows laid out again as they were.
void UpdateDictTabArrows(CDictListTabCtrl* tab);
// The column's label (empty for a column showing no record) centred at
// (x + width / 2, y) in its glyph size, in the record's colour (14 without
// one), at most 24 glyphs fitted to the width.
void DrawDictTabLabel(CDictListTabCtrl::CColumn* column);

// Chronological table, first row: all, then kingdoms 1..5; the arrows laid
// out 224 wide, active.
class CDictKingdomTab : public CDictListTabCtrl {
 public:
  void LinkColumns() override;
};
// Chronological table, second row: all, then event kinds 1..3; the
// arrows placed at (+72, +22) and (+264, +22) from the origin, inactive.
class CDictEventTab : public CDictListTabCtrl {
 public:
  void LinkColumns() override;
};
// Related entries: all, characters, wars, words.
class CDictRelativeTab : public CDictListTabCtrl {
 public:
  void LinkColumns() override;
};

// ------------------------------------------------------- input and drawing ---

// Pad bits the list keys read.
inline constexpr uint32_t kDictKeyUp = 0x10;
inline constexpr uint32_t kDictKeyPageDown = 0x20;
inline constexpr uint32_t kDictKeyDown = 0x40;
inline constexpr uint32_t kDictKeyPageUp = 0x80;
inline constexpr uint32_t kDictKeyFirstPrev = 0x10000;
inline constexpr uint32_t kDictKeyFirstNext = 0x20000;
inline constexpr uint32_t kDictKeySecondPrev = 0x40000;
inline constexpr uint32_t kDictKeySecondNext = 0x80000;

// The pad words the list keys read (pad 0).
struct DictListKeys {
  uint32_t pressed = 0;
  uint32_t repeat = 0;
};
// Pad 0's words; none without a pad block.
DictListKeys ReadDictListKeys();

// The list keys of the table and related windows, only while the list
// takes input (not inactive, not busy) and no tab row slides: up and down
// move the cursor, the first and second tab rows' keys move their row to
// the previous or next available column (then the list's slot 4 or 5 with
// it), the page keys page. A handled key plays sound 0 and answers true.
bool HandleDictListInput(CDictListCtrl* list, const DictListKeys& keys);
bool HandleDictListInput(CDictListCtrl* list);

// The frame and the scroll bar, each tab row, then the lines.
void DrawDictList(CDictListCtrl* list);
