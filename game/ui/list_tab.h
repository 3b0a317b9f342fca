#pragma once
// The category tabs of the generic list, as far as the list control and
// its input step use them: the tab records with the list position each tab
// keeps while it is not current, the set of tabs that hold entries, the
// searches over that set, the columns that show the names and slide them
// sideways when the tab changes, and the list tab control that stands in a
// frame above a list between two blinking arrows.
//
// A control has a short chain of columns, like the list's line controls:
// while idle only the column showing the current tab draws; the others
// carry the names that slide in. Tabs without entries are skipped.
//
// Sections: records, the control, columns, the list tab control,
// operations, enabled-tab searches.
//
// Threads: the thread that steps the owning screen; nothing is locked.

#include <cstdint>

#include "game/ui/emit_2d.h"
#include "game/ui/list_element.h"
#include "game/ui/pad_event.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_scissor.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch9.h"

class CListBase;

// ---------------------------------------------------------------- records ---

inline constexpr int32_t kListTabMax = 28;
// Bits of CTabElement::flags.
inline constexpr uint32_t kTabElementDisabled = 0x2;
inline constexpr uint32_t kTabElementInUse = 0x4;
// Font colours of a record: added, cleared, and what an absent record shows.
inline constexpr int32_t kTabColourAdded = 1;
inline constexpr int32_t kTabColourCleared = 40;
inline constexpr int32_t kTabColourAbsent = 14;

class CTabElement : public CElement {
 public:
  uint32_t flags = 0;
  const char* text = "";
  int32_t colour = kTabColourCleared;
  // The list's top, cursor and record under the cursor while the tab is
  // not current.
  uint32_t savedTop = 0;
  uint32_t savedCursor = 0;
  void* savedRecord = nullptr;
};

// ------------------------------------------------------------ the control ---

// tabState values.
inline constexpr int32_t kTabMovingRight = 0;
inline constexpr int32_t kTabMovingLeft = 1;
inline constexpr int32_t kTabIdle = 2;

class CTabElementCtrl {
 public:
  CTabElementCtrl() = default;
  CTabElementCtrl(const CTabElementCtrl&) = delete;
  CTabElementCtrl& operator=(const CTabElementCtrl&) = delete;

  virtual void LinkColumns() = 0;  // slot 0
  virtual void ResetHook() {}      // slot 1
  virtual ~CTabElementCtrl() = default;

  // The current tab's record; null when `current` is out of range.
  CTabElement* CurrentRecord();

  int32_t tabCount = 0;
  int32_t tabCountCopy = 0;
  int32_t current = 0;
  uint32_t enabledTabs = 0;
  CTabElement records[kListTabMax];
};

class CTabColumn;

// How far a control's full-height clip reaches.
inline constexpr int32_t kTabClipHeight = 720;
inline constexpr int32_t kTabSlideSteps = 4;

class CTabBase : public CTabElementCtrl {
 public:
  // The scissors, then ListTabReset.
  CTabBase();

  // Slot 3: the largest size a column reports.
  virtual Point2D GetTabSize() const;
  // Slot 4: the glyph size of the names.
  virtual Point2D GetGlyphSize() const { return Point2D{22.0f, 22.0f}; }
  // Slot 5: the frame the shown name stands in (the list makes room for
  // it above its lines); nothing for a control that draws no strip.
  virtual Point2D GetStripSize() const { return Point2D{0.0f, 0.0f}; }
  // Slot 6: stands the control against `list` (above its lines).
  virtual void PlaceAgainstList(CListBase*) {}
  // Slot 7: the control's own step, after the animation.
  virtual void StepHook() {}
  // Slot 8: the arrows beside the shown name.
  virtual void DrawArrows() {}
  // Slot 9: how far apart the columns stand: the width of GetTabSize.
  virtual float GetTabWidth() const { return GetTabSize().x; }
  // Detaches the column chain (ListTabUnlink).
  virtual void UnlinkColumns();
  // Moves what the control shows by (dx, dy): the strip here, the frame
  // and arrows too in derived controls. The columns follow at the next
  // layout.
  virtual void Shift(float dx, float dy);
  // Stands the strip at (x, y) and asks for a layout; a running slide
  // moves along.
  void MoveStrip(float x, float y);

