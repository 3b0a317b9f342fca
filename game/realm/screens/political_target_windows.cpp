/*
 * Offers the player a random set of political targets, lets him tick a few, stores them in his
 * player record and later shows how they stand. Opening the control empties the list, fills it
 * through DrawCandidates and gives it the input; a decision comes back through OnSelectCode to
 * OnPoliticalTargetsDecided, which pays the grants into the purse and writes the slots. The
 * summary and the evaluation never look at the list: each copies the record's slots when it is
 * activated, so the slots must be written before that. An id outside the target range, normally
 * -1, marks an empty row or slot throughout.
 */
#include "game/realm/screens/political_target_windows.h"

// Sections: the draw, the check list, the control, the summary, the
// evaluation.

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "engine/core/format_text.h"
#include "engine/core/shared_random.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record24.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/events/council_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/player_tasks.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"
#include "sound/managers/se_manager.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kOpenPlain = 0;
constexpr int32_t kClosePlain = 13;

// Stands in when the player has no ruler to judge by or the band is out of range; in the tables
// below it means 125 percent of the grants and 100 percent of the points.
constexpr int32_t kMiddleBand = 2;
constexpr int32_t kTopBand = 4;
// Positions 0..9 are also the flag numbers tested in a target's row.
constexpr int32_t kPositions = 10;
// This position draws uniformly and at 100 percent, without a ruler's band.
constexpr int32_t kPositionRuler = 1;
// Categories 0..3 have a level byte in the player record; any other category counts as level 0.
constexpr int32_t kPlanCategories = 4;
// Bound on each counter of a grant, on both sides of zero.
constexpr int32_t kPurseLimit = 999999;
// The ids fall into ranges that the decision stores differently: 0..5 use the slot's common values
// only, 6..8 also set byte D, 9..20 also set byte E. The summary picks its wording for a finished
// target by the first bound too.
constexpr int32_t kLastAmountTarget = 5;
constexpr int32_t kLastFirstCountTarget = 8;
constexpr int32_t kLastSecondCountTarget = 20;
// Picks after the fourth are always uniform.
constexpr int32_t kWeightedPicks = 4;

// Scales in percent by the ruler's band 0..4.
constexpr int32_t kGrantScales[kTopBand + 1] = {200, 150, 125, 100, 75};
constexpr int32_t kPointsScales[kTopBand + 1] = {150, 125, 100, 75, 50};

// Texts.
constexpr int32_t kHelpTextRow = 2639;
constexpr int32_t kTitleRow = 774;
constexpr int32_t kPointsHeadRow = 710;
constexpr int32_t kTotalRow = 122;
constexpr int32_t kConfirmPointsHeadRow = 713;
// Text row of target 0; target id has row 3018 + id, so the rows must stay in id order. Each is a
// format string that takes the target's amount.
constexpr int32_t kFirstDescriptionRow = 3018;
constexpr int32_t kStatePendingRow = 436;
constexpr int32_t kStateCountDoneRow = 780;
constexpr int32_t kStateAmountDoneRow = 781;
constexpr float kListGlyph = 24.0f;
constexpr float kPointsGlyph = 20.0f;
constexpr float kConfirmGlyph = 22.0f;

// Sprites of the common sheet.
constexpr int32_t kTickedSprite = 62;
constexpr int32_t kUntickedSprite = 61;
constexpr int32_t kSeparatorRecord = 143;

// Doubles as the test for an empty row or slot, since -1 fails it.
bool IsTargetId(int32_t id) { return id >= 0 && id < kPoliticalTargetIds; }
bool IsRow(int32_t row) { return row >= 0 && row < kPoliticalTargetRows; }
bool InPurseRange(int32_t value) { return value >= -kPurseLimit && value <= kPurseLimit; }

// A whole number of parameter units, never below 1: the rounding divides
// by it.
int64_t ParameterUnit(int32_t row) { return std::max<int64_t>(GetParameterAInt(row), 1); }

// For values of zero or more and a unit above zero: 101 in units of 100 gives 200, while 200 stays
// 200 and 0 stays 0.
int64_t RoundUpTo(int64_t value, int64_t unit) { return (value + unit - 1) / unit * unit; }

// The distance indexes the table, so it must not be negative; the caller passes an absolute
// difference. An exact match adds 30, a distance of 2 adds nothing, and 4 or more takes 30 away.
int32_t TierBonus(int32_t distance) {
  constexpr int32_t kBonuses[] = {30, 15, 0, -15};
  return distance < 4 ? kBonuses[distance] : -30;
}

