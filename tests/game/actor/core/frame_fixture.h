/*
 * Supplies a working actor manager whose actors and pairs only report what happens to them: their
 * overridden frame steps write short lines into one shared log, and a test checks which lines are
 * there and in what order. SetUp replaces the size and construct hooks, so the manager builds
 * these recording objects itself. Place then stamps the actor's index on its modules, which ties a
 * line to its actor. Some modules also hold counters, settable answers and hooks, so a test can
 * steer a step or see its thread and lane.
 */
#pragma once
// The frame phases' fixture: a recording actor class built for every kind
// (each module logs the frame operations it is called with, tagged with
// its actor's index), a recording pair, and a set-up manager on the test's
// own program heap. The log takes a lock, so actor steps may log from the
// passes' worker threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_pair_base.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

// Add locks while it appends, but Find and Has read the entries with no lock, so call them once
// the passes' threads have finished. Parallel steps land in the order they won the lock; only an
// order the phases enforce can be checked by position.
struct FrameLog {
  std::mutex mutex;
  std::vector<std::string> entries;
  bool enabled = true;

  void Add(std::string entry) {
    if (!enabled) return;
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(std::move(entry));
  }
  // Position of the first entry equal to `entry`; -1 when absent.
  int32_t Find(const std::string& entry) {
    auto it = std::find(entries.begin(), entries.end(), entry);
    return it == entries.end() ? -1 : static_cast<int32_t>(it - entries.begin());
  }
  bool Has(const std::string& entry) { return Find(entry) >= 0; }
};

// The function is inline, so each source file that includes the header reaches the same static
// log, and entries outlive a test unless they are cleared.
inline FrameLog& FrLog() {
  static FrameLog log;
  return log;
}

// Each recording module knows its actor's index.
struct FrTag {
  // Stays -1 until Place sets it, so a line starting with "-1:" comes from a module that logged
  // before it was tagged. Actor 3 gives lines such as "3:A.BeginStep".
  int32_t id = -1;
  void Rec(const char* what) const { FrLog().Add(std::to_string(id) + ":" + what); }
};

class FrStatus : public CActModuleStatusBase, public FrTag {
 public:
  int32_t GetModelId() override { return modelId; }
  int32_t GetCharaId() override { return charaId; }
  float GetBodyHeight() override { return bodyHeight; }
  void StepPendingVoice(float) override { Rec("S.StepPendingVoice"); }
  int32_t modelId = -1;
  int32_t charaId = -1;
  float bodyHeight = 100.0f;
};

