#include "game/battle/hud/battle_message_window.h"

// Sections: the record, showing and closing, the per-frame step and draw.

#include <cstring>

#include "game/battle/hud/hud_draw_push.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/hud/talk_line_window.h"
#include "game/ui/text_layout.h"

namespace {

// The line stands where a subtitle's would: glyphs of 22 spaced 6, its
// text at x 223 centred 78 below the base line, in a frame 42 high that
// slides with the window.
constexpr float kGlyph = 22.0f;
constexpr float kLineSpacing = 6.0f;
constexpr float kTextX = 223.0f;
constexpr float kTextCentre = 78.0f;
constexpr int32_t kTextStyle = 14;
constexpr int32_t kTextColour = 1;
constexpr float kLeftInset = 68.0f;
constexpr float kFrameExtra = 384.0f - 230.0f;
constexpr float kFrameHeight = 42.0f;

// The frame and the line queue as one range.
static_assert(alignof(CPrimStretch3) == alignof(CPrimFont) && sizeof(CPrimStretch3) % alignof(CPrimFont) == 0);

SubtitleWindow* WindowOfSide(int32_t side) {
  HudObjectTable* table = GetHudObjectTable();
  return table != nullptr ? table->talkLineWindows[side & 1] : nullptr;
}

// The talk-line window still shows this line: it is not closed and no
// spoken line has taken it over.
SubtitleWindow* ShowingWindow(const BattleMessageWindow& window) {
  SubtitleWindow* shown = WindowOfSide(window.side);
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
  const int32_t side = GetTalkSystem().currentSide & 1;
  SubtitleWindow* into = WindowOfSide(side);
  if (into == nullptr) return;
  size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > kBattleMessageWindowTextBytes - 1) length = kBattleMessageWindowTextBytes - 1;
  if (length > 0) std::memcpy(window->text, text, length);
  window->text[length] = '\0';
  window->windowSelector = windowSelector;
  window->side = side;
  TextSize size{0.0f, 0.0f};
  MeasureText(window->text, TextPoint{kGlyph, kGlyph}, kLineSpacing, kBattleMessageTextWidth, &size);
  window->textWidth = size.width;
  window->textHeight = size.height;
  window->busy = 1;
  ShowSubtitleMessage(into);
}

void CloseBattleMessageWindow(BattleMessageWindow* window) {
  if (window == nullptr) return;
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
  const float W = SubtitleLayoutWidth(window->textWidth);
  const float left = SubtitleSlideOffset(shown->state, shown->tick, W) + kLeftInset - W;
  const float y = SubtitleBaseLine(shown->splitView);
  CPrimStretch3& frame = window->frame;
  frame.SetHorizontal(true);
  frame.x0 = left;
  frame.y0 = y;
  frame.x1 = left + W + kFrameExtra;
  frame.y1 = y + kFrameHeight;
  if (shown->state != SUBTITLE_SHOWN) {
    PushHudPrims(&window->frame, &window->glyphs);
    return;
  }
  window->glyphs.count = 0;
  if (FontSystem* font = GetFontSystem()) {
    TextLayoutContext context = font->context;
    SetTextStyle(&context, {kTextX, kTextCentre - window->textHeight / 2.0f + y}, {kGlyph, kGlyph}, kTextStyle, 0,
                 kTextColour);
    context.lineSpacing = kLineSpacing;
    context.widthLimit = kBattleMessageTextWidth;
    context.wrap = 1;
    window->glyphs.SetString(&context, window->text, false, 0.0f);
  }
  PushHudPrims(&window->frame, &window->glyphs + 1);
}
