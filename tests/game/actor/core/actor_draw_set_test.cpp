// The actor draw set's textures and fixed bindings over the recording
// device: the white and clear textures made only when the draw set's
// texture exists, the bindings each entry flag asks for, and the reset
// undoing them and releasing everything it made.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/material_accessories.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_services.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/gfx/test_shader.h"
#include "tests/support/scoped_services.h"

namespace {

hxgl::CDX9TexContext* g_drawSetStageContext = nullptr;

// The renderer record values taken (false) and given back (true), by shader.
struct RecordValueCall {
  hxgl::CShader* shader;
  bool clear;
  bool operator==(const RecordValueCall&) const = default;
};
std::vector<RecordValueCall>& RecordValueCalls() {
  static std::vector<RecordValueCall> calls;
  return calls;
}

class ActorDrawSetTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    services_->createFilteredTexContext = [](const void*, uint32_t) {
      return hxgl::GetGraphicsDevice()->CreateTexContext(1, 1, 0);
    };
    services_->stageSetTextureContext = [] { return g_drawSetStageContext; };
    RecordValueCalls().clear();
    services_->takeRendererRecordValue = [](hxgl::CShader* shader, bool clear) {
      RecordValueCalls().push_back({shader, clear});
    };
    set_ = std::make_unique<ActorDrawSet>();
    // Shaders that record what is bound on them; not registered, so the
    // reset leaves them to the test.
    for (int32_t k = 0; k < kShaders; ++k) set_->entries[k].shader = &shaders_[k];
    set_->entries[0].flags = kActorEntryWhiteTexture;
    set_->entries[1].flags = kActorEntryStageTexture;
    set_->entries[2].flags = kActorEntryDerived | kActorEntryWhiteTexture | kActorEntryRim;
    set_->entries[3].flags = kActorEntryNoStageTexture;
    set_->entries[4].flags = kActorEntryRim;
  }
  void TearDown() override {
    set_.reset();
    GfxDeviceTest::TearDown();
  }

  static uint32_t Texel(hxgl::CDX9Texture* texture, uint32_t x, uint32_t y) {
    void* bits = nullptr;
    const int32_t pitch = texture->Lock(&bits);
    uint32_t texel = 0xDEADBEEF;
    if (bits != nullptr) {
      std::memcpy(&texel, static_cast<uint8_t*>(bits) + y * static_cast<uint32_t>(pitch) + 4 * x, 4);
    }
    texture->Unlock();
    return texel;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  static constexpr int32_t kShaders = 5;
  hxgl::test::TestShader shaders_[kShaders];
  std::unique_ptr<ActorDrawSet> set_;
};

