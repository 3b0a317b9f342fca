/*
 * Steps one month of the realm game at a time by dispatching on the controller's state and
 * sub-step. Each step first lets a save request finish, then takes up a return from an earlier
 * frame, checks the player's influence, runs what a newly entered state needs, and only then steps
 * the scene change or the state itself. That order matters, because a return sets the state that
 * the later parts read. The scene functions share the controller's request and event cast, and a
 * running scene change holds the turn until it ends.
 */
#include "game/realm/residence/residence_turn_controller.h"

#include <algorithm>

#include "engine/core/memory/program_heap.h"
#include "game/app/save_requests.h"
#include "game/data/save/save_request.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/residence/council_sequence.h"
#include "game/ui/ui_state.h"

namespace {

ResidenceTurnController* g_controller = nullptr;

bool IsInfluence(int32_t influence) { return influence >= 0 && influence < 40; }

// Step 2: where a returning frame goes on.
void TakeResume(ResidenceTurnController* c) {
  // A return with resume set outranks the exit code. The battle is recorded before the flag is
  // cleared, and clearing it keeps the next step from recording again. A resume point other than
  // the player phase goes through the resume state, which prepares the turn end.
  if (c->resume != 0) {
    if (c->resumePoint == kResumePlayerPhase) {
      c->state = kTurnPlayerPhase;
      c->subStep = kResumeSubStep;
    } else {
      c->state = kTurnResumeAtEnd;
      c->subStep = 0;
    }
    c->resumePoint = -1;
    GetResidenceTurnRules().recordBattleOutcome();
    c->resume = 0;
    if (c->exitCode == kExitStartFrame) c->exitCode = kExitNone;
    return;
  }
  if (c->exitCode == kExitResidence) {
    // State and sub-step stay as they were, so the turn goes on exactly where the last frame left
    // it.
    c->exitCode = kExitNone;
  } else if (c->exitCode == kExitStartFrame || c->exitCode == kExitResidencePlayer) {
    c->state = kTurnPlayerPhase;
    c->subStep = 0;
    c->previousState = kTurnPlayerPhase;
    c->exitCode = kExitNone;
  }
}

// Step 3: the per-influence plan settings go when the player changed sides.
void TrackPlayerInfluence(ResidenceTurnController* c) {
  const int32_t officer = GetPlayerOfficerIndex();
  const int32_t current = officer >= 0 ? GetOfficerInfluence(officer) : -1;
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // From influence 5 to 7, or from 5 to none (-1), the settings are reset; from -1 to 5 they are
  // kept, since no influence was left.
  if (IsInfluence(c->lastInfluence) && c->lastInfluence != current && player != nullptr) {
    InitRealmPlayerResources(&player->resources);
  }
  // Without a player record the last influence is forgotten, so a record that appears later is not
  // taken for a change of sides.
  c->lastInfluence = player != nullptr ? current : -1;
}

// The actor words and the scene into `request` and kept as the event
// cast (`actors` may be the cast itself).
void StoreEventCast(ResidenceTurnController* c, ResidenceSceneRequest* request, const int32_t* actors, int32_t scene) {
  // Each word is read before the same index of the cast is written, which is why the cast can be
  // passed as its own source.
  for (int32_t i = 0; i < kSceneActorWords; ++i) {
    request->actors[i] = actors[i];
    c->eventCast[i] = actors[i];
  }
  request->scene = scene;
  c->eventScene = scene;
}

void FinishGame(ResidenceTurnController* c, bool unified) {
  IResidenceScene* frame = c->windows.frame;
  // Called again on each step until the closing message is finished; the flags are set before the
  // frame is told to end.
  if (frame != nullptr && !frame->IsMessageFinished()) return;
  if (unified) {
    c->realmUnified = 1;
  } else {
    c->realmLost = 1;
  }
  if (frame != nullptr) frame->EndFrame(kResidenceLeave);
}

}  // namespace

// These arrays have no default values in their records, so they are filled with -1 here.
ResidenceTurnController::ResidenceTurnController() {
  for (int32_t& word : pendingBattle) word = -1;
  for (int32_t& word : eventCast) word = -1;
  for (int32_t& word : sceneRequest.actors) word = -1;
  InitStrategyEventState(&runner.state);
}

// ---------------------------------------------------------------- its life

bool CreateResidenceTurnController() {
  // A second call keeps the existing controller and its progress, and still returns true.
  if (g_controller == nullptr) g_controller = NewOnProgramHeap<ResidenceTurnController>();
  return g_controller != nullptr;
}

ResidenceTurnController* GetResidenceTurnController() { return g_controller; }

void DeleteResidenceTurnController() {
  if (g_controller == nullptr) return;
  DeleteOnProgramHeap(g_controller);
  g_controller = nullptr;
}

int32_t GetResidenceExitCode() { return g_controller != nullptr ? g_controller->exitCode : -1; }

void StorePendingBattleEntry(const int32_t entry[kPendingBattleWords]) {
  if (g_controller == nullptr || entry == nullptr) return;
  std::copy_n(entry, kPendingBattleWords, g_controller->pendingBattle);
}

// ------------------------------------------------------------------ the step

void PrepareTurnEnd(ResidenceTurnController* c) {
  const ResidenceWindows& w = c->windows;
  // A frame without its life titles or computer battles still ends its
  // turn: the turn end skips what is missing.
  if (w.frame != nullptr) {
    c->turnEnd.subStep = 0;
    // Clears the last turn's outcome, which the step reads once the turn end is done.
    c->turnEnd.outcome = -1;
    c->turnEnd.frame = w.frame;
    c->turnEnd.lifeTitles = w.lifeTitles;
    c->turnEnd.computerBattles = w.computerBattles;
  }
  c->state = kTurnEnd;
  c->subStep = -1;
}