// Level 0 adds 5, level 4 adds 25, and from level 5 on the bonus stays at 30.
int32_t CategoryBonus(int32_t level) { return level <= 4 ? 5 * (level + 1) : 30; }

// Plain function for the list's event slot. The cast holds because SetUp stores this control, and
// nothing else, as the event target.
void OnSelectCode(void* control, int32_t code) {
  if (control != nullptr)
    static_cast<CDominyPoliticalTargetSelectCtrlWindow*>(control)->OnPoliticalTargetsDecided(code);
}

// One target still open to the draw; in a uniform draw its weight stays 0 and is not read.
struct PoolEntry {
  int32_t id;
  int32_t weight;
};

// The draw's pool entry picked from `total` weight, the total lowered by
// the entry's weight.
int32_t PickWeighted(const PoolEntry* pool, int32_t size, int64_t* total) {
  // The total must be above zero, as it is the divisor. The first entry whose running sum passes r
  // wins: weights 30, 0, 50 with total 80 give entry 0 for r 0..29 and entry 2 for r 30..79, so an
  // entry of weight 0 is not reached.
  const int64_t r = static_cast<int64_t>(NextRandom()) % *total;
  int64_t end = 0;
  // The last entry is taken should the weights add up to less than the total.
  int32_t picked = size - 1;
  for (int32_t i = 0; i < size; ++i) {
    end += pool[i].weight;
    if (r < end) {
      picked = i;
      break;
    }
  }
  *total = pool[picked].weight < *total ? *total - pool[picked].weight : 0;
  // The entry is still in the pool here; the caller must take it out, or the lowered total no
  // longer matches the weights that are left.
  return picked;
}

}  // namespace

// ------------------------------------------------------------------ the draw ---

const WorkRecord24* GetPoliticalTargetDef(int32_t id) {
  const WorkRecord24Table* table = GetWorkRecord24Table();
  return GetWorkRecord24(table, id);
}

// The weighting measures this tier against the ruler's band; -1 means there is no row.
int32_t GetPoliticalTargetTier(const WorkRecord24* def) {
  return def != nullptr ? GetWorkRecord24Field(def, WORK_RECORD24_BYTE_A) : -1;
}

// The -1 for a missing row lies outside the categories that have a level.
int32_t GetPoliticalTargetCategory(const WorkRecord24* def) {
  return def != nullptr ? GetWorkRecord24Field(def, WORK_RECORD24_BYTE_B) : -1;
}

int32_t GetPoliticalTargetBaseWeight(const WorkRecord24* def) { return def != nullptr ? def->wordA : 0; }

CounterBlock GetPoliticalTargetGrantValues(const WorkRecord24* def) {
  // The row keeps the grants in counter order 0, 2, 1.
  if (def == nullptr) return CounterBlock{};
  return CounterBlock{def->values[0], def->values[2], def->values[1]};
}

// The position is checked before it serves as a flag number. An officer with a position outside
// 0..9 is offered nothing, which leaves the pool empty.
bool IsPoliticalTargetOffered(const WorkRecord24* def, int32_t position) {
  return def != nullptr && position >= 0 && position < kPositions && TestWorkRecord24Flag(def, position);
}

// Goes from the player's officer to his influence, to its ruler, and takes that ruler's value
// band. A missing record, a record without a person or an influence without a valid ruler gives
// the middle band.
int32_t GetPlayerRulerBand() {
  const int32_t officer = GetPlayerOfficerIndex();
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr || !OfficerHasPerson(record)) return kMiddleBand;
  const int32_t ruler = GetInfluenceRuler(GetOfficerInfluence(officer));
  return IsOfficer(ruler) ? GetOfficerValueBand(ruler) : kMiddleBand;
}

// Base weight plus the two bonuses, never below 0. With base 20, tier 3, band 1 and level 2 the
// distance is 2, so the weight is 20 + 0 + 15 = 35; with base 0, distance 4 and level 0 it would
// be -25 and becomes 0. A target of weight 0 can still come up in a uniform pick.
int32_t GetPoliticalTargetWeight(int32_t id, int32_t band) {
  const WorkRecord24* def = GetPoliticalTargetDef(id);
  if (def == nullptr) return 0;
  const int32_t category = GetPoliticalTargetCategory(def);
  const int32_t level =
      category >= 0 && category < kPlanCategories ? GetResourceByte(GetRealmPlayerRecord(), category) : 0;
  const int32_t distance = std::abs(GetPoliticalTargetTier(def) - band);
  const int32_t weight = GetPoliticalTargetBaseWeight(def) + TierBonus(distance) + CategoryBonus(level);
  return weight > 0 ? weight : 0;
}

