/*
 * Runs one step over every actor of a list, with player-side actors handled on the calling thread
 * and the rest shared out as jobs. RunPass sorts the list into a local player table and the
 * manager's five buckets, steps the players, then starts one job per bucket; each job body hands
 * its record to RunBucket, which walks the bucket up to the first null. The buckets and job
 * records belong to the manager, so two passes must not overlap. After the wait, the queued mark
 * drops are finished and the buckets emptied for the next pass.
 */
#include "game/actor/core/actor_passes.h"

#include "engine/core/threads/work_thread_mgr.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_mark_drops.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/game_mode_state.h"

namespace {

// One flag of the two is enough to skip the collision work, since the tests below ask whether the
// masked value is 0.
constexpr uint32_t kStatusNoCollisionApply = kStatusRebuildCollision | kStatusNoPositionHandOver;

using ActorStep = void (*)(CActDataBase* actor);
using JobBody = void (*)(void* job);

// The step is called directly for player-side actors and the body is posted for the lanes, so both
// must lead to the same per-actor work.
struct PassKind {
  ActorStep step;
  JobBody body;
  const char* name;
  bool unitGroupCheck;
};

bool IsPlayerSide(CActDataBase* actor) { return (actor->GetStatus()->FirstFlags() & kStatusPlayerMask) != 0; }

void RunBucket(const PassJobRecord* job, ActorStep step) {
  // Requests made while this bucket steps are recorded in its lane.
  const int32_t outer = CurrentPassLane();
  SetCurrentPassLane(job->lane);
  for (CActDataBase** entry = job->bucket; *entry != nullptr; ++entry) {
    (*entry)->GetStatus()->passLane = job->lane;
    step(*entry);
  }
  // Bucket bodies also run on the calling thread, so the lane it had before is put back.
  SetCurrentPassLane(outer);
}

void RunPass(ActorManager* manager, CActDataBase* const* list, const PassKind& kind) {
  ActorFrameBlock& frame = manager->frame;
  CActDataBase* playerSide[kPlayerSideTableSize] = {};
  int32_t playerCount = 0;
  int32_t bucketFill[kPassLaneCount] = {};
  // Groups are checked only when the pass asks for it, bit 0 of the frame flags is set and the
  // game mode test fails.
  const bool checkGroups = kind.unitGroupCheck && (GetActorSystemGlobals().frameFlags.load() & 0x1) != 0 &&
                           !TestGameModeFlags(0x180000, 0x1000);
  const ActorServices& services = GetActorServices();

  // Player-side actors beyond the table, by list position: found in this
  // one walk, so a step that changes an actor's side cannot make the later
  // walk skip one or step one twice.
  int16_t overflowAt[kActorSlotCount];
  int32_t overflowPlayers = 0;
  for (int32_t position = 0; position < kActorSlotCount && list[position] != nullptr; ++position) {
    CActDataBase* actor = list[position];
    if (IsPlayerSide(actor)) {
      if (playerCount < kPlayerSideTableSize) {
        playerSide[playerCount++] = actor;
      } else {
        overflowAt[overflowPlayers++] = static_cast<int16_t>(position);
      }
      continue;
    }
    // The lane follows from the place in the list, with players counted: position 7 goes to bucket
    // 2 whether or not a player stands before it.
    const int32_t bucket = position % kPassLaneCount;
    if (bucketFill[bucket] < kActorSlotCount) manager->passBuckets[bucket][bucketFill[bucket]++] = actor;
    if (checkGroups) services.checkUnitGroup(&manager->unitGroups, actor);
  }

  // These steps finish before any job is posted, so no lane runs beside them.
  for (int32_t i = 0; i < playerCount; ++i) {
    playerSide[i]->GetStatus()->passLane = 0;
    kind.step(playerSide[i]);
  }
  // Player-side actors beyond the table still step, after it, alone on the
  // caller: no actor of the list is ever left out of a pass.
  for (int32_t i = 0; i < overflowPlayers; ++i) {
    CActDataBase* actor = list[overflowAt[i]];
    actor->GetStatus()->passLane = 0;
    kind.step(actor);
  }

  manager->passRunning.store(1, std::memory_order_release);
  manager->pairs.flag = 1;
  for (int32_t lane = 0; lane < kPassLaneCount; ++lane) {
    frame.jobs[lane].bucket = manager->passBuckets[lane];
    frame.jobs[lane].lane = lane;
  }
  CWorkThreadMgr* workers = GetWorkThreadMgr();
  bool posted[kPassLaneCount] = {};
  if (workers != nullptr) {
    const int32_t rows = frame.passRows < 1 ? 1 : frame.passRows;
    for (int32_t lane = 1; lane < kPassLaneCount; ++lane) {
      // With 2 rows, lanes 1 and 3 share row 0 and lanes 2 and 4 share row 1.
      posted[lane] = workers->Queue((lane - 1) % rows, kind.body, kind.name, &frame.jobs[lane]);
    }
  }
  kind.body(&frame.jobs[0]);
  // A lane no worker took runs here, after lane 0, rather than not at all.
  for (int32_t lane = 1; lane < kPassLaneCount; ++lane) {
    if (!posted[lane]) kind.body(&frame.jobs[lane]);
  }
  if (workers != nullptr) {
    // The wait has to come before the flags drop and the buckets are cleared, because running jobs
    // still read both the job records and the buckets.
    for (int32_t row = 0; row < CWorkThreadMgr::kRowCount; ++row) workers->GetWorker(row).WaitIdle();
  }
  manager->passRunning.store(0, std::memory_order_release);
  manager->pairs.flag = 0;
  // Other actors' added-state lists change only now that no lane runs.
  FinishMarkDrops(manager);
  for (int32_t lane = 0; lane < kPassLaneCount; ++lane) {
    // RunBucket stops at a null, so entries left from this pass would be stepped again in a later,
    // shorter one.
    for (int32_t i = 0; i < bucketFill[lane]; ++i) manager->passBuckets[lane][i] = nullptr;
  }
}

constexpr PassKind kActionPass{&StepActorAction, &UpdateActionMultiMain, kActionPassJobName, true};
constexpr PassKind kPostCollisionPass{&StepActorPostCollision, &UpdatePostCollisionMultiMain, kPostCollisionPassJobName,
                                      false};

}  // namespace

