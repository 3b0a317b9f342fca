/*
 * Connects the recorded result of the last turn to a child table panel and passes the player's
 * decide on to the owner. SetUp must run before Open, because it places the panel and registers
 * the handler through which decide comes back. The amounts are read afresh at each opening, so
 * nothing has to be kept up to date in between.
 */
#include "game/realm/screens/dominy_incomes_ctrl.h"

#include <cstdint>

#include "game/app/frame.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_residence_rules.h"

namespace {

constexpr int32_t kCodeDecide = 1;
constexpr int64_t kMostMoney = 999999;

}  // namespace

int32_t ComputeUpkeepPaid(int32_t officers, int32_t rate, int32_t available) {
  // The product of a count and a rate from the data can pass 32 bits; the
  // purse never holds more than its bound, so neither can the upkeep.
  int64_t upkeep = static_cast<int64_t>(officers) * rate;
  if (upkeep < 0) upkeep = 0;
  if (upkeep > kMostMoney) upkeep = kMostMoney;
  // 12 officers at 100 cost 1200: with 800 available 800 is paid, with 2000 the full 1200, and
  // with -50 also the full 1200.
  if (available < 0 || upkeep <= available) return static_cast<int32_t>(upkeep);
  return available;
}

void CDominyIncomesCtrl::SetUp() {
  panel.SetUp();
  panel.eventTarget = this;
  panel.eventHandler = &OnIncomePanelEvent;
  PlaceDominyWindow(&panel, kIncomesPanelX, kIncomesPanelY);
  // The check lets SetUp run again without adding the panel twice.
  if (!IsChild(&panel)) AddChild(&panel);
  SetInputChild(&panel);
}

void CDominyIncomesCtrl::TearDown() {
  RemoveChild(&panel);
  ClearInputChild();
}

void CDominyIncomesCtrl::Open(int32_t open, int32_t, int32_t) {
  if (open == 0) {
    panel.Deactivate(kTransitionFadeOut);
    return;
  }
  // Filled before the panel is activated, so it does not appear with the amounts of an earlier
  // turn.
  FillTriples();
  panel.Activate(kTransitionFadeIn);
  SetCurFrameMessageOwner(kIncomesHelpOwner, false);
}

void CDominyIncomesCtrl::FillTriples() {
  // Cleared first, so the early return below leaves zeros and not old amounts.
  for (int32_t c = 0; c < kIncomeColumns; ++c) {
    panel.income[c] = 0;
    panel.expense[c] = 0;
  }
  // Without room for the record there is nothing recorded to show.
  if (!AllocTurnRecord()) return;
  const ResidenceTurnRecord* record = GetTurnRecord();
  const CounterBlock& income = record->income;
  panel.income[0] = income.counter0;
  // The middle column takes counter2 and the last one counter1, following the panel's column
  // order.
  panel.income[1] = income.counter2;
  panel.income[2] = income.counter1;
  const int32_t influence = GetOfficerInfluence(GetPlayerOfficerIndex());
  const int32_t rate =
      GetParameterAInt(IsRulerPosition7(influence) ? kParamBandOfficerUpkeep : kParamOfficerUpkeep);
  // Upkeep may draw on the turn's income as well: 500 before and 300 earned make 800 available.
  // Only the middle column gets an expense; the other two stay 0.
  const int32_t available = record->fundsBefore.counter2 + income.counter2;
  panel.expense[1] = ComputeUpkeepPaid(CountInfluenceOfficers(influence), rate, available);
}

void CDominyIncomesCtrl::OnIncomePanelEvent(void* control, int32_t code) {
  if (code != kCodeDecide) return;
  auto* self = static_cast<CDominyIncomesCtrl*>(control);
  // The listener is called even when the panel is already hidden; only the closing is skipped.
  if (self->panel.IsShown()) self->panel.Deactivate(kTransitionFadeOut);
  self->acceptListener.Call();
}
