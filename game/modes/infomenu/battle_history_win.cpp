/*
 * Shows the battle's message log as a scrolling list and marks the entry under the cursor on the
 * information map. While the list is active, each update turns the log into display records, and
 * the list is filled again only when an entry's slot or time differs. The current record then
 * drives the map's markers and route points, which share one blink counter. The list is given
 * pointers into its own record array, and that array is overwritten in place, so identity is
 * judged by slot and time. SetUp comes first, then PrepareHistoryPage, then Open, which makes the
 * list active.
 */
#include "game/modes/infomenu/battle_history_win.h"

#include <algorithm>
#include <cstdint>

#include "engine/core/format_text.h"
#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/info_map_history_marks.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/data/tables/text_tables.h"
#include "game/modes/infomenu/im_sub_menu.h"
#include "game/modes/infomenu/info_mission_win.h"
#include "game/modes/infomenu/list_input_step.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_state.h"

namespace {

constexpr int32_t kGuide = 242;
constexpr int32_t kMessageOwner = 14;
constexpr int32_t kOpenMotion = 2;
constexpr int32_t kCloseMotion = 3;
constexpr int32_t kTimeFormatText = 25;

constexpr int32_t kFocusColour = 0;
constexpr int32_t kLineColour = 4;
constexpr int32_t kTextShadow = 0;
constexpr float kTimeX = 170.0f;
constexpr float kTimeY = 27.0f;
constexpr float kTextX = 185.0f;
constexpr float kTextGlyph = 22.0f;
constexpr float kTextWidth = 264.0f;
constexpr float kTextSpacing = 4.0f;
constexpr float kTextOneLineY = 28.0f;
constexpr float kTextWrappedY = 15.0f;

// The time is compared too, because a ring slot is used again for later entries. Slot -1, which
// stands for no earlier entry, matches nothing.
bool SameEntry(const HistoryDisplayRecord& record, int32_t slot, uint32_t time) {
  return slot >= 0 && record.slot == slot && record.time == time;
}

}  // namespace

// ------------------------------------------------------------ the records ---

int32_t CountHistoryRoutePoints(const HistoryDisplayRecord* record) {
  if (record == nullptr) return 0;
  // Counting stops at the first gap: used, used, unused, used gives 2. The bound is tested before
  // the element, so a full array is not read past its end.
  int32_t count = 0;
  while (count < kHistoryRoutePoints && record->routePoints[count].used != 0) ++count;
  return count;
}

int32_t CountHistoryMarkers(const HistoryDisplayRecord* record) {
  if (record == nullptr) return 0;
  int32_t count = 0;
  while (count < kHistoryMarkers && record->markers[count].kind != kHistoryMarkerEnd) ++count;
  return count;
}

void FormatHistoryTime(uint32_t time, char* out, uint32_t size) {
  if (out == nullptr || size == 0) return;
  const MissionTimeFigures figures = FormatTimeFigures(static_cast<int64_t>(time));
  const char* parts[3] = {figures.minutes, figures.seconds, figures.hundredths};
  FormatTextWithTexts(out, size, GetSystemText(kTimeFormatText), parts, 3);
}

// --------------------------------------------------------------- the line ---

void CBattleHistoryListWin::CHistoryListLine::SetData(void* record) {
  const HistoryDisplayRecord* entry = static_cast<const HistoryDisplayRecord*>(record);
  const int32_t colour = (flags & kListLineFocused) != 0 ? kFocusColour : kLineColour;
  // Both texts are hidden before the early return, so a line that is reused for an empty record
  // does not keep showing its former entry.
  time.SetHidden(true);
  text.SetHidden(true);
  if (entry == nullptr || entry->text[0] == '\0') return;
  char figures[64];
  FormatHistoryTime(entry->time, figures, sizeof(figures));
  TextLayoutContext timeContext{};
  SetTextStyle(&timeContext, TextPoint{x + kTimeX, y + kTimeY}, TextPoint{16.0f, 22.0f}, colour, 0, kTextShadow);
  time.SetString(&timeContext, figures, false, 0.0f);
  time.SetHidden(false);

  TextSize size{0.0f, 0.0f};
  // Measured with the same glyph size, spacing and width limit as the text is laid out with below,
  // so the choice of height agrees with the real wrapping. A height of 22 keeps the offset 28;
  // anything taller starts higher, at 15.
  MeasureText(entry->text, TextPoint{kTextGlyph, kTextGlyph}, kTextSpacing, kTextWidth, &size);
  const float textY = size.height > kTextGlyph ? kTextWrappedY : kTextOneLineY;
  TextLayoutContext textContext{};
  SetTextStyle(&textContext, TextPoint{x + kTextX, y + textY}, TextPoint{kTextGlyph, kTextGlyph}, colour, 0,
               kTextShadow);
  textContext.lineSpacing = kTextSpacing;
  textContext.widthLimit = kTextWidth;
  textContext.wrap = 1;
  text.SetString(&textContext, entry->text, false, 0.0f);
  text.SetHidden(false);
}

