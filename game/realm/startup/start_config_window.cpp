/*
 * Runs a two-page settings window whose input methods edit plain value indexes and whose
 * DrawContents rebuilds the visible primitives from them. The `page` member picks which row
 * cursor, value table and text table a method works on. Deciding on the last row of a page stores
 * the choice in the start record and then calls the owner back; cancelling calls back without
 * storing anything. The scenario id has to be in place before OnActivate, which derives the hero
 * and edit flags from it, while the row rules read the id directly.
 */
#include "game/realm/startup/start_config_window.h"

// Sections: the row rules, defaults and activation, input, the step,
// drawing.

#include <algorithm>

#include "game/app/frame.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/startup/scenario_data.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kBlinkPeriod = 60;
constexpr int32_t kHelpOwnerStartRow = 8;
constexpr int32_t kHelpOwnerRow = 1;
constexpr int32_t kLastNormalRow = 4;
constexpr int32_t kLastEditRow = 1;
constexpr int32_t kLastHeroRow = 7;
constexpr int32_t kHeroSkippedRow = 4;
constexpr int32_t kBonusRows = 7;

// Each count equals the number of texts that are not -1 in the same row of kOptionValueTexts, so
// Change never picks a value without a text. A new value needs both tables changed. Row 0 counts
// the difficulties, and the 0 of the start row makes Change refuse it.
constexpr int32_t kOptionValueCounts[kConfigRows] = {5, 2, 3, 3, 3, 2, 2, 3, 0};
// The counts also match the cost tables of the start record: two values for rows 0..3, four for
// rows 4 and 5.
constexpr int32_t kBonusValueCounts[kBonusRows] = {2, 2, 2, 2, 4, 4, 0};

// Texts: the page titles and captions, the row labels and the value texts
// of each row (value 0 first, -1 past the row's values).
constexpr int32_t kOptionTitleText = 820;
constexpr int32_t kOptionCaptionText = 823;
constexpr int32_t kHeroCaptionText = 810;
constexpr int32_t kBonusTitleText = 985;
constexpr int32_t kBonusCaptionText = 986;
constexpr int32_t kOptionLabelTexts[kConfigRows] = {103, 821, 824, 825, 826, 811, 812, 813, 816};
constexpr int32_t kBonusLabelTexts[kBonusRows] = {987, 988, 989, 990, 991, 992, 816};
// The column is the stored value, so the same text can mean different values: 840 is value 1 in
// rows 2..4 but value 2 in row 7.
constexpr int32_t kOptionValueTexts[kConfigRows][kConfigMaxValues] = {
    {14, 15, 16, 17, 18},   {401, 402, -1, -1, -1}, {70, 840, 402, -1, -1}, {70, 840, 402, -1, -1},
    {70, 840, 402, -1, -1}, {70, 402, -1, -1, -1},  {70, 402, -1, -1, -1},  {70, 402, 840, -1, -1},
    {-1, -1, -1, -1, -1},
};
constexpr int32_t kBonusValueTexts[kBonusRows][kConfigMaxValues] = {
    {402, 401, -1, -1, -1},   {402, 401, -1, -1, -1},   {402, 401, -1, -1, -1}, {402, 401, -1, -1, -1},
    {402, 993, 994, 995, -1}, {402, 996, 997, 998, -1}, {-1, -1, -1, -1, -1},
};

// Layout.
constexpr float kLayoutWidth = 1280.0f;
constexpr float kLayoutHeight = 720.0f;
constexpr float kWidth = 760.0f;
constexpr float kHeight = 480.0f;
constexpr float kTitleY = 24.0f;
constexpr float kCaptionY = 64.0f;
constexpr float kTitleGlyph = 26.0f;
constexpr float kRowGlyph = 22.0f;
constexpr float kRowTop = 110.0f;
constexpr float kRowStep = 36.0f;
constexpr float kLabelX = 40.0f;
constexpr float kValueX = 260.0f;
constexpr float kValueStep = 148.0f;
constexpr int32_t kColourCurrent = 0;
constexpr int32_t kColourRow = 4;
constexpr int32_t kColourValue = 6;

