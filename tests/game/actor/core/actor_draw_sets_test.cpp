// The actor draw sets: the render states a frame's actors start from, the
// states each window of a set is drawn with by the set's flags, and the
// draw loop's shader setups, releases and pass order as the actor objects'
// stencil tags show them.

#include "game/actor/core/actor_draw_sets.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_render_state_set.h"
#include "engine/gfx/shader.h"
#include "engine/scene/scene.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/render/frame/prim_draw_run.h"
#include "pf/gfx.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/support/test_allocator.h"

namespace {

using pf::gfx::kCullClockwise;
using pf::gfx::kCullCounterClockwise;
using pf::gfx::kCullNone;

class ActorDrawSetRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = MakeRecordingTestDevice("ActorDrawSetRunTest", 64, 64);
    ASSERT_NE(device_, nullptr);
    ASSERT_TRUE(set_.Init(16, &allocator_, 4, 4));
  }
  void TearDown() override {
    set_.Release();
    while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
  }
  // States the draws must change or leave: cull counter-clockwise, alpha
  // test and blending off, reference 50, depth test off.
  void PresetStates() {
    device_->SetCullMode(kCullCounterClockwise);
    device_->SetAlphaTestCached(false);
    device_->SetAlphaBlendEnable(0, false);
    device_->SetAlphaFunc(7, 50);
    device_->SetZEnable(false);
  }
  hxgl::S_DX9_GD_RENDER_STATE_SET States() const {
    hxgl::S_DX9_GD_RENDER_STATE_SET states{};
    device_->GetRenderStateSet(&states);
    return states;
  }

  pf::testkit::Sandbox sandbox_;
  SystemArena system_;
  hxgl::CDX9GraphicsDevice* device_ = nullptr;
  TestAllocator allocator_;
  CSceneCoordinatorCloth set_;
};

// Before a frame's actors are drawn, every state they rely on is set again,
// whatever the passes before them left; no shader entry is needed for it.
TEST_F(ActorDrawSetRunTest, TheActorRenderStatesReplaceWhatEarlierPassesLeft) {
  PresetStates();
  device_->SetZWriteEnable(false);
  device_->SetDepthFunc(hxgl::COMPARE_ALWAYS);
  device_->SetScissorEnable(true);
  device_->SetStencilEnable(true);
  device_->SetStencilFunc(hxgl::COMPARE_EQUAL, 9, 0x0F);
  device_->SetStencilOps(hxgl::STENCIL_OP_REPLACE, hxgl::STENCIL_OP_REPLACE, hxgl::STENCIL_OP_REPLACE);
  device_->SetStencilWriteMask(0x0F);
  device_->SetColorWriteEnable(0, false, false);
  device_->SetBlendState(0);
  device_->SetFillMode(2);   // wireframe
  device_->SetShadeMode(1);  // flat
  const auto drawSet = std::make_unique<ActorDrawSet>();
  UpdateActorShaderParams(drawSet.get());

  const hxgl::S_DX9_GD_RENDER_STATE_SET s = States();
  EXPECT_EQ(s.alphaBlend[0], 1);
  EXPECT_EQ(s.alphaTest, 1);
  EXPECT_EQ(s.colorWrite[0], 1);
  EXPECT_EQ(s.alphaWrite[0], 1);
  EXPECT_EQ(s.depthWrite, 1);
  EXPECT_EQ(s.scissorEnable, 0);
  EXPECT_EQ(s.stencilEnable, 0);
  EXPECT_EQ(s.depthTest, 1);
  EXPECT_EQ(s.depthFunc, static_cast<uint32_t>(hxgl::COMPARE_LESS_EQUAL));
  EXPECT_EQ(s.blend, 0x554400u);  // nibbles 0, 0, 4, 4, 5, 5 from the lowest
  EXPECT_EQ(s.alphaFunc, 4u);
  EXPECT_EQ(s.alphaRef, 100u);
  EXPECT_EQ(s.stencilFunc, 7u);
  EXPECT_EQ(s.stencilRef, 0u);
  EXPECT_EQ(s.stencilMask, 0xFFFFFFFFu);
  EXPECT_EQ(s.stencilFail, 0u);
  EXPECT_EQ(s.stencilZFail, 0u);
  EXPECT_EQ(s.stencilPass, 0u);
  EXPECT_EQ(s.stencilWriteMask, 0xFFFFFFFFu);
  EXPECT_EQ(s.cull, kCullClockwise);
  EXPECT_EQ(s.fill, pf::gfx::kFillSolid);
  EXPECT_EQ(s.shade, 2u);  // Gouraud
}

