#include "game/battle/hud/battle_message_window.h"

// Sections: the record, showing and closing, the per-frame step and draw.

#include <cstring>

#include "game/ui/text_layout.h"

namespace {

// The box is measured as screens measure their message boxes (glyphs of 22
// spaced 4, a border of 44 about the text, 80 more across), only with the
// battle line's wider limit.
constexpr float kMessageBoxGlyph = 22.0f;
constexpr float kMessageBoxLineSpacing = 4.0f;
constexpr float kMessageBoxBorder = 88.0f;
constexpr float kMessageBoxExtraWidth = 80.0f;
constexpr float kMessageBoxScreenWidth = 1280.0f;
constexpr float kMessageBoxScreenHeight = 720.0f;

FrameRect MessageBoxAround(const char* text) {
  TextSize size{0.0f, 0.0f};
  MeasureText(text, TextPoint{kMessageBoxGlyph, kMessageBoxGlyph}, kMessageBoxLineSpacing, kBattleMessageTextWidth,
              &size);
  const float width = size.width + kMessageBoxBorder + kMessageBoxExtraWidth;
  const float height = size.height + kMessageBoxBorder;
  return FrameRect{(kMessageBoxScreenWidth - width) * 0.5f, (kMessageBoxScreenHeight - height) * 0.5f, width,
                   height};
}

}  // namespace

// -------------------------------------------------------------------- the record

void ResetBattleMessageWindow(BattleMessageWindow* window) {
  if (window == nullptr) return;
  window->box.Close(true);
  window->busy = 0;
  window->windowSelector = 0;
  window->text[0] = '\0';
  window->heldTicks = 0;
}

// --------------------------------------------------------- showing and closing

void ShowBattleMessage(BattleMessageWindow* window, int32_t windowSelector, const char* text) {
  if (window == nullptr) return;
  size_t length = text != nullptr ? std::strlen(text) : 0;
  if (length > kBattleMessageWindowTextBytes - 1) length = kBattleMessageWindowTextBytes - 1;
  if (length > 0) std::memcpy(window->text, text, length);
  window->text[length] = '\0';
  window->windowSelector = windowSelector;
  window->busy = 1;
  window->heldTicks = 0;
  // The glyphs point at the window's own copy, which lives as long as the
  // box shows it.
  CFreeWin& box = window->box;
  box.Place(MessageBoxAround(window->text));
  box.SetText(window->text, kBattleMessageTextWidth);
  // A box opening or closing with the previous line opens again from the
  // start; an open one keeps standing.
  box.Open(false);
}

void CloseBattleMessageWindow(BattleMessageWindow* window) {
  if (window == nullptr) return;
  window->box.Close(true);
  window->busy = 0;
  window->heldTicks = 0;
}

bool IsBattleMessageWindowBusy(const BattleMessageWindow* window) { return window != nullptr && window->busy != 0; }

// ------------------------------------------------------- the per-frame step and draw

void StepBattleMessageWindow(BattleMessageWindow* window, int32_t ticks) {
  if (window == nullptr) return;
  CFreeWin& box = window->box;
  // The hold counts from the step after the box came open.
  const bool wasOpen = box.state == kUiShown;
  box.Update(ticks);
  if (wasOpen && box.state == kUiShown) {
    window->heldTicks += ticks;
    if (window->heldTicks >= kBattleMessageHoldTicks) box.Close(false);
  }
  if (box.IsHidden()) {
    window->busy = 0;
    window->heldTicks = 0;
  }
}

void DrawBattleMessageWindow(BattleMessageWindow* window) {
  if (window != nullptr) window->box.Draw();
}
