/*
 * Runs a framed message window: its text, an optional two-choice question or wait for a button,
 * and its opening and closing. The caller places the window, gives it text and opens it. Update
 * then moves state and counter on and reads the pad only while the window is fully shown, and Draw
 * turns the same fields into transforms and queued sprites. An answer stays in result, and a press
 * in waitMode, until the caller clears or replaces it.
 */
#include "game/ui/free_win.h"

// Sections: construction, placement and text, dialog and wait, opening and
// closing, the step, the draw, the two global windows.

#include <cmath>

#include "engine/core/pad_state_block.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/pad_event.h"
#include "game/ui/sprite_text.h"
#include "game/ui/text_layout.h"
#include "game/ui/ui_services.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr float kTextWidthLimit = 640.0f;
constexpr float kTextLineSpacing = 4.0f;
constexpr int32_t kTextColour = 1;
constexpr int32_t kTextShadowColour = 14;
constexpr float kOpenScale = 1.15f;
// The draw's ease takes the shared opening ticks; its closing fade takes
// the shared 8 and so ends before the window's closing does: the last
// ticks of a closing window are already invisible.
static_assert(kFreeWinOpenTicks == kUiOpenTicks && kUiCloseTicks < kFreeWinCloseTicks);
// The waiting mark: five pictures of the common sheet, six frames each.
constexpr int32_t kWaitMarkFirstRecord = 44;
constexpr int32_t kWaitMarkPictures = 5;
constexpr int32_t kWaitMarkFrames = 6;
constexpr uint32_t kSelectFirstBit = 0x80;
constexpr uint32_t kSelectSecondBit = 0x20;

}  // namespace

// ------------------------------------------------------------ construction ---

CFreeWin::CFreeWin() {
  transform.Reset();
  pop.Reset();
}

// ------------------------------------------------------ placement and text ---

void CFreeWin::Place(const FrameRect& rect) {
  frame = rect;
  glyphWidth = 22.0f;
  glyphHeight = 22.0f;
  // The glyph sprites keep the previous text, but a count of 0 ends Draw's range before them, so
  // they stay unseen until new text is laid out.
  textCount = 0;
  result = FREE_WIN_DIALOG_NONE;
  waitMode = FREE_WIN_WAIT_NONE;
  if (IsWindowSheetLoaded()) SetupPlateFrame35(&box, Point2D{rect.x, rect.y}, Point2D{rect.width, rect.height});
}

void CFreeWin::SetFrame(float x, float y, float width, float height) {
  if (!IsWindowSheetLoaded()) return;
  // Writing the state directly ends a running closing animation without calling its callback.
  state = kUiHidden;
  counter = 0;
  blink = 0;
  Place(FrameRect{x, y, width, height});
}

void CFreeWin::ResetFrame() {
  SetFrame(0.0f, 0.0f, 0.0f, 0.0f);
  drawn = 0;
  cancelAllowed = 0;
}

int32_t CFreeWin::LayOutText(const char* value, float x, float y) {
  text = value;
  TextLayoutContext local{};
  TextLayoutContext* context = SharedTextStyleOr(&local);
  // SetTextStyle resets the width limit, the line spacing and the wrap of the context, so the
  // window's own values have to follow it.
  SetTextStyle(context, TextPoint{x, y}, TextPoint{glyphWidth, glyphHeight}, kTextColour, 0, kTextShadowColour);
  context->widthLimit = kTextWidthLimit;
  context->lineSpacing = kTextLineSpacing;
  context->wrap = 1;
  textCount = SetStringToPrims(context, &glyphs[0], value != nullptr ? value : "", kFreeWinGlyphs, false, 0.0f);
  return textCount;
}

int32_t CFreeWin::SetText(const char* value) {
  return LayOutText(value, frame.x + kFreeWinMargin, frame.y + kFreeWinMargin);
}

