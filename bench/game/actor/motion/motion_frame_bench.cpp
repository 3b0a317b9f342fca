// One frame of the motion work of a full actor table (1,803 blending motion
// modules, each in the middle of a cross-fade): the time step, the root
// motion handed to the position, the skeleton commands, the bone
// operations and the flush into a model command channel item. Measured
// against the plainest per-actor skeleton work there is: copying a
// 64-bone pose of 48-byte records.
//
// Counters: ns_per_actor (per actor and frame). The ratio of the two is
// the cost of the motion module's frame in pose copies.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/support/bench_system.h"
#include "engine/core/files/byte_array_input_stream.h"
#include "engine/core/threads/model_object_channel.h"
#include "engine/scene/motion_data.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/motion/act_module_motion_inter.h"
#include "game/actor/position/act_module_position_m_col.h"
#include "game/actor/skeleton/skeleton_command_queue.h"
#include "tools/data_writers/a2g_writer.h"

namespace {

constexpr int32_t kBenchActors = 1803;
constexpr uint32_t kPoseBones = 64;

class BenchMotionModel : public CActModuleModelBase {
 public:
  const ActorFixedBox* GetModelData() override { return reinterpret_cast<const ActorFixedBox*>(this); }
  bool IsFlag10Set() override { return true; }
  float GetFactorA() override { return 1.1f; }
};

using BenchMotionActor =
    CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, BenchMotionModel,
                 CActModuleMotionInter, CActModulePositionMCol, CActModuleEffectBase, CActModuleBehaviorBase,
                 CActModuleStatusBase>;

hxgl::CMotionData2* BuildBenchMotion() {
  datawriters::A2gFile file = datawriters::SampleA2g();
  file.frameRate = 60.0f;
  file.frameCount = 120;
  const std::vector<uint8_t> bytes = datawriters::BuildA2g(file);
  hxgl::CByteArrayInputStream stream;
  stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
  return hxgl::CMotionData2::CreateFromStream(nullptr, &stream);
}

void BM_MotionInterFadeFrame(benchmark::State& state) {
  BenchSystem system(16u << 20, false);
  hxgl::CMotionData2* data = system.ready() ? BuildBenchMotion() : nullptr;
  if (data == nullptr) {
    state.SkipWithError("no system or motion");
    return;
  }
  hxgl::ModelObjectCounts counts{};
  counts.items = kBenchActors;
  counts.commands[hxgl::MOC_POSE_APPLY_MOTION] = kBenchActors;
  counts.commands[hxgl::MOC_POSE_APPLY_COMPRESSED_MASKED] = kBenchActors;
  counts.commands[hxgl::MOC_POSE_OVERRIDES] = kBenchActors;
  const hxgl::ModelObjectThreadSettings settings{nullptr, 0, 0};
  hxgl::CModelObjectChannel* channel =
      hxgl::CModelObjectChannel::Create(nullptr, &counts, nullptr, &settings, nullptr, nullptr);
  if (channel == nullptr) {
    data->Release();
    state.SkipWithError("no channel");
    return;
  }
  ActorMotionData from{data, 1};
  ActorMotionData to{data, 1};
  std::vector<std::unique_ptr<BenchMotionActor>> actors;
  for (int32_t i = 0; i < kBenchActors; ++i) {
    auto actor = std::make_unique<BenchMotionActor>();
    actor->status.owner = actor.get();
    actor->motion.status = &actor->status;
    actor->motion.flags = CActModuleMotionBase::kModelFlag;
    actor->motion.PlayRange(&from, static_cast<float>(i % 60), -1.0f);
    // A fade that never ends keeps every actor mid-fade frame after frame.
    actor->motion.CrossFadeTo(&to, 1.0e9f, 0.0f, 10.0f, -1.0f);
    actors.push_back(std::move(actor));
  }
  SkeletonModelBinding binding;
  SkeletonCommandContext context;
  context.channels[0] = channel;
  ClearModelChannelLoads(&context.loads, 1);
  alignas(16) static uint8_t commandBuffer[4096];
  context.buffer = commandBuffer;
  context.capacity = sizeof(commandBuffer);
  auto list = std::make_unique<ActorBoneOpList>();

  for (auto _ : state) {
    for (auto& actor : actors) {
      CActModuleMotionInter& motion = actor->motion;
      motion.Step(1.0f);
      motion.ApplyToPosition(&actor->position);
      list->count = 0;
      list->handed = 0;
      context.model = &binding;
      motion.EnqueueMotion(&context, nullptr);
      motion.CollectBoneOperations(list.get());
      QueueBoneOperations(&context, list.get());
      FlushSkeletonCommands(&context);
    }
    // No worker runs: the side is simply emptied for the next frame.
    channel->GetWriteBuffer()->used = 0;
    channel->GetWriteBuffer()->count = 0;
  }
  state.counters["ns_per_actor"] = benchmark::Counter(static_cast<double>(kBenchActors) * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
  actors.clear();
  channel->Destroy();
  data->Release();
}
BENCHMARK(BM_MotionInterFadeFrame)->Unit(benchmark::kMicrosecond);

void BM_PlainPoseCopyFrame(benchmark::State& state) {
  constexpr size_t kPoseBytes = kPoseBones * 48;
  std::vector<uint8_t> source(kPoseBytes * kBenchActors, 1);
  std::vector<uint8_t> target(kPoseBytes * kBenchActors, 0);
  for (auto _ : state) {
    for (int32_t i = 0; i < kBenchActors; ++i) {
      std::memcpy(target.data() + i * kPoseBytes, source.data() + i * kPoseBytes, kPoseBytes);
    }
    benchmark::ClobberMemory();
  }
  state.counters["ns_per_actor"] = benchmark::Counter(static_cast<double>(kBenchActors) * 1e-9,
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_PlainPoseCopyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
