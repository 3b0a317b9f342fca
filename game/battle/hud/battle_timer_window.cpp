/*
 * Keeps the battle clock and the side balance gauge, and sets up the same pieces for the time box
 * and the strength box. Each frame UpdateBattleTimerWindow copies the sides' shares and works out
 * the remaining and displayed frames; DrawBattleTimerWindow then turns those stored values into
 * primitives and queues them as one block, so the update has to come first. Visibility and colour
 * follow the remaining frames even when the clock counts up. The boxes take their values as
 * arguments and leave the queueing to their caller.
 */
#include "game/battle/hud/battle_timer_window.h"

// Sections: the record and its life, per-frame values, the draws, shared
// pieces.

#include "engine/core/format_text.h"
#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/window_sheet.h"

namespace {

// The loads carry no ordering between them, so values read one after another need not belong to
// the same moment.
constexpr auto kRelaxed = std::memory_order_relaxed;

// Game-mode flags (first word) under which the clock draws nothing: a
// demo battle, and the second one.
constexpr uint32_t kModeDemoBattle = 0x2u;
constexpr uint32_t kModeClockOff = 0x2000000u;

constexpr uint32_t kFramesPerMinute = 3600;
constexpr uint32_t kFramesPerSecond = 60;
constexpr uint32_t kMostClockMinutes = 999;

// System text rows: the label of the time box and the format a side's name
// is put into.
constexpr int32_t kTimeBoxLabelRow = 799;
constexpr int32_t kSideNameFormatRow = 942;

// Window sheet records.
constexpr int32_t kGaugeBaseRecord = 225;
constexpr int32_t kGaugeFillRecord = 226;
constexpr int32_t kCentreMarkRecord = 20;  // of the mark sheet

constexpr int32_t kGaugeBase = 0;
constexpr int32_t kGaugeFill = 5;

constexpr int32_t kClockColourLast = 10;
constexpr int32_t kClockColourNearEnd = 11;
constexpr int32_t kClockColourHud = 1;
constexpr int32_t kClockColourTimeBox = 4;
// Every HUD text's second colour.
constexpr int32_t kHudShadowColour = 14;

// The primitive block is walked from the frame to the end of the gauge;
// its members follow one another with no gap.
static_assert(sizeof(CPrimStretch9) % alignof(CPrimFont) == 0);
static_assert(sizeof(CPrimFont) % alignof(CPrimSprt) == 0);

// The point is the text's left or right edge, depending on the alignment: a right-aligned clock at
// x 909 ends there and grows to the left.
struct TextSpec {
  Point2D at;
  TextPoint glyph;
  int32_t colour;
  int32_t alignment;
  float fitWidth;
  // Whether the context's outline style is cleared after the text.
  bool plainAfter;
};

// Lays `text` into `prim` with the HUD's text style; without the font the
// primitive holds nothing (and draws nothing).
void LayText(CPrimFont* prim, const TextSpec& spec, const char* text) {
  FontSystem* font = GetFontSystem();
  if (font == nullptr) {
    prim->Reset();
    return;
  }
  TextLayoutContext* context = &font->context;
  SetTextStyle(context, TextPoint{spec.at.x, spec.at.y}, spec.glyph, spec.colour, 0, kHudShadowColour);
  // The context belongs to the font system and is shared by the texts laid here, so style and
  // alignment are set anew before SetString uses it.
  context->alignment = spec.alignment;
  prim->SetString(context, text, spec.plainAfter, spec.fitWidth);
}

int32_t ClampShare(int32_t value) {
  constexpr int32_t kWholeShare = 100000;
  // For example -5 becomes 0 and 120,000 becomes 100,000.
  return value < 0 ? 0 : value > kWholeShare ? kWholeShare : value;
}

}  // namespace

// ----------------------------------------------------- the record and its life ---

BattleTimerWindow::BattleTimerWindow() = default;

BattleTimerWindow::~BattleTimerWindow() {
  // The destructor body runs before the members' own destructors, so both texts are reset while
  // the whole record is still alive.
  timeAdded.text.Reset();
  clockText.Reset();
}

BattleTimerWindow* CreateBattleTimerWindow() { return NewOnProgramHeap<BattleTimerWindow>(); }

void DestroyBattleTimerWindow(BattleTimerWindow* window) { DeleteOnProgramHeap(window); }