int32_t CFreeWin::SetTextCentred(const char* value) {
  TextSize size{0.0f, 0.0f};
  // Measures with the same glyph size, spacing and width limit that LayOutText uses, so that both
  // see the same lines. With a frame at x 100, 600 wide, and a text 400 wide, the text starts at
  // 100 + 200 x 0.5 = 200.
  MeasureText(value, TextPoint{glyphWidth, glyphHeight}, kTextLineSpacing, kTextWidthLimit, &size);
  return LayOutText(value, frame.x + (frame.width - size.width) * 0.5f, frame.y + kFreeWinMargin);
}

// ---------------------------------------------------------- dialog and wait ---

void CFreeWin::OpenDialog(int32_t padIndex, bool secondOnCancel, bool firstByDefault) {
  result = FREE_WIN_DIALOG_ASKING;
  pad = padIndex;
  cancelMeansSecond = secondOnCancel ? 1 : 0;
  presses = 0;
  decideSound = -1;
  selection = firstByDefault ? 0 : 1;
  // Which text table holds the two choice labels is not known yet, so they
  // stay empty, as they are before the text tables load.
  labels[0][0] = '\0';
  labels[1][0] = '\0';
}

int32_t CFreeWin::MakeChoiceLayout(int32_t a, int32_t b) {
  if (a == 0 && b == 0) {
    result = FREE_WIN_DIALOG_NONE;
    return 0;
  }
  // With a = 1 and b = 0, cancel answers the second choice and the selection starts at 1.
  OpenDialog(0, a != 0, b != 0);
  return 1;
}

void CFreeWin::StartWait(int32_t padIndex) {
  waitMode = FREE_WIN_WAIT_WAITING;
  value = padIndex;
  waitPresses = 0;
}

// Open and StartOpening clear this pair, so it has to be set after them.
void CFreeWin::SetCloseCallback(void* object, Callback function) {
  callbackObject = object;
  callback = function;
}

void CFreeWin::CallCallback() {
  if (callback != nullptr) callback(callbackObject);
}

// ------------------------------------------------------- opening and closing ---

void CFreeWin::Open(bool immediate) {
  if (state == kUiShown) return;
  callbackObject = nullptr;
  callback = nullptr;
  state = immediate ? kUiShown : kUiOpening;
  counter = 0;
}

void CFreeWin::Close(bool immediate) {
  // A window that is already closing starts its closing over from 0 here, whereas StartClosing
  // lets it run on.
  if (state == kUiHidden) return;
  state = immediate ? kUiHidden : kUiClosing;
  counter = 0;
}

void CFreeWin::StartOpening() {
  state = kUiOpening;
  counter = 0;
  callbackObject = nullptr;
  callback = nullptr;
}

void CFreeWin::StartClosing() {
  if (IsHidden() || IsClosing()) return;
  state = kUiClosing;
  counter = 0;
}

// ------------------------------------------------------------------ the step ---

void CFreeWin::UpdateDialog() {
  // Goes up once a frame while the question is asked, whether or not a button is pressed.
  ++presses;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pressed = GetPressed(pads, pad);
  if ((pressed & GetButtonMaskA(pads)) != 0) {
    result = selection == 1 ? FREE_WIN_DIALOG_SECOND : FREE_WIN_DIALOG_FIRST;
    // Only the first choice can have its own sound. OpenDialog puts decideSound back to -1, so a
    // caller has to set it after that call.
    const bool ownSound = selection == 0 && decideSound >= 0 && decideSound < kFreeWinDecideSoundLimit;
    PlayUiSe(ownSound ? decideSound : kUiSeDecide);
  } else if ((pressed & GetButtonMaskB(pads)) != 0) {
    // cancelAllowed goes before cancelMeansSecond. With neither set, a cancel press does nothing
    // and the question stays open.
    if (cancelAllowed != 0) {
      PlayUiSe(kUiSeCancel);
      selection = -1;
      result = FREE_WIN_DIALOG_CANCELLED;
    } else if (cancelMeansSecond != 0) {
      PlayUiSe(kUiSeCancel);
      selection = 1;
      result = FREE_WIN_DIALOG_SECOND;
    }
  } else if ((pressed & kSelectFirstBit) != 0) {
    if (selection != 0) {
      PlayUiSe(kUiSeCursor);
      selection = 0;
    }
  } else if ((pressed & kSelectSecondBit) != 0) {
    if (selection != 1) {
      PlayUiSe(kUiSeCursor);
      selection = 1;
    }
  }
}

