#include "game/realm/residence/strategy_command_install.h"

#include "game/realm/command_definition.h"
#include "game/realm/command_pool.h"
#include "game/realm/commands/command_factory.h"
#include "game/realm/commands/command_step_factory.h"
#include "game/realm/command_selection_rules.h"
#include "game/realm/commands/dominy_cmd_select.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/residence/command_turn_steps.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/realm/strategy_ctrl/strategy_command_rules.h"

namespace {

// The player phase's sub-steps: a command running, its follow-up event
// running, its result event running.
constexpr int32_t kStepCommandRunning = 1;
constexpr int32_t kStepFollowUpEvent = 6;
constexpr int32_t kStepResultEvent = 9;

StrategyCommandRules g_commandRules;
ResidenceTurnRules g_turnRules;
void (*g_otherEventDone)(ResidenceTurnController*) = nullptr;

// The one selection of the strategy control, with its three step areas.
CDominyCmdSelect& Selection() {
  static CDominyCmdSelect selection;
  return selection;
}

bool GetCommand(int32_t k, StrategyCommandInfo* out) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr || out == nullptr) return false;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  out->category = def.category;
  out->kindKey = def.successKind;
  out->positionMask = def.positionMask;
  for (int32_t i = 0; i < kStrategyFundsCounters; ++i) {
    out->costs[i] = def.cost[i];
    out->requirements[i] = def.requirements[i];
    out->yields[i] = def.reward[i];
  }
  for (int32_t i = 0; i < kStrategyCommandSteps; ++i) out->stepKinds[i] = ReadStepDescriptor(row, i).kind;
  out->sign = def.virtueGain;
  out->displayOrder = def.displayOrder;
  return true;
}

CDominyCmdBase* CreateFromDefinition(int32_t k) {
  CreateCommandPool();
  return CreateCommandById(k);
}

CDominyCmdBase* CreateTurnEnd() {
  CreateCommandPool();
  return CommandFactory(kTurnEndRequest, GetCommandPool(), 0);
}

bool HasListedCommand() {
  const CommandPool* pool = GetCommandPool();
  return pool != nullptr && pool->count > 0;
}

void TakeListedCommand(ResidenceTurnController* c) {
  c->runningCommand = TakeNextCommand(GetCommandPool());
  c->subStep = kStepCommandRunning;
}

// The result event's end finishes the command it was kept for: the phase
// goes on to the turn's end, and a command left running would be taken up
// (resolved and paid) again by the next command check.
void MarkCommandEventDone(ResidenceTurnController* c) {
  if (g_otherEventDone != nullptr) g_otherEventDone(c);
  if (c->subStep == kStepResultEvent) c->runningCommand = nullptr;
  // After its follow-up event the command goes on to its resolution and
  // result; left as shown, the next check would start the event again.
  if (c->subStep == kStepFollowUpEvent && c->runningCommand != nullptr) c->runningCommand->showResultAgain = 1;
}

}  // namespace

void InstallStrategyCommandFramework() {
  g_commandRules = GetStrategyCommandRules();
  g_commandRules.getCommand = &GetCommand;
  g_commandRules.isCommandAvailable = &IsCommandAvailable;
  g_commandRules.checkRequirement = &CheckCommandCondition;
  g_commandRules.isCommandUnlocked = &IsCommandUnlockedForPlayer;
  g_commandRules.createCommand = &CreateFromDefinition;
  g_commandRules.createTurnEndCommand = &CreateTurnEnd;
  Selection().buildStep = &BuildCommandStep;
  g_commandRules.startSelection = [](int32_t k, void* owner, void (*decided)(void*), void (*abandoned)(void*)) {
    StartSelection(&Selection(), k, owner, decided, abandoned);
  };
  g_commandRules.takeSelectionResults = [](CDominyCmdBase* command) { TakeSelection(&Selection(), command); };
  InstallStrategyCommandRules(&g_commandRules);

  g_turnRules = GetResidenceTurnRules();
  g_turnRules.hasPushedCommand = &HasListedCommand;
  g_turnRules.popStrategyCommand = &TakeListedCommand;
  g_turnRules.checkRunningCommand = &AfterCommandStep;
  g_turnRules.resolveRunningCommand = &FinishCommandStep;
  g_turnRules.checkTurnEndBattles = &MonthSceneStep;
  // A second installation keeps the first one's predecessor.
  if (g_turnRules.markCommandEventDone != &MarkCommandEventDone) g_otherEventDone = g_turnRules.markCommandEventDone;
  g_turnRules.markCommandEventDone = &MarkCommandEventDone;
  InstallResidenceTurnRules(&g_turnRules);
}

void ReleaseStrategyCommandFramework() { DestroyCommandPool(); }