void ResetBattleTimerWindow(BattleTimerWindow* window) {
  if (window == nullptr) return;
  window->shownNearEnd = 1;
  window->balanceGauge = 1;
  window->reserved = 0;
  window->side0Gauge = window->side0Second = 0;
  window->side1Gauge = window->side1Second = 0;
  window->remainingFrames = window->displayFrames = 0;
  window->timeAdded.ReturnToIdle();
}

void ApplyBattleKindToTimerWindow(BattleTimerWindow* window, int32_t battleKind) {
  if (window == nullptr) return;
  // The reset turns the gauge back on, so calling this before it would lose the choice for battle
  // kind 12.
  window->balanceGauge = battleKind == kBattleKindNoBalanceGauge ? 0 : 1;
}

void ShowTimeAdded(BattleTimerWindow* window, uint32_t seconds) {
  if (window == nullptr) return;
  CTimeDispAdd& popup = window->timeAdded;
  // SetText takes no argument, so the seconds are stored first; clearing shownTime restarts the
  // count if the pop-up is already up.
  popup.seconds = seconds;
  popup.shownTime = 0;
  popup.SetText();
  popup.Open(true);
}

// -------------------------------------------------------------- per-frame values ---

void UpdateBattleTimerWindow(BattleTimerWindow* window) {
  if (window == nullptr) return;
  window->timeAdded.Update();
  const BattleSideRecord* side0 = GetSideRecord(0);
  const BattleSideRecord* side1 = GetSideRecord(1);
  window->side0Gauge = side0 != nullptr ? side0->balanceShare : 0;
  window->side0Second = side0 != nullptr ? side0->balanceSecond : 0;
  window->side1Gauge = side1 != nullptr ? side1->balanceShare : 0;
  window->side1Second = side1 != nullptr ? side1->balanceSecond : 0;

  const GameModeState* state = GetGameModeState();
  const uint32_t elapsed = state->frameCounter.load(kRelaxed);
  const uint32_t limit = state->timeLimit.load(kRelaxed);
  // No limit leaves nothing to count down rather than four billion frames.
  window->remainingFrames = limit != kGameModeNoTimeLimit && limit > elapsed ? limit - elapsed : 0;
  // Counting up changes just the displayed value; remainingFrames still holds the time left for
  // the visibility and colour tests.
  window->displayFrames = state->timerMode.load(kRelaxed) == 1 ? elapsed : window->remainingFrames;
}

bool IsBattleClockVisible(uint32_t timeLimit, int32_t timerMode, bool shownNearEnd, uint32_t remainingFrames) {
  if (timeLimit == kGameModeNoTimeLimit) return false;
  // The bound is inclusive here but exclusive in BattleClockColour, so at exactly 18,000 frames
  // left the clock appears in the calm colour and changes one frame later.
  return timerMode != 0 || (shownNearEnd && remainingFrames <= kClockNearEndFrames);
}

int32_t BattleClockColour(uint32_t remainingFrames, int32_t calmColour) {
  // The smaller threshold is tested first because 10,799 frames would also pass the test below and
  // get colour 11.
  if (remainingFrames < kClockLastFrames) return kClockColourLast;
  if (remainingFrames < kClockNearEndFrames) return kClockColourNearEnd;
  return calmColour;
}

// ----------------------------------------------------------------------- the draws ---

void DrawBattleTimerWindow(BattleTimerWindow* window) {
  if (window == nullptr) return;
  // Leaving here skips the pop-up's draws as well as the clock and gauge, while the update goes on
  // counting.
  if (TestGameModeFlags(kModeDemoBattle | kModeClockOff, 0)) return;
  CPrim* gaugeFirst = &window->gauge[0];
  constexpr uint32_t kGaugeBytes = sizeof(CPrimSprt) * kBalanceGaugeSprites;
  if (window->balanceGauge != 0) {
    DrawSideBalanceGauge(Point2D{915.0f, 66.0f}, window->gauge, window->side0Gauge, window->side1Gauge);
    // Comes after the gauge is set up because DrawSideBalanceGauge hides sprites 1 and 3, and this
    // shows the whole range again.
    ShowPrimRange(gaugeFirst, kGaugeBytes);
  } else {
    HidePrimRange(gaugeFirst, kGaugeBytes);
  }

  const GameModeState* state = GetGameModeState();
  const bool visible = IsBattleClockVisible(state->timeLimit.load(kRelaxed), state->timerMode.load(kRelaxed),
                                            window->shownNearEnd != 0, window->remainingFrames);
  if (visible) {
    SetupSheetSprite152(&window->clockFrame, Point2D{786.0f, 64.0f}, Point2D{129.0f, 36.0f});
    // The colour comes from the time left and the text from displayFrames, so a clock counting up
    // still changes colour near the end.
    const int32_t colour = BattleClockColour(window->remainingFrames, kClockColourHud);
    char clock[kBattleClockTextBytes];
    FormatBattleClock(window->displayFrames, clock);
    // The frame spans x 786 to 915, so the text ends 6 units inside its right edge, and the gauge
    // starts where the frame stops.
    LayText(&window->clockText, TextSpec{{909.0f, 70.0f}, {16.0f, 24.0f}, colour, TEXT_ALIGN_RIGHT, 0.0f, true},
            clock);
    // Undoes the hiding of an earlier frame in which the clock was not visible.
    window->clockText.SetHidden(false);
  } else {
    window->clockFrame.SetHidden(true);
    window->clockText.SetHidden(true);
  }

  // The block is queued even when the clock or gauge is hidden; their hidden flags decide what
  // appears. The end pointer is one past the sixth sprite, so adding a member between the frame
  // and the gauge puts it in this range.
  PushDrawEntry(&window->clockFrame, window->gauge + kBalanceGaugeSprites, kDrawLayerAll);
  window->timeAdded.Draw();
  window->timeAdded.DrawLate();
}

