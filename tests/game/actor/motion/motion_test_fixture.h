#pragma once
// The motion modules' test actor: a model whose answers the test sets, a
// position that keeps the origin and what was handed to it, "_A2G"
// motions built by the project's writer (frame rate 60, so a motion frame
// samples at the same file frame), and the actor services the modules ask.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/scene/motion_data.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/act_module_action_base.h"
#include "game/actor/core/act_module_behavior_base.h"
#include "game/actor/core/act_module_collision_base.h"
#include "game/actor/core/act_module_effect_base.h"
#include "game/actor/core/act_module_input_base.h"
#include "game/actor/core/act_module_model_base.h"
#include "game/actor/core/act_module_position_base.h"
#include "game/actor/core/act_module_status_base.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/skeleton/actor_motion_handle.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/a2g_writer.h"

class MotionTestModel : public CActModuleModelBase {
 public:
  const ActorFixedBox* GetModelData() override {
    return rootMotion ? reinterpret_cast<const ActorFixedBox*>(this) : nullptr;
  }
  bool IsFlag10Set() override { return flag10; }
  bool IsFlag20Set() override { return flag20; }
  float GetFactorA() override { return factorA; }
  float GetFactorB() override { return factorB; }
  int32_t GetDetailIndex() override { return detail; }
  int32_t GetSpareId() override { return eyeKind; }

  bool rootMotion = true;
  bool flag10 = false;
  bool flag20 = false;
  float factorA = 1.0f;
  float factorB = 1.0f;
  int32_t detail = 0;
  int32_t eyeKind = -1;
};

class MotionTestPosition : public CActModulePositionBase {
 public:
  const hxgl::S_VECTOR4* GetMotionPosition() override { return &origin; }
  void SetCollisionVectorA(const hxgl::S_VECTOR4* v) override {
    handed = *v;
    ++handedCount;
  }
  hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  hxgl::S_VECTOR4 handed{};
  int32_t handedCount = 0;
};

template <typename Motion>
using MotionTestActor =
    CActDataTmpl<CActModuleActionBase, CActModuleCollisionBase, CActModuleInputBase, MotionTestModel, Motion,
                 MotionTestPosition, CActModuleEffectBase, CActModuleBehaviorBase, CActModuleStatusBase>;

// Owns the motions it builds and the services in place for one test.
class MotionTestKit {
 public:
  ~MotionTestKit() {
    for (hxgl::CMotionData2* m : data_) m->Release();
  }

  // `frames` frames; the root track (node 1) runs linearly from `from` to
  // `to` over the motion when `root` is set; node 0 always has a track.
  const ActorMotionData* Motion(uint16_t frames, bool root = true, hxgl::S_VECTOR4 from = {0, 0, 0, 0},
                                hxgl::S_VECTOR4 to = {10.0f, 4.0f, 20.0f, 0}) {
    datawriters::A2gFile file;
    file.frameRate = 60.0f;
    file.frameCount = frames;
    datawriters::A2gTrack bone0;
    bone0.node = 0;
    bone0.curves.push_back({1, {0}, {datawriters::A2gConstantKey(1.0f, 2.0f, 3.0f)}});
    file.tracks.push_back(bone0);
    if (root) {
      datawriters::A2gTrack rootTrack;
      rootTrack.node = 1;
      rootTrack.curves.push_back({1, {0}, {datawriters::A2gLinearKey({from.x, from.y, from.z}, {to.x, to.y, to.z})}});
      file.tracks.push_back(rootTrack);
    }
    const std::vector<uint8_t> bytes = datawriters::BuildA2g(file);
    hxgl::CByteArrayInputStream stream;
    stream.Open(bytes.data(), static_cast<uint32_t>(bytes.size()));
    hxgl::CMotionData2* data = hxgl::CMotionData2::CreateFromStream(&allocator_, &stream);
    EXPECT_NE(data, nullptr);
    data_.push_back(data);
    cells_.push_back(std::make_unique<ActorMotionData>(ActorMotionData{data, 1}));
    return cells_.back().get();
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services;

 private:
  TestAllocator allocator_;
  std::vector<hxgl::CMotionData2*> data_;
  std::vector<std::unique_ptr<ActorMotionData>> cells_;
};

// Wires the actor's motion module to its status, as the spawn does.
template <typename Motion>
std::unique_ptr<MotionTestActor<Motion>> MakeMotionTestActor() {
  auto actor = std::make_unique<MotionTestActor<Motion>>();
  actor->status.owner = actor.get();
  actor->motion.status = &actor->status;
  return actor;
}