class FrAction : public CActModuleActionBase, public FrTag {
 public:
  void AdvanceTime(float step) override {
    lastStep = step;
    Rec("A.AdvanceTime");
  }
  void Decide(bool) override { Rec("A.Decide"); }
  void UpdateState(bool) override { Rec("A.UpdateState"); }
  void EndStep() override { Rec("A.EndStep"); }
  bool BeginStep() override {
    ++beginSteps;
    // The lane comes through the status link that Place sets; an action module without the link
    // reports -1, the same as one that has not stepped.
    lastLane = status != nullptr ? status->passLane : -1;
    lastThread = std::this_thread::get_id();
    Rec("A.BeginStep");
    // Called after the entry is written, so whatever the hook logs comes behind "A.BeginStep". The
    // check is needed because calling an empty std::function throws.
    if (onBeginStep) onBeginStep();
    return false;
  }
  // Marks held for one attacker, dropped whole.
  int32_t CountAddedStates(int32_t index) override { return index == markedBy ? heldMarks : 0; }
  void ProcessAddedStates(int32_t index) override {
    // Marks of other attackers are left alone. The count is zeroed before the hook runs, so a hook
    // that asks CountAddedStates gets 0; the hook runs even when no marks were held.
    if (index != markedBy) return;
    heldMarks = 0;
    if (onDrop) onDrop();
  }
  void AfterTime() override { Rec("A.AfterTime"); }
  void AdvanceMotion(CActModuleMotionBase*) override { Rec("A.AdvanceMotion"); }
  void EventThink() override { Rec("A.EventThink"); }
  void PositionStageA(CActModulePositionBase*) override { Rec("A.PositionStageA"); }
  void PositionStageB(CActModulePositionBase*) override { Rec("A.PositionStageB"); }
  void PositionStageC(CActModulePositionBase*) override { Rec("A.PositionStageC"); }
  void ApplyMotionToPosition(CActModulePositionBase*, int32_t mode) override {
    Rec(mode == 0 ? "A.ApplyMotionToPosition0" : "A.ApplyMotionToPosition1");
  }
  void UpdateMotion(CActModuleMotionBase*, int32_t mode) override {
    Rec(mode == 0 ? "A.UpdateMotion0" : "A.UpdateMotion1");
  }
  void AfterCollision(CActModulePositionBase*) override {
    ++postSteps;
    // Overwrites the lane noted in BeginStep, while lastThread keeps the BeginStep thread.
    lastLane = status != nullptr ? status->passLane : -1;
    Rec("A.AfterCollision");
  }
  void UpdateModel(CActModuleModelBase*) override { Rec("A.UpdateModel"); }
  void UpdateCollision(CActModuleCollisionBase*) override { Rec("A.UpdateCollision"); }
  void SyncStatus(CActModuleStatusBase*) override { Rec("A.SyncStatus"); }
  void FinishPosition(CActModulePositionBase*) override { Rec("A.FinishPosition"); }
  void SetNodeTableSelector(int32_t value) override { Rec(("A.SetNodeTableSelector" + std::to_string(value)).c_str()); }
  void ClearNodeTableSelector() override { Rec("A.ClearNodeTableSelector"); }

  int32_t beginSteps = 0;
  int32_t postSteps = 0;
  int32_t lastLane = -1;
  float lastStep = 0.0f;
  std::thread::id lastThread;
  int32_t markedBy = -1;
  int32_t heldMarks = 0;
  std::function<void()> onBeginStep;
  std::function<void()> onDrop;
};

class FrCollision : public CActModuleCollisionBase, public FrTag {
 public:
  void ClearContacts() override { Rec("C.ClearContacts"); }
  void Rebuild() override { Rec("C.Rebuild"); }
  void SyncBody() override { Rec("C.SyncBody"); }
  void ApplyToPosition(CActModulePositionBase*, bool) override { Rec("C.ApplyToPosition"); }
  void CheckContactsIfBuilt(CActModulePositionBase*) override { Rec("C.CheckContactsIfBuilt"); }
};

class FrInput : public CActModuleInputBase, public FrTag {
 public:
  void Update() override { Rec("I.Update"); }
  void BeginFrame() override { Rec("I.BeginFrame"); }
};

class FrModel : public CActModuleModelBase, public FrTag {
 public:
  void Update() override { Rec("M.Update"); }
  void UpdateViewDistances(CActModulePositionBase*) override { Rec("M.UpdateViewDistances"); }
  void UpdateWorldMatrices(CActModulePositionBase*) override { Rec("M.UpdateWorldMatrices"); }
  void ReloadNow() override { Rec("M.ReloadNow"); }
  // The mask keeps the index inside the two entries: view 2 reads entry 0 and view 3 reads entry
  // 1.
  float GetViewDistance(int32_t view) override { return viewDistance[view & 1]; }
  bool IsLoaded() override { return loaded; }
  float viewDistance[2] = {15000.0f, 15000.0f};
  bool loaded = false;
};

class FrMotion : public CActModuleMotionBase, public FrTag {
 public:
  void ApplyToPosition(CActModulePositionBase*) override { Rec("Mo.ApplyToPosition"); }
};

class FrPosition : public CActModulePositionBase, public FrTag {
 public:
  void SetPreCollisionPosition(const hxgl::S_VECTOR4*) override { Rec("P.SetPreCollisionPosition"); }
  void SetCollisionVectorB(const hxgl::S_VECTOR4*) override { Rec("P.SetCollisionVectorB"); }
};

class FrEffect : public CActModuleEffectBase, public FrTag {
 public:
  void Update() override { Rec("E.Update"); }
};