// ------------------------------------------------------------------- shared pieces ---

int32_t FormatBattleClock(uint32_t frames, const char* format, char* out, uint32_t size) {
  // As an example, 12,345 frames give 3 minutes, 205 % 60 = 25 seconds, and 45 left-over frames,
  // which are 45 * 100 / 60 = 75 hundredths: the texts are 03, 25 and 75.
  uint32_t minutes = frames / kFramesPerMinute;
  // Only the minutes are capped; the seconds and hundredths run on, so 3,600,000 frames (1,000
  // minutes) read 999, 00, 00.
  if (minutes > kMostClockMinutes) minutes = kMostClockMinutes;
  const uint32_t seconds = (frames / kFramesPerSecond) % 60;
  // Multiplying before dividing keeps the fraction in whole numbers; the largest result is 59 *
  // 100 / 60 = 98, so it stays at two digits.
  const uint32_t hundredths = (frames % kFramesPerSecond) * 100 / kFramesPerSecond;
  char minutesText[8];
  char secondsText[8];
  char hundredthsText[8];
  // Two zero-padded digits each (without the "#" that the formatter would
  // write as a leading '0').
  FormatText(minutesText, sizeof minutesText, "%02d", static_cast<int32_t>(minutes));
  FormatText(secondsText, sizeof secondsText, "%02d", static_cast<int32_t>(seconds));
  FormatText(hundredthsText, sizeof hundredthsText, "%02d", static_cast<int32_t>(hundredths));
  const char* const texts[3] = {minutesText, secondsText, hundredthsText};
  // The parts go in as ready-made texts, so the format row supplies whatever stands between them.
  return FormatTextWithTexts(out, size, format, texts, 3);
}

int32_t FormatBattleClock(uint32_t frames, char out[kBattleClockTextBytes]) {
  return FormatBattleClock(frames, GetSystemText(kTimeFormatTextRow), out, kBattleClockTextBytes);
}

// Places each piece relative to the box's corner: the time ends at 278 of the frame's 287 units.
// The frames passed in set both the text and the colour, so the timer mode has no part here.
void DrawTimeBox(Point2D position, TimeBoxPrims* box, uint32_t remainingFrames) {
  if (box == nullptr) return;
  SetupSheetSprite152(&box->frame, position, Point2D{287.0f, 50.0f});
  LayText(&box->label,
          TextSpec{{position.x + 10.0f, position.y + 14.0f}, {22.0f, 22.0f}, 4, TEXT_ALIGN_LEFT, 132.0f, false},
          GetSystemText(kTimeBoxLabelRow));
  char clock[kBattleClockTextBytes];
  FormatBattleClock(remainingFrames, clock);
  const int32_t colour = BattleClockColour(remainingFrames, kClockColourTimeBox);
  LayText(&box->time,
          TextSpec{{position.x + 278.0f, position.y + 13.0f}, {16.0f, 22.0f}, colour, TEXT_ALIGN_RIGHT, 0.0f, true},
          clock);
}