bool IsHero(int32_t scenario) { return scenario == kHeroScenario; }

// Also unhides the primitive, which DrawContents relies on after hiding every row.
void LayOut(CPrimFont* font, float x, float y, float glyph, int32_t colour, const char* text) {
  TextLayoutContext context{};
  SetTextStyle(&context, TextPoint{x, y}, TextPoint{glyph, glyph}, colour, 0, 0);
  context.alignment = TEXT_ALIGN_LEFT;
  font->SetString(&context, text != nullptr ? text : "", false, 0.0f);
  font->SetHidden(false);
}

void ShowUnaffordable() { OpenFrameMessage(GetSystemText(kUnaffordableText), 0, 0, nullptr); }

}  // namespace

// -------------------------------------------------------------- the row rules

int32_t LastOptionRow(int32_t scenario) {
  if (scenario == kEditScenario) return kLastEditRow;
  return IsHero(scenario) ? kLastHeroRow : kLastNormalRow;
}

bool IsOptionRowShown(int32_t row, int32_t scenario) {
  if (row == kConfigStartRow) return true;
  if (row < 0 || row > LastOptionRow(scenario)) return false;
  return !(IsHero(scenario) && row == kHeroSkippedRow);
}

// Keeps the cursor on shown rows. In the hero scenario going down from 3 gives 5, from 7 gives 8
// and from 8 gives 0; in the edit scenario 1 gives 8, and up from 8 gives 1 again.
int32_t StepOptionRow(int32_t row, int32_t scenario, bool down) {
  const int32_t last = LastOptionRow(scenario);
  if (down) {
    // Tested before the plain step, because the last option row and the start row are not
    // neighbours in most scenarios: a normal game jumps from 4 to 8 over the hidden rows 5..7.
    if (row == last) return kConfigStartRow;
    if (row >= kConfigStartRow) return 0;
    if (IsHero(scenario) && row == kHeroSkippedRow - 1) return kHeroSkippedRow + 1;
    return row + 1;
  }
  if (row >= kConfigStartRow) return last;
  if (row <= 0) return kConfigStartRow;
  if (IsHero(scenario) && row == kHeroSkippedRow + 1) return kHeroSkippedRow - 1;
  return row - 1;
}

// A row outside the table gives 0, which callers treat as a row without values.
int32_t OptionValueCount(int32_t row) { return row >= 0 && row < kConfigRows ? kOptionValueCounts[row] : 0; }
int32_t BonusValueCount(int32_t row) { return row >= 0 && row < kBonusRows ? kBonusValueCounts[row] : 0; }

// ------------------------------------------------------- defaults and activation

void CDominyStartGameConfigWindow::Defaults() {
  page = 0;
  bonusRow = 0;
  optionRow = 0;
  decidedRow = kConfigUndecided;
  difficulty = 2;
  std::fill(std::begin(options), std::end(options), 0);
  std::fill(std::begin(bonuses), std::end(bonuses), 0);
  heroFlag = 0;
  editFlag = 0;
  pointsShown = 0;
  blink = 0;
  // Comes after the option row is reset, since the help owner is chosen from that row.
  UpdateHelpOwner();
}

void CDominyStartGameConfigWindow::SetUp() {
  // Centred in the 1280 x 720 layout space.
  x = (kLayoutWidth - kWidth) / 2.0f;
  // With the sizes above the corner is at (260, 120).
  y = (kLayoutHeight - kHeight) / 2.0f;
  width = kWidth;
  height = kHeight;
  Defaults();
}

// Defaults has to run first because it clears both flags; it leaves scenarioId alone, so the flags
// can then be taken from it.
void CDominyStartGameConfigWindow::OnActivate() {
  Defaults();
  heroFlag = IsHero(scenarioId) ? 1 : 0;
  editFlag = scenarioId == kEditScenario ? 1 : 0;
}

