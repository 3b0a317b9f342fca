#pragma once
// The drawing half of every list: CListViewBase reads a list's data
// (CUiListBase: count, top line, cursor, line ids, scroll animation, bit
// sets, blink counter) and drives the line objects, the tab and the index
// that its viewer supplies. Each frame Update copies the list state into
// the lines, then Draw queues the scroll bar, the clipped lines with their
// frames and contents, the cursor frame, the tab and the index on the 2D
// draw list. Each line is drawn inside its own 3D transform so that the
// cursor line stands out towards the viewer while the list scrolls by a
// fraction of a line.
//
// The view owns no list state and allocates nothing: every primitive is a
// member of the view or of the viewer, re-set and queued each frame. A
// draw list that is full drops the remaining ranges; nothing else changes.
//
// Sections: lines, tab and index, the view, the simple line.
//
// Threads: the thread that steps the screen; nothing is locked.

#include <cstdint>

#include "game/ui/font_system.h"
#include "game/ui/prim_font.h"
#include "game/ui/prim_scissor.h"
#include "game/ui/prim_sprt.h"
#include "game/ui/prim_stretch3.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/prim_vs_trans_2d.h"

class CUiListBase;

// Ticks after which the counters of lines and tabs come round.
inline constexpr int32_t kListLineTickPeriod = 240;
inline constexpr int32_t kListTabTickPeriod = 180;
// How far the cursor line stands out towards the viewer.
inline constexpr float kListCursorDepth = -10.45f;

// ------------------------------------------------------------------- lines ---

// One visible line (M + 1 of them, chained through `next`). The view
// writes the state bytes and the position; the viewer writes `active`
// (the line shows an item). Update and Draw run only while it is active.
class CUiLineBase {
 public:
  CUiLineBase() = default;
  // Out of line, as the tab's and the index's: the virtual table is then
  // compiled once, not in every unit that builds a list.
  virtual ~CUiLineBase();
  CUiLineBase(const CUiLineBase&) = delete;
  CUiLineBase& operator=(const CUiLineBase&) = delete;

  virtual void Update() {}
  virtual void Draw() {}
  virtual void Hook3() {}
  virtual void Hook4() {}

  CUiLineBase* next = nullptr;
  float x = 0.0f;
  float y = 0.0f;
  int32_t ticks = 0;  // 0..239, runs while the line is active
  bool cursor = false;
  bool lastCursor = false;
  bool disabled = false;
  uint8_t spare = 0;
  bool marked = false;
  bool active = false;
};

// -------------------------------------------------------- tab and index ---

// The category tab over the list: the view advances its counter, calls
// Update, places it and calls Draw.
class CUiTabBase {
 public:
  CUiTabBase() = default;
  virtual ~CUiTabBase();
  CUiTabBase(const CUiTabBase&) = delete;
  CUiTabBase& operator=(const CUiTabBase&) = delete;

  virtual void Update() {}
  virtual void Draw() {}
  virtual void Hook3() {}

  float x = 0.0f;
  float y = 0.0f;
  int32_t ticks = 0;  // 0..179
};

// One column head of an index: a frame when `framed`, else a text fitted
// to `width`, always in colour 1: the word after the glyph size is the
// text's alignment, not a colour of its own. The frame and the label are
// queued as one range, so they stay adjacent.
struct ListIndexEntry {
  float x = 0.0f;  // relative to the index
  float y = 0.0f;
  const char* text = nullptr;
  float width = 200.0f;
  TextPoint glyphSize{24.0f, 24.0f};
  int32_t alignment = TEXT_ALIGN_LEFT;
  bool framed = false;
  CPrimStretch9 frame;
  CPrimFont label;
};

// The column heads beside the list. SetUp runs once when the viewer is
// built; BeforeDraw each frame before the entries are laid out.
class CUiIndexBase {
 public:
  CUiIndexBase() = default;
  virtual ~CUiIndexBase();
  CUiIndexBase(const CUiIndexBase&) = delete;
  CUiIndexBase& operator=(const CUiIndexBase&) = delete;

  virtual void SetUp() {}
  virtual void Hook2() {}
  virtual void BeforeDraw() {}
  virtual void Hook4() {}

  float x = 0.0f;
  float y = 0.0f;
  ListIndexEntry* entries = nullptr;
  int32_t entryCount = 0;
};

// BeforeDraw, then each entry at the index position plus its own: a framed
// entry shows its frame (window sheet entry 152, `width` wide) and hides
// its label; any other hides the frame and lays its text out (glyph size,
// main colour 1, shadow 14, its alignment, fitted to `width`). Each
// entry's frame and label are queued as one range.
void DrawListIndex(CUiIndexBase* index);

// ---------------------------------------------------------------- the view ---

class CListViewBase {
 public:
  // Out of line: inline, every list window's unit compiled the view's
  // primitives and its virtual table again.
  CListViewBase() noexcept;
  virtual ~CListViewBase();
  CListViewBase(const CListViewBase&) = delete;
  CListViewBase& operator=(const CListViewBase&) = delete;

  // The viewer's per-frame hook; Update calls it first.
  virtual void UpdateView() {}