TEST_F(ActorDrawSetTest, TexturesAndBindingsFollowTheEntryFlags) {
  hxgl::CDX9TexContext* stage = device_->CreateTexContext(1, 1, 0);
  g_drawSetStageContext = stage;
  const uint8_t file[4] = {1, 2, 3, 4};
  SetUpActorDrawSetFromBytes(set_.get(), file, sizeof file);
  g_drawSetStageContext = nullptr;
  ASSERT_NE(set_->texture, nullptr);
  ASSERT_NE(set_->whiteTexture, nullptr);
  ASSERT_NE(set_->clearTexture, nullptr);
  EXPECT_EQ(Texel(set_->whiteTexture, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Texel(set_->whiteTexture, 3, 3), 0xFFFFFFFFu);
  EXPECT_EQ(Texel(set_->clearTexture, 3, 2), 0u);

  EXPECT_EQ(shaders_[0].lastResource.kind, hxgl::kSamplerKindPatternMap);
  EXPECT_EQ(shaders_[0].lastResource.a, &set_->whiteTexture->slot);
  EXPECT_EQ(shaders_[1].lastResource.kind, hxgl::kSamplerKindEnvMap);
  EXPECT_EQ(shaders_[1].lastResource.b, stage);
  EXPECT_EQ(shaders_[2].lastResource.kind, 99u);  // derived: nothing
  EXPECT_EQ(shaders_[3].lastResource.kind, 99u);  // 0x80 binds nothing
  // The rim entry takes the renderer's value; the derived one does not.
  EXPECT_EQ(RecordValueCalls(), (std::vector<RecordValueCall>{{&shaders_[4], false}}));

  ResetActorDrawSet(set_.get());
  EXPECT_EQ(RecordValueCalls(), (std::vector<RecordValueCall>{{&shaders_[4], false}, {&shaders_[4], true}}));
  EXPECT_EQ(shaders_[0].lastResource.kind, hxgl::kSamplerKindPatternMap);
  EXPECT_EQ(shaders_[0].lastResource.a, nullptr);
  EXPECT_EQ(shaders_[3].lastResource.kind, hxgl::kSamplerKindEnvMap);
  EXPECT_EQ(shaders_[3].lastResource.a, nullptr);
  EXPECT_EQ(set_->whiteTexture, nullptr);
  EXPECT_EQ(set_->texture, nullptr);
  EXPECT_EQ(set_->entries[0].shader, nullptr);
  device_->DestroyTexContext(stage);
}

TEST_F(ActorDrawSetTest, WithoutTheFileNothingIsMadeOrBound) {
  SetUpActorDrawSetFromBytes(set_.get(), nullptr, 0);
  services_->createFilteredTexContext = [](const void*, uint32_t) -> hxgl::CDX9TexContext* { return nullptr; };
  const uint8_t file[4] = {};
  SetUpActorDrawSetFromBytes(set_.get(), file, sizeof file);
  EXPECT_EQ(set_->whiteTexture, nullptr);
  EXPECT_EQ(set_->clearTexture, nullptr);
  for (const hxgl::test::TestShader& shader : shaders_) EXPECT_EQ(shader.lastResource.kind, 99u);
  EXPECT_TRUE(RecordValueCalls().empty());
}

// What a new render block holds before anything is set up: every entry
// unused, no render mode, the controller records neutral, every table
// empty in all three frames, the attachment slots free and the draw sets
// without entries.
TEST(ActorRenderBlockTest, ANewBlockHoldsItsStartValues) {
  const auto block = std::make_unique<ActorDrawSet>();
  for (const ActorShaderEntry& entry : block->entries) {
    EXPECT_EQ(entry.shader, nullptr);
    EXPECT_EQ(entry.slotIndex, -1);
    EXPECT_EQ(entry.type, -1);
    EXPECT_EQ(entry.flags, 0u);
    EXPECT_EQ(entry.paramHandleA, -1);
    EXPECT_EQ(entry.paramHandleB, -1);
  }
  EXPECT_EQ(block->shaderMode, -1);
  EXPECT_EQ(block->viewParam.w, 0.0f);
  for (const ActorFrameParams& frame : block->frames) {
    for (int32_t fill : frame.fill) EXPECT_EQ(fill, 0);
    const ActorControllerRecord& record = frame.controllers[kActorRecordRows - 1];
    EXPECT_EQ(record.textures, nullptr);
    for (const ActorColourChannel& channel : record.channels) {
      EXPECT_EQ(channel.colour[0], 1.0f);
      EXPECT_EQ(channel.colour[2], 1.0f);
      EXPECT_EQ(channel.textureIndex, -1);
      EXPECT_EQ(channel.enabled, 0);
    }
    EXPECT_EQ(frame.blends[0].textures, nullptr);
    EXPECT_EQ(frame.blends[0].ratio1, 0.0f);
  }
  for (const ActorAttachmentSlot& slot : block->lists.attachments) {
    EXPECT_EQ(slot.actorIndex, -1);
    EXPECT_EQ(slot.value, 0);
  }
  for (const CSceneCoordinatorCloth& set : block->lists.lists) {
    EXPECT_EQ(set.setId, -1);
    EXPECT_FALSE(set.HasBlock());
  }
}

}  // namespace
