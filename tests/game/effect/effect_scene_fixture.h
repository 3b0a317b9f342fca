#pragma once
// The effect root over a real engine effect system on the recording
// device, set up for a scene (SetUpEffectRoot), with the effect data of a
// two-group effect (both groups lasting 1000 s) loaded as ids 40 and 41 and an
// attribute table of the fixture's own. The
// services report a frame step counter (g_counter) and, while
// g_sceneFrame is set, a current 3D scene frame.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/effect/effect_data.h"
#include "engine/effect/effect_system.h"
#include "game/effect/effect_root.h"
#include "game/effect/effect_services.h"
#include "tests/engine/effect/effect_test_files.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/test_allocator.h"

namespace Effect {

inline uint64_t g_counter = 0;
inline bool g_sceneFrame = false;


class EffectSceneTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    hxgl::test::GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(heap_.ok());
    g_counter = 0;
    g_sceneFrame = false;
    services_->sceneFrameCurrent = [] { return g_sceneFrame; };
    services_->frameStepCounter = [](uint64_t* out) {
      *out = g_counter;
      return true;
    };
    root_ = CreateEffectRoot();
    ASSERT_NE(root_, nullptr);
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    SetUpEffectRoot();
    ASSERT_NE(root_->engineSystem, nullptr);
    datawriters::Xf1gFile file = hxgl::test::EffectFileOf({1, 1});
    for (datawriters::Xf1gGroup& group : file.groups) group.lifetime = 1000.0f;
    data_ = hxgl::test::LoadEffectFile(file, &allocator_);
    ASSERT_NE(data_, nullptr);
    // The root holds a reference per loaded id.
    for (int32_t id : {40, 41}) LoadAs(id);
    root_->resources.EffectAttributeTable = attributes_;
  }
  // The fixture's effect data loaded as `id` as well.
  void LoadAs(int32_t id) {
    data_->AddRef();
    root_->resources.EffectDataTable[id] = data_;
  }
  void SetSingleInstance(int32_t id) { attributes_[id] = kAttrSingleInstance; }
  // The free handle cell `cell` to the front of the root's free cells: the
  // next object made takes it, as it would after the table's other free
  // cells had all been used once.
  void MakeNextHandleCell(const uint32_t* cell) {
    std::vector<uint32_t*> taken;
    uint32_t* next = nullptr;
    while ((next = root_->handles.Take()) != nullptr && next != cell) taken.push_back(next);
    ASSERT_EQ(next, cell) << "not a free cell";
    root_->handles.Give(next);
    for (uint32_t* other : taken) root_->handles.Give(other);
  }
  void TearDown() override {
    DestroyEffectRoot();
    if (data_ != nullptr) data_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(hxgl::LiveEffectSystemCount(), 0);
    hxgl::SetEffectHeapSize(0);
    hxgl::test::GfxDeviceTest::TearDown();
  }

  ScopedProgramHeap heap_{48u << 20};
  ScopedServices<&GetEffectServices, &InstallEffectServices> services_;
  TestAllocator allocator_;
  SEffectRoot* root_ = nullptr;
  hxgl::CEffectData* data_ = nullptr;
  uint32_t freeBefore_ = 0;
  // The attribute byte of every id: none single-instance until set.
  uint8_t attributes_[kEffectIdCount] = {};
};

}  // namespace Effect