void DrawSideBalanceGauge(Point2D position, CPrimSprt gauge[kBalanceGaugeSprites], int32_t side0Value,
                          int32_t side1Value) {
  // A share outside 0..100,000 would push the fill past the gauge's ends
  // and its texture past the fill record.
  const float da = static_cast<float>(ClampShare(side0Value)) / kBalanceScale;
  // Both shares are now fractions from 0 to 1, each measured against its own half of the gauge, so
  // they need not add up to 1.
  const float db = static_cast<float>(ClampShare(side1Value)) / kBalanceScale;
  SetSheetSprite(&gauge[kGaugeBase], WINDOW_SHEET_COMMON, kGaugeBaseRecord, position, 1.0f);
  gauge[1].SetHidden(true);
  gauge[3].SetHidden(true);

  CPrimSprt& fill = gauge[kGaugeFill];
  // Each half is 134 units wide. At x 915 with shares of 60,000 and 40,000 the fill starts at 915
  // + 0.4 * 134 = 968.6 and ends at 968.6 + 268 * 1.0 * 0.5 = 1102.6, reaching 80.4 left and 53.6
  // right of the centre at 1049.
  fill.x0 = position.x + (1.0f - da) * kBalanceGaugeWidth * 0.5f;
  fill.x1 = fill.x0 + kBalanceGaugeWidth * (da + db) * 0.5f;
  fill.y0 = position.y;
  fill.y1 = position.y + kBalanceGaugeHeight;
  const auto [record, context] = GetWindowSheetEntry(WINDOW_SHEET_COMMON, kGaugeFillRecord);
  const float x = record.x;
  const float y = record.y;
  const float w = record.width;
  const float h = record.height;
  const float tw = record.textureWidth;
  const float th = record.textureHeight;
  // A record without a texture size (a sheet not loaded) gives an empty
  // texture rectangle rather than a division by zero.
  fill.u0 = tw != 0.0f ? (x + w * ((1.0f - da) * 0.5f)) / tw : 0.0f;
  fill.u1 = tw != 0.0f ? (x + w * (1.0f - (1.0f - db) * 0.5f)) / tw : 0.0f;
  fill.v0 = th != 0.0f ? y / th : 0.0f;
  fill.v1 = th != 0.0f ? (y + h) / th : 0.0f;
  fill.texture = SheetTexture(context, record);
  fill.SetHidden(false);
}

void DrawSideStrengthBox(Point2D position, SideStrengthBoxPrims* box, const char* leftName, const char* rightName,
                         int32_t side0Value, int32_t side1Value) {
  if (box == nullptr) return;
  SetupSheetSprite152(&box->frame, position, Point2D{486.0f, 82.0f});
  SetSheetSprite(&box->centreMark, WINDOW_SHEET_MARK, kCentreMarkRecord, Point2D{position.x + 220.0f, position.y + 14.0f},
                 1.0f);

  const char* nameFormat = GetSystemText(kSideNameFormatRow);
  char name[128];
  // The address of the pointer serves as an array of one text, which matches the count of 1.
  FormatTextWithTexts(name, sizeof name, nameFormat, &leftName, 1);
  // The left name ends at 206 and the right one starts at 278, leaving 72 units between them for
  // the centre mark placed at 220.
  LayText(&box->leftName,
          TextSpec{{position.x + 206.0f, position.y + 14.0f}, {28.0f, 28.0f}, 3, TEXT_ALIGN_RIGHT, 196.0f, false},
          name);
  FormatTextWithTexts(name, sizeof name, nameFormat, &rightName, 1);
  LayText(&box->rightName,
          TextSpec{{position.x + 278.0f, position.y + 14.0f}, {28.0f, 28.0f}, 10, TEXT_ALIGN_LEFT, 196.0f, false},
          name);

  char number[16];
  // The numbers are printed as given while the gauge clamps its copy, so a value of 120,000 reads
  // 120000 beside a half that is simply full.
  FormatText(number, sizeof number, "%d", side0Value);
  LayText(&box->leftValue,
          TextSpec{{position.x + 109.0f, position.y + 48.0f}, {24.0f, 24.0f}, 1, TEXT_ALIGN_RIGHT, 0.0f, false},
          number);
  FormatText(number, sizeof number, "%d", side1Value);
  LayText(&box->rightValue,
          TextSpec{{position.x + 377.0f, position.y + 48.0f}, {24.0f, 24.0f}, 1, TEXT_ALIGN_LEFT, 0.0f, false},
          number);

  // The gauge runs from 109 to 109 + 268 = 377, the very points where the left value ends and the
  // right value begins; changing its width means moving the values too.
  DrawSideBalanceGauge(Point2D{position.x + 109.0f, position.y + 55.0f}, box->gauge, side0Value, side1Value);
}