  // Stores the list and the viewer's objects: `lineCount` M visible
  // lines, M + 1 line objects from `firstLine`, M + 1 push and pop
  // transforms and 3 (M + 1) line frames. The flags start as cursor
  // shown, cursor frame shown, cursor pops out; the embedded primitives
  // are reset. A null list, an M below 1 or of INT32_MAX, or a missing
  // transform or frame array leaves the view empty: Update then only runs
  // the hook and Draw does nothing.
  void Init(CUiListBase* listData, int32_t lineCount, CUiIndexBase* indexObject, CUiTabBase* tabObject,
            CUiLineBase* firstLine, CPrimVSTrans2D* pushTransforms, CPrimVSTrans2D* popTransforms,
            CPrimStretch9* frames, void* extra);

  // Once a frame, before Draw.
  void Update();
  void Draw();

  CUiListBase* list = nullptr;
  // The pivot of every transform; x and y are the origin of the geometry.
  float viewX = 0.0f, viewY = 0.0f, viewWidth = 0.0f, viewHeight = 0.0f;
  int32_t linesToUpdate = 0;
  int32_t count = 0;
  int32_t top = 0;
  bool scrollBarNeeded = false;
  bool cursorShown = true;
  bool cursorFrameShown = true;
  bool scrollBarSuppressed = false;
  CUiIndexBase* index = nullptr;
  CUiTabBase* tab = nullptr;
  CUiLineBase* lines = nullptr;
  CPrimVSTrans2D* linePush = nullptr;
  CPrimVSTrans2D* linePop = nullptr;
  CPrimStretch9* lineFrames = nullptr;  // three per line
  void* extra = nullptr;
  int32_t visibleLines = 0;  // M
  int32_t lineObjects = 0;   // M + 1
  float scrollOffset = 0.0f;  // lines, from the list's animation
  CPrimScissor clip;
  CPrimScissor clipEnd;
  CPrimStretch3 scrollBar[2];
  CPrimStretch9 cursorFrame[2];
  CPrimVSTrans2D cursorPush;
  CPrimVSTrans2D cursorPop;
  CPrimVSTrans2D overlayPush;  // around the tab and the index
  CPrimVSTrans2D overlayPop;
  // Set by the viewer; no defaults.
  float listOffsetX = 0.0f, listOffsetY = 0.0f, unusedGeometry = 0.0f;
  float linePitch = 0.0f, lineWidth = 0.0f, scrollBarExtra = 0.0f;
  float indexOffsetX = 0.0f, indexOffsetY = 0.0f, tabOffsetX = 0.0f, tabOffsetY = 0.0f;
  // Computed by Draw.
  float scrollBarX = 0.0f, scrollBarY = 0.0f, scrollBarLength = 0.0f;
  bool cursorPopsOut = true;
  // No transform is queued at all.
  bool flat = false;

 private:
  // The lines that are (or are not) a cursor or last-cursor line.
  void DrawLines(bool cursorLines, float pixelOffset, bool blink);
  void DrawLineFrame(int32_t i, CUiLineBase* line, float pixelOffset, bool blink);
  void DrawLineContents(int32_t i, CUiLineBase* line, float pixelOffset);
};

// ---------------------------------------------------------- the simple line ---

// A line of one centred text: colour 0 on the cursor line, 4 elsewhere,
// unless `colour` fixes one.
class CUiSimpleLine : public CUiLineBase {
 public:
  void Draw() override;
  // The fixed colour, else 0 on the cursor line and 4 elsewhere.
  int32_t TextColour() const;

  CPrimFont font;
  const char* text = nullptr;
  int32_t colour = -1;
  float width = 222.0f;
  float fitWidth = 0.0f;
};

// The simple line of a list of T, carrying the id it shows.
template <typename T>
class CUiSimpleLineTmpl : public CUiSimpleLine {
  static_assert(sizeof(T) == 4, "a 32-bit item id");

 public:
  T item{};
};

// ----------------------------------------------------------- the simple tab ---

inline constexpr float kSimpleTabHeight = 36.0f;

// A framed title between two arrows, the arrows dimmed while inactive.
// The four primitives are queued as one range, so they stay adjacent.
class CUiSimpleTab : public CUiTabBase {
 public:
  void Draw() override;

  CPrimStretch9 frame;
  CPrimSprt leftArrow;
  CPrimSprt rightArrow;
  CPrimFont font;
  const char* title = nullptr;
  float width = 222.0f;
  bool active = true;
};

// The simple tab of a list filtered by a T, carrying the chosen value.
template <typename T>
class CUiSimpleTabTmpl : public CUiSimpleTab {
  static_assert(sizeof(T) == 4, "a 32-bit tab value");

 public:
  T value{};
};

// The tab of the officer lists by kingdom (values 0..4, -1 for all). It
// spans the list: built 222 wide, each refresh makes it 10 narrower than
// the lines (212 on the recommendation page, 252 in the gallery).
class CUiSimpleKingdomTab : public CUiSimpleTabTmpl<int32_t> {
 public:
  static constexpr bool kSpansList = true;

  void Update() override;
};
// Tab 0..4 titled by system text row 2 + tab; row 319 for -1, nothing for
// other values.
const char* GetKingdomTabTitle(int32_t tab);

// The weapon-type lists' category tab (values 0..7): titled by system text
// row 171 + tab, nothing for other values. It spans the list: built 222
// wide, the viewer makes it 10 narrower than the lines every frame.
class CWeaponTabWeaponType : public CUiSimpleTabTmpl<int32_t> {
 public:
  static constexpr bool kSpansList = true;

  void Update() override;
};
const char* GetWeaponTypeTabTitle(int32_t tab);
