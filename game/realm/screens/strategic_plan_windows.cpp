/*
 * Lets the player share a fixed pool of points among categories and stores the result as levels in
 * the player's record. The list window changes its allocation on left and right and reports codes
 * to the control, which either moves the description to the cursor's row or starts the commit. A
 * plan that uses the whole pool is stored at once, while a partial one is stored only after a yes
 * to a question. The summary window shares no state with the others: it reads the levels back from
 * the record and turns them into points again.
 */
#include "game/realm/screens/strategic_plan_windows.h"

// Sections: the plan, the allocation list, the description, the control,
// the summary.

#include "engine/core/format_text.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kOpenPlain = 0;
constexpr int32_t kClosePlain = 13;
constexpr int32_t kAnswerYes = 2;
constexpr int32_t kHelpOwner = 13;
constexpr int32_t kFullLevel = 10;

// Texts.
constexpr int32_t kHelpTextRow = 3394;
constexpr int32_t kCategoryHeadRow = 772;
constexpr int32_t kPointsHeadRow = 773;
// Names and descriptions are found by adding the category index, so both blocks of text must keep
// the category order: category 2 uses rows 3053 and 3058. The name block has room for five, as
// index 5 would already reach row 3056.
constexpr int32_t kFirstCategoryRow = 3051;
constexpr int32_t kFirstDescriptionRow = 3056;
constexpr int32_t kPartialPlanRow = 2227;
constexpr float kListGlyph = 24.0f;
constexpr float kSummaryGlyph = 22.0f;
constexpr float kDescriptionLineSpacing = 6.0f;
// The frame's width less its two insets.
constexpr float kDescriptionWidth = 516.0f - 32.0f;
constexpr int32_t kDescriptionShadowColour = 14;

// Sprites of the common sheet.
constexpr int32_t kLeftArrowSprite = 10;
constexpr int32_t kRightArrowSprite = 11;
constexpr int32_t kSeparatorRecord = 143;

bool IsCategory(int32_t c) { return c >= 0 && c < kStrategicPlanCategories; }

// A plain function, because the event handler is called with a void pointer. The pointer must be
// the control that SetUp stored as eventTarget, or the cast is invalid.
void OnDecisionCode(void* control, int32_t code) {
  if (control != nullptr) static_cast<CDominyStrategicPlanCtrlWindow*>(control)->OnStrategicPlanDecided(code);
}

void OnConfirmAnswered(void* control) {
  if (control != nullptr) static_cast<CDominyStrategicPlanCtrlWindow*>(control)->OnStrategicPlanConfirmed();
}

}  // namespace

// ------------------------------------------------------------------ the plan ---

int32_t StrategicPlanLevel(int32_t points) {
  // Values outside the pool give level 0 instead of being clamped, so a count above the pool does
  // not pass for a full one.
  if (points < 0 || points > kStrategicPlanPoints) return 0;
  // Each point is worth three levels, except that the whole pool in one category gives 10. A
  // partial share of 2 points gives 6.
  return points == kStrategicPlanPoints ? kFullLevel : points * 3;
}

void CommitStrategicPlan(const int32_t* allocation) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || allocation == nullptr) return;
  // Categories with no points are written too, as level 0, so nothing of an earlier plan stays in
  // the record.
  for (int32_t c = 0; c < kStrategicPlanCategories; ++c) {
    SetResourceByte(player, c, static_cast<uint8_t>(StrategicPlanLevel(allocation[c])));
  }
  SetResourceCount(player, kStrategicPlanTerm);
}

// ------------------------------------------------------- the allocation list ---

CDominyStrategicPlanDecisionWindow::~CDominyStrategicPlanDecisionWindow() {
  for (StrategicPlanRowPrims& row : prims.rows) {
    for (CPrimSprt& arrow : row.arrows) arrow.Reset();
    row.value.Reset();
    row.name.Reset();
    for (CPrimStretch9& frame : row.frames) frame.Reset();
  }
  for (CPrimFont& text : prims.headerTexts) text.Reset();
  prims.header.Reset();
}

