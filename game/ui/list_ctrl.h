#pragma once
// The generic list control: a long sequence of the owner's records shown
// through a small chain of line controls (list_line.h) that are reused as
// the list scrolls. The list holds only pointers to the records, in a
// block of pool elements (list_element.h); the records of the current tab
// (list_tab.h) form the visible sequence, optionally sorted, through which
// a wrapping cursor moves. A scroll bar (scroll_bar.h) and an index
// (list_index.h) can stand beside it. The owning window calls
// ListCtrlUpdate and ListCtrlDraw every frame; the pad reaches the list
// through the info menu's list input step.
//
// The last line control is never inside the clip: it only carries the
// entry that slides in while the list scrolls, so lineCount - 1 lines are
// visible.
//
// Sections: the list base, the list control, set-up and items, cursor and
// paging, finding and tabs, the frame step.
//
// Threads: the thread that steps the owning screen; nothing is locked.

#include <cstdint>

#include "game/ui/list_element.h"
#include "game/ui/list_index.h"
#include "game/ui/list_line.h"
#include "game/ui/list_tab.h"
#include "game/ui/prim_scissor.h"
#include "game/ui/prim_stretch9.h"
#include "game/ui/scroll_bar.h"
#include "game/ui/window.h"

// -------------------------------------------------------------- the list base ---

// The layout space the list area starts as.
inline constexpr int32_t kListAreaWidth = 1280;
inline constexpr int32_t kListAreaHeight = 720;
// scrollState values.
inline constexpr int32_t kListCtrlScrollingUp = 0;
inline constexpr int32_t kListCtrlScrollingDown = 1;
inline constexpr int32_t kListCtrlScrollIdle = 2;
inline constexpr int32_t kListCtrlScrollSteps = 4;
inline constexpr int32_t kListCtrlBlinkTicks = 60;
// Sequences longer than this are left in the order they were added.
inline constexpr uint32_t kListCtrlSortMax = 5000;

// Orders two records: true puts `b` before `a`.
using ListCompare = bool (*)(const void* a, const void* b);

class CListBase : public CListElementCtrl {
 public:
  // The two scissors, then ListCtrlInit.
  CListBase();

  // Slot 3: the scroll bar's geometry and numbers, each update.
  virtual void UpdateScrollGeometry() {}

  CListElement* items = nullptr;
  uint32_t capacity = 0;
  uint32_t itemCount = 0;
  uint32_t visibleCount = 0;
  uint32_t top = 0;
  uint32_t cursor = 0;
  CTabBase* tab = nullptr;
  ListCompare compare = nullptr;
  uint8_t needsSort = 0;
  uint8_t needsLayout = 0;
  CListLineBase* lines = nullptr;
  uint32_t prevTop = 0;
  uint32_t lineCount = 0;
  int32_t areaLeft = 0;
  int32_t areaTop = 0;
  int32_t areaRight = kListAreaWidth;
  int32_t areaBottom = kListAreaHeight;
  float spacing = 0.0f;
  // [0] clips the lines to the list area, [1] ends the clip.
  CPrimScissor scissors[2];
  // Input off and the blink held.
  uint8_t inactive = 0;
  // No line shows the cursor and the cursor does not move.
  uint8_t cursorHidden = 0;
  // Set while the decide pair runs for an entry that is not disabled.
  uint8_t decideBusy = 0;
  // The running scroll jumps round the end of the sequence.
  uint8_t wrapScroll = 0;
  // Key options of the list input step.
  uint8_t pageByShoulder = 0;
  uint8_t tabByDirection = 0;
  // Every line's `link`: (the list, the element callback).
  WindowHandler notify;
  // Called for each decide, on a disabled entry too (decideBusy tells).
  WindowHandler decide;
  int32_t blinkPhase = 0;
  int32_t scrollState = kListCtrlScrollIdle;
  int32_t scrollStep = 0;
  // The y of the first line at the start and at the end of the scroll.
  float scrollFrom = 0.0f;
  float scrollTo = 0.0f;
  CScrollBarBase* scrollBar = nullptr;
  CListIndexBase* header = nullptr;
  // How many elements `items` holds: a later set-up with a larger capacity
  // takes a new block instead of writing past this one.
  uint32_t blockCapacity = 0;
};

// ----------------------------------------------------------- the list control ---

class CListCtrl : public CListBase {
 public:
  CListCtrl();

  // The scroll bar back to position 0, 0, length 16 and thumb 0, spacing
  // 0, the margins, and `scrollBar` naming the member.
  void Reset() override;
  // With needsLayout the bar stands right of the first line, 8 below the
  // list top, as long as the visible lines less 16; while the sequence is
  // longer than the visible lines its numbers follow `top` (during a
  // scroll, between prevTop and top).
  void UpdateScrollGeometry() override;

  // Moves the list area by the position plus the margins, the tab strip
  // and the header, centring the lines under a wider tab strip. Called
  // once, after the lines were added.
  void SetPosition(float x, float y);

