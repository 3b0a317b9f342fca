#pragma once
// Fixtures of the game effect tests: a program heap large enough for a
// scene's effect memory, a system object, the global effect root, the
// effect services in a scope of their own, and engine effect objects built
// from effect files of the XF1G writer.

#include <gtest/gtest.h>

#include <vector>

#include "engine/effect/effect_data.h"
#include "engine/effect/effect_object.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "game/effect/normal_effect_object.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/xf1g_writer.h"

namespace Effect::test {

// Room for the root and a whole scene's memory (effect heap, block arena,
// 60 slot arenas).
inline constexpr uint32_t kSceneProgramHeapBytes = 48u << 20;

using ScopedEffectServices = ScopedServices<&GetEffectServices, &InstallEffectServices>;

// The frame the services report: a 3D scene frame with a step counter.
struct FakeFrame {
  bool exists = false;
  uint64_t counter = 0;
};
inline FakeFrame g_frame;

class EffectRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_frame = FakeFrame{};
    services_->sceneFrameCurrent = [] { return g_frame.exists; };
    services_->frameStepCounter = [](uint64_t* out) {
      *out = g_frame.counter;
      return g_frame.exists;
    };
    root_ = CreateEffectRoot();
    ASSERT_NE(root_, nullptr);
  }
  void TearDown() override {
    DestroyEffectRoot();
    for (hxgl::CEffectObject* object : engineObjects_) object->Release();
    for (hxgl::CEffectData* data : data_) data->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
  }

  hxgl::CEffectData* Data(const datawriters::Xf1gFile& file) {
    hxgl::CEffectData* data = hxgl::test::LoadEffectFile(file, &allocator_);
    EXPECT_NE(data, nullptr);
    if (data != nullptr) data_.push_back(data);
    return data;
  }
  // An engine object of `file` from the test allocator, owned by the
  // fixture unless handed to a game object (Adopt).
  hxgl::CEffectObject* Engine(const datawriters::Xf1gFile& file) {
    hxgl::CEffectObject* object = hxgl::CEffectObject::Create(&allocator_, Data(file), nullptr);
    EXPECT_NE(object, nullptr);
    if (object != nullptr) engineObjects_.push_back(object);
    return object;
  }
  // One group of `emitters` emitters, ending after `lifetime` seconds
  // (below 0: endless).
  static datawriters::Xf1gFile OneGroup(uint32_t emitters, float lifetime) {
    datawriters::Xf1gFile file = hxgl::test::EffectFileOf({emitters});
    file.groups[0].lifetime = lifetime;
    return file;
  }

  ScopedProgramHeap heap_{kSceneProgramHeapBytes};
  SystemArena system_;
  ScopedEffectServices services_;
  TestAllocator allocator_;
  SEffectRoot* root_ = nullptr;
  std::vector<hxgl::CEffectData*> data_;
  std::vector<hxgl::CEffectObject*> engineObjects_;
};

}  // namespace Effect::test