void CBattleHistoryListWin::CHistoryListLine::Draw() {
  CListLineCtrl::Draw();
  PushDrawEntry(&time, &time + 1, kDrawLayerAll);
  PushDrawEntry(&text, &text + 1, kDrawLayerAll);
}

// ------------------------------------------------------------- the window ---

void CBattleHistoryListWin::SetUp() {
  ListCtrlReset(&list);
  ListCtrlSetup(&list, kHistoryEntries);
  ListClear(&list, true);
  for (CHistoryListLine& line : lines) ListAddElement(&list, &line);
  list.SetPosition(kHistoryListX, kHistoryListY);
  // Rebuild counts at least seven records, so a count of 0 here makes its first run differ and
  // fill the list.
  list.recordCount = 0;
  padEntry = kHistoryCombinedPads;
  blink = 0;
  selected = nullptr;
  selectedSlot = -1;
  selectedTime = 0;
}

void CBattleHistoryListWin::PrepareHistoryPage(int32_t guidePad, int32_t entry) {
  // Only a running opening is left alone; a page in another state starts again from tick 0. An
  // Open call that follows finds the opening under way and does not restart it, but is still
  // needed to make the list active.
  if (state != kWindowOpening) {
    state = kWindowOpening;
    motion = kOpenMotion;
    counter = 0;
    duration = kWindowOpenTicks;
  }
  SetScreenGuide(kGuide, 0, guidePad);
  SetCurFrameMessageOwner(kMessageOwner, false);
  padEntry = entry;
  closeAll = 0;
  if (list.items != nullptr) {
    for (uint32_t i = 0; i < list.itemCount; ++i) list.items[i].flags &= ~kListElementChecked;
  }
}

void CBattleHistoryListWin::Open(int32_t open, int32_t immediate, int32_t) {
  if (open != 0) {
    if (immediate != 0) {
      state = kWindowOpen;
      motion = kWindowNoMotion;
    } else if (state != kWindowOpening && state != kWindowOpen) {
      state = kWindowOpening;
      motion = kOpenMotion;
      counter = 0;
      duration = kWindowOpenTicks;
    }
    // Reached also when the page is already open or opening, so the list becomes active in each of
    // these cases.
    list.inactive = 0;
    return;
  }
  // A page never set up (idle) has nothing to close.
  if (state == kWindowIdle) return;
  // Set before the closing starts: AfterUpdate then stops rebuilding, while the lines already
  // there can still be updated and drawn as the page goes.
  list.inactive = 1;
  if (immediate != 0) {
    state = kWindowClosed;
    motion = kWindowNoMotion;
    return;
  }
  // A closing under way keeps its counter; starting it again would lengthen it.
  if (state == kWindowClosing || state == kWindowClosed) return;
  state = kWindowClosing;
  motion = kCloseMotion;
  counter = 0;
  duration = kWindowCloseTicks;
}

bool CBattleHistoryListWin::Input() {
  if (state != kWindowOpen) return false;
  const PadStateBlock* pads = GetPadStateBlock();
  if (pads == nullptr) return false;
  const bool onePad = padEntry == 0 || padEntry == 1;
  // With the combined pads, pad 1 is asked only when pad 0 moved nothing, so the cursor is not
  // moved twice in one frame.
  const bool moved = onePad ? HandleListCursorInput(&list, padEntry)
                            : HandleListCursorInput(&list, 0) || HandleListCursorInput(&list, 1);
  // A cursor move uses up the frame's input; cancel and pause are looked at only when nothing
  // moved.
  if (moved) return true;
  return RunPageReturn(this, pads, GetEntryPressed(pads, padEntry), &closeAll);
}

