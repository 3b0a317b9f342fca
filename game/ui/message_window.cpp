/*
 * Runs the dialogue window as two separate state machines: msgState with stateTicks for the
 * window, textState with textTicks for its text. Open starts a window change and Update counts it
 * to its end, while Draw first steps the text and its glyph alphas, then queues the window with
 * the transform of its state. Both machines ask whether the voice on channel 0 still speaks. One
 * shared instance is created, fetched and released through the functions at the end.
 */
#include "game/ui/message_window.h"

#include <climits>
#include <new>

#include "game/ui/draw_list_2d.h"
#include "game/ui/resource_slots.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "sound/managers/voice_manager.h"

namespace {

// The message owner the window takes while it shows.
constexpr int32_t kMsgOwner = 2;
// Dimming ends at this fade, kMsgDimmed holds it and brightening starts from it; separate values
// would make the brightness jump between states.
constexpr float kDimFade = 0.5f;

CMessageWindow* g_messageWindow = nullptr;

bool VoiceSpeaks() { return IsVoicePlaying(0); }

}  // namespace

CMessageWindow::CMessageWindow() {
  windowTransform.Reset();
  closingTransform.Reset();
  for (CPrimSprt& glyph : glyphs) glyph.SetHidden(true);
}

void CMessageWindow::Update() {
  const int32_t ticks = GetStepTicks();
  switch (msgState) {
    case kMsgOpening:
      stateTicks += ticks;
      if (stateTicks >= kWindowOpenTicks) msgState = kMsgOpen;
      break;
    case kMsgClosing:
    case kMsgClosingEarly:
      // IsInTransition stays true while the voice speaks, so a voice left running would keep a
      // closed window counted as moving.
      if (VoiceSpeaks()) StopVoice(0, 0);
      stateTicks += ticks;
      if (stateTicks >= kWindowCloseTicks) msgState = kMsgClosed;
      break;
    case kMsgDimming:
      stateTicks += ticks;
      if (stateTicks >= kWindowOpenTicks) msgState = kMsgDimmed;
      break;
    case kMsgBrightening:
      stateTicks += ticks;
      if (stateTicks >= kWindowDimTicks) msgState = kMsgOpen;
      break;
    default:
      break;
  }
}

bool CMessageWindow::IsInTransition() { return IsUiInTransition(msgState) || VoiceSpeaks(); }

void CMessageWindow::Open(int32_t open, int32_t instant, int32_t withOwner) {
  if (open != 0) {
    msgState = instant != 0 ? kMsgOpen : kMsgOpening;
  } else if (instant != 0) {
    msgState = kMsgClosed;
  } else {
    msgState = msgState == kMsgOpen ? kMsgClosing : kMsgClosingEarly;
  }
  stateTicks = 0;
  // Whether the owner was taken is not remembered: a caller that opened with it must also close
  // with it.
  if (withOwner == 0) return;
  if (open != 0) {
    GetUiServices().setCurrentMessageOwner(kMsgOwner, false);
  } else {
    GetUiServices().releaseCurrentMessage(false);
  }
}

void CMessageWindow::RequestSheet() {
  if (!IsResourceSlotHolding(kMsgSheetSlot, kMsgSheetResource)) {
    SetResourceSlot(kMsgSheetSlot, kMsgSheetResource);
  }
  // The flag is set only once the slot is ready, so StepText calls this again on each step of a
  // revealing or shown text until then. The test above keeps those calls from setting the slot
  // anew.
  if (IsResourceSlotReady(kMsgSheetSlot)) sheetRequested = 1;
}

void CMessageWindow::StepText(int32_t ticks) {
  if (textState != kMsgTextNone && textState != kMsgTextWaitingSheet && revealing != 0) {
    // A shown text can stay up indefinitely with its reveal running; the
    // counter stops at its top instead of wrapping past it.
    revealTicks = ticks > INT32_MAX - revealTicks ? INT32_MAX : revealTicks + ticks;
  }
  switch (textState) {
    case kMsgTextRevealing:
      if (sheetRequested == 0) RequestSheet();
      textTicks += ticks;
      // Ten glyphs take 3 * 10 + 3 = 33 ticks. The last starts at tick 27 and is 6 ticks into its
      // fade at 33, so it is fully opaque just as the state changes.
      if (textTicks >= RevealTicks(glyphCount)) {
        textState = kMsgTextShown;
        textTicks = 0;
      }
      break;
    case kMsgTextFading:
      textTicks += ticks;
      if (textTicks > kMsgTextFadeOutTicks) {
        textState = kMsgTextNone;
        textTicks = 0;
      }
      break;
    case kMsgTextWaitingSheet:
      if (IsResourceSlotReady(kMsgSheetSlot)) textState = kMsgTextRevealing;
      break;
    case kMsgTextShown:
      if (sheetRequested == 0) RequestSheet();
      break;
    default:
      break;
  }
  // Runs before the hold countdown, so glyphs hidden by hold stay hidden on the step that clears
  // it and can show from the next.
  ApplyGlyphAlphas();
  if (hold != 0 && (sheetRequested != 0 || textState == kMsgTextShown) && !VoiceSpeaks()) {
    holdTicks += ticks;
    if (holdTicks >= kMsgHoldTicks) {
      hold = 0;
      holdTicks = 0;
    }
  }
}