void UpdateActionMultiMain(void* job) { RunBucket(static_cast<const PassJobRecord*>(job), &StepActorAction); }

void UpdatePostCollisionMultiMain(void* job) {
  RunBucket(static_cast<const PassJobRecord*>(job), &StepActorPostCollision);
}

void UpdateActionMulti(int32_t mode, ActorManager* manager) {
  if (mode == 0) {
    RunPass(manager, manager->category0, kActionPass);
    return;
  }
  CActDataBase* const* list = manager->CategoryList(mode);
  if (list == nullptr) return;
  // This serial path uses neither the buckets nor the running flag; it only gives each actor a
  // lane number.
  for (int32_t k = 0; k < kCategoryListLimits[mode] && list[k] != nullptr; ++k) {
    list[k]->GetStatus()->passLane = k % kPassLaneCount;
    StepActorAction(list[k]);
  }
}

void UpdatePostCollisionMulti(ActorManager* manager) { RunPass(manager, manager->registered, kPostCollisionPass); }

void ActorPostCollisionStep(CActDataBase* actor) {
  CActModuleStatusBase* status = actor->GetStatus();
  CActModulePositionBase* position = actor->GetPosition();
  CActModuleActionBase* action = actor->GetAction();
  // The flags are read once, so a change made by a step below does not alter the later tests.
  const uint32_t flags = status->FirstFlags();
  if ((flags & kStatusNoCollisionApply) == 0) actor->GetCollision()->CheckContactsIfBuilt(position);
  if ((flags & kStatusEventControl) == 0) action->AfterCollision(position);
  if ((flags & kStatusNoCollisionApply) == 0) position->SetCollisionVectorB(&position->Position);
  actor->GetModel()->UpdateWorldMatrices(position);
  action->SyncStatus(status);
}

void SetActorPassRows(ActorManager* manager, int32_t rows) {
  // Five lanes less lane 0 leave at most 4 rows.
  manager->frame.passRows = rows < 1 ? 1 : (rows > kPassLaneCount - 1 ? kPassLaneCount - 1 : rows);
}

void StepActorAction(CActDataBase* actor) {
  ActorActionPreStep(actor);
  ActorActionMainStep(actor);
}

void StepActorPostCollision(CActDataBase* actor) {
  if ((actor->GetStatus()->FirstFlags() & kStatusNoCollisionApply) == 0) {
    actor->GetCollision()->ApplyToPosition(actor->GetPosition(), false);
  }
  ActorPostCollisionStep(actor);
}