// Starts an empty plan. total is kept as the running sum of allocation, so the two must be cleared
// together; OnRight and OnLeft then change them in step. rowCount must be set before the cursor
// moves, since with 0 rows OnUp would take the cursor from 0 to -1.
void CDominyStrategicPlanDecisionWindow::ResetAllocation() {
  total = 0;
  for (int32_t& points : allocation) points = 0;
  cursor = 0;
  rowCount = kStrategicPlanCategories;
  blink = 0;
}

bool CDominyStrategicPlanDecisionWindow::OnUp(bool fresh) {
  if (!fresh) return false;
  // Wraps at the top: with four rows, row 0 goes to row 3.
  cursor = cursor > 0 ? cursor - 1 : rowCount - 1;
  return true;
}

bool CDominyStrategicPlanDecisionWindow::OnDown(bool fresh) {
  if (!fresh) return false;
  cursor = cursor < rowCount - 1 ? cursor + 1 : 0;
  return true;
}

bool CDominyStrategicPlanDecisionWindow::OnRight(bool fresh) {
  // The limit is on the sum and not on the row, so one category may take the whole pool. Returning
  // false leaves both counters untouched.
  if (!fresh || !IsCategory(cursor) || total >= kStrategicPlanPoints) return false;
  ++allocation[cursor];
  ++total;
  return true;
}

bool CDominyStrategicPlanDecisionWindow::OnLeft(bool fresh) {
  // Stopping each row at 0 also keeps total from going negative, because total is the sum of the
  // rows.
  if (!fresh || !IsCategory(cursor) || allocation[cursor] <= 0) return false;
  --allocation[cursor];
  --total;
  return true;
}

void CDominyStrategicPlanDecisionWindow::DrawContents() {
  // The step is smaller than the 52 high row frame, so neighbouring frames overlap by 14. Row 2
  // has its frame at y + 111.
  constexpr float kRowStep = 38.0f;
  StrategicPlanDecisionPrims* p = &prims;
  SetupSheetSprite152(&p->header, Point2D{x + 5.0f, y}, Point2D{304.0f, 36.0f});
  LayFontText(&p->headerTexts[0], x + 39.0f, y + 6.0f, kListGlyph, 4, TEXT_ALIGN_LEFT,
              GetSystemText(kCategoryHeadRow));
  LayFontText(&p->headerTexts[1], x + 187.0f, y + 6.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, GetSystemText(kPointsHeadRow));
  // The arrows pulse over the blink's second half-second.
  const float pulse = static_cast<float>(blink < 30 ? blink : 60 - blink) / 30.0f;
  for (int32_t k = 0; k < kStrategicPlanCategories; ++k) {
    StrategicPlanRowPrims& row = p->rows[k];
    const float step = kRowStep * static_cast<float>(k);
    const bool onCursor = k == cursor;
    DrawBlinkRowFrame(row.frames, blink, Point2D{x, y + 35.0f + step}, Point2D{314.0f, 52.0f}, onCursor);
    LayFontText(&row.name, x + 39.0f, y + 49.0f + step, kListGlyph, onCursor ? 0 : 4, TEXT_ALIGN_LEFT,
                GetSystemText(kFirstCategoryRow + k));
    char value[32];
    FormatText(value, sizeof value, "%w", allocation[k]);
    LayFontText(&row.value, x + 223.0f, y + 49.0f + step, kListGlyph, onCursor ? 0 : 4, TEXT_ALIGN_CENTRE, value);
    const int32_t sprites[2] = {kLeftArrowSprite, kRightArrowSprite};
    const float arrowX[2] = {179.0f, 268.0f};
    for (int32_t i = 0; i < 2; ++i) {
      CPrimSprt* arrow = &row.arrows[i];
      // The primitives live on between draws and the whole struct is queued below, so the arrows
      // of a row the cursor has left must be hidden explicitly.
      if (!onCursor) {
        arrow->SetHidden(true);
        continue;
      }
      // The arrows grow with the pulse, which rises until blink 30 and falls again until 60: blink
      // 15 and blink 45 both give scale 1.05, blink 30 gives 1.1.
      SetSheetSprite(arrow, WINDOW_SHEET_COMMON, sprites[i], Point2D{x + arrowX[i], y + 61.0f + step},
                     1.0f + 0.1f * pulse);
    }
  }
  // With the list full, the window is left out of this frame; the layout done above is simply
  // repeated at the next draw.
  if (!Is2DDrawListFull()) PushDrawEntry(p, p + 1, kDrawLayerAll);
}