class FrBehavior : public CActModuleBehaviorBase, public FrTag {
 public:
  void Think() override { Rec("B.Think"); }
  void SetMountTarget(int32_t value) override { Rec(("B.SetMountTarget" + std::to_string(value)).c_str()); }
};

using FrActor =
    CActDataTmpl<FrAction, FrCollision, FrInput, FrModel, FrMotion, FrPosition, FrEffect, FrBehavior, FrStatus>;

// A pair that logs its steps as "P<id>:<step>" and ends when told.
class FrPair : public CActPairBase {
 public:
  void Setup() override {}
  void Release() override { Log("Release"); }
  void StepPreAction() override { Log("StepPreAction"); }
  void StepAction() override { Log("StepAction"); }
  void StepLateModel() override { Log("StepLateModel"); }
  void StepPrePhysics() override { Log("StepPrePhysics"); }
  void StepPostCollision() override { Log("StepPostCollision"); }
  void StepFinish() override { Log("StepFinish"); }
  void StepModel() override { Log("StepModel"); }
  void StepLateFinish() override { Log("StepLateFinish"); }
  // Logs nothing, so a test can end a pair through the flag without an extra line in the order it
  // checks.
  bool PostUpdate() override { return ends; }

  void Log(const char* what) const { FrLog().Add("P" + std::to_string(id) + ":" + what); }
  int32_t id = -1;
  bool ends = false;
};

class ActorFrameTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    // Every kind gets the same size and the same class, which makes the cast to FrActor in Place
    // valid. The hooks go in before the manager is created, so its set-up already finds them.
    services_->kindSize = [](int32_t) -> uint32_t { return sizeof(FrActor); };
    services_->constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) FrActor(); };
    services_->largestPairSize = []() -> uint32_t { return sizeof(FrPair); };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    ASSERT_TRUE(SetFrameRate(1));
    FrLog().entries.clear();
    FrLog().enabled = true;
  }

  void TearDown() override {
    // The actor system goes first, while the hooks are still in place: services_ is a member and
    // is destroyed only after TearDown. Clearing the log afterwards also drops "Release" lines the
    // destruction may add.
    DestroyActorSystem();
    ResetActorSystem();
    SetFrameRate(1);
    FrLog().entries.clear();
    FrLog().enabled = true;
  }

  static uint8_t* Arena() {
    // Static, because 8 MiB is too much for a usual stack. Each SetUp gives the same bytes to the
    // heap again, so no pointer into them may be kept between tests.
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  // An actor of the kind at the index (-1: from the kind's ring), its
  // modules tagged and linked to its status module.
  FrActor* Place(int32_t kind, int32_t index = -1) {
    CActDataBase* placed = PlaceTestActor(manager_, kind, index);
    if (placed == nullptr) return nullptr;
    auto* actor = static_cast<FrActor*>(placed);
    // Read back from the actor, not taken from the argument: with index -1 the ring chooses the
    // slot, and the tag has to name the real one.
    const int32_t id = actor->status.index;
    for (FrTag* tag : std::initializer_list<FrTag*>{&actor->status, &actor->action, &actor->collision, &actor->input,
                                                    &actor->model, &actor->motion, &actor->position, &actor->effect,
                                                    &actor->behaviour}) {
      tag->id = id;
    }
    actor->action.status = &actor->status;
    actor->model.status = &actor->status;
    return actor;
  }

  FrPair* PlacePair(int32_t id, CActDataBase* owner, CActDataBase* partner, int32_t kind, int32_t level) {
    FrPair* pair = PlaceTestPairOf<FrPair>(manager_, owner, partner, kind, level);
    if (pair != nullptr) pair->id = id;
    return pair;
  }

  int32_t CountPairs() const {
    // Counts up to the first null, so it relies on an array without gaps: two pairs, a null and a
    // third pair would give 2. The capacity is tested first, so a full array is not read past its
    // end.
    int32_t count = 0;
    while (count < kPairCapacity && manager_->pairs.allPairs[count] != nullptr) ++count;
    return count;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
};
