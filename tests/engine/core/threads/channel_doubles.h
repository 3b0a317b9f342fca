#pragma once
// Test doubles of the cloth and model code the work channels call: they
// record what ran, and can be held at a gate to keep a worker busy. Cloth
// steps are only queued here; the test finishes them.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/cloth_services.h"
#include "engine/core/memory/resource.h"
#include "engine/core/threads/model_object_commands.h"
#include "engine/core/threads/model_object_item.h"
#include "pf/os/interlocked.h"
#include "tests/engine/core/threads/thread_test_env.h"

// The opaque cloth channel the model-object channel holds a reference to.
class FakeClothChannel : public hxgl::CSafeResource {
 public:
  FakeClothChannel() { SetRefCount(1); }
  void Destroy() override {}
};

// One cloth step the model-object channel queued.
struct FakeClothJob {
  void* clothSet;
  float timeStep;
  int32_t* pendingCounter;
  uint16_t variation;
  void* skinningRecord;
};

struct ChannelDoubles {
  static ChannelDoubles*& Current() {
    static ChannelDoubles* current = nullptr;
    return current;
  }
  // Queued by the model-object channel's worker, finished by the test.
  std::vector<FakeClothJob> clothJobs;
  std::atomic<int32_t> submitted{0};
  hxgl::CSafeResource* submittedTo = nullptr;
  std::atomic<int32_t> resetRequests{0};
  std::atomic<int32_t> paletteRebuilds{0};
  uint32_t boneCount = 10;
  // Command numbers in the order they ran.
  std::atomic<int32_t> ran{0};
  uint8_t order[256] = {};
  Gate commandGate;
  bool holdCommands = false;

  void Record(uint8_t command) {
    const int32_t n = ran.fetch_add(1);
    if (n < 256) order[n] = command;
    if (holdCommands) commandGate.Pass();
  }
};

inline bool FakeSubmit(hxgl::CSafeResource* channel, int32_t* pendingCounter, void* clothSet, float timeStep,
                       const hxgl::ModelObjectItemHeader* binding, void* skinningRecord) {
  ChannelDoubles* d = ChannelDoubles::Current();
  pf::os::InterlockedIncrement(pendingCounter);
  d->submittedTo = channel;
  d->clothJobs.push_back({clothSet, timeStep, pendingCounter, binding != nullptr ? binding->skeletonIndex : uint16_t{0},
                          skinningRecord});
  d->submitted.fetch_add(1);
  return true;
}
inline void FakeRequestReset(void*) { ChannelDoubles::Current()->resetRequests.fetch_add(1); }

inline const hxgl::ClothServices kFakeClothServices{&FakeSubmit, &FakeRequestReset};

using Obj = hxgl::S_TEMP_MODEL_OBJECT;
template <uint8_t N>
void RecordPlain(Obj*) {
  ChannelDoubles::Current()->Record(N);
}
template <uint8_t N, typename Args>
void RecordArgs(Obj*, const Args&) {
  ChannelDoubles::Current()->Record(N);
}
inline uint32_t FakeBoneCount(const Obj*) { return ChannelDoubles::Current()->boneCount; }
inline void FakeRebuild(Obj*, void*) { ChannelDoubles::Current()->paletteRebuilds.fetch_add(1); }
// Command 25 fills the pose with a pattern so that pose copies can be seen.
inline void FakeResetPose(Obj* object) {
  for (uint32_t i = 0; i < hxgl::kModelObjectPoseBytes; ++i) object->pose[i] = static_cast<uint8_t>(i * 7 + 1);
  ChannelDoubles::Current()->Record(25);
}

inline const hxgl::ModelObjectCommands kFakeModelCommands{
    &RecordArgs<1, hxgl::BlendMotionsMaskedArgs>,
    &RecordArgs<2, hxgl::BlendMotionsArgs>,
    &RecordArgs<3, hxgl::BlendCompressedMotionsArgs>,
    &RecordArgs<4, hxgl::SampleTrackSetArgs>,
    &RecordArgs<5, hxgl::MotionTimeArgs>,
    &RecordPlain<6>,
    &RecordArgs<7, hxgl::UpdateSkeletonWorldArgs>,
    &RecordArgs<8, hxgl::AttachmentWorldArgs>,
    &RecordArgs<9, hxgl::MultiplyBoneMatricesArgs>,
    &RecordArgs<10, hxgl::SkinPaletteArgs>,
    &RecordPlain<11>,
    &RecordPlain<12>,
    &RecordArgs<16, hxgl::OverrideTableArgs>,
    &RecordArgs<17, hxgl::BoneConstraintArgs>,
    &RecordArgs<19, hxgl::PoseBlendMaskedArgs>,
    &RecordArgs<20, hxgl::PoseBlendArgs>,
    &RecordArgs<21, hxgl::CompressedWeightArgs>,
    &RecordArgs<22, hxgl::CompressedMaskedArgs>,
    &RecordArgs<23, hxgl::SampleTrackSetArgs>,
    &RecordArgs<24, hxgl::MotionTimeArgs>,
    &FakeResetPose,
    &RecordArgs<26, hxgl::OverrideTableArgs>,
    &RecordArgs<28, hxgl::CompressedWeightArgs>,
    &RecordArgs<29, hxgl::MotionTimeArgs>,
    &RecordPlain<30>,
    &FakeBoneCount,
    &FakeRebuild,
};

// The doubles' record for one test; channels are created with
// kFakeClothServices and kFakeModelCommands.
class ChannelTestEnv : public ThreadTestEnv {
 protected:
  void SetUp() override {
    ThreadTestEnv::SetUp();
    ChannelDoubles::Current() = &doubles_;
  }
  void TearDown() override { ChannelDoubles::Current() = nullptr; }
  ChannelDoubles doubles_;
};