// ----------------------------------------------------------- the description ---

CDominyStrategicPlanInfoWindow::~CDominyStrategicPlanInfoWindow() {
  text.Reset();
  frame.Reset();
}

void CDominyStrategicPlanInfoWindow::DrawContents() {
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{516.0f, 110.0f});
  // shownRow comes from the control, which copies the list's cursor into it. A value that is no
  // category leaves the frame empty.
  if (IsCategory(shownRow)) {
    // Several lines inside the frame, 6 apart, with the text's own colour
    // escapes.
    TextLayoutContext context{};
    SetTextStyle(&context, TextPoint{x + 16.0f, y + 16.0f}, TextPoint{kSummaryGlyph, kSummaryGlyph}, 4, 0,
                 kDescriptionShadowColour);
    context.lineSpacing = kDescriptionLineSpacing;
    context.widthLimit = kDescriptionWidth;
    context.wrap = 1;
    text.SetString(&context, GetSystemText(kFirstDescriptionRow + shownRow), false, 0.0f);
    text.SetHidden(false);
  } else {
    // The text is queued in either case, so without this the last description would remain in the
    // frame.
    text.SetHidden(true);
  }
  if (!Is2DDrawListFull()) {
    PushDrawEntry(&frame, &frame + 1, kDrawLayerAll);
    PushDrawEntry(&text, &text + 1, kDrawLayerAll);
  }
}

// --------------------------------------------------------------- the control ---

CDominyStrategicPlanCtrlWindow::~CDominyStrategicPlanCtrlWindow() {
  // A question still open must not answer into a freed control.
  GetUiServices().dropFrameMessageCallbacks(this);
}

void CDominyStrategicPlanCtrlWindow::SetUp() {
  decisionWindow.SetUp();
  infoWindow.SetUp();
  PlaceDominyWindow(&decisionWindow, 483.0f, 225.0f);
  decisionWindow.eventTarget = this;
  decisionWindow.eventHandler = &OnDecisionCode;
  // The IsChild tests let SetUp run again without adding a window twice.
  if (!IsChild(&decisionWindow)) AddChild(&decisionWindow);
  // Input goes to the list alone; the help and description windows only display.
  SetInputChild(&decisionWindow);
  helpWindow.SetUp();
  PlaceDominyWindow(&helpWindow, 88.0f, 599.0f);
  if (!IsChild(&helpWindow)) AddChild(&helpWindow);
  PlaceDominyWindow(&infoWindow, 382.0f, 445.0f);
  if (!IsChild(&infoWindow)) AddChild(&infoWindow);
  GetUiServices().setCurrentMessageOwner(kHelpOwner, true);
}

void CDominyStrategicPlanCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    decisionWindow.Deactivate(kClosePlain);
    infoWindow.Deactivate(kClosePlain);
    helpWindow.Deactivate(kClosePlain);
    return;
  }
  decisionWindow.Activate(kOpenPlain);
  infoWindow.Activate(kOpenPlain);
  // Set ahead of Activate, so the help window already has its text when it opens.
  helpWindow.text = GetSystemText(kHelpTextRow);
  helpWindow.Activate(kOpenPlain);
}

// Takes the list's codes. Any code other than decide is treated as a possible cursor move and only
// refreshes the description.
void CDominyStrategicPlanCtrlWindow::OnStrategicPlanDecided(int32_t code) {
  if (code != kCodeDecide) {
    infoWindow.shownRow = decisionWindow.cursor;
    return;
  }
  if (decisionWindow.total >= kStrategicPlanPoints) {
    Store();
    return;
  }
  const UiServices& ui = GetUiServices();
  // The callback is registered only if the question really opened. Otherwise nothing is stored,
  // and the allocation stays as the player left it.
  if (ui.openFrameQuestion(GetSystemText(kPartialPlanRow), 1, 0)) ui.setFrameMessageCallback(this, &OnConfirmAnswered);
}