// Scales in percent, rounds up to the unit and keeps the result between one unit and the cap. With
// a unit of 50 and a cap of 1000, 130 points at 75 percent become 97, then 100; 0 points still
// give 50.
int32_t ScalePoliticalTargetPoints(int32_t points, int32_t scale) {
  const int64_t unit = ParameterUnit(kParamTargetPointsUnit);
  const int64_t cap = GetParameterAInt(kParamTargetPointsCap);
  // std::clamp is undefined when its lower bound exceeds the upper one, so this case has to leave
  // first.
  if (unit > cap) return static_cast<int32_t>(cap);
  const int64_t scaled = std::max<int64_t>(int64_t{points} * scale / 100, 0);
  return static_cast<int32_t>(std::clamp(RoundUpTo(scaled, unit), unit, cap));
}

// ------------------------------------------------------------ the check list ---

CDominyPoliticalTargetSelectWindow::~CDominyPoliticalTargetSelectWindow() {
  for (CPrimFont& text : prims.footerTexts) text.Reset();
  prims.footer.Reset();
  for (PoliticalTargetRowPrims& row : prims.rows) {
    row.points.Reset();
    row.text.Reset();
    row.tick.Reset();
    for (CPrimStretch9& frame : row.frames) frame.Reset();
  }
  for (CPrimFont& text : prims.headerTexts) text.Reset();
  prims.header.Reset();
}

// Has to run before each draw: the draw writes only as many rows as it finds targets, and the rows
// after them must read as empty instead of keeping the previous set.
void CDominyPoliticalTargetSelectWindow::ResetCandidates() {
  cursor = 0;
  tickedCount = 0;
  for (int32_t row = 0; row < kPoliticalTargetRows; ++row) {
    candidateId[row] = -1;
    amount[row] = 0;
    points[row] = 0;
    ticked[row] = 0;
    grant[row] = CounterBlock{};
  }
  for (int32_t& id : chosenId) id = -1;
}

// This and the row accessors below accept any row number: outside the list a read gives -1, 0,
// null or false and a write is dropped.
int32_t CDominyPoliticalTargetSelectWindow::GetCandidateId(int32_t row) const {
  return IsRow(row) ? candidateId[row] : -1;
}
void CDominyPoliticalTargetSelectWindow::SetCandidateId(int32_t row, int32_t id) {
  if (IsRow(row)) candidateId[row] = id;
}
int32_t CDominyPoliticalTargetSelectWindow::GetCandidateAmount(int32_t row) const {
  return IsRow(row) ? amount[row] : 0;
}
void CDominyPoliticalTargetSelectWindow::SetCandidateAmount(int32_t row, int32_t value) {
  if (IsRow(row)) amount[row] = value;
}
int32_t CDominyPoliticalTargetSelectWindow::GetCandidatePoints(int32_t row) const {
  return IsRow(row) ? points[row] : 0;
}
void CDominyPoliticalTargetSelectWindow::SetCandidatePoints(int32_t row, int32_t value) {
  if (IsRow(row)) points[row] = value;
}
// Each counter is checked by itself. One beyond the purse limit is skipped and keeps its earlier
// value, 0 after a reset, while the others are still stored.
void CDominyPoliticalTargetSelectWindow::SetCandidateGrant(int32_t row, int32_t counter0, int32_t counter1,
                                                           int32_t counter2) {
  if (!IsRow(row)) return;
  if (InPurseRange(counter0)) grant[row].counter0 = counter0;
  if (InPurseRange(counter1)) grant[row].counter1 = counter1;
  if (InPurseRange(counter2)) grant[row].counter2 = counter2;
}
// Points into the window's own array, so the values change with the next reset or draw.
const CounterBlock* CDominyPoliticalTargetSelectWindow::GetCandidateGrant(int32_t row) const {
  return IsRow(row) ? &grant[row] : nullptr;
}
bool CDominyPoliticalTargetSelectWindow::IsCandidateTicked(int32_t row) const {
  return IsRow(row) && ticked[row] != 0;
}

// Counts valid ids wherever they stand, yet the cursor code takes the result as the end of the
// list. That works because the draw fills the rows from the top without gaps.
int32_t CDominyPoliticalTargetSelectWindow::CountCandidates() const {
  int32_t count = 0;
  for (const int32_t id : candidateId) count += IsTargetId(id) ? 1 : 0;
  return std::min(count, rowCount);
}

// Tells beforehand whether the press would be turned down: a further tick with all slots taken, or
// a cursor on an empty row. Full slots do not stop a ticked row from being cleared.
bool CDominyPoliticalTargetSelectWindow::IsPadBit23Refused(bool fresh) {
  if (!fresh || !IsRow(cursor)) return false;
  return (ticked[cursor] == 0 && tickedCount >= kPoliticalTargetSlots) || !IsTargetId(candidateId[cursor]);
}

