/*
 * Shows an event script's message line in a talk-line window that spoken lines also use.
 * ShowBattleMessage stores and measures the text, raises the busy word and starts the window; the
 * step lowers busy once the window is hidden or taken over, and the draw places the frame and lays
 * out the line. ShowingWindow is the shared test of whether the window still belongs to the
 * message, and closing, stepping and drawing rely on it.
 */
#include "game/battle/hud/battle_message_window.h"

// Sections: the record, showing and closing, the per-frame step and draw.

#include <cstring>

#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/hud/talk_line_window.h"
#include "game/ui/text_layout.h"

namespace {

// The frame and the line queue as one range.
static_assert(alignof(CPrimStretch3) == alignof(CPrimFont) && sizeof(CPrimStretch3) % alignof(CPrimFont) == 0);

// The talk-line window still shows this line: it is not closed and no
// spoken line has taken it over.
SubtitleWindow* ShowingWindow(const BattleMessageWindow& window) {
  SubtitleWindow* shown = GetTalkLineWindow(window.side);
  // A non-zero subtitle marks a spoken line, so null here means the message no longer owns the
  // window and must leave it alone.
  if (shown == nullptr || shown->state == SUBTITLE_HIDDEN || shown->subtitle != 0) return nullptr;
  return shown;
}

}  // namespace

// -------------------------------------------------------------------- the record

void ResetBattleMessageWindow(BattleMessageWindow* window) {
  if (window == nullptr) return;
  window->busy = 0;
  window->windowSelector = 0;
  window->text[0] = '\0';
  window->textWidth = 0.0f;
  window->textHeight = 0.0f;
  window->glyphs.count = 0;
}

// --------------------------------------------------------- showing and closing

void ShowBattleMessage(BattleMessageWindow* window, int32_t windowSelector, const char* text) {
  if (window == nullptr) return;
  // The mask keeps the side at 0 or 1, the same form the draw compares against.
  const int32_t side = GetTalkSystem().currentSide & 1;
  SubtitleWindow* into = GetTalkLineWindow(side);
  if (into == nullptr) return;
  size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > kBattleMessageWindowTextBytes - 1) length = kBattleMessageWindowTextBytes - 1;
  if (length > 0) std::memcpy(window->text, text, length);
  window->text[length] = '\0';
  window->windowSelector = windowSelector;
  window->side = side;
  TextSize size{0.0f, 0.0f};
  // Measured once per line; the draw reuses the width for the frame and the height for the line's
  // top.
  MeasureSubtitleLine(window->text, kBattleMessageTextWidth, &size);
  window->textWidth = size.width;
  window->textHeight = size.height;
  window->busy = 1;
  ShowSubtitleMessage(into);
}

void CloseBattleMessageWindow(BattleMessageWindow* window) {
  if (window == nullptr) return;
  // The window is hidden only while it still shows the message, so a spoken line that took it over
  // plays on; busy is cleared either way.
  if (SubtitleWindow* shown = ShowingWindow(*window)) {
    shown->state = SUBTITLE_HIDDEN;
    shown->tick = 0;
  }
  window->busy = 0;
}

bool IsBattleMessageWindowBusy(const BattleMessageWindow* window) { return window != nullptr && window->busy != 0; }

// ------------------------------------------------------- the per-frame step and draw

void StepBattleMessageWindow(BattleMessageWindow* window) {
  if (window != nullptr && window->busy != 0 && ShowingWindow(*window) == nullptr) window->busy = 0;
}

void DrawBattleMessageWindow(BattleMessageWindow* window, int32_t side) {
  if (window == nullptr || (side & 1) != window->side) return;
  const SubtitleWindow* shown = ShowingWindow(*window);
  if (shown == nullptr) return;
  PlaceSubtitleFrame(*shown, SubtitleLayoutWidth(window->textWidth), &window->frame);
  if (shown->state != SUBTITLE_SHOWN) {
    // The end of the range is exclusive: stopping at the glyphs queues the frame alone while the
    // window is not fully shown.
    PushHudPrims(&window->frame, &window->glyphs);
    return;
  }
  // Laid out at each draw because the top depends on the window's current splitView.
  LayOutSubtitleLine(&window->glyphs, window->text, SubtitleLineTop(window->textHeight, shown->splitView),
                     kBattleMessageTextWidth, true);
  PushHudPrims(&window->frame, &window->glyphs + 1);
}
