/*
 * Draws a table of three resource columns and three amount rows at the window's current position.
 * DrawContents sets up every primitive again from x, y and the income and expense triples on each
 * call, so new values show at the next draw without any refresh step. Balances are worked out
 * while drawing and are not stored.
 */
#include "game/realm/screens/dominy_income_and_expenditure.h"

#include "engine/core/format_text.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kLayer = 0;
// The realm's first icon sheet: funds pictograms 12, 11, 10 for the words
// 0, 2, 1.
constexpr int32_t kFundsIcons[kIncomeColumns] = {12, 11, 10};
// The common sheet's thin bar, stretched into the separators and dividers.
constexpr int32_t kBarRecord = 143;
// In row order: income, expenditure, balance. kRowY and the rows of the values array use the same
// order, so the three must change together.
constexpr int32_t kRowTexts[kIncomeRows] = {956, 957, 969};
constexpr float kRowY[kIncomeRows] = {58.0f, 94.0f, 132.0f};
constexpr float kDividerX[kIncomeColumns] = {76.0f, 190.0f, 304.0f};
// Four bands for three rows, because band 0 holds the pictograms and bands 1 to 3 hold the rows;
// the label at y 58, for example, lies in the band from 53 to 85.
constexpr float kBandY[kIncomeBands] = {19.0f, 53.0f, 87.0f, 125.0f};
constexpr float kBandHeight[kIncomeBands] = {32.0f, 32.0f, 32.0f, 36.0f};
constexpr float kPictogramX[kIncomeColumns] = {122.0f, 236.0f, 350.0f};
// Right edges, since the numbers are right-aligned: 186 ends 4 short of the next divider at 190.
constexpr float kValueX[kIncomeColumns] = {186.0f, 300.0f, 414.0f};
constexpr int32_t kIncomeStyle = 3;
constexpr int32_t kExpenseStyle = 10;

void PutBar(CPrimSprt* bar, float x, float y, float width, float height) {
  SetSheetSprite(bar, WINDOW_SHEET_COMMON, kBarRecord, Point2D{x, y}, 1.0f);
  // The far corner is written after the sprite set-up, so the bar takes the requested size instead
  // of the record's own.
  bar->x1 = x + width;
  bar->y1 = y + height;
  PushDrawEntry(bar, bar + 1, kLayer);
}

void PutValue(CPrimFont* font, float x, float y, int32_t style, const char* format, int32_t value) {
  char text[32];
  FormatText(text, sizeof text, format, value);
  QueueFontText(font, x, y, 22.0f, style, TEXT_ALIGN_RIGHT, text, 0.0f);
}

}  // namespace

int32_t IncomeBalanceStyle(int32_t balance) {
  // A surplus shares the style of the income row and a deficit that of the expenditure row.
  if (balance == 0) return 1;
  return balance > 0 ? kIncomeStyle : kExpenseStyle;
}

void CDominyIncomeAndExpenditure::DrawContents() {
  SetupSheetSprite141(&frame, Point2D{x, y}, Point2D{434.0f, 178.0f});
  PushDrawEntry(&frame, &frame + 1, kLayer);
  SetupSheetSprite142(&plate, Point2D{x + 16.0f, y + 16.0f}, Point2D{402.0f, 105.0f});
  PushDrawEntry(&plate, &plate + 1, kLayer);
  // Starts at 1 because separators lie only between bands. Each one ends where its band begins:
  // for band 1 it covers y 51 to 53, directly below band 0, which ends at 51.
  for (int32_t band = 1; band < kIncomeBands; ++band) {
    PutBar(&separators[band - 1], x + 20.0f, y + kBandY[band] - 2.0f, 394.0f, 2.0f);
  }
  for (int32_t band = 0; band < kIncomeBands; ++band) {
    for (int32_t column = 0; column < kIncomeColumns; ++column) {
      PutBar(&dividers[band * kIncomeColumns + column], x + kDividerX[column], y + kBandY[band], 8.0f,
             kBandHeight[band]);
    }
  }
  for (int32_t row = 0; row < kIncomeRows; ++row) {
    QueueFontText(&rowLabels[row], x + 24.0f, y + kRowY[row], 22.0f, 2, TEXT_ALIGN_LEFT, GetSystemText(kRowTexts[row]),
                  0.0f);
  }
  for (int32_t column = 0; column < kIncomeColumns; ++column) {
    SetSheetSprite(&pictograms[column], WINDOW_SHEET_COMMON, kFundsIcons[column],
                   Point2D{x + kPictogramX[column], y + 22.0f}, 1.0f);
    PushDrawEntry(&pictograms[column], &pictograms[column] + 1, kLayer);
    const float vx = x + kValueX[column];
    // An empty income or expenditure cell stays blank; the balance always
    // shows.
    if (income[column] != 0) PutValue(&values[column], vx, y + kRowY[0], kIncomeStyle, "%d", income[column]);
    // Expenses are held as positive amounts and the minus comes from the format, so 500 is shown
    // as -500.
    if (expense[column] != 0) {
      PutValue(&values[kIncomeColumns + column], vx, y + kRowY[1], kExpenseStyle, "-%d", expense[column]);
    }
    // Income 1200 and expense 1500 give -300 in style 10; here the sign comes from the number
    // itself.
    const int32_t balance = income[column] - expense[column];
    PutValue(&values[2 * kIncomeColumns + column], vx, y + kRowY[2], IncomeBalanceStyle(balance), "%d", balance);
  }
}
