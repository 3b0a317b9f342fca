/*
 * Fills a resource window from the player's purse and the command's definition, then turns the
 * decided amounts into the selection's cost, an optional reward by units and the step's result.
 * Enter takes copies of the options and prices, and the decide handler works from those copies, so
 * Enter has to come first. Amounts pass between step, window and selection in arrays indexed by
 * resource.
 */
#include "game/realm/commands/dominy_cmd_elem_resource.h"

#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/realm/command_definition.h"
#include "game/realm/commands/dominy_cmd_select.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/player_purse.h"

namespace {

constexpr float kWindowX = 150.0f;
constexpr float kWindowY = 100.0f;
constexpr int32_t kOpen = 1;
constexpr int32_t kInactive = 19;
constexpr int32_t kOptionUnitReward = 3;

void OnResourceWindowEvent(void* step, int32_t code) {
  if (step != nullptr) static_cast<CDominyCmdElemResource*>(step)->OnWindowEvent(code);
}

}  // namespace

void CDominyCmdElemResource::SetUp() {
  stepWindow.AddChild(&window);
  window.eventTarget = this;
  window.eventHandler = &OnResourceWindowEvent;
  window.x = kWindowX;
  window.y = kWindowY;
}

void CDominyCmdElemResource::Enter() {
  window.SetUp();
  // Four options are read, but only the first three go to the window; the fourth is kept for the
  // decide.
  for (int32_t i = 0; i < kResourceStepOptions; ++i) options[i] = HasStepOption(i) ? 1 : 0;
  const CounterBlock* purse = GetPlayerPurse();
  // Without a purse the player counts as holding nothing of any resource.
  const CounterBlock held = purse != nullptr ? *purse : CounterBlock{0, 0, 0};
  available[0] = held.counter0;
  available[1] = held.counter1;
  available[2] = held.counter2;
  const WorkRecord220* row = GetCommandDefinition(commandId);
  const CommandDefinitionFields def = row != nullptr ? ReadCommandDefinition(row) : CommandDefinitionFields{};
  for (int32_t i = 0; i < kResourceKinds; ++i) costs[i] = def.cost[i];
  // The window keeps every amount by resource: the price shown beside a
  // resource is its own, and the amount chosen for it is what it costs,
  // so the unit reward counts the resource the player could choose.
  // Option n enables resource n; the window lists them as 0, 2, 1.
  for (int32_t i = 0; i < kResourceKinds; ++i) {
    window.available[i] = available[i];
    window.prices[i] = costs[i];
    window.enabled[i] = options[i];
    chosen[i] = 0;
  }
  window.BuildResourceRows();
  selectableCount = window.selectableCount;
  for (int32_t i = 0; i < kResourceKinds; ++i) selectable[i] = window.selectable[i];
}

void CDominyCmdElemResource::Activate() {
  window.Activate(kOpen);
  stepWindow.SetInputChild(&window);
}

void CDominyCmdElemResource::UnitReward(const int32_t* reward, int32_t units, int32_t* out) {
  for (int32_t i = 0; i < kResourceKinds; ++i) {
    // The product is formed in 64 bits so that it cannot overflow before the range test. 3 units
    // of a reward of 200 give 600; a product past the counter limits becomes 0, not the limit.
    const int64_t product = static_cast<int64_t>(units) * reward[i];
    out[i] = product < kCounterMin || product > kCounterMax ? 0 : static_cast<int32_t>(product);
  }
}

void CDominyCmdElemResource::OnWindowEvent(int32_t code) {
  if (code == kStepEventCancel) {
    window.Deactivate(kInactive);
    BackOutOfStep();
    return;
  }
  if (code != kStepEventDecide) return;
  for (int32_t i = 0; i < kResourceKinds; ++i) chosen[i] = window.amounts[i];
  // Kind 0 is what CDominyCmdSelect gives its base, so this check guards the cast. Under an owner
  // of another kind the cost and reward are skipped, but the amounts still reach the step's
  // result.
  CDominyCmdSelect* selection = owner != nullptr && owner->kind == 0 ? static_cast<CDominyCmdSelect*>(owner) : nullptr;
  if (selection != nullptr) {
    for (int32_t i = 0; i < kResourceKinds; ++i) selection->selectionCost[i] = chosen[i];
    if (options[kOptionUnitReward] != 0) {
      const int32_t priced = options[1] != 0 ? 1 : options[2] != 0 ? 2 : options[0] != 0 ? 0 : -1;
      // A definition without a price for the priced resource sells no
      // units: its reward is 0 rather than a division by zero.
      const int32_t price = priced >= 0 ? costs[priced] : 0;
      // Integer division drops the remainder: 250 chosen at a price of 100 make 2 units, while the
      // full 250 stays in the cost.
      const int32_t units = price > 0 && chosen[priced] > 0 ? chosen[priced] / price : 0;
      const WorkRecord220* row = GetCommandDefinition(commandId);
      const CommandDefinitionFields def = row != nullptr ? ReadCommandDefinition(row) : CommandDefinitionFields{};
      UnitReward(def.reward, units, selection->selectionReward);
    }
  }
  if (owner != nullptr && stepIndex >= 0 && stepIndex < kCommandSteps) {
    for (int32_t i = 0; i < kResourceKinds; ++i) owner->elementResults[stepIndex].amounts[i] = chosen[i];
  }
  window.Deactivate(kInactive);
  ConfirmStep();
}
