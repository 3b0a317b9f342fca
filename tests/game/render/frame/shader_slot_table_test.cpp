// The shader slot table over a real scene: slots taken first-free, the
// scene's entry for a shader index holding its own reference, removal with
// and without the slot's reference, rebinding, clearing.

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/shader_decorator.h"
#include "engine/gfx/shader_family.h"
#include "engine/scene/model_data.h"
#include "engine/scene/scene.h"
#include "game/render/frame/shader_slot_table.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tools/data_writers/lhsq_writer.h"

namespace {

class ShaderSlotTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scene_ = hxgl::CScene::Create(nullptr, nullptr);
    ASSERT_NE(scene_, nullptr);
    table_.Init(scene_);
    library_ = datawriters::BuildLhsq({});
  }
  void TearDown() override {
    table_.Clear();
    scene_->Release();
  }
  // A shader of count 1, the caller's.
  hxgl::CShader* NewShader() {
    return hxgl::CreateShaderFromBlob<hxgl::CStandardShader>(library_.data(), static_cast<uint32_t>(library_.size()),
                                                             nullptr, nullptr, false);
  }

  SystemArena system_;
  hxgl::CScene* scene_ = nullptr;
  ShaderSlotTable table_;
  std::vector<uint8_t> library_;
};

TEST_F(ShaderSlotTableTest, InitNamesTheTechniquesAndFreesEverySlot) {
  EXPECT_EQ(scene_->nodeIds[0], hxgl::HashModelName("STD"));
  EXPECT_EQ(scene_->nodeIds[17], hxgl::HashModelName("STD-N"));
  EXPECT_EQ(scene_->nodeIds[90], hxgl::HashModelName("EYE-P"));
  EXPECT_EQ(scene_->nodeIds[103], hxgl::HashModelName("SMTRCP"));
  EXPECT_EQ(scene_->nodeIds[138], hxgl::HashModelName("G1ED"));
  EXPECT_EQ(SceneShaderTechniqueName(139), nullptr);
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    EXPECT_EQ(table_.slotIndex[s], kShaderSlotFreeIndex);
    EXPECT_EQ(table_.GetShader(s), nullptr);
  }
  ShaderSlotTable fresh;
  EXPECT_EQ(fresh.scene, nullptr);
  EXPECT_EQ(fresh.slotIndex[0], -1);
}

TEST_F(ShaderSlotTableTest, AddFillsTheFirstFreeSlotAndTheSceneEntry) {
  hxgl::CShader* a = NewShader();
  hxgl::CShader* b = NewShader();
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(table_.AddShader(5, a), 0);
  EXPECT_EQ(table_.AddShader(5, b), 1);
  // The later shader under the same index is the scene's; both slots keep
  // theirs.
  EXPECT_EQ(scene_->nodeObjects[5], b);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(b->GetRefCount(), 2);
  table_.BindSlot(0);
  EXPECT_EQ(scene_->nodeObjects[5], a);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(b->GetRefCount(), 1);

  // Slot 0 freed is the next one taken.
  a->AddRef();  // the test's own, so the shader outlives its slot
  table_.RemoveShader(0, true);
  EXPECT_EQ(scene_->nodeObjects[5], nullptr);
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_EQ(table_.slotIndex[0], kShaderSlotFreeIndex);
  EXPECT_EQ(table_.AddShader(7, a), 0);
  // Without the release flag the slot's reference stays with the caller.
  table_.RemoveShader(0, false);
  EXPECT_EQ(a->GetRefCount(), 1);
  a->Release();
}

TEST_F(ShaderSlotTableTest, AFullTableAnswers164AndChangesNothing) {
  hxgl::CShader* shader = NewShader();
  ASSERT_NE(shader, nullptr);
  for (int32_t s = 0; s < kShaderSlotCount; ++s) {
    shader->AddRef();
    ASSERT_EQ(table_.AddShader(s % kSceneShaderIndexCount, shader), s);
  }
  hxgl::CShader* other = NewShader();
  EXPECT_EQ(table_.AddShader(3, other), kShaderSlotCount);
  EXPECT_EQ(other->GetRefCount(), 1);
  EXPECT_EQ(scene_->nodeObjects[3], shader);
  other->Release();
  // Clear drops each slot's reference and every scene entry.
  const int32_t before = shader->GetRefCount();
  EXPECT_EQ(before, 1 + kShaderSlotCount + kSceneShaderIndexCount);
  table_.Clear();
  EXPECT_EQ(shader->GetRefCount(), 1);
  for (int32_t i = 0; i < kSceneShaderIndexCount; ++i) EXPECT_EQ(scene_->nodeObjects[i], nullptr);
  EXPECT_EQ(table_.scene, nullptr);
  EXPECT_EQ(table_.slotIndex[163], kShaderSlotFreeIndex);
  shader->Release();
}

}  // namespace
