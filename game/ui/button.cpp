/*
 * Turns a button's flags, focus and counters into a look in Update and queues the resulting
 * primitives in Draw. Setup prepares a button before it joins a chain; from then on its manager
 * drives it through the virtual methods. Focus is read from the flag bit at each update, so a
 * focus move shows from the next one on. Cover buttons blink on their manager's clock, the panel
 * button on a phase of its own.
 */
#include "game/ui/button.h"

#include "game/ui/button_manager.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/prim.h"
#include "game/ui/sprite_text.h"
#include "game/ui/ui_state.h"
#include "game/ui/widget_frames.h"

// Sections: the header, text button, cover buttons, panel button.

// ---------------------------------------------------------------- the header ---

void CButton::Reset() {
  state[0] = 0.0f;
  state[1] = 0.0f;
  changed = 0;
  paused = 0;
  updated = 0;
}

void CButton::ResetHeader() {
  flags = kPadEventDefaultFlags;
  id = -1;
  link = nullptr;
  next = nullptr;
  owner = nullptr;
}

// Belongs before the manager's Link, since it drops the `link` and `owner` set there; `next` is
// left as it is.
void CButton::Setup(int32_t newId) {
  id = newId;
  link = nullptr;
  owner = nullptr;
  x = 0.0f;
  y = 0.0f;
  Reset();
}

void CButton::SetEnabled(bool enabled) {
  flags &= ~(kPadEventDisabled | kPadEventEnabled);
  flags |= enabled ? kPadEventEnabled : kPadEventDisabled;
}

void CButton::Notify(bool keep) { NotifyPending(keep, IsEnabled()); }

// ---------------------------------------------------------------- text button ---

void CTxtButton::Update() {
  const bool focused = HasFocus();
  const bool disabled = !IsEnabled();
  PrimColor colour;
  if (focused && disabled) {
    colour = ToLinearColor(54, 44, 0, 255);
  } else if (focused) {
    colour = ToLinearColor(144, 116, 0, 255);
  } else if (disabled) {
    colour = ToLinearColor(64, 64, 64, 255);
  } else if (dark != 0) {
    colour = ToLinearColor(15, 15, 15, 255);
  } else {
    colour = ToLinearColor(235, 235, 235, 255);
  }
  for (CPrimSprt& glyph : glyphs) glyph.colour = colour;
}

void CTxtButton::Draw() { PushDrawEntry(&glyphs[0], &glyphs[kButtonGlyphs], kDrawLayerAll); }

void CTxtButton::SetPosition(Point2D point) {
  // With the first glyph at x 100 and `point` at 130, dx is 30 and a glyph spanning 124 to 148
  // ends up at 154 to 178.
  const float dx = point.x - glyphs[0].x0;
  const float dy = point.y - glyphs[0].y0;
  for (CPrimSprt& glyph : glyphs) {
    glyph.x0 += dx;
    glyph.x1 += dx;
    glyph.y0 += dy;
    glyph.y1 += dy;
  }
}

// ------------------------------------------------------------- cover buttons ---

void CCoverButton::Setup(uint32_t newWidth, int32_t newId) {
  width = static_cast<float>(newWidth);
  // Starts at the end of its run, so a new button shows no focus change in progress.
  counter = kCoverButtonTicks;
  lastFocus = 0;
  refresh = 1;
  state[0] = 0.0f;
  state[1] = 0.0f;
  CButton::Setup(newId);
}

void CCoverButton::Update() {
  const uint8_t focus = HasFocus() ? 1 : 0;
  state[0] = focus != 0 ? 0.0f : kCoverButtonInset;
  // The frame timer takes any positive interval; comparing against the
  // room left keeps the sum from overflowing.
  if (paused == 0) {
    const int32_t ticks = GetStepTicks();
    // From 10 with 3 ticks, the room left is 2, so the counter stops at 12; from 4 it becomes 7.
    counter = ticks >= kCoverButtonTicks - counter ? kCoverButtonTicks : counter + ticks;
  }
  // Runs after the advance, so the frame of a focus change shows 0. A paused button restarts too,
  // but then stays at 0.
  if (focus != lastFocus && refresh == 0) {
    counter = 0;
    lastFocus = focus;
  }
  // The blink follows the manager's clock so that every focused row of a
  // window pulses together.
  const int32_t phase = owner != nullptr ? static_cast<int32_t>(owner->frameCounter % 60u) : 0;
  DrawBlinkRowFrame(frames, phase, {x, y}, {width, kButtonRowHeight}, focus != 0);
  if (refresh != 0) {
    refresh = 0;
    lastFocus = focus;
  }
}

void CCoverButton::Draw() { PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll); }

void CCoverTxtBtn::Draw() {
  CCoverButton::Draw();
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  SetTextStyle(context, {x + 86.0f, y + 14.0f}, {24.0f, 24.0f}, 14, 0, 14);
  const int32_t colour = HasFocus() ? 0 : 4;
  context->mainColour = colour;
  context->mainColourDefault = colour;
  context->alignment = TEXT_ALIGN_CENTRE;
  // A null text is laid out as an empty one, and the limit keeps a long caption within the 20
  // glyphs.
  glyphCount = SetStringToPrims(context, &glyphs[0], text != nullptr ? text : "", kButtonGlyphs, true, 0.0f);
  if (glyphCount > 0) PushDrawEntry(&glyphs[0], &glyphs[glyphCount], kDrawLayerAll);
}

// ------------------------------------------------------------- panel button ---

void CPanelButton::Update() {
  // Pausing holds only the phase; the frame is still laid out, so focus and position stay current.
  if (paused == 0) phase = StepPhase(phase, kPanelButtonPhaseTicks);
  DrawBlinkRowFrame(frames, phase, {x, y}, {width, kButtonRowHeight}, HasFocus());
}

void CPanelButton::Draw() { PushDrawEntry(&frames[0], &frames[3], kDrawLayerAll); }
