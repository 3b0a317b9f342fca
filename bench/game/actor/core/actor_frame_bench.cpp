// One frame of the five actor phases over a full actor table (1,803 actors,
// every pool full), on the caller alone (no work-thread manager) and on the
// caller with row 0 of the work-thread manager. Empty role bases measure
// the core's own cost per actor against a plain serial loop of the same
// virtual calls; busy modules (fixed arithmetic in the action's time step
// and the model's update) measure what the second thread gains. The empty
// pass measures posting four jobs and joining the six workers.
//
// Counters: ns_per_actor (per actor and frame).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <new>

#include "bench/support/bench_system.h"
#include "engine/core/frame_timer.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_frame_phases.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_passes.h"
#include "game/actor/core/actor_pool.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn.h"

namespace {

constexpr uint32_t kProgramArenaBytes = 96u << 20;
bool g_busy = false;

uint32_t Churn(uint32_t value) {
  for (int32_t i = 0; i < 200; ++i) value = value * 1664525u + 1013904223u;
  return value;
}

class BenchAction : public CActModuleActionBase {
 public:
  void AdvanceTime(float) override {
    if (g_busy) work = Churn(work);
  }
  uint32_t work = 1;
};

class BenchModel : public CActModuleModelBase {
 public:
  void Update() override {
    if (g_busy) work = Churn(work);
  }
  uint32_t work = 1;
};

using BenchActor = CActDataTmpl<BenchAction, CActModuleCollisionBase, CActModuleInputBase, BenchModel,
                                CActModuleMotionBase, CActModulePositionBase, CActModuleEffectBase,
                                CActModuleBehaviorBase, CActModuleStatusBase>;

// A system, program heap and (when asked) work-thread manager, and a full
// actor table, for the length of one benchmark.
class Environment {
 public:
  explicit Environment(bool workers) : system_(kProgramArenaBytes, workers) {
    services_.kindSize = [](int32_t) -> uint32_t { return sizeof(BenchActor); };
    services_.constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) BenchActor(); };
    InstallActorServices(&services_);
    SetFrameRate(1);
    manager_ = CreateActorManager();
    ready_ = system_.ready() && manager_ != nullptr && SetUpActorManager(manager_) && Fill();
  }
  ~Environment() {
    DestroyActorSystem();
    ResetActorSystem();
    InstallActorServices(nullptr);
  }
  Environment(const Environment&) = delete;
  Environment& operator=(const Environment&) = delete;

  bool ready() const { return ready_; }
  ActorManager* manager() const { return manager_; }

 private:
  bool Fill() {
    const float position[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    const uint32_t orientation[4] = {};
    for (const ActorPoolRow& row : kActorPoolRows) {
      for (int32_t index = row.firstIndex; index <= row.lastIndex; ++index) {
        const int32_t category = CategoryForKind(row.firstKind);
        CActDataBase* actor = CreateActData(row.firstKind, manager_, index, category);
        if (actor == nullptr) return false;
        InitSpawnedActor(actor, row.firstKind, index, category, position, orientation);
      }
    }
    return true;
  }

  BenchSystem system_;
  ActorServices services_;
  ActorManager* manager_ = nullptr;
  bool ready_ = false;
};

void RunFrame() {
  UpdateActorsAction();
  UpdateActorsModel();
  UpdateActorsPrePhysics();
  UpdateActorsPostCollision();
  UpdateActorsFinish();
}

// Arguments: 0 caller only, 1 caller and row 0; 0 empty, 1 busy modules.
void BM_ActorFrame(benchmark::State& state) {
  g_busy = state.range(1) != 0;
  Environment environment(state.range(0) != 0);
  if (!environment.ready()) {
    state.SkipWithError("no environment");
    return;
  }
  for (auto _ : state) RunFrame();
  state.counters["ns_per_actor"] = benchmark::Counter(static_cast<double>(kActorSlotCount) * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  g_busy = false;
}
BENCHMARK(BM_ActorFrame)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"workers", "busy"})->UseRealTime();

// The same virtual calls the action, model and post-collision steps make,
// in one plain loop over the registered list: what the core adds per actor
// is the difference to the empty frame above.
void BM_PlainSerialLoop(benchmark::State& state) {
  g_busy = state.range(0) != 0;
  Environment environment(false);
  if (!environment.ready()) {
    state.SkipWithError("no environment");
    return;
  }
  CActDataBase* const* list = environment.manager()->registered;
  for (auto _ : state) {
    for (int32_t i = 0; i < kActorSlotCount && list[i] != nullptr; ++i) {
      CActDataBase* actor = list[i];
      CActModuleActionBase* action = actor->GetAction();
      CActModulePositionBase* position = actor->GetPosition();
      CActModuleMotionBase* motion = actor->GetMotion();
      CActModuleModelBase* model = actor->GetModel();
      action->BeginStep();
      action->AdvanceTime(1.0f);
      action->AfterTime();
      actor->GetInput()->Update();
      actor->GetBehavior()->Think();
      action->Decide(false);
      action->UpdateState(false);
      action->UpdateMotion(motion, 0);
      action->UpdateModel(model);
      action->UpdateCollision(actor->GetCollision());
      action->PositionStageA(position);
      action->PositionStageB(position);
      action->PositionStageC(position);
      motion->ApplyToPosition(position);
      action->ApplyMotionToPosition(position, 0);
      action->FinishPosition(position);
      action->EndStep();
      model->UpdateViewDistances(position);
      model->Update();
      actor->GetCollision()->ClearContacts();
      actor->GetCollision()->SyncBody();
      actor->GetCollision()->ApplyToPosition(position, false);
      action->AfterCollision(position);
      model->UpdateWorldMatrices(position);
      action->SyncStatus(actor->GetStatus());
      actor->GetEffect()->Update();
      action->AdvanceMotion(motion);
      actor->GetInput()->BeginFrame();
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_actor"] = benchmark::Counter(static_cast<double>(kActorSlotCount) * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  g_busy = false;
}
BENCHMARK(BM_PlainSerialLoop)->Arg(0)->Arg(1)->ArgName("busy")->UseRealTime();

// An empty category-0 list: four jobs posted to row 0, lane 0 run empty,
// six workers joined.
void BM_EmptyPass(benchmark::State& state) {
  Environment environment(true);
  if (!environment.ready()) {
    state.SkipWithError("no environment");
    return;
  }
  ActorManager* manager = environment.manager();
  CActDataBase* saved[301];
  for (int32_t i = 0; i <= 300; ++i) saved[i] = manager->category0[i];
  manager->category0[0] = nullptr;
  for (auto _ : state) UpdateActionMulti(0, manager);
  for (int32_t i = 0; i <= 300; ++i) manager->category0[i] = saved[i];
}
BENCHMARK(BM_EmptyPass)->UseRealTime();

}  // namespace