void CDominyStrategicPlanCtrlWindow::OnStrategicPlanConfirmed() {
  // Any other answer keeps the allocation, so the player can go on sharing out points.
  if (GetUiServices().frameMessageAnswer() == kAnswerYes) Store();
}

// The order matters: the record is written before the listener is called, so a listener that reads
// the player's levels finds the new plan.
void CDominyStrategicPlanCtrlWindow::Store() {
  CommitStrategicPlan(decisionWindow.allocation);
  acceptListener.Call();
  GetUiServices().releaseCurrentMessage(true);
}

// --------------------------------------------------------------- the summary ---

void ReleaseStrategicPlanConfirmPrims(StrategicPlanConfirmPrims* prims) {
  for (CPrimFont& text : prims->texts) text.Reset();
  for (CPrimSprt& separator : prims->separators) separator.Reset();
  for (CPrimStretch9& frame : prims->frames) frame.Reset();
}

CDominyStrategicPlanConfirmWindow::~CDominyStrategicPlanConfirmWindow() { ReleaseStrategicPlanConfirmPrims(&prims); }

void CDominyStrategicPlanConfirmWindow::SetUp() {
  width = 504.0f;
  height = 170.0f;
  PlaceDominyWindow(this, x, y);
  for (int32_t& value : shown) value = 0;
}

void CDominyStrategicPlanConfirmWindow::DrawContents() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  // Undoes the factor of StrategicPlanLevel by integer division: level 6 shows as 2, and the full
  // level 10 as 3 with the remainder dropped. Reading at every draw makes a new commit show
  // without any notice to this window.
  for (int32_t c = 0; c < kStrategicPlanCategories; ++c) shown[c] = GetResourceByte(player, c) / 3;
  StrategicPlanConfirmPrims* p = &prims;
  SetupSheetSprite141(&p->frames[0], Point2D{x, y}, Point2D{192.0f, 208.0f});
  SetupSheetSprite142(&p->frames[1], Point2D{x + 16.0f, y + 47.0f}, Point2D{160.0f, 145.0f});
  // The bars follow the 36 step of the rows, each 9 above the next row's text: rows start at 55,
  // 91, 127 and 163, bars at 82, 118 and 154.
  constexpr float kSeparatorY[3] = {82.0f, 118.0f, 154.0f};
  for (int32_t i = 0; i < 3; ++i) {
    CPrimSprt* bar = &p->separators[i];
    SetSheetSprite(bar, WINDOW_SHEET_COMMON, kSeparatorRecord, Point2D{x + 21.0f, y + kSeparatorY[i]}, 1.0f);
    // The far corner is overwritten to stretch the sprite into a bar 152 by 4. This has to follow
    // SetSheetSprite, which places the sprite the corner is measured from.
    bar->x1 = bar->x0 + 152.0f;
    bar->y1 = bar->y0 + 4.0f;
  }
  LayFontText(&p->texts[0], x + 23.0f, y + 18.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, GetSystemText(kCategoryHeadRow));
  LayFontText(&p->texts[1], x + 93.0f, y + 18.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, GetSystemText(kPointsHeadRow));
  for (int32_t c = 0; c < kStrategicPlanCategories; ++c) {
    const float rowY = y + 55.0f + 36.0f * static_cast<float>(c);
    // Texts 0 and 1 are the headings, so category c takes 2 + 2c for its name and 3 + 2c for its
    // value; category 1 uses 4 and 5. The texts array must grow with the number of categories.
    LayFontText(&p->texts[2 + 2 * c], x + 23.0f, rowY, kSummaryGlyph, 4, TEXT_ALIGN_LEFT,
                GetSystemText(kFirstCategoryRow + c));
    char value[32];
    FormatText(value, sizeof value, "%d", shown[c]);
    LayFontText(&p->texts[3 + 2 * c], x + 147.0f, rowY, kSummaryGlyph, 4, TEXT_ALIGN_RIGHT, value);
  }
  if (!Is2DDrawListFull()) PushDrawEntry(p, p + 1, kDrawLayerAll);
}