TEST_F(ActorDrawSetRunTest, AFreshSetCullsOpaqueSetsAndUsesReference128) {
  const CSceneCoordinatorCloth fresh;
  EXPECT_EQ(fresh.setId, -1);
  EXPECT_EQ(fresh.alphaRef128, 1);
  EXPECT_EQ(fresh.keepCull, 0);
  EXPECT_EQ(fresh.cullOpaque, 1);
  EXPECT_EQ(fresh.entries, nullptr);
  // Without entries nothing is drawn and no state is touched.
  CSceneCoordinatorCloth empty;
  PresetStates();
  empty.DrawSets(nullptr, device_);
  EXPECT_EQ(States().cull, kCullCounterClockwise);
}

struct WindowCase {
  const char* name;
  uint8_t cullOpaque, keepCull, alphaRef128;
  uint32_t opaque, translucent, opaqueLimit;
  // Expected afterwards.
  uint32_t cull;
  uint8_t alphaTest, alphaBlend;
  uint32_t alphaFunc, alphaRef;
};

// Entries without a record draw nothing, so only the windows' states stay.
TEST_F(ActorDrawSetRunTest, EachWindowSetsItsStatesByTheSetsFlags) {
  const WindowCase cases[] = {
      {"opaque culled", 1, 0, 1, 2, 0, 16, kCullClockwise, 0, 0, 7, 50},
      {"opaque two-sided", 0, 0, 1, 2, 0, 16, kCullNone, 0, 0, 7, 50},
      {"translucent 128", 1, 0, 1, 0, 2, 16, kCullClockwise, 1, 1, 4, 128},
      {"translucent keeps cull, 0", 1, 1, 0, 0, 2, 16, kCullCounterClockwise, 1, 1, 4, 0},
      // An opaque limit of 0 draws no opaque set (its cull none would show)
      // and still the translucent ones.
      {"opaque limit 0", 0, 1, 1, 2, 2, 0, kCullCounterClockwise, 1, 1, 4, 128},
      {"both empty", 0, 0, 1, 0, 0, 16, kCullCounterClockwise, 0, 0, 7, 50},
  };
  PrimMesh mesh;
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    set_.cullOpaque = c.cullOpaque;
    set_.keepCull = c.keepCull;
    set_.alphaRef128 = c.alphaRef128;
    for (uint32_t i = 0; i < c.opaque + c.translucent; ++i) set_.entries[i] = PrimSetEntry{&mesh, nullptr};
    set_.opaqueTotal = c.opaque;
    set_.translucentTotal = c.translucent;
    set_.opaqueMax = c.opaqueLimit;
    PresetStates();
    set_.DrawSets(nullptr, device_);
    const hxgl::S_DX9_GD_RENDER_STATE_SET states = States();
    EXPECT_EQ(states.cull, c.cull);
    EXPECT_EQ(states.alphaTest, c.alphaTest);
    EXPECT_EQ(states.alphaBlend[0], c.alphaBlend);
    EXPECT_EQ(states.alphaFunc, c.alphaFunc);
    EXPECT_EQ(states.alphaRef, c.alphaRef);
    // The actor sets never touch the depth test.
    EXPECT_EQ(states.depthTest, 0);
  }
}

// A shader that logs its setups, releases and, at each pass end, the
// stencil reference the last drawn object left.
class LoggingShader final : public hxgl::CShader {
 public:
  LoggingShader(hxgl::CDX9GraphicsDevice* device, uint32_t passCount, bool setupWorks)
      : device_(device), passCount_(passCount), setupWorks_(setupWorks) {}
  void Destroy() override {}
  void CommitChanges() override {}
  bool ApplyRenderStates() override {
    ++setups;
    return setupWorks_;
  }
  void ReleaseRenderStates() override { ++releases; }
  uint32_t Begin() override { return passCount_; }
  bool BeginPass(int32_t) override { return true; }
  void EndPass() override {
    hxgl::S_DX9_GD_RENDER_STATE_SET states{};
    device_->GetRenderStateSet(&states);
    drawnTags.push_back(states.stencilRef);
  }
  void End() override { ++ends; }

  int32_t setups = 0;
  int32_t releases = 0;
  int32_t ends = 0;
  std::vector<uint32_t> drawnTags;

 private:
  hxgl::CDX9GraphicsDevice* device_;
  uint32_t passCount_;
  bool setupWorks_;
};

