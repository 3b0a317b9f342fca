#pragma once
// Test doubles of the cloth and model code the work channels call: they
// record what ran, and can be held at a gate to keep a worker busy.

#include <atomic>
#include <cstdint>
#include <cstdlib>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/threads/cloth_services.h"
#include "engine/core/threads/model_object_commands.h"
#include "pf/os/interlocked.h"
#include "tests/engine/core/threads/thread_test_env.h"

struct FakeCloth {
  hxgl::ClothSharedData* shared = nullptr;
  std::atomic<int32_t> steps{0};
  // The shared data the object held while it stepped.
  hxgl::ClothSharedData* steppedWith = nullptr;
  uint16_t skeletonIndex = 0;
};

struct ChannelDoubles {
  static ChannelDoubles*& Current() {
    static ChannelDoubles* current = nullptr;
    return current;
  }
  Gate stepGate;
  bool holdSteps = false;
  std::atomic<int32_t> binds{0};
  bool failBinds = false;
  std::atomic<int32_t> beginUpdates{0};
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

inline bool FakeBind(hxgl::ClothSharedData* data, hxgl::IMemoryAllocator* allocator, uint32_t size) {
  ChannelDoubles* d = ChannelDoubles::Current();
  d->binds.fetch_add(1);
  if (d->failBinds) return false;
  data->allocator = allocator;
  data->buffer = allocator->Alloc(size, MakeAllocTag(ALLOC_KIND_CLOTH));
  data->size = size;
  return data->buffer != nullptr;
}
inline hxgl::ClothSharedData* FakeGetShared(void* cloth) { return static_cast<FakeCloth*>(cloth)->shared; }
inline void FakeSetShared(void* cloth, hxgl::ClothSharedData* data) {
  FakeCloth* c = static_cast<FakeCloth*>(cloth);
  hxgl::AddRefClothSharedData(data);
  hxgl::ReleaseClothSharedData(c->shared);
  c->shared = data;
}
inline void FakeStep(void* cloth, uint16_t skeletonIndex, float) {
  FakeCloth* c = static_cast<FakeCloth*>(cloth);
  ChannelDoubles* d = ChannelDoubles::Current();
  if (d->holdSteps) d->stepGate.Pass();
  c->steppedWith = c->shared;
  c->skeletonIndex = skeletonIndex;
  c->steps.fetch_add(1);
}
inline void FakeBeginUpdate(void*) { ChannelDoubles::Current()->beginUpdates.fetch_add(1); }

inline const hxgl::ClothServices kFakeClothServices{&FakeBind, &FakeGetShared, &FakeSetShared,
                                                    &FakeStep, &FakeBeginUpdate};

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