void CMessageWindow::ApplyGlyphAlphas() {
  for (CPrimSprt& glyph : glyphs) glyph.SetHidden(true);
  const int32_t count = glyphCount < 0 ? 0 : (glyphCount > kMsgGlyphs ? kMsgGlyphs : glyphCount);
  if (textState == kMsgTextFading) {
    // The clamp keeps the alpha within a byte. Tick 2 gives 6 * 255 / 8 = 191.
    const int32_t ticks = textTicks < 0 ? 0 : (textTicks > kMsgTextFadeOutTicks ? kMsgTextFadeOutTicks : textTicks);
    // Full at the start of the fade, gone at its end.
    const auto alpha = static_cast<uint8_t>((kMsgTextFadeOutTicks - ticks) * 255 / kMsgTextFadeOutTicks);
    ShowSprites(glyphs, static_cast<uint32_t>(count));
    SetSpriteAlpha(glyphs, static_cast<uint32_t>(count), alpha);
    return;
  }
  // No text: nothing shows (a text that has faded out stays gone).
  if (hold != 0 || textState == kMsgTextNone) return;
  for (int32_t i = 0; i < count; ++i) {
    int32_t alpha = 255;
    if (textState == kMsgTextRevealing) {
      // At tick 10, glyph 2 has f = 4 and alpha 4 * 255 / 6 = 170, glyph 3 has f = 1 and alpha 42,
      // and glyph 4 has not started.
      const int32_t f = textTicks - kMsgGlyphStagger * i;
      alpha = f <= 0 ? 0 : (f > kMsgGlyphFadeTicks - 1 ? 255 : f * 255 / kMsgGlyphFadeTicks);
    } else if (textState == kMsgTextWaitingSheet) {
      alpha = 0;
    }
    glyphs[i].SetHidden(false);
    SetSpriteAlpha(&glyphs[i], 1, static_cast<uint8_t>(alpha));
  }
}

void CMessageWindow::Draw() {
  // Comes before the closed test, so the text counters go on while the window is closed.
  StepText(GetStepTicks());
  drawn = msgState != kMsgClosed ? 1 : 0;
  switch (msgState) {
    case kMsgClosed:
      return;
    case kMsgOpening:
      windowTransform.EaseOut(0.0f, 0.0f, stateTicks, kWindowOpenTicks, 0.0f, 1.0f, 1.0f);
      break;
    case kMsgClosing:
    case kMsgClosingEarly:
      windowTransform.EaseIn(0.0f, 0.0f, stateTicks, kWindowCloseTicks, 0.0f, 1.0f, 1.0f);
      break;
    case kMsgDimming:
      windowTransform.EaseIn(0.0f, 0.0f, stateTicks, kWindowOpenTicks, kDimFade, 1.0f, 1.0f);
      break;
    case kMsgBrightening:
      windowTransform.EaseOut(0.0f, 0.0f, stateTicks, kWindowDimTicks, kDimFade, 1.0f, 1.0f);
      break;
    case kMsgDimmed:
      windowTransform.Reset();
      windowTransform.enable = 1;
      windowTransform.fade = kDimFade;
      break;
    default:
      // Open, and the states that change nothing: untransformed. The reset
      // transform is enabled so that it pushes the entry the closing
      // transform pops.
      windowTransform.Reset();
      windowTransform.enable = 1;
      break;
  }
  Set2DLayerOverride(kMsgDrawLayer);
  // The order matters: the glyphs must lie between the transform that is pushed and the one that
  // pops it.
  PushDrawEntry(&windowTransform, &windowTransform + 1, kMsgDrawLayer);
  PushDrawEntry(&glyphs[0], &glyphs[kMsgGlyphs], kMsgDrawLayer);
  PushDrawEntry(&closingTransform, &closingTransform + 1, kMsgDrawLayer);
  Set2DLayerOverride(kDrawLayerAll);
}

CMessageWindow* CreateMessageWindow() {
  if (g_messageWindow != nullptr) return nullptr;
  g_messageWindow = new (std::nothrow) CMessageWindow();
  return g_messageWindow;
}

// The glyph sprites are left alone; the next Draw hides them because the text state is none.
CMessageWindow* ResetMessageWindowState(CMessageWindow* window) {
  if (window == nullptr) return nullptr;
  window->msgState = kMsgClosed;
  window->stateTicks = 0;
  window->textState = kMsgTextNone;
  window->textTicks = 0;
  window->voiceParam = -1;
  window->hold = 0;
  window->holdTicks = 0;
  window->revealTicks = 0;
  window->glyphCount = 0;
  window->sheetRequested = 0;
  window->revealing = 1;
  window->useCharacterTexture = 1;
  window->drawn = 0;
  return window;
}

CMessageWindow* GetMessageWindow() { return g_messageWindow; }

// Pointers obtained earlier dangle after this; clearing the global lets CreateMessageWindow make a
// new window.
void ReleaseMessageWindow() {
  delete g_messageWindow;
  g_messageWindow = nullptr;
}