class ActorDrawLoopTest : public ActorDrawSetRunTest {
 protected:
  void SetUp() override {
    ActorDrawSetRunTest::SetUp();
    scene_ = hxgl::CScene::Create(nullptr, device_);
    ASSERT_NE(scene_, nullptr);
    for (uint8_t i = 0; i < 4; ++i) {
      // Without a render queue frame block 0 is the one drawn.
      objects_[i].stencilTag[0] = static_cast<uint8_t>(i + 1);
      records_[i].modelObject = &objects_[i];
    }
  }
  void TearDown() override {
    if (scene_ != nullptr) {
      for (hxgl::CShader*& shader : scene_->nodeObjects) shader = nullptr;  // the test's shaders
      scene_->currentShader = nullptr;
      scene_->Release();
    }
    ActorDrawSetRunTest::TearDown();
  }
  // Opaque sets of objects 0..n-1, object i drawn with scene slot slots[i].
  void Fill(const std::vector<uint16_t>& slots) {
    for (size_t i = 0; i < slots.size(); ++i) {
      records_[i].shaderBase = slots[i];
      set_.entries[i] = PrimSetEntry{&mesh_, &records_[i]};
    }
    set_.opaqueTotal = static_cast<uint32_t>(slots.size());
    set_.translucentTotal = 0;
  }

  hxgl::CScene* scene_ = nullptr;
  PrimMesh mesh_;
  CActMainModelObject objects_[4];
  PrimDrawRecord records_[4];
};

TEST_F(ActorDrawLoopTest, NeighboursShareOneSetupAndAnotherShaderReleasesTheFirst) {
  LoggingShader first(device_, 1, true);
  LoggingShader second(device_, 1, true);
  LoggingShader failing(device_, 1, false);
  scene_->nodeObjects[1] = &first;
  scene_->nodeObjects[2] = &second;
  scene_->nodeObjects[3] = &failing;
  // Slot 0 has no shader: object 0 is skipped.
  Fill({0, 1, 1, 2});
  set_.DrawSets(scene_, device_);
  EXPECT_EQ(first.setups, 1);
  EXPECT_EQ(first.releases, 1);
  EXPECT_EQ(second.setups, 1);
  EXPECT_EQ(second.releases, 0);
  EXPECT_EQ(first.drawnTags, (std::vector<uint32_t>{3}));   // objects 1 and 2 in one pass
  EXPECT_EQ(second.drawnTags, (std::vector<uint32_t>{4}));
  EXPECT_EQ(scene_->currentShader, &second);

  Fill({3, 2});
  set_.DrawSets(scene_, device_);
  EXPECT_EQ(second.releases, 1);
  EXPECT_EQ(failing.setups, 1);
  EXPECT_TRUE(failing.drawnTags.empty());
  // A shader whose setup fails draws nothing; the next one is set up anew.
  EXPECT_EQ(second.setups, 2);
  EXPECT_EQ(second.drawnTags, (std::vector<uint32_t>{4, 2}));
}

TEST_F(ActorDrawLoopTest, AThreePassShaderDrawsEachObjectThreeTimes) {
  struct Case {
    bool perObject;
    std::vector<uint32_t> tagsAtPassEnd;
    int32_t ends;
  };
  const Case cases[] = {
      // Pass by pass: both objects in each pass.
      {false, {2, 2, 2}, 1},
      // Object by object: all three passes of one, then of the other.
      {true, {1, 1, 1, 2, 2, 2}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perObject);
    LoggingShader shader(device_, 3, true);
    if (c.perObject) shader.stateFlags |= kShaderPerEntryPasses;
    scene_->nodeObjects[1] = &shader;
    scene_->currentShader = nullptr;
    Fill({1, 1});
    set_.DrawSets(scene_, device_);
    EXPECT_EQ(shader.drawnTags, c.tagsAtPassEnd);
    EXPECT_EQ(shader.ends, c.ends);
  }
}