// Flips the tick under the cursor and moves tickedCount with it; the two must stay in step, since
// the slot limit, the help message and OnDecide go by the count alone.
bool CDominyPoliticalTargetSelectWindow::OnPadBit23(bool fresh) {
  if (!fresh || !IsRow(cursor)) return false;
  if (ticked[cursor] == 0 && tickedCount >= kPoliticalTargetSlots) return false;
  ticked[cursor] = ticked[cursor] != 0 ? 0 : 1;
  tickedCount += ticked[cursor] != 0 ? 1 : -1;
  // The help follows whether anything is ticked, so clearing the last tick brings the first
  // message back.
  GetUiServices().setCurrentMessageOwner(tickedCount == 0 ? kPoliticalTargetHelpNone : kPoliticalTargetHelpTicked,
                                         true);
  return true;
}

// Refuses while nothing is ticked. Otherwise the ticked ids are packed in row order, not in the
// order of ticking: ticks on rows 4 and 1 give row 1's id first, then row 4's, and -1 in the
// remaining slots. The control's own handler reads the ticks, not this array.
bool CDominyPoliticalTargetSelectWindow::OnDecide() {
  if (tickedCount == 0) return false;
  int32_t k = 0;
  for (int32_t& id : chosenId) id = -1;
  for (int32_t row = 0; row < kPoliticalTargetRows && k < kPoliticalTargetSlots; ++row) {
    if (ticked[row] != 0) chosenId[k++] = candidateId[row];
  }
  return true;
}

// Steps freely but wraps from the top to the last candidate only on a fresh press, so a repeated
// one stops at the end. False means the cursor did not move, which covers an empty list and a
// single candidate.
bool CDominyPoliticalTargetSelectWindow::OnUp(bool fresh) {
  const int32_t count = CountCandidates();
  if (count == 0) return false;
  if (cursor > 0) {
    --cursor;
    return true;
  }
  if (!fresh || count == 1) return false;
  cursor = count - 1;
  return true;
}

bool CDominyPoliticalTargetSelectWindow::OnDown(bool fresh) {
  const int32_t count = CountCandidates();
  if (count == 0) return false;
  if (cursor < count - 1) {
    ++cursor;
    return true;
  }
  // At the bottom, a cursor of 0 means there is just one candidate, so wrapping would move
  // nothing.
  if (!fresh || cursor == 0) return false;
  cursor = 0;
  return true;
}

void CDominyPoliticalTargetSelectWindow::DrawContents() {
  // The step is smaller than the 52-high frame, so neighbouring frames overlap by 14. The texts
  // start at 49, which is 14 below the top of their row's frame.
  constexpr float kRowStep = 38.0f;
  constexpr float kFirstRowY = 35.0f;
  PoliticalTargetSelectPrims* p = &prims;
  SetupSheetSprite152(&p->header, Point2D{x + 5.0f, y}, Point2D{632.0f, 36.0f});
  LayFontText(&p->headerTexts[0], x + 85.0f, y + 7.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, GetSystemText(kTitleRow));
  LayFontText(&p->headerTexts[1], x + 580.0f, y + 7.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, GetSystemText(kPointsHeadRow));

  // Gathered while the rows are laid out, which is why the footer comes after the loop. Empty rows
  // leave the loop before the sum and add nothing.
  int32_t total = 0;
  for (int32_t k = 0; k < kPoliticalTargetRows; ++k) {
    PoliticalTargetRowPrims& row = p->rows[k];
    const float rowY = y + kFirstRowY + kRowStep * static_cast<float>(k);
    const bool onCursor = k == cursor;
    const int32_t id = candidateId[k];
    // The frames keep their colour from one drawing to the next, so a row
    // greyed while empty is whitened again once it holds a candidate.
    const PrimColor shade = IsTargetId(id) ? ToLinearColor(255, 255, 255, 255) : ToLinearColor(128, 128, 128, 255);
    for (CPrimStretch9& frame : row.frames) frame.colour = shade;
    DrawBlinkRowFrame(row.frames, blink, Point2D{x, rowY}, Point2D{642.0f, 52.0f}, onCursor);
    if (!IsTargetId(id)) {
      // An empty row keeps its greyed frame only.
      row.tick.SetHidden(true);
      row.text.SetHidden(true);
      row.points.SetHidden(true);
      continue;
    }
    SetSheetSprite(&row.tick, WINDOW_SHEET_COMMON, ticked[k] != 0 ? kTickedSprite : kUntickedSprite,
                   Point2D{x + 11.0f, y + 49.0f + kRowStep * static_cast<float>(k)}, 1.0f);
    char text[256];
    FormatTextTo(text, sizeof text, GetSystemText(kFirstDescriptionRow + id), amount[k]);
    LayFontText(&row.text, x + 37.0f, y + 49.0f + kRowStep * static_cast<float>(k), kListGlyph, onCursor ? 0 : 4,
        TEXT_ALIGN_LEFT, text);
    char value[32];
    FormatText(value, sizeof value, "%d", points[k]);
    LayFontText(&row.points, x + 615.0f, y + 51.0f + kRowStep * static_cast<float>(k), kPointsGlyph, 4,
                TEXT_ALIGN_RIGHT, value);
    if (ticked[k] != 0) total += points[k];
  }

  SetupSheetSprite152(&p->footer, Point2D{x + 433.0f, y + 284.0f}, Point2D{204.0f, 36.0f});
  LayFontText(&p->footerTexts[0], x + 469.0f, y + 290.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, GetSystemText(kTotalRow));
  char sum[32];
  FormatText(sum, sizeof sum, "%d", total);
  LayFontText(&p->footerTexts[1], x + 615.0f, y + 292.0f, kPointsGlyph, 4, TEXT_ALIGN_RIGHT, sum);
  // The range from p to p + 1 hands over the whole block of primitives as one entry; with a full
  // draw list the window is left out of this drawing.
  if (!Is2DDrawListFull()) PushDrawEntry(p, p + 1, kDrawLayerAll);
}

