/*
 * Lets the player pick a negotiation item, or none, and shows the resulting chance of success. The
 * control's phase (0 for the choice, 1 for the item strip) says which window is open and whether
 * the strip's card counts, so it must be set before anything that recomputes the rate. The child
 * windows report codes through two plain functions back to the control, which switches windows,
 * refreshes the information window or calls the owner's callback. The bonus, cost and limit
 * functions hold no state, so the windows and the command can share the same figures.
 */
#include "game/realm/screens/dominy_diplomacy_ctrl_window.h"

// Sections: negotiation values, the choice, the information window, the
// control.

#include <algorithm>
#include <cmath>

#include "engine/core/format_text.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/tables/text_tables.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/font_system.h"
#include "game/ui/ui_services.h"
#include "game/ui/widget_frames.h"
#include "game/ui/window_sheet.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int32_t kCodeCancel = 2;
constexpr int32_t kCodeLeft = 15;
constexpr int32_t kCodeRight = 16;

// Open and close kinds.
constexpr int32_t kOpenPlain = 0;
constexpr int32_t kOpenStrip = 9;
constexpr int32_t kClosePlain = 13;
constexpr int32_t kCloseStrip = 22;

constexpr int32_t kMaxRate = 100;
constexpr int32_t kPurseLimit = 999999;
constexpr int32_t kFirstCostRow = 46;

// Texts.
constexpr int32_t kChoiceRows[2] = {800, 801};
constexpr int32_t kLabelRows[5] = {795, 796, 797, 723, 798};
constexpr int32_t kGradeRows[kNegotiationGrades] = {2716, 2719, 2722, 2725};
constexpr int32_t kPercentUnitRow = 509;
constexpr int32_t kTitleSprite = 41;
constexpr float kChoiceGlyph = 24.0f;
constexpr float kInfoGlyph = 22.0f;

void SetHelpOwner(int32_t owner) { GetUiServices().setCurrentMessageOwner(owner, false); }

// The item's own rate before the grade's base.
double NegotiationItemRate(int32_t kind) {
  // Without an officer the three values stay 0, so items 4 to 11 rate 0 while items 0 to 3 keep
  // their fixed rates.
  const OfficerRecord* officer = GetRealmOfficer(GetPlayerOfficerIndex());
  const double virtue = officer != nullptr ? officer->live.score : 0.0;
  const double experienceA = officer != nullptr ? officer->live.sumA : 0.0;
  const double experienceB = officer != nullptr ? officer->live.sumB : 0.0;
  switch (kind) {
    case 0:
    case 1:
    case 2: return 0.2;
    case 3: return 0.4;
    case 4:
    // Only one sign of virtue counts here and the other in the next pair, so at most one of the
    // two pairs is above 0. The max keeps the square root off negative numbers. A virtue of 1600
    // gives 40 / 80 = 0.5, and 6400 reaches the full rate.
    case 5: return std::sqrt(std::max(virtue, 0.0)) / 80.0;
    case 6:
    case 7: return std::sqrt(std::max(-virtue, 0.0)) / 80.0;
    case 8:
    case 9: return std::sqrt(experienceA) / 500.0;
    case 10:
    case 11: return std::sqrt(experienceB) / 500.0;
    default: return 0.0;
  }
}

// The target comes back as a bare pointer, so SetUp must register exactly a
// CDominyDiplomacyCtrlWindow with this function, as with the one for the strip.
void OnChoiceCode(void* control, int32_t code) {
  if (control != nullptr) static_cast<CDominyDiplomacyCtrlWindow*>(control)->OnNegotiateChoiceCode(code);
}
void OnStripCode(void* control, int32_t code) {
  if (control != nullptr) static_cast<CDominyDiplomacyCtrlWindow*>(control)->OnItemSelectCode(code);
}

}  // namespace

// ------------------------------------------------------- negotiation values ---

int32_t GetNegotiationBonus(int32_t kind, int32_t grade) {
  constexpr int32_t kBases[kNegotiationGrades] = {40, 20, 20, 5};
  if (kind < 0 || kind >= kNegotiationItems || grade < 0 || grade >= kNegotiationGrades) return 0;
  // The clamp comes before the base is applied, so no item adds more than the grade's base. A rate
  // of 0.5 gives 20 at grade 0, and at grade 3 it gives 2.5, cut to 2.
  const double rate = std::clamp(NegotiationItemRate(kind), 0.0, 1.0);
  return static_cast<int32_t>(std::trunc(rate * kBases[grade]));
}

