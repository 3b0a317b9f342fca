#pragma once
// The data half of every list on screen: the item table, the filtered and
// sorted sequence that is shown, the ids of the visible lines, the cursor
// and the top line, the one-line scroll animation, and the page and line
// moves with their clamping and wrap rules. The list model's template
// (game/ui/list_model) owns the arrays and bit sets; the list view draws
// what this holds; the list windows drive it from the pad.
//
// The shown list is the sequence while a filtering manager is bound and the
// item table itself otherwise; positions are positions in it, and only the
// first `count` of them (never more than `capacity`) are read.
//
// The scroll animation: a line move at the edge of the view starts it
// (state 1 down or 2 up, stage 1) without moving anything; StepScroll
// advances the stage by the frame's ticks each frame; at stage 4 the top
// line and the cursor move by one and it is idle again. While it runs a
// rebuild is refused and the view draws the lines shifted by
// GetScrollOffset.
//
// Sections: the record, the bit sets, the operations.
//
// Threads: the thread that steps the screen; nothing is locked.

#include <cstdint>

class CFilteringManagerBase;
class CSortingManagerBase;

// ------------------------------------------------------------- the record

// Non-zero for an item that is shown but refused (drawn greyed).
using ListDisablePredicate = bool (*)(int32_t id);
// Called with its context when the visible ids are copied from an empty
// list.
using ListEmptyHandler = void (*)(void* context);

inline constexpr int32_t kListScrollIdle = 0;
inline constexpr int32_t kListScrollDown = 1;
inline constexpr int32_t kListScrollUp = 2;
inline constexpr int32_t kListScrollStages = 4;
// The cursor's blink period in ticks.
inline constexpr int32_t kListBlinkTicks = 60;

class CUiListBase {
 public:
  virtual ~CUiListBase() = default;

  int32_t* itemTable = nullptr;  // N ids in their natural order
  int32_t* sequence = nullptr;   // N ids, the filtered and sorted order
  int32_t* lineIds = nullptr;    // M + 1 ids, -1 for an empty line
  int32_t capacity = 0;          // N
  int32_t lineCount = 0;         // M
  int32_t lineIdCount = 0;       // M + 1: the line that scrolls in
  int32_t top = 0;
  int32_t cursor = 0;
  int32_t count = 0;
  int32_t reserved = 0;
  int32_t blinkTimer = 0;  // 0..59, read by the view's cursor pulse
  CFilteringManagerBase* filtering = nullptr;
  CSortingManagerBase* sorting = nullptr;
  ListDisablePredicate isDisabled = nullptr;
  uint32_t* markedBits = nullptr;    // by item id
  uint32_t* hiddenBits = nullptr;    // by item-table position
  uint32_t* disabledBits = nullptr;  // by item id
  uint32_t* forcedBits = nullptr;    // by item-table position
  int32_t scrollStage = 0;           // 0..4
  int32_t scrollState = kListScrollIdle;
  // The cursor after the last completed move.
  int32_t highlight = 0;
  void* emptyContext = nullptr;
  ListEmptyHandler onEmpty = nullptr;
  bool cursorClampPending = false;
  // While clear the disable pass leaves the disabled set to the screen.
  bool evaluateDisabled = true;
};

// ------------------------------------------------------------- the bit sets

// Bit k of a set lives in word k / 32. Indices outside 0..capacity - 1 read
// as clear and are not written.
bool TestListBit(const CUiListBase& list, const uint32_t* bits, int32_t k);
void SetListBit(const CUiListBase& list, uint32_t* bits, int32_t k, bool on);

// ----------------------------------------------------------- the operations

namespace UiListBase {

// Stores the seven stores, N, M and M + 1; count = N; everything else
// cleared (no manager, predicate, handler or scroll) and the disable pass
// allowed.
void Init(CUiListBase* list, int32_t capacity, int32_t lineCount, int32_t* itemTable, int32_t* sequence,
          int32_t* lineIds, uint32_t* markedBits, uint32_t* hiddenBits, uint32_t* disabledBits,
          uint32_t* forcedBits) noexcept;

// Whether a scroll animation runs (state set, stage below 4).
bool IsScrolling(const CUiListBase& list);

// One frame of the scroll animation: true when the list is idle or the
// animation has just finished, false while it runs. Once the offset has
// reached 0.4 lines either way the cursor is clamped to 0..max(count - 2,
// 1), once per animation.
bool StepScroll(CUiListBase* list);
// The animation's offset in lines, (1 - cos(stage / 4 x pi)) / 2, positive
// upwards and negative downwards; 0 when idle.
float GetScrollOffset(const CUiListBase& list);

// Line i of 0..M gets the shown list's entry at top + i (top - 1 + i while
// scrolling up, so the line entering from above is line 0), -1 outside the
// list. An empty list then calls its empty-list handler.
void CopyVisibleIds(CUiListBase* list);
// Puts the cursor on `id` (on the top of the list when it is absent) with
// the line above it on top where the list is longer than the view, then
// copies the visible ids.
void SelectId(CUiListBase* list, int32_t id);
// With a filtering manager bound: the sequence becomes the item-table
// entries, in table order, that are not hidden and are forced or pass the
// manager; count, top, cursor and highlight reset (sequence[0] = -1 when
// nothing was taken). Then the sorting manager, then the disable pass.
// Refused while a scroll animation runs.
void Rebuild(CUiListBase* list);
// The disabled bit of each shown id becomes the disable predicate's answer
// (only with a predicate and the disable pass allowed); ids that left the
// list keep their bits.
void UpdateDisabledFlags(CUiListBase* list);
void SetDisabledBit(CUiListBase* list, int32_t id, bool on);

}  // namespace UiListBase

// One-item moves: true when the cursor moved or a scroll animation started.
// On the second-to-last (down) or second (up) visible line of a list longer
// than its view they start the animation instead of moving. `wrap` lets the
// cursor go round from the last item to the first and back.
bool ListScrollDownLine(CUiListBase* list, bool wrap);
bool ListScrollUpLine(CUiListBase* list, bool wrap);
// Page moves: true when the cursor changed. The first press moves the
// cursor to the second-to-last (second) visible line, the next ones turn a
// page; the cursor never stops on the next-to-end item. An empty list keeps
// its cursor at 0.
bool ListScrollDownPage(CUiListBase* list);
bool ListScrollUpPage(CUiListBase* list);

// The id under the cursor in the shown list; while a scroll animation runs,
// the id the animation is carrying the cursor to (one position on when
// scrolling down, one back when up), so a screen that shows the item under
// the cursor already shows the one arriving. -1 for no list or a position
// outside the shown list.
int32_t GetListCursorItem(const CUiListBase* list);