// --------------------------------------------------------------- the control ---

void CDominyPoliticalTargetSelectCtrlWindow::SetUp() {
  helpWindow.SetUp();
  PlaceDominyWindow(&helpWindow, 88.0f, 599.0f);
  PlaceDominyWindow(&selectWindow, 300.0f, 200.0f);
  // The child checks let the set-up run again without adding a window twice.
  if (!IsChild(&helpWindow)) AddChild(&helpWindow);
  if (!IsChild(&selectWindow)) AddChild(&selectWindow);
  // Target and handler belong together: OnSelectCode casts the target back to this control's type.
  selectWindow.eventTarget = this;
  selectWindow.eventHandler = &OnSelectCode;
  SetInputChild(&selectWindow);
}

// Zero closes both windows and releases the help message; any other value opens with a freshly
// drawn set, so closing and opening again discards the earlier candidates and ticks.
void CDominyPoliticalTargetSelectCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    selectWindow.Deactivate(kClosePlain);
    GetUiServices().releaseCurrentMessage(false);
    helpWindow.Deactivate(kClosePlain);
    return;
  }
  // Reset, draw, then activate: the list must be empty before it is filled and filled before it is
  // shown.
  selectWindow.ResetCandidates();
  DrawCandidates();
  selectWindow.Activate(kOpenPlain);
  GetUiServices().setCurrentMessageOwner(kPoliticalTargetHelpNone, true);
  helpWindow.text = GetSystemText(kHelpTextRow);
  helpWindow.Activate(kOpenPlain);
  (void)GetRealmServices().showTutorials(kPoliticalTargetTutorialContext);
}

