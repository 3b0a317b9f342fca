/*
 * Tracks which items of a list are on screen, where the cursor stands and how far a one-line
 * scroll has run. Rebuild picks and orders the ids, the line and page moves shift cursor and top
 * over them, and CopyVisibleIds writes out the window the view shows. A line move at the edge of
 * the view only arms a scroll; StepScroll then carries it and moves top and cursor at the end. The
 * next line move has to wait until StepScroll returns true, because the same move made earlier
 * would set the stage back to 1.
 */
#include "game/ui/list_data_base.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/math_constants.h"
#include "game/ui/list_sort/filtering_manager.h"
#include "game/ui/list_sort/sorting_manager.h"
#include "game/ui/ui_state.h"

namespace {

const int32_t* ShownList(const CUiListBase& list) {
  return list.filtering != nullptr ? list.sequence : list.itemTable;
}

// The positions that may be read: a screen may set `count` itself, and
// nothing past the stores is ever read.
int32_t ReadableCount(const CUiListBase& list) {
  return std::max(0, std::min(list.count, list.capacity));
}

// x limited to 0..hi, and 0 when hi is negative (an empty list).
int32_t ClampToList(int32_t x, int32_t hi) { return std::max(0, std::min(x, hi)); }

}  // namespace

// The bound is the capacity for sets indexed by item id too, so an id at or above it reads as
// clear. Index 37 is bit 5 of word 1.
bool TestListBit(const CUiListBase& list, const uint32_t* bits, int32_t k) {
  if (bits == nullptr || k < 0 || k >= list.capacity) return false;
  return (bits[k / 32] >> (k % 32) & 1u) != 0;
}

void SetListBit(const CUiListBase& list, uint32_t* bits, int32_t k, bool on) {
  if (bits == nullptr || k < 0 || k >= list.capacity) return;
  const uint32_t mask = 1u << (k % 32);
  if (on) {
    bits[k / 32] |= mask;
  } else {
    bits[k / 32] &= ~mask;
  }
}