StartConfigChoice CDominyStartGameConfigWindow::Choice() const {
  StartConfigChoice choice;
  choice.difficulty = difficulty;
  // Index 0 goes along but stays 0, because Change sends row 0 to the difficulty instead.
  std::copy(std::begin(options), std::end(options), std::begin(choice.options));
  std::copy(std::begin(bonuses), std::end(bonuses), std::begin(choice.bonuses));
  return choice;
}

int32_t CDominyStartGameConfigWindow::PrivilegePoints() {
  const GameProgressData* data = GetGameProgressData();
  if (data == nullptr) return 0;
  // The count is capped before it is cast to int32_t.
  return static_cast<int32_t>(std::min(data->copies[0].count999999, kProgressCountMax));
}

void CDominyStartGameConfigWindow::UpdateHelpOwner() {
  GetUiServices().setCurrentMessageOwner(optionRow == kConfigStartRow ? kHelpOwnerStartRow : kHelpOwnerRow, false);
}

// The callback gets only the owner pointer, so decidedRow must be set before this call for the
// owner to read the outcome.
void CDominyStartGameConfigWindow::Report() {
  if (onResult != nullptr) onResult(owner);
}

// ----------------------------------------------------------------------- input

bool CDominyStartGameConfigWindow::OnDecide() {
  // On the bonus page only the confirm row decides, and only when the points cover the bonuses. A
  // refusal shows the message and returns true with decidedRow still undecided. The options page
  // needs no cost test: OnPrevCategory does not leave the bonus page with an unaffordable set, and
  // Defaults zeroes the bonuses.
  if (page == 1) {
    if (bonusRow != kBonusConfirmRow) return false;
    if (!IsBonusAffordable(bonuses, PrivilegePoints())) {
      ShowUnaffordable();
      return true;
    }
  } else if (optionRow != kConfigStartRow) {
    return false;
  }
  // The record is written before the report, so the owner's callback already finds the new choices
  // in it.
  WriteStartRecord(Choice());
  decidedRow = kConfigDecided;
  Report();
  return true;
}

bool CDominyStartGameConfigWindow::OnCancel() {
  decidedRow = kConfigUndecided;
  Report();
  return true;
}

bool CDominyStartGameConfigWindow::Move(bool down, bool) {
  if (page == 1) {
    // Adding 6 modulo 7 is one step up without a negative remainder: row 3 gives 9 % 7 = 2, and
    // row 0 gives 6. The fresh flag is ignored, so a held button wraps too.
    bonusRow = (bonusRow + (down ? 1 : kBonusRows - 1)) % kBonusRows;
  } else {
    optionRow = StepOptionRow(optionRow, scenarioId, down);
    UpdateHelpOwner();
  }
  // Restarts the blink so that its phase begins anew on the row just reached.
  blink = 0;
  return true;
}

bool CDominyStartGameConfigWindow::Change(int32_t delta, bool) {
  if (page == 1) {
    const int32_t count = BonusValueCount(bonusRow);
    // Besides avoiding a division by zero, this keeps the confirm row, index 6, from reaching past
    // the six bonuses.
    if (count == 0) return false;
    // The remainder of a negative number is negative in C++, hence the second step: value 0 with
    // delta -1 and count 4 gives -1, then 3, then 3.
    bonuses[bonusRow] = ((bonuses[bonusRow] + delta) % count + count) % count;
    return true;
  }
  const int32_t count = OptionValueCount(optionRow);
  if (count == 0) return false;
  // Row 0 edits the difficulty; rows 1..7 edit the option of the same index. The start row has
  // already returned, as options has no index 8.
  int32_t& value = optionRow == 0 ? difficulty : options[optionRow];
  value = ((value + delta) % count + count) % count;
  return true;
}

bool CDominyStartGameConfigWindow::OnPrevCategory(bool) {
  if (page != 1) return false;
  // Leaving is refused while the bonuses cost too much, which lets the options page confirm
  // without asking again. The refusal still returns true.
  if (!IsBonusAffordable(bonuses, PrivilegePoints())) {
    ShowUnaffordable();
    return true;
  }
  page = 0;
  return true;
}

bool CDominyStartGameConfigWindow::OnNextCategory(bool) {
  if (page != 0) return false;
  page = 1;
  return true;
}