// Draws without replacement from the targets this player may get, then scales each one's grant and
// points by his ruler's band. Fewer targets than rows simply leave the last rows empty.
void CDominyPoliticalTargetSelectCtrlWindow::DrawCandidates() {
  PoolEntry pool[kPoliticalTargetIds] = {};
  int32_t size = 0;
  const int32_t position = GetOfficerPosition(GetPlayerOfficerIndex());
  for (int32_t id = 0; id < kPoliticalTargetIds; ++id) {
    // The target id is also the task kind: a target needs both the flag for the player's position
    // and a task kind available now.
    if (IsPoliticalTargetOffered(GetPoliticalTargetDef(id), position) && IsTaskKindAvailable(id)) {
      pool[size++] = PoolEntry{id, 0};
    }
  }

  const bool uniform = position == kPositionRuler;
  int32_t grantScale = 100;
  int32_t pointsScale = 100;
  int64_t total = 0;
  if (!uniform) {
    const int32_t band = GetPlayerRulerBand();
    for (int32_t i = 0; i < size; ++i) {
      pool[i].weight = GetPoliticalTargetWeight(pool[i].id, band);
      total += pool[i].weight;
    }
    // The weights above use the band as it came; only the table index needs it within 0..4.
    const int32_t scaleBand = band >= 0 && band <= kTopBand ? band : kMiddleBand;
    grantScale = kGrantScales[scaleBand];
    pointsScale = kPointsScales[scaleBand];
  }

  for (int32_t k = 0; k < kPoliticalTargetRows && size > 0; ++k) {
    // Both branches divide by what they check: the weighted pick needs a total above 0, the
    // uniform one a pool that is not empty. If all remaining weights are 0, even an early pick is
    // uniform. A uniform pick leaves the total alone, which does no harm because no weighted pick
    // can follow it.
    const int32_t picked = k < kWeightedPicks && !uniform && total > 0
                               ? PickWeighted(pool, size, &total)
                               : static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(size));
    const int32_t id = pool[picked].id;
    selectWindow.SetCandidateId(k, id);
    selectWindow.SetCandidateAmount(k, GetTaskFactor(id));
    const CounterBlock values = GetPoliticalTargetGrantValues(GetPoliticalTargetDef(id));
    // Percent first, then up to the next full hundred: 130 at 125 percent is 162 and becomes 200,
    // at 75 percent it is 97 and becomes 100. A grant of 0 stays 0. The product is formed in 64
    // bits so that it cannot overflow.
    const auto scaled = [grantScale](int32_t value) {
      return static_cast<int32_t>(RoundUpTo(int64_t{value} * grantScale / 100, 100));
    };
    selectWindow.SetCandidateGrant(k, scaled(values.counter0), scaled(values.counter1), scaled(values.counter2));
    selectWindow.SetCandidatePoints(k, ScalePoliticalTargetPoints(GetTaskCost(id), pointsScale));
    // The last entry takes the place of the picked one and the pool shrinks, so no target can come
    // up twice. The order of the pool does not matter to either kind of pick.
    pool[picked] = pool[--size];
  }
}

// Acts on the decide code only and ignores the others. Turns the ticked rows into the player's
// stored targets and pays their grants at once, not when the targets are achieved.
void CDominyPoliticalTargetSelectCtrlWindow::OnPoliticalTargetsDecided(int32_t code) {
  if (code != kCodeDecide) return;
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // All slots are cleared first, so that with fewer ticks than slots no target of an earlier
  // choice survives.
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) {
    SetResourceChoice(player, k, -1);
    SetResourceValueA(player, k, 0);
    SetResourceValueB(player, k, -1);
    SetResourceByteD(player, k, -1);
    SetResourceByteE(player, k, -1);
  }
  CounterBlock* purse = GetPlayerPurse();
  int32_t stored = 0;
  for (int32_t row = 0; row < kPoliticalTargetRows; ++row) {
    const int32_t id = selectWindow.GetCandidateId(row);
    if (!selectWindow.IsCandidateTicked(row) || !IsTargetId(id)) continue;
    if (purse != nullptr) AddWithHistory(purse, selectWindow.GetCandidateGrant(row));
    if (stored < kPoliticalTargetSlots) {
      const int32_t value = selectWindow.GetCandidateAmount(row);
      SetResourceChoice(player, stored, id);
      // Value A holds the points and value B the amount; the summary and the evaluation read them
      // back in these roles.
      SetResourceValueA(player, stored, selectWindow.GetCandidatePoints(row));
      SetResourceValueB(player, stored, value);
      // At most one of the two bytes is set and the other keeps the -1 from the clearing: target 7
      // with amount 3 gives byte D 3 and byte E -1, while target 2 leaves both at -1.
      if (id > kLastAmountTarget && id <= kLastFirstCountTarget) {
        SetResourceByteD(player, stored, static_cast<int8_t>(value));
      } else if (id > kLastFirstCountTarget && id <= kLastSecondCountTarget) {
        SetResourceByteE(player, stored, static_cast<int8_t>(value));
      }
    }
    ++stored;
  }
  // Called last, so the listener finds the slots and the purse complete.
  acceptListener.Call();
}

// --------------------------------------------------------------- the summary ---

void ReleasePoliticalTargetConfirmPrims(PoliticalTargetConfirmPrims* prims) {
  for (CPrimFont& text : prims->texts) text.Reset();
  for (CPrimSprt& separator : prims->separators) separator.Reset();
  for (CPrimStretch9& frame : prims->frames) frame.Reset();
}

CDominyPoliticalTargetConfirmWindow::~CDominyPoliticalTargetConfirmWindow() {
  ReleasePoliticalTargetConfirmPrims(&prims);
}

void CDominyPoliticalTargetConfirmWindow::SetUp() {
  width = 504.0f;
  height = 170.0f;
  PlaceDominyWindow(this, x, y);
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) slots[k] = PoliticalTargetConfirmSlot{k, 0, -1, 0};
}