namespace UiListBase {

// Only the pointers are kept, so the arrays must outlive the list. lineIds needs room for
// lineCount + 1 ids, and each bit set one bit per item of capacity, rounded up to whole 32-bit
// words.
void Init(CUiListBase* list, int32_t capacity, int32_t lineCount, int32_t* itemTable, int32_t* sequence,
          int32_t* lineIds, uint32_t* markedBits, uint32_t* hiddenBits, uint32_t* disabledBits,
          uint32_t* forcedBits) noexcept {
  if (list == nullptr) return;
  list->itemTable = itemTable;
  list->sequence = sequence;
  list->lineIds = lineIds;
  list->capacity = capacity;
  list->lineCount = lineCount;
  list->lineIdCount = lineCount + 1;
  list->top = 0;
  list->cursor = 0;
  list->count = capacity;
  list->reserved = 0;
  list->blinkTimer = 0;
  list->filtering = nullptr;
  list->sorting = nullptr;
  list->isDisabled = nullptr;
  list->markedBits = markedBits;
  list->hiddenBits = hiddenBits;
  list->disabledBits = disabledBits;
  list->forcedBits = forcedBits;
  list->scrollStage = 0;
  list->scrollState = kListScrollIdle;
  list->highlight = 0;
  list->emptyContext = nullptr;
  list->onEmpty = nullptr;
  list->cursorClampPending = false;
  list->evaluateDisabled = true;
}

bool IsScrolling(const CUiListBase& list) {
  return list.scrollState != kListScrollIdle && list.scrollStage < kListScrollStages;
}

float GetScrollOffset(const CUiListBase& list) {
  float sign = 0.0f;
  if (list.scrollState == kListScrollUp) sign = 1.0f;
  if (list.scrollState == kListScrollDown) sign = -1.0f;
  if (sign == 0.0f) return 0.0f;
  // The cosine eases the movement in and out: stages 1, 2, 3 and 4 give about 0.15, 0.5, 0.85 and
  // 1 line.
  const float phase = static_cast<float>(list.scrollStage) / static_cast<float>(kListScrollStages) * hxgl::kPi;
  return sign * (1.0f - std::cos(phase)) * 0.5f;
}

bool StepScroll(CUiListBase* list) {
  if (list == nullptr || !IsScrolling(*list)) return true;
  // Capping the stage lets a long frame finish the scroll in one call; the offset is then 1, so
  // the pending clamp below still runs before the cursor moves.
  list->scrollStage = std::min(list->scrollStage + GetStepTicks(), kListScrollStages);
  // Half-way through, the cursor is kept off the last item, so that the
  // move at the end leaves it inside the list.
  if (list->cursorClampPending && std::fabs(GetScrollOffset(*list)) >= 0.4f) {
    list->cursor = std::min(std::max(list->cursor, 0), std::max(list->count - 2, 1));
    list->cursorClampPending = false;
  }
  if (list->scrollStage < kListScrollStages) return false;
  const int32_t lastTop = std::max(list->count - list->lineCount, 0);
  if (list->scrollState == kListScrollUp) {
    list->top = std::min(std::max(list->top - 1, 0), lastTop);
    list->cursor -= 1;
  } else {
    list->top = std::min(std::max(list->top + 1, 0), lastTop);
    list->cursor += 1;
  }
  list->scrollState = kListScrollIdle;
  list->scrollStage = 0;
  list->highlight = list->cursor;
  return true;
}

void CopyVisibleIds(CUiListBase* list) {
  if (list == nullptr || list->lineIds == nullptr) return;
  const int32_t* shown = ShownList(*list);
  const int32_t readable = shown != nullptr ? ReadableCount(*list) : 0;
  // During an upward scroll top still has its old value, since StepScroll lowers it only at the
  // end, so the entering line must be fetched from one position earlier.
  const int32_t first = list->scrollState == kListScrollUp ? list->top - 1 : list->top;
  for (int32_t i = 0; i < list->lineIdCount; ++i) {
    const int32_t p = first + i;
    list->lineIds[i] = (p >= 0 && p < readable) ? shown[p] : -1;
  }
  if (list->count == 0 && list->emptyContext != nullptr && list->onEmpty != nullptr) {
    list->onEmpty(list->emptyContext);
  }
}

// The search takes the first match, so a repeated id selects its earliest position.
void SelectId(CUiListBase* list, int32_t id) {
  if (list == nullptr) return;
  const int32_t* shown = ShownList(*list);
  const int32_t readable = shown != nullptr ? ReadableCount(*list) : 0;
  int32_t found = -1;
  for (int32_t p = 0; p < readable; ++p) {
    if (shown[p] == id) {
      found = p;
      break;
    }
  }
  const int32_t m = list->lineCount;
  if (found < 0 || (found == 0 && list->count > m)) {
    list->cursor = 0;
    list->top = 0;
    list->highlight = 0;
  } else if (list->count <= m) {
    list->cursor = found;
    list->highlight = found;
    list->top = 0;
  } else {
    // With 10 items and 4 lines, id position 5 gives top 4 and cursor 5, the second line. Position
    // 9 would give top 8, which is held to 6 so that the view stays full, and the cursor lands on
    // the last line.
    list->top = std::min(std::max(found - 1, 0), std::max(list->count - m, 0));
    list->cursor = std::min(std::max(found, 0), std::max(list->count - 1, 0));
    list->highlight = list->cursor;
  }
  CopyVisibleIds(list);
}

void Rebuild(CUiListBase* list) {
  if (list == nullptr || IsScrolling(*list)) return;
  if (list->filtering != nullptr && list->itemTable != nullptr && list->sequence != nullptr) {
    int32_t taken = 0;
    for (int32_t j = 0; j < list->capacity; ++j) {
      if (TestListBit(*list, list->hiddenBits, j)) continue;
      const int32_t id = list->itemTable[j];
      // A hidden entry was skipped above, so hiding wins over forcing; a forced entry is taken
      // without asking the manager. The write index never passes j, which keeps the sequence
      // within capacity.
      if (TestListBit(*list, list->forcedBits, j) || list->filtering->Test(id)) list->sequence[taken++] = id;
    }
    list->count = taken;
    list->top = 0;
    list->cursor = 0;
    list->highlight = 0;
    // The item under the cursor of an empty list reads as none.
    if (taken == 0 && list->capacity > 0) list->sequence[0] = -1;
  }
  // Sorting follows the filter so that just the ids taken above are ordered, not leftovers behind
  // them.
  if (list->sorting != nullptr && list->sequence != nullptr) {
    list->sorting->Sort(list->sequence, static_cast<uint32_t>(ReadableCount(*list)));
  }
  UpdateDisabledFlags(list);
}

void UpdateDisabledFlags(CUiListBase* list) {
  if (list == nullptr || list->isDisabled == nullptr || !list->evaluateDisabled) return;
  const int32_t* shown = ShownList(*list);
  if (shown == nullptr) return;
  const int32_t readable = ReadableCount(*list);
  for (int32_t p = 0; p < readable; ++p) {
    const int32_t id = shown[p];
    SetDisabledBit(list, id, list->isDisabled(id));
  }
}

void SetDisabledBit(CUiListBase* list, int32_t id, bool on) {
  if (list == nullptr) return;
  SetListBit(*list, list->disabledBits, id, on);
}

}  // namespace UiListBase