  // Columns need a new layout.
  uint8_t changed = 0;
  CTabColumn* columns = nullptr;
  int32_t prevFirst = 0;
  int32_t columnCount = 0;
  // Where the first column stands while idle.
  float stripX = 0.0f;
  float stripY = 0.0f;
  // The horizontal clip of the strip while it slides.
  int32_t clipLeft = 0;
  int32_t clipWidth = 0;
  // [0] clips from clipLeft over clipWidth and the full height, [1] ends
  // the clip.
  CPrimScissor scissors[2];
  // The tab the first column shows.
  int32_t firstVisible = 0;
  // Copied from the list every frame: no blinking, no input.
  uint8_t inactive = 0;
  int32_t tabState = kTabIdle;
  int32_t tabStep = 0;
  float tabFrom = 0.0f;
  float tabTo = 0.0f;
};

// ---------------------------------------------------------------- columns ---

// One place of the strip. `id` is the tab shown (-1 none); the tab control
// writes the flags every frame: bit 1 always, bit 4 on the column showing
// the current tab, active while it shows a tab (disabled for a disabled
// record). `next` chains the control's columns.
class CTabColumn : public CPadEvent {
 public:
  CTabColumn() = default;
  CTabColumn(const CTabColumn&) = delete;
  CTabColumn& operator=(const CTabColumn&) = delete;

  virtual void Clear() = 0;               // forgets what it showed
  virtual void Prepare() = 0;             // before it draws
  virtual void Draw() = 0;                // queues the name
  virtual Point2D GetSize() const = 0;    // width, height

  bool IsActive() const { return (flags & kPadEventActive) != 0; }
  // The record the column shows; null for -1 or a tab past the count.
  const CTabElement* Record() const;

  CTabBase* owner = nullptr;
  float x = 0.0f;
  float y = 0.0f;
};

// ------------------------------------------------------- list tab control ---

// Header word of the column's font primitive: kind 4, scale mode 2.
inline constexpr uint32_t kTabColumnFontHeader = 0x20300004;
// Frame of the strip: height, its width beyond the tab width (narrow
// style 1 less), how far above the list it stands and the strip inside it.
inline constexpr float kListTabFrameHeight = 36.0f;
inline constexpr float kListTabFrameExtra = 100.0f;
inline constexpr float kListTabFrameExtraNarrow = 80.0f;
inline constexpr float kListTabFrameAbove = 40.0f;
inline constexpr float kListTabStripInset = 7.0f;
inline constexpr float kListTabStripHeight = 40.0f;
// The placement beside an index control.
inline constexpr float kListTabBesideWidth = 308.0f;
inline constexpr float kListTabBesideLeft = 19.0f;
inline constexpr float kListTabBesideStripAbove = 33.0f;
// The width a list tab control gives each column unless its screen sets
// another.
inline constexpr float kListTabDefaultWidth = 160.0f;
inline constexpr int32_t kListTabBlinkTicks = 60;

class CListTabCtrl : public CTabBase {
 public:
  // Shows its owner's record `id` centred in the tab width.
  class CColumn : public CTabColumn {
   public:
    CColumn();
    void Clear() override;
    void Prepare() override {}
    void Draw() override;
    Point2D GetSize() const override;
    // The size the name is laid out in: the control's glyph size.
    virtual Point2D GlyphSize() const;

    CPrimFont font;
  };

  // The empty records, the chain cleared (ListTabReset) with this
  // control's own tab width as the clip.
  CListTabCtrl();

  // Slot 0: appends the two columns (each once), current 0 when the chain
  // was empty, layout pending, style, blink and positions cleared.
  void LinkColumns() override;
  // Slot 5: (tab width + 100, or + 80 for style 1) by 40.
  Point2D GetStripSize() const override;
  // Slot 6: the frame centred over the list's lines, 40 above them; the
  // strip centred in it, 7 below its top plus the strip offset.
  void PlaceAgainstList(CListBase* list) override;
  // Slot 8: blink, both arrows (with two or more tabs holding entries) and
  // the clip between them, then the frame and arrows queued.
  void DrawArrows() override;
  float GetTabWidth() const override { return tabWidth; }
  // Slot 11.
  Point2D GetGlyphSize() const override { return Point2D{28.0f, 28.0f}; }
  void Shift(float dx, float dy) override;