// Takes a copy of the slots and judges each task now; a task finished while the window is up shows
// only after the next activation.
void CDominyPoliticalTargetConfirmWindow::OnActivate() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) {
    PoliticalTargetConfirmSlot& slot = slots[k];
    slot.id = GetResourceChoice(player, k);
    slot.amount = GetResourceValueB(player, k);
    slot.points = GetResourceValueA(player, k);
    // A state row of -1 tells the drawing to hide the state text. For a filled slot the completion
    // test is asked by slot number, not by target id.
    if (!IsTargetId(slot.id)) {
      slot.stateRow = -1;
    } else if (CanCompleteTask(k, nullptr)) {
      slot.stateRow = slot.id <= kLastAmountTarget ? kStateAmountDoneRow : kStateCountDoneRow;
    } else {
      slot.stateRow = kStatePendingRow;
    }
  }
}

void CDominyPoliticalTargetConfirmWindow::DrawContents() {
  PoliticalTargetConfirmPrims* p = &prims;
  SetupSheetSprite141(&p->frames[0], Point2D{x, y}, Point2D{504.0f, 170.0f});
  SetupSheetSprite142(&p->frames[1], Point2D{x + 16.0f, y + 47.0f}, Point2D{472.0f, 107.0f});
  constexpr float kSeparatorY[2] = {82.0f, 118.0f};
  for (int32_t i = 0; i < 2; ++i) {
    CPrimSprt* bar = &p->separators[i];
    SetSheetSprite(bar, WINDOW_SHEET_COMMON, kSeparatorRecord, Point2D{x + 21.0f, y + kSeparatorY[i]}, 1.0f);
    // The sprite call sets the corner x0, y0, so the stretch to 464 by 4 has to follow it.
    bar->x1 = bar->x0 + 464.0f;
    bar->y1 = bar->y0 + 4.0f;
  }
  LayFontText(&p->texts[0], x + 27.0f, y + 18.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, GetSystemText(kTitleRow));
  LayFontText(&p->texts[1], x + 407.0f, y + 18.0f, kListGlyph, 4, TEXT_ALIGN_LEFT,
              GetSystemText(kConfirmPointsHeadRow));
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) {
    const PoliticalTargetConfirmSlot& slot = slots[k];
    // The rows start at 55, 91 and 127, with the separators at 82 and 118 between them.
    const float rowY = y + 55.0f + 36.0f * static_cast<float>(k);
    // Stays empty for an empty slot and is laid out all the same, which replaces a description
    // from an earlier drawing.
    char text[256] = "";
    if (IsTargetId(slot.id))
      FormatTextTo(text, sizeof text, GetSystemText(kFirstDescriptionRow + slot.id), slot.amount);
    LayFontText(&p->texts[2 + k], x + 27.0f, rowY, kConfirmGlyph, 4, TEXT_ALIGN_LEFT, text);
    // Texts 0 and 1 are the heads, 2..4 the descriptions and 5..7 the states, so these offsets
    // hold for three slots only.
    CPrimFont* state = &p->texts[5 + k];
    if (slot.stateRow < 0) {
      state->SetHidden(true);
      continue;
    }
    const int32_t colour = slot.stateRow == kStatePendingRow ? 10 : slot.stateRow == kStateCountDoneRow ? 3 : 12;
    LayFontText(state, x + 420.0f, rowY, kConfirmGlyph, colour, TEXT_ALIGN_CENTRE, GetSystemText(slot.stateRow));
  }
  if (!Is2DDrawListFull()) PushDrawEntry(p, p + 1, kDrawLayerAll);
}

// ------------------------------------------------------------ the evaluation ---

namespace {

constexpr int32_t kEvaluationPointsRow = 710;
constexpr int32_t kAchievedRow = 2237;
constexpr int32_t kMissedRow = 2238;
constexpr int32_t kAllAchievedRow = 2226;
constexpr int32_t kAllAchievedSound = 10;

}  // namespace

CDominyEvaluationWindow::CDominyEvaluationWindow() : CDominyWindowBase(false) {
  width = 350.0f;
  height = 400.0f;
  PlaceDominyWindow(this, x, y);
}

CDominyEvaluationWindow::~CDominyEvaluationWindow() {
  for (CPrimFont& text : prims.footerTexts) text.Reset();
  prims.footer.Reset();
  for (PoliticalTargetEvaluationRowPrims& row : prims.rows) {
    for (CPrimFont& text : row.texts) text.Reset();
    for (CPrimStretch9& frame : row.frames) frame.Reset();
  }
  for (CPrimFont& text : prims.headerTexts) text.Reset();
  prims.header.Reset();
}