// Each object has its own shader, so a shader's log tells whether its
// object was drawn and in which pass word. The translucent sets follow the
// opaque ones; each window starts at its first set and takes at most its
// limit.
TEST_F(ActorDrawLoopTest, EachWindowDrawsFromItsStartUpToItsLimit) {
  struct Case {
    const char* name;
    uint32_t opaqueTotal, opaqueFirst, opaqueMax, translucentFirst, translucentMax;
    bool drawn[4];
  };
  const Case cases[] = {
      {"whole split", 2, 0, 16, 0, 16, {true, true, true, true}},
      {"opaque from 1, limit 1", 3, 1, 1, 0, 16, {false, true, false, true}},
      {"opaque limit 0", 2, 0, 0, 0, 16, {false, false, true, true}},
      {"translucent from 1", 2, 0, 16, 1, 16, {true, true, false, true}},
      {"translucent limit 1", 2, 0, 16, 0, 1, {true, true, true, false}},
      {"starts past the ends", 2, 2, 16, 2, 16, {false, false, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<LoggingShader>> shaders;
    for (uint16_t i = 0; i < 4; ++i) {
      shaders.push_back(std::make_unique<LoggingShader>(device_, 1, true));
      scene_->nodeObjects[i + 1] = shaders.back().get();
    }
    scene_->currentShader = nullptr;
    Fill({1, 2, 3, 4});
    set_.opaqueTotal = c.opaqueTotal;
    set_.translucentTotal = 4 - c.opaqueTotal;
    set_.opaqueFirst = c.opaqueFirst;
    set_.opaqueMax = c.opaqueMax;
    set_.translucentFirst = c.translucentFirst;
    set_.translucentMax = c.translucentMax;
    set_.DrawSets(scene_, device_);
    for (uint16_t i = 0; i < 4; ++i) {
      const std::vector<uint32_t> expected =
          c.drawn[i] ? std::vector<uint32_t>{static_cast<uint32_t>(i + 1)} : std::vector<uint32_t>{};
      EXPECT_EQ(shaders[i]->drawnTags, expected) << "object " << i;
    }
    for (hxgl::CShader*& shader : scene_->nodeObjects) shader = nullptr;
    scene_->currentShader = nullptr;
  }
  set_.opaqueFirst = set_.translucentFirst = 0;
}

TEST_F(ActorDrawLoopTest, AStencilTagOfZeroStillEnablesTheStencilAndWritesZero) {
  LoggingShader shader(device_, 1, true);
  scene_->nodeObjects[1] = &shader;
  objects_[0].stencilTag[0] = 0;
  device_->SetStencilEnable(false);
  device_->SetStencilFunc(hxgl::COMPARE_LESS, 9, 0);
  Fill({1});
  set_.DrawSets(scene_, device_);
  const hxgl::S_DX9_GD_RENDER_STATE_SET states = States();
  EXPECT_EQ(states.stencilEnable, 1);
  EXPECT_EQ(states.stencilRef, 0u);
  EXPECT_EQ(states.stencilFunc, hxgl::COMPARE_ALWAYS);
  EXPECT_EQ(states.stencilWriteMask, 255u);
  EXPECT_EQ(states.stencilPass, hxgl::STENCIL_OP_REPLACE);
}

// The drawing thread draws a frame block's copies with the set's flags
// through the context's run.
struct BlockRunLog {
  std::vector<uint32_t> passes;
  std::vector<uint32_t> counts;
  std::vector<uint32_t> cullAtRun;
};
BlockRunLog g_blockRuns;
hxgl::CDX9GraphicsDevice* g_blockDevice = nullptr;

TEST_F(ActorDrawSetRunTest, ABlockIsDrawnWithTheSetsFlagsThroughTheStridedRun) {
  g_blockRuns = BlockRunLog{};
  g_blockDevice = device_;
  PrimDrawContext context;
  context.device = device_;
  context.stridedRun = [](const PrimDrawContext*, const PrimSetEntry*, uint32_t count, uint32_t pass) {
    g_blockRuns.passes.push_back(pass);
    g_blockRuns.counts.push_back(count);
    g_blockRuns.cullAtRun.push_back(g_blockDevice->GetCachedCullMode());
  };
  PrimMesh mesh;
  const PrimSetEntry entries[3] = {{&mesh, nullptr}, {&mesh, nullptr}, {&mesh, nullptr}};
  SDisplayList list;
  list.opaqueEntries[2] = entries;
  list.opaqueCount[2] = 2;
  list.translucentEntries[2] = entries + 2;
  list.translucentCount[2] = 1;
  set_.cullOpaque = 0;
  set_.keepCull = 0;
  PresetStates();
  DrawActorDrawSetBlock(&set_, &list, 5, context);  // block 5 mod 3
  EXPECT_EQ(g_blockRuns.passes, (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(g_blockRuns.counts, (std::vector<uint32_t>{2, 1}));
  EXPECT_EQ(g_blockRuns.cullAtRun, (std::vector<uint32_t>{kCullNone, kCullClockwise}));
  EXPECT_EQ(States().alphaRef, 128u);

  // Another block is empty: nothing runs, no state changes.
  g_blockRuns = BlockRunLog{};
  PresetStates();
  DrawActorDrawSetBlock(&set_, &list, 0, context);
  EXPECT_TRUE(g_blockRuns.passes.empty());
  EXPECT_EQ(States().cull, kCullCounterClockwise);
  DrawActorDrawSetBlock(nullptr, &list, 2, context);
  EXPECT_TRUE(g_blockRuns.passes.empty());
}

}  // namespace
