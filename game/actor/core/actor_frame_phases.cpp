/*
 * Drives a frame of the actors in phases: action, model, pre-physics, post-collision and finish.
 * The phases share the manager's actor and pair lists and its frame block; the action phase
 * empties the drawable list, which post-collision and finish walk later in the frame. The model
 * command channels opened in post-collision are closed in finish, so the two phases belong
 * together. The simple form does the work in two calls over the registered actors, without the
 * spawn queues, deferred deletions or unit groups.
 */
#include "game/actor/core/actor_frame_phases.h"

#include <cstring>

#include "engine/core/frame_timer.h"
#include "engine/core/threads/worker_thread.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_lead_links.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_model_list.h"
#include "game/actor/core/actor_model_step.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_contacts.h"
#include "game/actor/core/actor_passes.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"
#include "game/actor/core/player_links.h"
#include "game/actor/core/model_command_scheduler.h"
#include "pf/os/sync.h"

// Sections: helpers, the phases, the simple form, per-actor steps, frame
// bookkeeping.

// ------------------------------------------------------------------- helpers

namespace {

// These three bits each switch off one step of an actor's frame: the advance of the action time,
// the effect update in the finish phase, and the motion advance at the frame's end.
constexpr uint32_t kStatusNoTimeAdvance = 0x200;
constexpr uint32_t kStatusNoEffectEnd = 0x4000;
constexpr uint32_t kStatusNoMotionEnd = 0x8000;
constexpr uint64_t kActionMotionResync = uint64_t{1} << 48;
// Both ends belong to the range, so a spawn parameter of 555 or 576 counts as a behaviour value
// and 577 does not.
constexpr int32_t kBehaviorValueFirst = 555;
constexpr int32_t kBehaviorValueLast = 576;

ActorManager* Manager() { return GetActorManager(); }

float TicksPerFrame() { return static_cast<float>(GetCurrentTicksPerFrame()); }

float FrameStep() { return ActorFrameStep(); }

// The walk stops at the first null, so a list must have no gaps. It goes by position: if fn took
// the current entry out and the list closed up, the following actor would be skipped.
template <typename Fn>
void ForEachActor(CActDataBase* const* list, int32_t limit, Fn fn) {
  for (int32_t i = 0; i < limit && list[i] != nullptr; ++i) fn(list[i]);
}

template <typename Fn>
void ForEachPair(CActPairBase* const* list, Fn fn) {
  for (int32_t i = 0; i < kPairCapacity && list[i] != nullptr; ++i) fn(list[i]);
}

template <typename Fn>
void ForEachDrawable(ActorManager* manager, Fn fn) {
  CActModuleModelBase* const* list = manager->frame.drawables;
  for (int32_t i = 0; i < kDrawableLimit && list[i] != nullptr; ++i) fn(list[i]);
}

void BeginFrameLists(ActorManager* manager) {
  ActorFrameBlock& frame = manager->frame;
  // Clearing the whole array, its extra last entry included, means that whatever is added from the
  // front is followed by a null, which ends the walks.
  memset(frame.drawables, 0, sizeof frame.drawables);
  for (int32_t& word : frame.frameWords) word = -1;
  frame.frameIndex = (frame.frameIndex + 1) % 3;
}

void ResetDamageFrameRecords(ActorManager* manager) {
  for (DamageFrameRecord& record : manager->frame.damageRecords) record = DamageFrameRecord{{0, 0, -1}};
}

// The render frame counter picks one of three blocks in turn, so counters 4 and 7 both give block
// 1 and a block comes round again after three render frames.
FrameArena* RenderFrameBlock() {
  const ActorServices& services = GetActorServices();
  return services.renderFrameBlock(services.renderFrameCounter() % 3);
}

void ModelStepOf(CActDataBase* actor) {
  CActModuleModelBase* model = actor->GetModel();
  CActModulePositionBase* position = actor->GetPosition();
  model->UpdateViewDistances(position);
  ActorModelStep(position, model, actor->GetStatus());
}

// Units taken out of play during the last frame go to the battle's report;
// removals meanwhile leave the list alone.
void ReportRemovedUnits(ActorManager* manager) {
  const ActorServices& services = GetActorServices();
  manager->unitListFreeze = 1;
  ForEachActor(manager->unitActors, kUnitListLimit,
               [&](CActDataBase* actor) { services.reportUnit(actor->GetStatus()->index); });
  // The whole list is emptied only after its last unit is reported, so each entry is reported
  // once.
  memset(manager->unitActors, 0, sizeof manager->unitActors);
  manager->unitListFreeze = 0;
}

// A sequence that ends is reset and leaves the list, which closes up.
void StepActionSequences(ActorManager* manager) {
  CActActSeqBase** list = manager->actionSequences;
  int32_t i = 0;
  // The index moves on only when a sequence continues. With A and B listed and A ending, B slides
  // to place 0 and is updated next in the same frame. The list has three places, the last kept
  // null as the end mark.
  while (i < 2 && list[i] != nullptr) {
    CActActSeqBase* sequence = list[i];
    if (!sequence->Update()) {
      ++i;
      continue;
    }
    sequence->Reset();
    for (int32_t k = i; k < 2; ++k) list[k] = list[k + 1];
    list[2] = nullptr;
  }
}

void AdvanceActionSequenceClocks(ActorManager* manager, float step) {
  for (int32_t i = 0; i < 2 && manager->actionSequences[i] != nullptr; ++i) {
    float& timer = manager->actionSequences[i]->timer;
    // The limit is tested before adding, so the timer stops exactly at kActorClockLimit instead of
    // growing until a float can no longer take up a small step.
    timer = timer > kActorClockLimit - step ? kActorClockLimit : timer + step;
  }
}

void StepStageIds(ActorManager* manager, float step) {
  const ActorServices& services = GetActorServices();
  for (int32_t i = 0; i < kStageIdCount; ++i) {
    float& timer = manager->stageIdTimers[i];
    // A timer at zero or below is idle. One that runs out in this step, such as 0.5 with a step of
    // 1, is set to exactly 0, so the release below happens once and later frames skip the slot.
    if (timer <= 0.0f) continue;
    timer -= step;
    if (timer > 0.0f) continue;
    timer = 0.0f;
    if (manager->stageIds[i] != kStageIdEmpty) services.releaseStageEnvId(manager->stageIds[i]);
    manager->stageIds[i] = kStageIdEmpty;
  }
}

void RollTraceRecords(ActorManager* manager) {
  for (int32_t group = 0; group < kTraceGroupCount; ++group) {
    if (manager->traceWritten[group] == 0) continue;
    TraceRecord* records = manager->traceRecords[group];
    // Shifting from the oldest end copies each record before it is overwritten; going the other
    // way would spread record 0 over the whole group. Record 0 is then blanked for the coming
    // frame.
    for (int32_t i = kTraceRecordCount - 1; i > 0; --i) records[i] = records[i - 1];
    records[0] = TraceRecord{{0, 0, 0, 0, -1, 0}};
    const int32_t last = records[kTraceRecordCount - 1].words[4];
    if (last < 0 || last > 4499) manager->traceWritten[group] = 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- the phases

void UpdateActorsAction() {
  ActorManager* manager = Manager();
  if (manager == nullptr) return;
  BeginActorFrame();
  ReportRemovedUnits(manager);
  BeginFrameLists(manager);
  // The pairs' own clocks (the contest's press period) run once a frame,
  // before any pair or actor acts.
  ForEachPair(manager->pairs.allPairs, [](CActPairBase* pair) {
    // A pair's pre-action step runs before its own timer advances, so it still sees the previous
    // frame's time.
    pair->StepPreAction();
    pair->AdvanceTimer();
  });
  ClearActorOperationPool(&manager->operations);
  for (std::atomic<uint32_t>& word : manager->frameActorBits) word.store(0, std::memory_order_relaxed);
  if (TestActorFlags(0x1)) StepPlayerLinks(&manager->playerLinks, TicksPerFrame());
  PrepareUnitGroups(&manager->unitGroups);
  // Pass 0 runs before any pair level. Each turn of the loop below then handles one pair level and
  // the actor pass after it, giving four actor passes and four pair levels, with pair level 3
  // last.
  UpdateActionMulti(0, manager);
  RollUnitGroupFrame(&manager->unitGroups);
  StepActionSequences(manager);
  for (int32_t level = 0; level < 3; ++level) {
    // The queue is emptied at the start of every level, so an actor requested during pass 0 or by
    // a pair of level 0 exists before the next actor pass ends its wait. A request made in pass 3
    // or by pair level 3 stays queued until the next frame's first level.
    RunQueuedSpawns(manager);
    StepPairLevel(level, &manager->pairs);
    // Deletions wait until the pair level has finished, so the pairs do not lose an actor halfway
    // through their step, and the next actor pass no longer meets the deleted ones.
    ProcessDeferredDeletions(manager);
    UpdateActionMulti(level + 1, manager);
  }
  StepPairLevel(3, &manager->pairs);
  StepTimedEffects(&manager->timedEffects, FrameStep());
}

void UpdateActorsModel() {
  ActorManager* manager = Manager();
  if (manager == nullptr) return;
  // Categories go in increasing order, actors before the pairs of the same number, so a later
  // category can build on places already settled by an earlier one.
  for (int32_t category = 0; category < kActorCategoryCount; ++category) {
    ForEachActor(manager->CategoryList(category), kCategoryListLimits[category], &ModelStepOf);
    CActPairBase* const* level = manager->pairs.levelLists[category];
    if (category == 0) {
      // Kinds 0 and 17 place themselves on what the others placed.
      ForEachPair(level, [](CActPairBase* pair) {
        if (pair->kind != 0 && pair->kind != 17) pair->StepModel();
      });
      ForEachPair(level, [](CActPairBase* pair) {
        if (pair->kind == 0) pair->StepModel();
      });
      ForEachPair(level, [](CActPairBase* pair) {
        if (pair->kind == 17) pair->StepModel();
      });
    } else {
      ForEachPair(level, [](CActPairBase* pair) { pair->StepModel(); });
    }
  }
  // The model updates wait until the actors and pairs of all categories have made their model
  // step, because a pair may still move an actor that was stepped before it.
  ForEachActor(manager->registered, kActorSlotCount, [](CActDataBase* actor) { actor->GetModel()->Update(); });
  ForEachPair(manager->pairs.allPairs, [](CActPairBase* pair) { pair->StepLateModel(); });
  DispatchModelWork(&manager->frame.scheduler, RenderFrameBlock());
}

void UpdateActorsPrePhysics() {
  ActorManager* manager = Manager();
  if (manager == nullptr) return;
  for (int32_t category = 0; category < kActorCategoryCount; ++category) {
    ForEachActor(manager->CategoryList(category), kCategoryListLimits[category], &ActorCollisionPreStep);
    ForEachPair(manager->pairs.levelLists[category], [](CActPairBase* pair) { pair->StepPrePhysics(); });
  }
}

void UpdateActorsPostCollision() {
  ActorManager* manager = Manager();
  if (manager == nullptr) return;
  ModelCommandScheduler* scheduler = &manager->frame.scheduler;
  BeginModelChannelsPostCollision(scheduler);
  ResetDamageFrameRecords(manager);
  // The context gets this frame's block before it is handed to the body IK below.
  scheduler->context.frameBlock = RenderFrameBlock();
  ForEachDrawable(manager, [&](CActModuleModelBase* model) { model->ApplyBodyIk(&scheduler->context); });
  UpdatePostCollisionMulti(manager);
  ForEachPair(manager->pairs.allPairs, [](CActPairBase* pair) { pair->StepPostCollision(); });
  // The rig worker must be done before the sorted model work is dispatched; both forms of the
  // frame keep this order.
  JoinRtRigWorker(manager);
  DispatchSortedModelWork(scheduler, RenderFrameBlock());
  // Contacts are processed first, then damage is resolved, and the contact filters are reset only
  // when both are through with them.
  ProcessActorContacts(&manager->contacts);
  GetActorServices().resolveDamage(manager);
  ResetContactFilters(&manager->contacts);
}

void UpdateActorsFinish() {
  ActorManager* manager = Manager();
  if (manager == nullptr) return;
  EndModelChannels(&manager->frame.scheduler);
  ForEachModelModule(manager->frame.drawables);
  ForEachPair(manager->pairs.allPairs, [](CActPairBase* pair) { pair->StepFinish(); });
  ForEachActor(manager->registered, kActorSlotCount, [](CActDataBase* actor) {
    // The flag is read at the moment of the update, after the pairs' finish step, so a pair that
    // sets it there still stops the effect in this frame.
    if ((actor->GetStatus()->FirstFlags() & kStatusNoEffectEnd) == 0) actor->GetEffect()->Update();
  });
  ForEachPair(manager->pairs.allPairs, [](CActPairBase* pair) { pair->StepLateFinish(); });
  FinishPlayerLinks(&manager->playerLinks);
  FinishUnitGroups(&manager->unitGroups);
  // The clock moves before the frame-end steps, so those already see the time of the coming frame.
  AdvanceActorClock();
  EndActorFrame(manager);
  // The bit is set after both finish steps of the pairs, so during them a pair still shows the
  // value it brought into this phase.
  ForEachPair(manager->pairs.allPairs, [](CActPairBase* pair) { pair->flags |= 0x1; });
  AdvanceActionSequenceClocks(manager, FrameStep());
}

// ----------------------------------------------------------- the simple form

void UpdateActorsActionSimple() {
  ActorManager* manager = Manager();
  if (manager == nullptr) return;
  BeginActorFrame();
  BeginFrameLists(manager);
  // All registered actors go through one serial walk instead of the four passes, and only pair
  // level 0 is stepped afterwards.
  ForEachActor(manager->registered, kActorSlotCount, &StepActorAction);
  StepPairLevel(0, &manager->pairs);
}

// Model, collision and finish work follow each other within this one call, so the caller gets no
// chance to run anything between the collision pre-step and the post-collision step. The model
// channels are opened and closed here too.
void UpdateActorsRestSimple() {
  ActorManager* manager = Manager();
  if (manager == nullptr) return;
  ModelCommandScheduler* scheduler = &manager->frame.scheduler;
  CActDataBase* const* registered = manager->registered;
  ForEachActor(registered, kActorSlotCount, &ModelStepOf);
  ForEachActor(registered, kActorSlotCount, [](CActDataBase* actor) { actor->GetModel()->Update(); });
  DispatchModelWork(scheduler, RenderFrameBlock());
  BeginModelChannelsPostCollision(scheduler);
  ForEachActor(registered, kActorSlotCount, &ActorCollisionPreStep);
  ResetDamageFrameRecords(manager);
  ForEachDrawable(manager, [&](CActModuleModelBase* model) { model->ApplyBodyIk(&scheduler->context); });
  ForEachActor(registered, kActorSlotCount, &StepActorPostCollision);
  JoinRtRigWorker(manager);
  DispatchSortedModelWork(scheduler, RenderFrameBlock());
  EndModelChannels(scheduler);
  ForEachModelModule(manager->frame.drawables);
  AdvanceActorClock();
  ForEachActor(registered, kActorSlotCount, &ActorFrameEndStep);
}

// ----------------------------------------------------------- per-actor steps

void ActorActionPreStep(CActDataBase* actor) {
  CActModuleStatusBase* status = actor->GetStatus();
  CActModuleActionBase* action = actor->GetAction();
  CActModuleMotionBase* motion = actor->GetMotion();
  // The frame marks go first, so a mark found later in the frame was set during this frame.
  status->ClearFlags(kStatusFrameMarks, kStatusSecondFrameMarks);
  for (const ActorBoneOpRequest*& request : motion->requests) {
    if (request != nullptr) request = nullptr;
  }
  action->BeginStep();
  // The flag holds back only the clock; AfterTime, the input and the decision below still run for
  // an actor whose time stands still.
  if ((status->FirstFlags() & kStatusNoTimeAdvance) == 0) action->AdvanceTime(FrameStep());
  action->AfterTime();
  actor->GetInput()->Update();
  // The flags are read again because the steps above may have changed them. An actor under event
  // control thinks through its action alone and its behaviour is not asked.
  if ((status->FirstFlags() & kStatusEventControl) != 0) {
    action->EventThink();
  } else {
    actor->GetBehavior()->Think();
    action->Decide(false);
  }
}

void ActorActionMainStep(CActDataBase* actor) {
  CActModuleStatusBase* status = actor->GetStatus();
  CActModuleActionBase* action = actor->GetAction();
  CActModuleMotionBase* motion = actor->GetMotion();
  CActModulePositionBase* position = actor->GetPosition();
  // The flags are read once, so a state change made by UpdateState below does not switch the actor
  // to the other branch halfway through the step.
  const uint32_t flags = status->FirstFlags();
  if ((flags & kStatusEventControl) == 0) {
    // State comes first because motion, model and collision follow from it. The position is built
    // up last, through the three stages and then the motion's own share, before FinishPosition
    // closes it.
    action->UpdateState(false);
    action->UpdateMotion(motion, 0);
    action->UpdateModel(actor->GetModel());
    action->UpdateCollision(actor->GetCollision());
    action->PositionStageA(position);
    action->PositionStageB(position);
    action->PositionStageC(position);
    motion->ApplyToPosition(position);
    action->ApplyMotionToPosition(position, 0);
    action->FinishPosition(position);
    action->EndStep();
    return;
  }
  const int32_t kind = status->kind;
  // For these two kinds the bit asks for one motion update in mode 0, even while the actor is
  // hidden. It is cleared at once, so the next step falls back to mode 1, or to the position alone
  // when hidden.
  if ((kind == 43 || kind == 44) && (action->actionFlags & kActionMotionResync) != 0) {
    action->UpdateMotion(motion, 0);
    action->actionFlags &= ~kActionMotionResync;
  } else if ((flags & kStatusHidden) == 0) {
    action->UpdateMotion(motion, 1);
  } else {
    action->ApplyMotionToPosition(position, 1);
  }
}

void ActorCollisionPreStep(CActDataBase* actor) {
  CActModuleStatusBase* status = actor->GetStatus();
  CActModuleCollisionBase* collision = actor->GetCollision();
  const uint32_t flags = status->FirstFlags();
  // A rebuild takes the place of the whole pre-step: contacts are not cleared, the body is not
  // synced and no pre-collision position is handed over in that frame.
  if ((flags & kStatusRebuildCollision) != 0) {
    collision->Rebuild();
    return;
  }
  collision->ClearContacts();
  collision->SyncBody();
  if ((flags & kStatusNoPositionHandOver) == 0) {
    CActModulePositionBase* position = actor->GetPosition();
    // Stores where the actor stood before collision moves it; with the hand-over flag set, the
    // earlier value stays.
    position->SetPreCollisionPosition(&position->Position);
  }
}

void ActorFrameEndStep(CActDataBase* actor) {
  CActModuleStatusBase* status = actor->GetStatus();
  CActModuleActionBase* action = actor->GetAction();
  if ((status->FirstFlags() & kStatusNoMotionEnd) == 0) action->AdvanceMotion(actor->GetMotion());
  // The action's value is read after the motion has advanced, so a change made by AdvanceMotion
  // reaches the voice step in the same frame.
  status->StepPendingVoice(action->endOfFrameValue);
  actor->GetInput()->BeginFrame();
  // PostActorNotice takes its bucket from this lane, so a notice posted after this point goes to
  // bucket 0 until the lane is set again.
  status->passLane = 0;
}

// -------------------------------------------------------- frame bookkeeping

void RunQueuedSpawns(ActorManager* manager) {
  // The count is read on every turn, so a request that a spawn adds here is handled in the same
  // run, and the capacity test keeps the walk inside the array.
  for (int32_t i = 0; i < manager->spawnCount && i < kSpawnQueueCapacity; ++i) {
    SpawnRequest& request = manager->spawnQueue[i];
    // Queued event objects took their index from a ring, like queued objects
    // below: a refused one gives it back when its slot is still empty (a
    // unit's index is its unit number and goes back to no ring).
    const int32_t index = request.actorIndex;
    if (SpawnActorFromRequest(request, manager) == 0) ReturnRefusedIndex(manager, request.kind, index);
    // Parameter 7 (word 17) is a value the spawn itself does not read; the
    // new actor's behaviour takes it when it names a behaviour value.
    const int32_t value = request.parameter[7];
    // The index is tested before the table is read, as a request may carry one outside it. With a
    // value of 560 and a live actor at the index the behaviour is told; a value of 600 is ignored.
    if (value >= kBehaviorValueFirst && value <= kBehaviorValueLast && index >= 0 && index <= kLastActorIndex &&
        manager->actors[index] != nullptr) {
      manager->actors[index]->GetBehavior()->SetMountTarget(value);
    }
    InitActorRequestRecord(&request, -1, -1);
  }
  for (int32_t i = 0; i < manager->objectSpawnCount && i < kObjectSpawnQueueCapacity; ++i) {
    ObjectSpawnRequest& request = manager->objectSpawnQueue[i];
    // A queued object took its index from its ring; a refused one gives it
    // back so the battle does not run short. An index whose slot is taken
    // still belongs to that actor.
    const int32_t index = request.base.actorIndex;
    if (SpawnActorFromRequestB(request, manager) == 0) ReturnRefusedIndex(manager, request.base.kind, index);
    InitObjectSpawnRequest(&request);
  }
  manager->spawnCount = 0;
  manager->objectSpawnCount = 0;
}

void EndActorFrame(ActorManager* manager) {
  // The actors end their frame before the stage timers run down and the blow counter restarts, so
  // their last steps still find this frame's values.
  ForEachActor(manager->registered, kActorSlotCount, &ActorFrameEndStep);
  StepStageIds(manager, FrameStep());
  manager->blowCounter = 0;
  RollTraceRecords(manager);
}

void AdvanceActorClock() {
  ActorSystemGlobals& globals = GetActorSystemGlobals();
  const float step = globals.stepFactor;
  // The clock stays at the limit once it gets there, while the frame counter goes on counting.
  globals.clock = globals.clock > kActorClockLimit - step ? kActorClockLimit : globals.clock + step;
  ++globals.frameCounter;
}

void JoinRtRigWorker(ActorManager* manager) {
  DrainRtRigWorker(&manager->frame.rig);
}

void ResetActorFrameBlock(ActorManager* manager) {
  ActorFrameBlock& frame = manager->frame;
  // BeginFrameLists advances the index before use, so the first frame after a reset runs with
  // index 1.
  frame.frameIndex = 0;
  for (int32_t& word : frame.frameWords) word = -1;
  memset(frame.drawables, 0, sizeof frame.drawables);
  ClearModelWork(&frame.scheduler);
  // Each job keeps its lane number from here on, with no bucket until a pass gives it one. The
  // number of work-thread rows is a setting and survives the reset.
  for (int32_t lane = 0; lane < kPassLaneCount; ++lane) frame.jobs[lane] = PassJobRecord{nullptr, lane};
  ResetDamageFrameRecords(manager);
  for (FollowLightEntry& entry : frame.followLights) InitFollowLightEntry(&entry);
}