bool ListScrollDownLine(CUiListBase* list, bool wrap) {
  if (list == nullptr) return false;
  const int32_t m = list->lineCount;
  const int32_t count = list->count;
  // With 10 items, 5 lines and top 2, the scroll starts at cursor 5, keeping one more item in view
  // below it. Once top reaches 5 the view cannot move, and the cursor walks on to the last line.
  if (list->cursor == list->top + m - 2 && list->top != count - m && count > m) {
    list->scrollState = kListScrollDown;
    list->scrollStage = 1;
    list->cursorClampPending = true;
    return true;
  }
  const int32_t before = list->cursor;
  // Top has to be reset before the cursor wraps, while the cursor still shows that it stood on the
  // last item.
  if (list->cursor == count - 1 && list->top == count - m && wrap) list->top = 0;
  if (list->cursor < count - 1) {
    list->cursor += 1;
  } else if (wrap) {
    list->cursor = 0;
  }
  list->highlight = list->cursor;
  return list->cursor != before;
}

bool ListScrollUpLine(CUiListBase* list, bool wrap) {
  if (list == nullptr) return false;
  const int32_t m = list->lineCount;
  const int32_t count = list->count;
  if (list->cursor == list->top + 1 && list->top != 0 && count > m) {
    list->scrollState = kListScrollUp;
    list->scrollStage = 1;
    list->cursorClampPending = true;
    return true;
  }
  if (list->cursor == 0 && list->top == 0 && wrap) list->top = std::max(count - m, 0);
  // Without this exit, wrapping on an empty list would put the cursor at -1.
  if (count == 0) {
    list->cursor = 0;
    list->highlight = 0;
    return false;
  }
  const int32_t before = list->cursor;
  if (list->cursor > 0) {
    list->cursor -= 1;
  } else if (wrap) {
    list->cursor = count - 1;
  }
  list->highlight = list->cursor;
  return list->cursor != before;
}

bool ListScrollDownPage(CUiListBase* list) {
  if (list == nullptr) return false;
  const int32_t m = list->lineCount;
  const int32_t count = list->count;
  const int32_t before = list->cursor;
  // With 20 items and 5 lines, presses from the start give cursor 3, then top 5 and cursor 8, top
  // 10 and cursor 13, top 15 and cursor 19.
  if (list->cursor == list->top + m - 2) list->top = std::max(std::min(list->top + m, count - m), 0);
  list->cursor = ClampToList(list->top + m - 2, count - 1);
  // At the last page the second-to-last line is item count - 2; stepping on makes the final item
  // reachable by paging.
  if (list->cursor == count - 2) list->cursor = count - 1;
  list->highlight = list->cursor;
  return list->cursor != before;
}

bool ListScrollUpPage(CUiListBase* list) {
  if (list == nullptr) return false;
  const int32_t m = list->lineCount;
  const int32_t count = list->count;
  const int32_t before = list->cursor;
  // The reverse of paging down: from top 15 and cursor 19 of 20 items, the cursor first goes to
  // 16, then top 10 and cursor 11 follow.
  if (list->cursor == list->top + 1) list->top = std::max(list->top - m, 0);
  list->cursor = ClampToList(list->top + 1, count - 1);
  if (list->cursor == 1) list->cursor = 0;
  list->highlight = list->cursor;
  return list->cursor != before;
}

int32_t GetListCursorItem(const CUiListBase* list) {
  if (list == nullptr) return -1;
  const int32_t* shown = ShownList(*list);
  if (shown == nullptr) return -1;
  int32_t position = list->cursor;
  // The same step that StepScroll applies to the cursor when the scroll ends.
  if (UiListBase::IsScrolling(*list)) position += list->scrollState == kListScrollDown ? 1 : -1;
  if (position < 0 || position >= ReadableCount(*list)) return -1;
  return shown[position];
}