void CBattleHistoryListWin::Rebuild(const BattleMessageLog* log) {
  // The slot and time are copied out now because this pointer leads into the records that the loop
  // below overwrites. Read afterwards, it would describe whatever entry now sits in that row.
  const HistoryDisplayRecord* before = static_cast<const HistoryDisplayRecord*>(ListCurrentRecord(&list));
  const int32_t beforeSlot = before != nullptr ? before->slot : -1;
  const uint32_t beforeTime = before != nullptr ? before->time : 0;
  const uint32_t beforeCursor = list.cursor;
  const uint32_t beforeTop = list.top;

  const int32_t entries = log != nullptr ? CountHistoryEntries(log) : 0;
  // Three entries still give seven records, four of them cleared. The count is thus never below a
  // page, which keeps the unsigned subtractions further down from wrapping.
  const int32_t count = std::max(entries, kHistoryPageLines);
  // The lines change only when an entry came or went; otherwise the
  // records are refreshed in place and the list (and any scroll under
  // way) is left alone.
  bool same = count == list.recordCount;
  for (int32_t i = 0; i < count; ++i) {
    HistoryDisplayRecord& record = list.records[i];
    const int32_t slotBefore = record.slot;
    const uint32_t timeBefore = record.time;
    if (i < entries) {
      BuildHistoryDisplayRecord(log, HistorySlot(log->next, i), &record);
    } else {
      ClearHistoryDisplayRecord(&record);
    }
    if (record.slot != slotBefore || record.time != timeBefore) same = false;
  }
  if (same && list.visibleCount == static_cast<uint32_t>(count)) return;

  list.recordCount = count;
  ListClear(&list, true);
  for (int32_t i = 0; i < count; ++i) ListAddItem(&list, 0, &list.records[i]);
  const uint32_t last = static_cast<uint32_t>(count - 1);
  const uint32_t lastTop = static_cast<uint32_t>(count - kHistoryPageLines);
  // These clamped values are the fallback when the former entry is no longer listed: the cursor
  // stays near its old row.
  uint32_t cursor = std::min(beforeCursor, last);
  uint32_t top = std::min(beforeTop, lastTop);
  for (int32_t i = 0; i < count; ++i) {
    if (!SameEntry(list.records[i], beforeSlot, beforeTime)) continue;
    cursor = static_cast<uint32_t>(i);
    // Just enough scrolling to keep it shown.
    if (cursor < static_cast<uint32_t>(kHistoryPageLines)) {
      top = 0;
    } else if (cursor < top) {
      top = cursor;
    } else if (cursor >= top + kHistoryPageLines) {
      // With the top at 0 and the cursor on row 6, one new entry moves the old one to row 7. That
      // is outside rows 0..6, so the top becomes 7 - 6 = 1 and the entry is the last line shown.
      top = cursor - (kHistoryPageLines - 1);
    }
    break;
  }
  ListSetCursor(&list, cursor);
  ListSetTop(&list, std::min(top, lastTop));
  // A scroll under way belonged to the old rows, so it is dropped before the lines are laid out
  // from the new top.
  list.scrollState = kListCtrlScrollIdle;
  list.scrollStep = 0;
  ListCtrlLayoutElements(&list, list.top);
}

void CBattleHistoryListWin::StepSelectedEntry(int32_t ticks, CInfoMap* map) {
  const HistoryDisplayRecord* current = static_cast<const HistoryDisplayRecord*>(ListCurrentRecord(&list));
  const int32_t slot = current != nullptr ? current->slot : -1;
  const uint32_t time = current != nullptr ? current->time : 0;
  // The pointer alone is not enough: records are refreshed in place, so the same address can hold
  // another entry after the log has grown.
  if (current != selected || slot != selectedSlot || time != selectedTime) blink = 0;
  selected = current;
  selectedSlot = slot;
  selectedTime = time;
  const int32_t markers = CountHistoryMarkers(current);
  const int32_t routePoints = CountHistoryRoutePoints(current);
  // Both counts are 0 without a current record, so neither loop touches the null pointer, and the
  // hiding call below gets zero for both.
  for (int32_t k = 0; k < markers; ++k) ShowHistoryMarker(current->markers[k], map, k, blink);
  for (int32_t l = 0; l < routePoints; ++l) ShowHistoryRoutePoint(l, current->routePoints[l], map, blink);
  HideHistoryMarks(map, markers, routePoints);
  const int32_t step = ticks % kHistoryBlinkTicks;
  // Adding 60 keeps the value from going negative, as the step is at most 59. A blink of 10 with
  // 15 ticks gives (10 - 15 + 60) % 60 = 55.
  blink = (blink - step + kHistoryBlinkTicks) % kHistoryBlinkTicks;
}

void CBattleHistoryListWin::AfterUpdate() {
  if (list.inactive == 0) {
    const BattleDataBlock* block = GetBattleDataBlock();
    // The rebuild comes before the list update and the selection, so both work on this frame's
    // entries.
    Rebuild(block != nullptr ? &block->messageLog : nullptr);
  }
  ListCtrlUpdate(&list);
  if (state == kWindowOpen) {
    HudObjectTable* scene = GetHudObjectTable();
    StepSelectedEntry(GetStepTicks(), scene != nullptr ? scene->infoMap : nullptr);
  }
}

void CBattleHistoryListWin::QueueContents() { ListCtrlDraw(&list); }
