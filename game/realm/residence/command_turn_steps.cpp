/*
 * Carries the player phase from a running command to the month scene, one function per sub-step.
 * AfterCommandStep polls the command and picks the next step from its flags, FinishCommandStep
 * resolves it and starts its result event, window or armed event, and MonthSceneStep hands on a
 * scene that is due. The functions reach each other only through the controller: runningCommand
 * names the command and subStep the step that comes next. A command can pass through twice, first
 * to show its result and then, with the result marked as shown, to run its follow-up.
 */
#include "game/realm/residence/command_turn_steps.h"

#include "game/realm/command_definition.h"
#include "game/realm/command_notice.h"
#include "game/realm/command_results.h"
#include "game/realm/commands/confession_commands.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/events/command_result_events.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/ui/dominy_window.h"

namespace {

constexpr int32_t kStepShowResult = 5;
constexpr int32_t kStepFollowUpEvent = 6;
constexpr int32_t kStepFollowUpWindow = 8;
constexpr int32_t kStepResultEvent = 9;
constexpr int32_t kStepBattle = 11;
constexpr int32_t kStepFinished = 15;
constexpr int32_t kStepMonthScene = 16;
constexpr int32_t kStepNoMonthScene = 17;

constexpr int32_t kBattleKindA = 1;
constexpr int32_t kBattleKindB = 15;
// Plant commands end in their own windows and leave nothing to show.
constexpr int32_t kPlantKind = 8;
constexpr int32_t kCloseInformation = 13;

// MonthSceneStep fills word 0 and then the actor words behind it, so the array must have exactly
// this size; otherwise the build stops.
static_assert(kPendingBattleWords == 1 + kMonthSceneActorWords);

// Lets go of the command without destroying it; FinishCommandStep still reads its id afterwards.
void DropFinishedCommand(ResidenceTurnController* c, int32_t step) {
  c->runningCommand = nullptr;
  c->subStep = step;
}

void HideCommandMask(ResidenceTurnController* c) {
  if (c->windows.mask != nullptr) c->windows.mask->Deactivate(kTransitionCloseAtOnce);
}

// A prepared event plays in the turn's runner; the context already names
// it, so starting it keeps its slots.
void PlayPreparedEvent(ResidenceTurnController* c, int32_t id) {
  // A negative id means nothing was prepared, and the runner is left as it is.
  if (id >= 0) GetResidenceTurnRules().startStrategyEvent(&c->runner, id);
}

void OnFollowUpWindowClosed(void* controller) {
  DropFinishedCommand(static_cast<ResidenceTurnController*>(controller), kStepFinished);
}

bool HasArmedEvent(const CDominyCmdBase* command) {
  return command->followUp.eventId >= 0 && command->followUp.eventId <= kLastStrategyEvent;
}

// FinishCommandStep changes both flags when it starts the result event, so the next check of the
// same command moves on to its follow-up.
bool ResultPending(const CDominyCmdBase* command) {
  return command->resultShown == 0 || command->showResultAgain != 0;
}

// No result row: the follow-up window, when the command asks for one, has
// not shown it and has a notice. Without a frame there is no window to
// wait for, so the command is done with at once.
void FinishWithoutResult(ResidenceTurnController* c, CDominyCmdBase* command, bool succeeded) {
  if (command->wantsFollowUpWindow == 0 || command->followUpDone != 0) {
    DropFinishedCommand(c, kStepFinished);
    return;
  }
  // Marked before the attempt, so a notice that cannot be shown is not tried again.
  command->followUpDone = 1;
  IResidenceScene* frame = c->windows.frame;
  if (frame == nullptr || !ComposeCommandNotice(command, succeeded)) {
    DropFinishedCommand(c, kStepFinished);
    return;
  }
  // Set before the window opens, so the 15 written by a close during the call would not be
  // overwritten.
  c->subStep = kStepFollowUpWindow;
  frame->OpenMessage(command->followUpText, -1.0f, c, &OnFollowUpWindowClosed);
}

}  // namespace

void AfterCommandStep(ResidenceTurnController* c) {
  CDominyCmdBase* command = c->runningCommand;
  if (command == nullptr) {
    ReturnPlayerPhaseToCommandMenu(c);
    return;
  }
  if (command->ended == 0) return;
  // These commands go back to the menu from here without being resolved or booked.
  if (command->cancelled != 0 || command->kind == kPlantKind) {
    c->runningCommand = nullptr;
    ReturnPlayerPhaseToCommandMenu(c);
    return;
  }
  c->delayCounter = 0;
  if (ResultPending(command)) {
    // The command stays in runningCommand on both branches, because FinishCommandStep resolves it
    // from there.
    if (command->kind == kBattleKindA || command->kind == kBattleKindB) {
      c->subStep = kStepBattle;
    } else {
      HideCommandMask(c);
      c->subStep = kStepShowResult;
    }
    return;
  }
  if (c->windows.information != nullptr) c->windows.information->Deactivate(kCloseInformation);
  HideCommandMask(c);
  GetRealmServices().clearSharedMessageState();
  c->subStep = kStepFollowUpEvent;
  // An armed id in range wins over the prepared one. With neither, no event starts, yet sub-step 6
  // stands.
  const int32_t prepared = StartCommandFollowUpEvent(GetStrategyEventContext(), command, command->IsSucceeded());
  // The armed id needs no script; it plays even where nothing could be
  // prepared for it.
  PlayPreparedEvent(c, HasArmedEvent(command) ? command->followUp.eventId : prepared);
}

void FinishCommandStep(ResidenceTurnController* c) {
  CDominyCmdBase* command = c->runningCommand;
  if (command == nullptr) {
    c->subStep = kStepFinished;
    return;
  }
  command->Resolve();
  const bool succeeded = command->IsSucceeded();
  if (ResultPending(command)) {
    const int32_t row = GetCommandResultMessage(command->commandId, succeeded);
    if (row >= 0 && row < kCommandResultRows) {
      // The variant moves the row on for this one kind: row 40 with variant 2 would start the
      // event of row 42.
      const int32_t variant = command->kind == kCommandKindTalkEventBrother ? TalkEventBrotherVariant(command) : 0;
      PlayPreparedEvent(c, StartCommandResultEvent(GetStrategyEventContext(), row + variant, command->elementResults));
      c->subStep = kStepResultEvent;
      command->showResultAgain = 0;
      command->resultShown = 1;
    } else {
      FinishWithoutResult(c, command, succeeded);
    }
  } else {
    c->subStep = kStepResultEvent;
    if (HasArmedEvent(command)) {
      (void)PrepareArmedFollowUpEvent(GetStrategyEventContext(), command, true);
      PlayPreparedEvent(c, command->followUp.eventId);
    }
  }
  // Reads through the local pointer, since runningCommand may already have been cleared by the
  // drop above.
  if (c->subStep != kStepShowResult) RecordCommandDone(command->commandId, succeeded);
}

void MonthSceneStep(ResidenceTurnController* c) {
  int32_t pairs[kMonthSceneActorWords];
  const int32_t scene = PrepareMonthScene(pairs);
  if (scene == kMonthSceneNone) {
    c->subStep = kStepNoMonthScene;
    return;
  }
  // The entry and the exit code are complete before EndFrame is called, so they are in place when
  // the frame ends.
  c->pendingBattle[0] = scene;
  for (int32_t i = 0; i < kMonthSceneActorWords; ++i) c->pendingBattle[1 + i] = pairs[i];
  c->exitCode = kExitEventScene;
  if (c->windows.frame != nullptr) c->windows.frame->EndFrame(kResidenceLeave);
  c->subStep = kStepMonthScene;
}