void CFreeWin::UpdateWait() {
  ++waitPresses;
  const PadStateBlock* pads = GetPadStateBlock();
  const uint32_t pressed = GetPressed(pads, value);
  if ((pressed & (GetButtonMaskA(pads) | GetButtonMaskB(pads))) != 0) waitMode = FREE_WIN_WAIT_PRESSED;
}

void CFreeWin::Update(int32_t ticks) {
  switch (state) {
    case kUiHidden: return;
    case kUiOpening:
      counter += ticks;
      if (counter >= kFreeWinOpenTicks) state = kUiShown;
      break;
    case kUiClosing:
      counter += ticks;
      if (counter >= kFreeWinCloseTicks) {
        // The window is hidden before the callback runs, so a callback may open it again, and the
        // return leaves the state it set untouched.
        state = kUiHidden;
        CallCallback();
        return;
      }
      break;
    case kUiShown:
      // A question goes before a wait: once answered, result still holds the answer, and the wait
      // reads no button until result is back to FREE_WIN_DIALOG_NONE.
      if (result == FREE_WIN_DIALOG_ASKING) {
        UpdateDialog();
      } else if (result == FREE_WIN_DIALOG_NONE && waitMode == FREE_WIN_WAIT_WAITING) {
        UpdateWait();
      }
      break;
    default: break;
  }
  // The second modulo keeps the counter in 0..59 for negative ticks too: blink 5 with ticks -10
  // gives -5, then 55.
  blink = ((blink + ticks) % 60 + 60) % 60;
}

// ------------------------------------------------------------------ the draw ---

void CFreeWin::Draw() {
  if (state == kUiHidden) return;
  EaseOpenCloseTransforms(&transform, &pop, state, counter, 0.0f, kOpenScale);

  // The choice buttons' pictures come with the list model's button drawing,
  // which is not here yet: until then they stay hidden, and a question is
  // still answered from the pad.
  HideSprites(buttons, 4);

  if (waitMode != FREE_WIN_WAIT_NONE) {
    // After 13 waited frames this is 44 + (13 / 6) % 5 = record 46, and after 30 it is back at 44.
    // Once the button is pressed waitPresses stops, so the mark stays on its last picture.
    const int32_t picture = kWaitMarkFirstRecord + (waitPresses / kWaitMarkFrames) % kWaitMarkPictures;
    SetSheetSprite(&mark, WINDOW_SHEET_COMMON, picture,
                   Point2D{std::round(frame.x + frame.width - 80.0f), std::round(frame.y + frame.height - 73.0f)}, 1.0f);
  } else {
    mark.SetHidden(true);
  }

  drawn = 1;
  // Keeps the end pointer below within the array or one past it, whatever count the layout
  // answered.
  const int32_t count = textCount < 0 ? 0 : (textCount > kFreeWinGlyphs ? kFreeWinGlyphs : textCount);
  PushDrawEntry(&transform, &transform + 1, kDrawLayerAll);
  // The range runs from box up to, but not including, glyphs[count], passing the buttons and the
  // mark, so the order of these members in the class must not change.
  PushDrawEntry(&box, &glyphs[count], kDrawLayerAll);
  PushDrawEntry(&pop, &pop + 1, kDrawLayerAll);
}

// ------------------------------------------------------- the two global windows ---

namespace {

struct GlobalWindows {
  CFreeWin windows[2];
  bool created = false;
};

GlobalWindows g_global;

}  // namespace

bool CreateGlobalMessageWindows() {
  if (!g_global.created) {
    g_global.windows[0] = CFreeWin{};
    g_global.windows[1] = CFreeWin{};
    g_global.created = true;
  }
  return true;
}

// Only the flag drops: the windows are static storage, and the next creation assigns fresh ones
// over them.
void ReleaseGlobalMessageWindows() { g_global.created = false; }

CFreeWin* GetGlobalMessageWindow(int32_t index) {
  if (!g_global.created || index < 0 || index > 1) return nullptr;
  return &g_global.windows[index];
}