  float requestX = 0.0f;
  float requestY = 0.0f;
  float marginTop = 16.0f;
  float marginLeft = 19.0f;
  float marginExtra[2] = {14.0f, 19.0f};
  // Behind the list; hidden unless a screen shows it.
  CPrimStretch9 plate;
  CScrollBar ownScrollBar;
  uint32_t words[2] = {0, 0};
};

// A list with two tab controls, one row above the other, which it places,
// steps and draws itself (its `tab` stays null, so the generic step does
// not step them twice). Its scroll bar counts only while `hasScrollBar`.
class CTwoTabListCtrl : public CListBase {
 public:
  CTwoTabListCtrl();

  // The scroll bar back to position 0, 0, length 16 and thumb 0, spacing
  // 0, and `scrollBar` naming the member when the bar is wanted.
  void Reset() override;
  // With needsLayout both controls are placed (the upper one a row higher);
  // both copy `inactive` and step; then the scroll bar as CListCtrl's, 3
  // (not 8) below the list top.
  void UpdateScrollGeometry() override;

  // [0] the upper row, [1] the lower; either may be null.
  CTabBase* tabRows[2] = {nullptr, nullptr};
  uint8_t hasScrollBar = 0;
  CScrollBar ownScrollBar;
};

// How far apart the two tab rows stand.
inline constexpr float kTwoTabRowPitch = 40.0f;

// ---------------------------------------------------------- set-up and items ---

// The list's state back to nothing: area 0, 0, 1280, 720; counters,
// indices, the tab, compare, lines and header cleared; idle; the
// notification pair names the list. The block and the scroll bar stay.
// A list set up again without a reset keeps its block when it is large
// enough.
void ListCtrlInit(CListBase* list);
// Init, then the capacity; takes a block (Allocate) and calls Reset when
// the list has none large enough. Without a block (the pool is full) the
// list stays empty: nothing can be added.
void ListCtrlSetup(CListBase* list, uint32_t capacity);
// Appends the record to tab `tabBit` (0..27; without a tab control any);
// it joins the visible sequence when that is the current tab. False, and
// nothing stored, when full, without a block or for another bit.
bool ListAddItem(CListBase* list, int32_t tabBit, void* record);
// Appends a line control; false for a null line or one already in a list.
bool ListAddElement(CListBase* list, CListLineBase* line);
// Empties the sequence (and with `clearElements` every element of the
// block) and the tab records' saved positions.
void ListClear(CListBase* list, bool clearElements);
// Clears the elements and lets go of the block, detaches the tab's columns
// and every line, then ListCtrlInit.
void ListCtrlReset(CListBase* list);
// The record under the cursor; null when the list is empty.
void* ListCurrentRecord(const CListBase* list);
void ListSetCursor(CListBase* list, uint32_t index);
void ListSetTop(CListBase* list, uint32_t index);
// Sorts the visible sequence with `compare` (2..5,000 entries) and clears
// needsSort.
void ListSortVisible(CListBase* list);

// -------------------------------------------------------- cursor and paging ---

// Each answers whether the cursor changed; false on an empty list or while
// the cursor is hidden. Next and Prev wrap round the ends and start the
// scroll animation; the page moves lay the lines out at once.
bool ListCursorNext(CListBase* list);
bool ListCursorPrev(CListBase* list);
bool ListPageDown(CListBase* list);
bool ListPageUp(CListBase* list);
// Decides the entry under the cursor through the line that shows it:
// false when the list is empty, has no decide pair or no line shows the
// cursor.
bool ListDecideCurrent(CListBase* list);

// -------------------------------------------------------- finding and tabs ---

bool ListFindData(CListBase* list, const void* record);
// ListFindData, then a top that shows the cursor, and the lines laid out.
bool ListShowData(CListBase* list, const void* record);
// Rebuilds the visible sequence from tab `tab`'s items and restores the
// position that tab kept; the tab being left keeps the current one. False,
// nothing changed, without a tab control, for the current tab, a tab past
// the count or one without items. The caller makes `tab` current.
bool ListSelectTab(CListBase* list, int32_t tab);
// ListSelectTab, and when accepted the tab control shows `tab`; then the
// record is shown.
bool ListSetTabAndFind(CListBase* list, int32_t tab, const void* record);

// ------------------------------------------------------------ the frame step ---

// Places the lines from entry `first` down the list area.
void ListCtrlLayoutElements(CListBase* list, uint32_t first);
// The width of the list's first line control; 0 without lines.
float ListFirstLineWidth(const CListBase* list);
void ListCtrlUpdate(CListBase* list);
void ListCtrlDraw(CListBase* list);
// The plate first, then the list.
void ListCtrlDraw(CListCtrl* list);
// The list, then both tab rows.
void ListCtrlDraw(CTwoTabListCtrl* list);