  // The placement of lists with an index control: a 308 x 36 frame at
  // (left + 19, top - 40), the strip 33 above the list.
  void PlaceBesideIndex(const CListBase* list);
  // Counts, current and enabled tabs cleared, every record empty (colour
  // 40, nothing saved), then LinkColumns.
  void ClearColumns();

  // 1: the narrow frame and the other arrow pair.
  uint8_t style = 0;
  CColumn ownColumns[2];
  int32_t blinkPhase = 0;
  float frameX = 0.0f;
  float frameY = 0.0f;
  float frameWidth = 0.0f;
  float frameHeight = kListTabFrameHeight;
  float stripOffsetX = 0.0f;
  float stripOffsetY = 0.0f;
  float tabWidth = kListTabDefaultWidth;
  // [0] the frame; [1] kept hidden unless a screen shows it.
  CPrimStretch9 frames[2];
  CPrimSprt arrows[2];

 protected:
  // LinkColumns over the given pair: a derived control links its own
  // columns in place of ownColumns.
  void LinkColumnPair(CTabColumn* first, CTabColumn* second);
};

// A row of the two-row list (CTwoTabListCtrl): a list tab control whose
// columns carry their own glyph size, 22 x 22, smaller than the single
// row's names.
inline constexpr float kTwoListTabGlyph = 22.0f;

class CTwoListTabCtrl : public CListTabCtrl {
 public:
  class CColumn : public CListTabCtrl::CColumn {
   public:
    Point2D GlyphSize() const override { return glyphSize; }

    Point2D glyphSize{kTwoListTabGlyph, kTwoListTabGlyph};
  };

  // Slot 0: links its own two columns (not the base's).
  void LinkColumns() override;
  // Slot 11: what the columns carry.
  Point2D GetGlyphSize() const override { return Point2D{kTwoListTabGlyph, kTwoListTabGlyph}; }

  CColumn rowColumns[2];
};

// ------------------------------------------------------------- operations ---

// Appends a tab named `text` (colour 1, nothing saved); false past 28.
bool ListTabAdd(CTabElementCtrl* tabs, const char* text);
// Every record's saved position 0, and no tab holds entries: what a list
// clear leaves.
void ListTabResetRecords(CTabElementCtrl* tabs);
// Appends `column` to the chain: its id is the column count so far, its
// owner the control, then its Clear. False for a null column or one
// already in a chain.
bool ListTabAppendColumn(CTabBase* tabs, CTabColumn* column);
// The chain, counts, layout flag, first tab, strip, inactive byte and
// animation cleared (idle); the clip is the strip's width at stripX.
void ListTabReset(CTabBase* tabs);
// Every column detached (no owner, no next, id -1), then ListTabReset.
void ListTabUnlink(CTabBase* tabs);
// Makes the next (previous) tab holding entries current, wrapping round,
// and starts the slide when the new tab is outside the columns. Nothing
// without tabs. The caller re-filters the list (ListSelectTab) first.
void ListTabSelectNext(CTabBase* tabs);
void ListTabSelectPrev(CTabBase* tabs);
// The per-frame step and draw: nothing without columns. The step lays the
// columns out when `changed`, runs one slide step, the StepHook, and
// refreshes the columns' flags; the draw queues the arrows, then the
// current column (idle) or every active column inside the clip.
void ListTabUpdate(CTabBase* tabs);
void ListTabDraw(CTabBase* tabs);

// --------------------------------------------------- enabled-tab searches ---

// Over `tabCount` tabs with wrap-around: the first enabled tab after
// `from` going up (Next) or down (Prev); `from` itself when no other is
// enabled.
int32_t NextEnabledItem(const CTabElementCtrl* tabs, int32_t from);
int32_t PrevEnabledItem(const CTabElementCtrl* tabs, int32_t from);
// The last tab when enabled, else the search down from it.
int32_t FindLastEnabledItem(const CTabElementCtrl* tabs);
// Tab 0 when enabled, else the lowest enabled tab (0 when none is).
int32_t FindFirstEnabledItemBack(const CTabElementCtrl* tabs);