void StepResidenceTurnController(ResidenceTurnController* c) {
  if (c == nullptr) return;
  // While a save is running nothing below happens, so a pending resume or exit code waits for it.
  if (StepSaveRequest(GetSaveRequest())) return;
  TakeResume(c);
  TrackPlayerInfluence(c);
  const ResidenceTurnRules& rules = GetResidenceTurnRules();
  // A state set during the switch is noticed here on the next step, so the command queue and the
  // council sequence are reset before the first council step. The previous state starts at -1,
  // which makes the first step count as an entry too.
  if (c->state != c->previousState) {
    if (c->state == kTurnCouncil) {
      rules.resetCommandQueue();
      ResetCouncilSequence(c->windows.council);
    }
    c->previousState = c->state;
  }
  if (StepSceneRequest(c)) return;
  switch (c->state) {
    case kTurnStart:
      if (TurnStartStep(c)) {
        // The event is chosen once, as the turn start finishes; without one the turn goes straight
        // to the computer phase.
        c->state = rules.chooseTurnEvent(&c->runner) ? kTurnEvent : kTurnComputerPhase;
        c->subStep = 0;
      }
      break;
    case kTurnResumeAtEnd: PrepareTurnEnd(c); break;
    case kTurnEvent: TurnEventStep(c); break;
    case kTurnComputerPhase: ComputerPhaseStep(c); break;
    case kTurnCouncil:
      if (CouncilStep(c, c->windows.council)) {
        rules.buildPlayerResultSlots(0);
        c->state = kTurnPlayerPhase;
        c->subStep = 0;
      }
      break;
    case kTurnPlayerPhase: PlayerPhaseStep(c); break;
    case kTurnEnd:
      if (TurnEndStep(c)) {
        if (c->turnEnd.outcome == kTurnRealmUnified || c->turnEnd.outcome == kTurnRealmLost) {
          // The two closing outcomes, 9 and 10, have the same numbers as their states, so the
          // outcome serves as the next state.
          c->state = c->turnEnd.outcome;
        } else {
          BeginNextTurn(c);
        }
      }
      break;
    case kTurnRealmUnified: FinishGame(c, true); break;
    case kTurnRealmLost: FinishGame(c, false); break;
    default: break;
  }
}

// ------------------------------------------------------- the scene change request

void StartEventWithActorSlots(ResidenceTurnController* c, const int32_t actors[kSceneActorWords], int32_t scene,
                              int32_t stageSet, int32_t look) {
  if (c == nullptr || actors == nullptr) return;
  ResidenceSceneRequest& request = c->sceneRequest;
  // Stored before the frame is looked at, so the event cast is kept even when there is no frame to
  // show it.
  StoreEventCast(c, &request, actors, scene);
  IResidenceScene* frame = c->windows.frame;
  if (frame == nullptr) return;
  if (frame->GetActiveStageSet() == stageSet && frame->GetMainOfficerLook() == look) {
    frame->SetActiveStageSet(stageSet, true);
    frame->ApplySceneRequest(request);
    return;
  }
  (void)StartStageChange(&request, frame, stageSet, look);
}

bool StartStageChange(ResidenceSceneRequest* request, IResidenceScene* frame, int32_t stageSet, int32_t look) {
  // States 1 to 4 are refused, so a running change keeps its stage set, look and tick count.
  if (request == nullptr || (request->state != 0 && request->state != -1)) return false;
  if (frame != nullptr) frame->SetSceneShown(false);
  request->stageSet = stageSet;
  request->look = look;
  request->state = 1;
  request->ticks = 0;
  if (frame != nullptr) frame->StartFade(true, kSceneFadeSeconds);
  return true;
}

void ApplyEventSceneCast(ResidenceTurnController* c, IResidenceScene* frame, const int32_t actors[kSceneActorWords],
                         int32_t scene) {
  if (c == nullptr || frame == nullptr || actors == nullptr) return;
  // A local request leaves the controller's own one untouched; its actor words start unset and are
  // all filled by the call below.
  ResidenceSceneRequest request;
  StoreEventCast(c, &request, actors, scene);
  frame->ApplySceneRequest(request);
}

bool StepSceneRequest(ResidenceTurnController* c) {
  ResidenceSceneRequest& request = c->sceneRequest;
  if (request.state < 1 || request.state > 4) return false;
  IResidenceScene* frame = c->windows.frame;
  if (frame == nullptr) {
    // Nothing to change the scene of: the request is dropped.
    request.state = -1;
    return false;
  }
  // One case runs per step: wait for the frame, switch the stage set, wait 16 ticks, apply the
  // cast, wait 16 more, fade in, show the scene. At 4 ticks a step, for example, each wait lasts
  // four steps.
  switch (request.state) {
    case 1:
      if (frame->CanChangeScene()) {
        frame->SetActiveStageSet(request.stageSet, false);
        request.state = 2;
      }
      break;
    case 2:
      request.ticks += GetStepTicks();
      if (request.ticks >= kSceneChangeTicks) {
        frame->ApplySceneRequest(request);
        request.ticks = 0;
        request.state = 3;
      }
      break;
    case 3:
      request.ticks += GetStepTicks();
      if (request.ticks >= kSceneChangeTicks) {
        request.state = 4;
        // The state moves on to 4 even when no fade is started.
        if (frame->HasCurrentFrame()) frame->StartFade(false, kSceneFadeSeconds);
      }
      break;
    case 4:
      if (frame->CanChangeScene()) {
        request.state = -1;
        frame->SetSceneShown(true);
      }
      break;
    default: break;
  }
  // Also true on the step that finishes the change, so the turn itself goes on one step later.
  return true;
}