// Replaces whatever cards the strip held, including the full set of twelve from SetUp. Grades
// other than 2 are left with 0, 1, 2, 3, 4, 6, 8 and 10; grade 2 with 4, 6, 8 and 10.
void BuildNegotiationBonusList(CDominyStrategyStratagemSelectWin* window, int32_t grade) {
  if (window == nullptr) return;
  window->ResetCards();
  for (int32_t kind = 0; kind < kNegotiationItems; ++kind) {
    if (GetNegotiationBonus(kind, grade) == -1) continue;
    if (kind == 5 || kind == 7 || kind == 9 || kind == 11) continue;
    if (grade == 2 && kind <= 3) continue;
    window->AddCard(kind);
  }
}

// Items 0 to 2 each charge a single amount, while item 3 charges the same figure in all three.
// Items 4 to 11 fall through to 0 and are free.
int32_t GetNegotiationItemCost(int32_t item, int32_t kind) {
  if (kind < 0 || kind > 2) return 0;
  if (item == 3) return GetParameterAInt(kFirstCostRow + 3);
  if (item >= 0 && item <= 2 && kind == item) return GetParameterAInt(kFirstCostRow + item);
  return 0;
}

// SetUp hands this function to the strip as its costOf, so the signature, result included, has to
// fit that pointer.
bool GetNegotiationItemCosts(int32_t item, int32_t cost[3]) {
  for (int32_t k = 0; k < 3; ++k) {
    const int32_t amount = GetNegotiationItemCost(item, k);
    // A cost outside the purse's range is not a cost at all.
    cost[k] = amount >= -kPurseLimit && amount <= kPurseLimit ? amount : 0;
  }
  return true;
}

// Goes through GetNegotiationItemCosts rather than the raw costs, so the answer rests on the same
// adjusted amounts the strip works with.
bool IsNegotiationItemAffordable(int32_t item) {
  int32_t cost[3] = {};
  GetNegotiationItemCosts(item, cost);
  return IsStratagemAffordable(cost);
}

// A base of 95 with a bonus of 16 gives 111 and is shown as 100; a sum of -10 gives 0.
int32_t LimitNegotiationRate(int32_t sum) {
  // Compared as signed: a sum below 0 read as unsigned would show, and
  // roll, as a certain success.
  return std::clamp(sum, 0, kMaxRate);
}

// ---------------------------------------------------------------- the choice ---

CDominyDiplomacyNegotiateSelectWin::~CDominyDiplomacyNegotiateSelectWin() {
  for (CPrimFont& text : prims.texts) text.Reset();
  for (auto& plate : prims.plates) {
    for (CPrimStretch9& frame : plate) frame.Reset();
  }
}

bool CDominyDiplomacyNegotiateSelectWin::OnUp(bool fresh) {
  if (cursor == 0) {
    cursor = 1;
    return true;
  }
  if (!fresh) return false;
  cursor = 0;
  return true;
}

bool CDominyDiplomacyNegotiateSelectWin::OnDown(bool fresh) {
  if (cursor == 1) {
    cursor = 0;
    return true;
  }
  if (!fresh) return false;
  cursor = 1;
  return true;
}

void CDominyDiplomacyNegotiateSelectWin::DrawContents() {
  constexpr float kPlateWidth = 214.0f;
  constexpr float kPlateHeight = 52.0f;
  constexpr float kRowStep = 38.0f;
  for (int32_t i = 0; i < 2; ++i) {
    // The step of 38 is less than the plate height of 52, so the two plates overlap by 14.
    const float plateY = y + kRowStep * static_cast<float>(i);
    const bool selected = i == cursor;
    DrawBlinkRowFrame(prims.plates[i], blink, Point2D{x, plateY}, Point2D{kPlateWidth, kPlateHeight}, selected);
    LayFontText(&prims.texts[i], x + kPlateWidth / 2.0f, plateY + 14.0f, kChoiceGlyph, selected ? 0 : 4,
                TEXT_ALIGN_CENTRE, GetSystemText(kChoiceRows[i]));
  }
  // The primitives are laid out either way; a full draw list only means that they are not queued
  // this frame.
  if (!Is2DDrawListFull()) PushDrawEntry(&prims, &prims + 1, kDrawLayerAll);
}

// ------------------------------------------------------ the information window ---

CDominyStrategyNegotiationInfoWin::~CDominyStrategyNegotiationInfoWin() {
  for (CPrimFont& cell : prims.cells) cell.Reset();
  for (CPrimFont& name : prims.names) name.Reset();
  prims.title.Reset();
  for (CPrimStretch9& frame : prims.inner) frame.Reset();
  prims.panel.Reset();
}