// Joins the player's stored targets with the council record's results, slot by slot. Without a
// council record every target counts as missed.
void CDominyEvaluationWindow::OnActivate() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  const CouncilRecord* council = GetCouncilRecord();
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) {
    targetId[k] = GetResourceChoice(player, k);
    points[k] = GetResourceValueA(player, k);
    amount[k] = GetResourceValueB(player, k);
    achieved[k] = council != nullptr && council->goalAchieved[k] != 0 ? 1 : 0;
  }
  // Needs the copies made above. The sound and the notice belong to the activation, so they come
  // once per opening and not with each drawing.
  if (!AllAchieved()) return;
  (void)PlaySystemSe(kAllAchievedSound, 1.0f);
  (void)GetUiServices().openFrameNotice(GetSystemText(kAllAchievedRow), 0);
}

int32_t CDominyEvaluationWindow::EarnedPoints() const {
  // The points come from a saved record: a wide sum held in range cannot
  // overflow whatever the slots hold.
  int64_t sum = 0;
  // Only achieved targets count: 100, 200 and 300 points with the second one missed give 400.
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) {
    if (IsTargetId(targetId[k]) && achieved[k] != 0) sum += points[k];
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Empty slots do not stand in the way, so one achieved target with two empty slots is enough, and
// a record without any target passes as well.
bool CDominyEvaluationWindow::AllAchieved() const {
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) {
    if (IsTargetId(targetId[k]) && achieved[k] == 0) return false;
  }
  return true;
}

void CDominyEvaluationWindow::DrawContents() {
  PoliticalTargetEvaluationPrims* p = &prims;
  SetupSheetSprite152(&p->header, Point2D{x, y}, Point2D{620.0f, 52.0f});
  LayFontText(&p->headerTexts[0], x + 260.0f, y + 14.0f, kListGlyph, 4, TEXT_ALIGN_CENTRE, GetSystemText(kTitleRow));
  LayFontText(&p->headerTexts[1], x + 558.0f, y + 14.0f, kListGlyph, 4, TEXT_ALIGN_CENTRE,
              GetSystemText(kEvaluationPointsRow));
  for (int32_t k = 0; k < kPoliticalTargetSlots; ++k) {
    PoliticalTargetEvaluationRowPrims& row = p->rows[k];
    // The rows stand at 50, 100 and 150 below the header, and the footer follows at 200.
    const float rowY = y + 50.0f * static_cast<float>(k + 1);
    DrawBlinkRowFrame(row.frames, 0, Point2D{x, rowY}, Point2D{620.0f, 52.0f}, false);
    const int32_t id = targetId[k];
    // An empty slot keeps its frame, and just its texts are hidden.
    if (!IsTargetId(id)) {
      for (CPrimFont& text : row.texts) text.SetHidden(true);
      continue;
    }
    char text[512];
    FormatTextTo(text, sizeof text, GetSystemText(kFirstDescriptionRow + id), amount[k]);
    LayFontText(&row.texts[0], x + 20.0f, rowY + 14.0f, kListGlyph, 4, TEXT_ALIGN_LEFT, text);
    const bool done = achieved[k] != 0;
    // A missed target shows 0 instead of its points, so the column adds up to the footer's
    // EarnedPoints.
    char value[32] = "0";
    if (done) FormatText(value, sizeof value, "%d", points[k]);
    LayFontText(&row.texts[1], x + 588.0f, rowY + 14.0f, kPointsGlyph, done ? 3 : 10, TEXT_ALIGN_RIGHT, value);
    // The result word starts 52 to the left of the window's own x, outside the row frame.
    LayFontText(&row.texts[2], x - 52.0f, rowY + 14.0f, kListGlyph, done ? 3 : 10, TEXT_ALIGN_LEFT,
                GetSystemText(done ? kAchievedRow : kMissedRow));
  }
  SetupSheetSprite152(&p->footer, Point2D{x + 410.0f, y + 200.0f}, Point2D{212.0f, 56.0f});
  LayFontText(&p->footerTexts[0], x + 426.0f, y + 216.0f, kListGlyph, 4, TEXT_ALIGN_LEFT,
              GetSystemText(kEvaluationPointsRow));
  char sum[32];
  FormatText(sum, sizeof sum, "%d", EarnedPoints());
  LayFontText(&p->footerTexts[1], x + 606.0f, y + 216.0f, kPointsGlyph, 1, TEXT_ALIGN_RIGHT, sum);
  if (!Is2DDrawListFull()) PushDrawEntry(p, p + 1, kDrawLayerAll);
}