// Only moves the cursor; the choice still has to be decided from there. When the cursor is already
// on that row nothing changes and the result is false.
bool CDominyStartGameConfigWindow::OnPadBit3() {
  if (page == 1) {
    if (bonusRow == kBonusConfirmRow) return false;
    bonusRow = kBonusConfirmRow;
  } else {
    if (optionRow == kConfigStartRow) return false;
    optionRow = kConfigStartRow;
  }
  UpdateHelpOwner();
  blink = 0;
  return true;
}

// -------------------------------------------------------------------- the step

void CDominyStartGameConfigWindow::OnUpdate() {
  const int32_t ticks = GetStepTicks();
  // The remainder carries over surplus ticks: 59 plus 2 gives 1, not 0.
  blink = (blink + ticks) % kBlinkPeriod;
  secondBlink = (secondBlink + ticks) % kBlinkPeriod;
  UpdateHelpOwner();
  pointsShown = PrivilegePoints();
}

// --------------------------------------------------------------------- drawing

void CDominyStartGameConfigWindow::DrawContents() {
  Prims& p = prims_;
  SetupSheetSprite141(&p.frame, Point2D{x, y}, Point2D{kWidth, kHeight});
  const bool bonusPage = page == 1;
  LayOut(&p.title, x + kLabelX, y + kTitleY, kTitleGlyph, kColourCurrent,
         GetSystemText(bonusPage ? kBonusTitleText : kOptionTitleText));
  // The bonus page has its own caption whatever the scenario; the hero flag matters on the options
  // page only.
  const int32_t caption = bonusPage ? kBonusCaptionText : (heroFlag != 0 ? kHeroCaptionText : kOptionCaptionText);
  // The edit scenario's options page has no caption.
  const char* captionText = editFlag != 0 && !bonusPage ? "" : GetSystemText(caption);
  LayOut(&p.caption, x + kLabelX, y + kCaptionY, kRowGlyph, kColourRow, captionText);
  float rowY = y + kRowTop;
  for (int32_t row = 0; row < kConfigRows; ++row) {
    const bool shown = bonusPage ? row < kBonusRows : IsOptionRowShown(row, scenarioId);
    // Hidden first because the primitives keep their state between draws: after a page change,
    // rows 7 and 8 of the options page would otherwise stay visible on the bonus page.
    p.labels[row].SetHidden(true);
    for (CPrimFont& value : p.values[row]) value.SetHidden(true);
    // Skipping before rowY advances packs the shown rows without gaps. In the hero scenario row 5
    // takes the fifth place, at y + 110 + 4 * 36 = y + 254. It also keeps rows 7 and 8 out of the
    // seven-row bonus tables.
    if (!shown) continue;
    const bool current = bonusPage ? row == bonusRow : row == optionRow;
    const int32_t label = bonusPage ? kBonusLabelTexts[row] : kOptionLabelTexts[row];
    LayOut(&p.labels[row], x + kLabelX, rowY, kRowGlyph, current ? kColourCurrent : kColourRow, GetSystemText(label));
    // The start and confirm rows have no value.
    int32_t chosen = -1;
    // The bound leaves chosen at -1 on the confirm row, which lies just past the bonuses.
    if (bonusPage && row < kStartBonuses) chosen = bonuses[row];
    if (!bonusPage && row < kStartOptions) chosen = row == 0 ? difficulty : options[row];
    for (int32_t v = 0; v < kConfigMaxValues; ++v) {
      const int32_t text = bonusPage ? kBonusValueTexts[row][v] : kOptionValueTexts[row][v];
      if (text < 0) continue;
      LayOut(&p.values[row][v], x + kValueX + kValueStep * static_cast<float>(v), rowY, kRowGlyph,
             v == chosen ? kColourCurrent : kColourValue, GetSystemText(text));
    }
    rowY += kRowStep;
  }
  // One entry spans from the frame to the end of Prims, so the frame must stay its first member.
  if (!Is2DDrawListFull()) PushDrawEntry(&p.frame, &p + 1, kDrawLayerAll);
}