// The grade of -1 keeps the window from drawing until SetNegotiationTexts supplies a real one.
void CDominyStrategyNegotiationInfoWin::SetUp() {
  item = -1;
  textA = "";
  textB = "";
  grade = -1;
  friendship = 5;
}

// Keeps the pointers and not the characters, so the caller's strings must outlive their display.
// Nulls become empty texts here, which lets DrawContents pass them on unchecked. The success rate
// is not set here; it comes from the control's UpdateInfo.
void CDominyStrategyNegotiationInfoWin::SetNegotiationTexts(const char* a, const char* b, const char* c,
                                                            int32_t friendshipValue, int32_t gradeValue) {
  textA = a != nullptr ? a : "";
  textB = b != nullptr ? b : "";
  textC = c != nullptr ? c : "";
  friendship = friendshipValue;
  grade = gradeValue;
}

// The grade indexes kGradeRows when drawing, so this test also guards the array. An item of -1
// passes because negotiating without an item is a normal case.
bool CDominyStrategyNegotiationInfoWin::IsDrawable() const {
  return item >= -1 && item < kNegotiationItems && grade >= 0 && grade < kNegotiationGrades;
}

void CDominyStrategyNegotiationInfoWin::DrawContents() {
  if (!IsDrawable()) return;
  NegotiationInfoPrims* p = &prims;
  SetupSheetSprite141(&p->panel, Point2D{x, y}, Point2D{356.0f, 256.0f});
  SetupSheetSprite142(&p->inner[0], Point2D{x + 16.0f, y + 16.0f}, Point2D{324.0f, 38.0f});
  SetupSheetSprite142(&p->inner[1], Point2D{x + 16.0f, y + 58.0f}, Point2D{324.0f, 182.0f});
  LayFontText(&p->names[0], x + 90.0f, y + 24.0f, kInfoGlyph, 1, TEXT_ALIGN_CENTRE, textA);
  LayFontText(&p->names[1], x + 266.0f, y + 24.0f, kInfoGlyph, 1, TEXT_ALIGN_CENTRE, textB);
  SetSheetSprite(&p->title, WINDOW_SHEET_COMMON, kTitleSprite, Point2D{x + 162.0f, y + 25.0f}, 1.0f);

  char rate[64];
  FormatText(rate, sizeof rate, "%d%s", successRate, GetSystemText(kPercentUnitRow));
  const char* values[5] = {GetOfficerStandingText(friendship), GetSystemText(kGradeRows[grade]), textC, rate,
                           GetStratagemName(GetExplainCode(item))};
  for (int32_t row = 0; row < 5; ++row) {
    const float rowY = y + 66.0f + 36.0f * static_cast<float>(row);
    // Labels take cells 0 to 4 and their values cells 5 to 9, so row 2 uses cells 2 and 7. The
    // last row lies at y + 66 + 144 = y + 210, inside the lower panel, which ends at y + 240.
    LayFontText(&p->cells[row], x + 24.0f, rowY, kInfoGlyph, 2, TEXT_ALIGN_LEFT, GetSystemText(kLabelRows[row]));
    LayFontText(&p->cells[5 + row], x + 134.0f, rowY, kInfoGlyph, 1, TEXT_ALIGN_LEFT, values[row]);
  }
  if (!Is2DDrawListFull()) PushDrawEntry(p, p + 1, kDrawLayerAll);
}

// ------------------------------------------------------------------ the control ---

CDominyDiplomacyCtrlWindow::CDominyDiplomacyCtrlWindow() { explain.kind = -1; }

void CDominyDiplomacyCtrlWindow::SetUp() {
  negotiateChoice.SetUp();
  // The IsChild tests let SetUp run again without adding a window twice.
  if (!IsChild(&negotiateChoice)) AddChild(&negotiateChoice);
  SetInputChild(&negotiateChoice);
  negotiateChoice.eventTarget = this;
  negotiateChoice.eventHandler = &OnChoiceCode;
  itemSelect.SetUp();
  // Each card's value is its item number, so CursorCard can be used directly as an item.
  for (int32_t k = 0; k < kNegotiationItems; ++k) itemSelect.cards[k] = k;
  itemSelect.cardCount = kNegotiationItems;
  itemSelect.costOf = &GetNegotiationItemCosts;
  info.SetUp();
  explain.SetUp();
  if (!IsChild(&itemSelect)) AddChild(&itemSelect);
  if (!IsChild(&info)) AddChild(&info);
  if (!IsChild(&explain)) AddChild(&explain);
  itemSelect.eventTarget = this;
  itemSelect.eventHandler = &OnStripCode;
  PlaceDominyWindow(&negotiateChoice, 97.0f, 136.0f);
  PlaceDominyWindow(&itemSelect, 0.0f, 0.0f);
  PlaceDominyWindow(&info, 828.0f, 360.0f);
  PlaceDominyWindow(&explain, 97.0f, 429.0f);
}

