#include "game/battle/hud/time_disp_add.h"

// Sections: the text, the window.

#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_state.h"

namespace {

// Opening slides in from the right; closing slides out to the left.
constexpr int32_t kOpenMotion = 4;
constexpr int32_t kCloseMotion = 3;

constexpr TextPoint kTextPosition{914.0f, 88.0f};
constexpr TextPoint kGlyphSize{14.0f, 20.0f};
constexpr int32_t kMainColour = 3;
constexpr int32_t kShadowColour = 14;
constexpr uint32_t kOutline = 2;

}  // namespace

// ------------------------------------------------------------------ the text ---

int32_t ComposeTimeAddedText(uint32_t seconds, const char* format, char out[kTimeAddedTextBytes]) {
  uint32_t minutes = seconds / 60;
  if (minutes > kTimeAddedMostMinutes) minutes = kTimeAddedMostMinutes;
  char minutesText[8];
  char secondsText[8];
  char zeroText[8];
  // A forced sign and two zero-padded digits. The "#" of the pop-up's
  // formats means nothing for a decimal number here, and the formatter
  // would write it as a leading '0' ("059"), so it is left out.
  FormatText(minutesText, sizeof minutesText, "%+02d", static_cast<int32_t>(minutes));
  FormatText(secondsText, sizeof secondsText, "%02d", static_cast<int32_t>(seconds % 60));
  FormatText(zeroText, sizeof zeroText, "%02d", 0);
  const char* const texts[3] = {minutesText, secondsText, zeroText};
  return FormatTextWithTexts(out, kTimeAddedTextBytes, format, texts, 3);
}

// ---------------------------------------------------------------- the window ---

CTimeDispAdd::CTimeDispAdd() = default;

CTimeDispAdd::~CTimeDispAdd() { text.Reset(); }

int32_t CTimeDispAdd::Open(bool show) {
  if (show) {
    OpenPartWindow(this, kOpenMotion, false);
  } else {
    ClosePartWindow(this, kCloseMotion, false);
  }
  return state;
}

void CTimeDispAdd::Reset() {
  seconds = 0;
  shownTime = kTimeAddedShowTicks;
}

void CTimeDispAdd::Tick() {
  if (shownTime < kTimeAddedShowTicks) {
    shownTime += GetStepTicks();
    if (shownTime > kTimeAddedShowTicks) shownTime = kTimeAddedShowTicks;
  }
  if (shownTime >= kTimeAddedShowTicks) Open(false);
}

void CTimeDispAdd::SetText() {
  char composed[kTimeAddedTextBytes];
  ComposeTimeAddedText(seconds, GetSystemText(kTimeFormatTextRow), composed);
  FontSystem* font = GetFontSystem();
  if (font != nullptr) {
    TextLayoutContext* context = &font->context;
    SetTextStyle(context, kTextPosition, kGlyphSize, kMainColour, 0, kShadowColour);
    context->outlineStyle = kOutline;
    context->alignment = TEXT_ALIGN_RIGHT;
    text.SetDigitString(context, composed, false, 0.0f);
  } else {
    text.Reset();
  }
  text.SetHidden(false);
}

void CTimeDispAdd::QueueDraw() { PushDrawEntry(&text, &text + 1, kDrawLayerAll); }

void CTimeDispAdd::Prepare() {
  // A laid-out text is drawn once and then forgotten, so a pop-up that
  // shows for three seconds lays its text out again every frame.
  if (!text.IsHidden()) SetText();
}

void CTimeDispAdd::ReturnToIdle() {
  CloseToIdle();
  Reset();
  text.Reset();
  text.SetHidden(true);
}