void CDominyDiplomacyCtrlWindow::Open(int32_t open, int32_t, int32_t) {
  if (open != 0) {
    // Set before the choice opens, because opening it recomputes the rate: a phase of 1 left from
    // the last use would add the bonus of the strip's card.
    phase = 0;
    OpenNegotiateChoice();
    info.Activate(kOpenPlain);
    return;
  }
  // A phase of -1, before the first opening, matches neither branch, so only the information
  // window is closed.
  if (phase == 0) {
    CloseNegotiateChoice();
  } else if (phase == 1) {
    CloseItemSelect();
  }
  info.Deactivate(kClosePlain);
  ClearInputChild();
}

int32_t CDominyDiplomacyCtrlWindow::GetChosenItem() const { return phase == 1 ? itemSelect.CursorCard() : -1; }

// Without an item the bonus for -1 is 0 and the base rate stands alone. At grade 0 with a base of
// 40, item 3 gives 16 + 40 = 56. The grade read here is the control's own, separate from the one
// given to the information window, so both need the same value.
int32_t CDominyDiplomacyCtrlWindow::GetSuccessRate() const {
  return LimitNegotiationRate(GetNegotiationBonus(GetChosenItem(), grade) + baseRate);
}

// The argument only selects what is displayed; the rate comes from the phase and the strip's
// cursor, so both must be up to date before the call. With -1 the explanation keeps its previous
// item.
void CDominyDiplomacyCtrlWindow::UpdateInfo(int32_t item) {
  if (item < -1 || item >= kNegotiationItems) return;
  info.item = item;
  if (item >= 0) explain.kind = item;
  info.successRate = GetSuccessRate();
}

void CDominyDiplomacyCtrlWindow::OpenNegotiateChoice() {
  negotiateChoice.Activate(kOpenPlain);
  UpdateInfo(-1);
  SetInputChild(&negotiateChoice);
  SetHelpOwner(kDiplomacyHelpChoice);
}

void CDominyDiplomacyCtrlWindow::CloseNegotiateChoice() {
  negotiateChoice.Deactivate(kClosePlain);
  GetUiServices().releaseCurrentMessage(false);
}

void CDominyDiplomacyCtrlWindow::OpenItemSelect() {
  UpdateInfo(itemSelect.CursorCard());
  itemSelect.Activate(kOpenStrip);
  explain.Activate(kOpenPlain);
  SetHelpOwner(kDiplomacyHelpItems);
  SetInputChild(&itemSelect);
}

void CDominyDiplomacyCtrlWindow::CloseItemSelect() {
  itemSelect.Deactivate(kCloseStrip);
  explain.Deactivate(kClosePlain);
}

void CDominyDiplomacyCtrlWindow::OnNegotiateChoiceCode(int32_t code) {
  if (code != kCodeDecide) return;
  if (negotiateChoice.cursor == 0) {
    phase = 1;
    // The choice closes first because closing it releases the current help message; done after
    // OpenItemSelect, that would release the strip's message instead.
    CloseNegotiateChoice();
    OpenItemSelect();
    return;
  }
  // The phase is still 0 during the call, so an owner reading GetChosenItem gets -1 and the plain
  // base rate. The control is written to afterwards, so the callback must not destroy it.
  if (callback != nullptr) callback(userData);
  phase = 0;
}

void CDominyDiplomacyCtrlWindow::OnItemSelectCode(int32_t code) {
  switch (code) {
    case kCodeDecide:
      // The phase stays 1, so the owner can read the chosen item and its rate, and a later Open(0)
      // closes the strip rather than the choice.
      if (callback != nullptr) callback(userData);
      break;
    case kCodeCancel:
      // Must precede OpenNegotiateChoice, whose refresh would otherwise still count the strip's
      // card in the rate.
      phase = 0;
      OpenNegotiateChoice();
      CloseItemSelect();
      UpdateInfo(-1);
      break;
    case kCodeLeft:
    // The strip's cursor has moved to another card, so the item name, the explanation and the rate
    // are refreshed together.
    case kCodeRight: UpdateInfo(itemSelect.CursorCard()); break;
    default: break;
  }
}
