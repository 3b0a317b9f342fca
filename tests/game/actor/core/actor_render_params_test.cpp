// An actor's per-frame values pushed into a shader with the colour
// controller and normal-map blend accessories: which table rows of which
// frame block reach the accessories and parameters, the neutral values an
// actor without rows leaves for the next one, and the shade and rim rows
// reaching the entries that hold the shader.

#include "game/actor/core/actor_render_params.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "engine/gfx/dx9_texture.h"
#include "game/actor/core/act_main_model_object.h"
#include "game/actor/core/actor_draw_set.h"
#include "game/actor/core/actor_shader_entries.h"
#include "game/render/accessory/lighting_accessories.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/gfx/accessory_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"

namespace {

using Floats = std::vector<float>;

// A shader with the two blend ratios, the shade colour and the rim pair
// as parameters of its own.
class BlendRatioShader : public hxgl::CShader {
 public:
  // The tables are static because callers receive a pointer to them. The 5 in the node must match
  // the array's length, and the names must equal the strings the tests look up.
  static const hxgl::S_SHADER_REG_NAME_NODE* ParameterNames() {
    static const hxgl::S_SHADER_REG_NAME names[5] = {{"fBlendRatio", 3, hxgl::SHADER_REG_FLOAT, 0},
                                                      {"fBlendRatio2", 3, hxgl::SHADER_REG_FLOAT, 0},
                                                      {"cRim", 3, hxgl::SHADER_REG_FLOAT4, 0},
                                                      {"ParamRimColor", 3, hxgl::SHADER_REG_FLOAT4, 0},
                                                      {"ParamScale", 3, hxgl::SHADER_REG_FLOAT2, 0}};
    static const hxgl::S_SHADER_REG_NAME_NODE node{nullptr, 0, 5, names};
    return &node;
  }
};

class ActorRenderParamsTest : public hxgl::test::AccessoryFixture {
 protected:
  // The creators are registered before the shader is built, because its accessories are made from
  // the names in the library. The two accessories are then looked up once and kept, so tests can
  // inspect what the code under test wrote to them.
  void SetUp() override {
    RegisterLightingAccessoryCreators();
    datawriters::LhsqLibrary lib;
    lib.passes = {{-1, -1, 0, {}}};
    lib.accessories = {{"ColorController", 0, {}},
                       {"NormalMapBlend", 0, {{"Mirror", 0}, {"TexCoord", 0}, {"SpecularMap", 0}, {"Compress", 0}}}};
    images_.push_back(datawriters::BuildLhsq(lib));
    shader_ = hxgl::CreateDecoratedShader<BlendRatioShader>(hxgl::test::ReadLibrary(images_.back()), nullptr,
                                                            nullptr, false);
    ASSERT_NE(shader_, nullptr);
    shaders_.push_back(shader_);
    controller_ = static_cast<hxgl::CCCRAcc*>(shader_->FindAccessory("ColorController"));
    blend_ = static_cast<hxgl::CNormalMapBlendAcc*>(shader_->FindAccessory("NormalMapBlend"));
    ASSERT_NE(controller_, nullptr);
    ASSERT_NE(blend_, nullptr);
    set_ = std::make_unique<ActorDrawSet>();
    list_ = hxgl::CDX9TexContext::Create(hxgl::GetSystemAllocator(), 3);
    ASSERT_NE(list_, nullptr);
    // Slot 0 has data, slot 1 is a texture without data, slot 2 is empty.
    list_->SetSlot(0, &withData_);
    list_->SetSlot(1, &withoutData_);
    // Only the address matters: it makes the slot count as having data, and it must never be
    // dereferenced as a texture. Setting it after SetSlot works because the list keeps pointers to
    // the slots.
    withData_.texture = reinterpret_cast<pf::gfx::CBaseTexture9*>(&dataStandIn_);
  }
  // The test framework runs TearDown even when an assertion in SetUp has failed, so the list may
  // not exist yet.
  void TearDown() override {
    if (list_ != nullptr) list_->Destroy();
  }
  // Returns only the first component of the parameter. The low 8 bits of the handle are the index
  // into the shader's own block. An unknown name fails the check and yields -1, which no test
  // expects as a value.
  float Param(const char* name) const {
    const int32_t handle = shader_->FindParameterHandle(name);
    EXPECT_GE(handle, 0);
    return handle < 0 ? -1.0f : Vec(shader_->ownBlock, handle & 0xFF)[0];
  }
  Floats Row(int32_t c) const { return {controller_->rows[c][0], controller_->rows[c][1], controller_->rows[c][2]}; }
  Floats Colour() const { return {controller_->colour[0], controller_->colour[1], controller_->colour[2]}; }

  hxgl::CShader* shader_ = nullptr;
  hxgl::CCCRAcc* controller_ = nullptr;
  hxgl::CNormalMapBlendAcc* blend_ = nullptr;
  std::unique_ptr<ActorDrawSet> set_;
  hxgl::CDX9TexContext* list_ = nullptr;
  hxgl::S_DX9_GD_TEX_SLOT withData_, withoutData_;
  int dataStandIn_ = 0;
};

// With frame blocks taken modulo 3, frame 5 reads block 2 just as frame 2 does and finds the
// record, while frame 1 reads a block where row 7 is empty. The no-row value and row 100 find no
// record either. Without one, each channel gets the colour 1, 1, 1 and no texture.
TEST_F(ActorRenderParamsTest, ColourControllerChannelsTakeOnlyEnabledRowsWithTextureData) {
  ActorControllerRecord& record = set_->frames[2].controllers[7];
  record.textures = list_;
  // Channel 0: enabled over a texture with data; 1: enabled over one
  // without; 2: a texture with data but not enabled.
  record.channels[0] = {{0.5f, 0.25f, 0.125f}, 0.0f, 0, 1};
  record.channels[1] = {{0.1f, 0.1f, 0.1f}, 0.0f, 1, 1};
  record.channels[2] = {{0.2f, 0.2f, 0.2f}, 0.0f, 0, 0};
  struct Case {
    uint32_t slot;
    uint32_t frame;
    bool fromRecord;
  };
  const Case cases[] = {{7, 2, true}, {7, 5, true}, {7, 1, false}, {kNoActorParamRow, 2, false}, {100, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.slot << " " << c.frame);
    // Channel 1 is dirtied before each call, because its expected values are the neutral ones: the
    // call has to write them, not merely leave the channel alone.
    controller_->rows[1][0] = 9.0f;  // a previous actor's values
    controller_->textures[1] = &withData_;
    ApplyColourControllerTextures(c.slot, set_.get(), shader_, c.frame);
    EXPECT_EQ(Row(0), c.fromRecord ? (Floats{0.5f, 0.25f, 0.125f}) : (Floats{1, 1, 1}));
    EXPECT_EQ(controller_->textures[0], c.fromRecord ? &withData_ : nullptr);  // no white texture made
    EXPECT_EQ(Row(1), (Floats{1, 1, 1}));
    EXPECT_EQ(controller_->textures[1], nullptr);
    EXPECT_EQ(Row(2), (Floats{1, 1, 1}));
  }
  // A channel index outside the list, or a record without a list, keeps
  // the neutral values.
  record.channels[0].textureIndex = 3;
  // The list has three slots, so 3 is the first index outside it.
  ApplyColourControllerTextures(7, set_.get(), shader_, 2);
  EXPECT_EQ(Row(0), (Floats{1, 1, 1}));
  // The index is made valid again so that the absent list is the only reason left for the neutral
  // result.
  record.channels[0].textureIndex = 0;
  record.textures = nullptr;
  ApplyColourControllerTextures(7, set_.get(), shader_, 2);
  EXPECT_EQ(Row(0), (Floats{1, 1, 1}));
}

// The neutral texture of a channel is the draw set's clear texture, not
// its white one, and a record's texture still replaces it.
TEST_F(ActorRenderParamsTest, ColourControllerChannelsDefaultToTheClearTexture) {
  pf::testkit::Sandbox sandbox;
  hxgl::CDX9GraphicsDevice* device = MakeRecordingTestDevice("ColourControllerDefaults", 64, 64);
  ASSERT_NE(device, nullptr);
  set_->whiteTexture = device->CreateTexture(4, 4, 0);
  set_->clearTexture = device->CreateTexture(4, 4, 0);
  ASSERT_NE(set_->whiteTexture, nullptr);
  ASSERT_NE(set_->clearTexture, nullptr);
  ActorControllerRecord& record = set_->frames[0].controllers[3];
  record.textures = list_;
  record.channels[1] = {{0.5f, 0.5f, 0.5f}, 0.0f, 0, 1};
  // The first pass has no record, so all three channels get the clear texture. The second uses row
  // 3, where only channel 1 is enabled, so the record's texture replaces the default there and
  // nowhere else.
  for (const uint32_t slot : {uint32_t{kNoActorParamRow}, uint32_t{3}}) {
    SCOPED_TRACE(slot);
    ApplyColourControllerTextures(slot, set_.get(), shader_, 0);
    EXPECT_EQ(controller_->textures[0], &set_->clearTexture->slot);
    EXPECT_EQ(controller_->textures[1], slot == 3 ? &withData_ : &set_->clearTexture->slot);
    EXPECT_EQ(controller_->textures[2], &set_->clearTexture->slot);
  }
  // The accessory points at slots inside these textures, so its pointers are dropped before the
  // textures are released. The draw set outlives them too and has its own pointers nulled.
  for (int32_t c = 0; c < 3; ++c) controller_->textures[c] = nullptr;
  set_->whiteTexture->Release();
  set_->clearTexture->Release();
  set_->whiteTexture = set_->clearTexture = nullptr;
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
}

// Frame 3 wraps round to block 0. Row 899 is the last of the table and 900 the first past it.
// Block 1 holds 9s in the same row, so reading the wrong block would be visible.
TEST_F(ActorRenderParamsTest, ColourIndexSelectsTheColourTableRowOfTheDrawnBlock) {
  set_->frames[0].colours[255] = {0.5f, 0.5f, 0.5f, 1.0f};
  set_->frames[0].colours[899] = {0.25f, 0.75f, 1.0f, 1.0f};
  set_->frames[1].colours[899] = {9.0f, 9.0f, 9.0f, 1.0f};
  struct Case {
    int32_t index;
    Floats colour;
  };
  // Row 255 is a row like any other; -1 and rows past the table are none.
  const Case cases[] = {{255, {0.5f, 0.5f, 0.5f}}, {899, {0.25f, 0.75f, 1.0f}}, {kNoColourIndex, {0, 0, 0}},
                        {900, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // A leftover value, so that the zero expected for a missing row must actually be written.
    controller_->colour[0] = 7.0f;
    ApplyColourControllerColour(set_.get(), shader_, c.index, 3);
    EXPECT_EQ(Colour(), c.colour);
  }
}

// Unlike the colour controller, the blend accepts a slot without texture data: index 1 is handed
// over as it is, and only an index outside the list gives null. The two ratios go to shader
// parameters, not to the accessory.
TEST_F(ActorRenderParamsTest, NormalMapBlendTakesTheRecordsTexturesAndRatios) {
  ActorBlendRecord& record = set_->frames[1].blends[4];
  record = {0.25f, 0.75f, list_, 1, 5};
  hxgl::S_DX9_GD_TEX_SLOT third;
  // No record names a third texture, so this one is set beforehand to show that the call clears
  // it.
  blend_->textures[2] = &third;
  ApplyNormalMapBlend(set_.get(), shader_, 4, 1);
  // Index 1 names a slot (data or not), 5 is past the list.
  EXPECT_EQ(blend_->textures[0], &withoutData_);
  EXPECT_EQ(blend_->textures[1], nullptr);
  EXPECT_EQ(blend_->textures[2], nullptr);
  EXPECT_EQ(Param("fBlendRatio"), 0.25f);
  EXPECT_EQ(Param("fBlendRatio2"), 0.75f);
  // The next actor without a record blends nothing of this one's.
  ApplyNormalMapBlend(set_.get(), shader_, kNoActorParamRow, 1);
  EXPECT_EQ(blend_->textures[0], nullptr);
  EXPECT_EQ(Param("fBlendRatio"), 0.0f);
  EXPECT_EQ(Param("fBlendRatio2"), 0.0f);
}

// A missing shader, accessory, set or object means nothing is written at all. That differs from a
// missing row, which resets the values to neutral. The 7 and the texture set here would be lost if
// any of these calls wrote neutral values.
TEST_F(ActorRenderParamsTest, MissingShaderAccessoryOrSetLeavesEverythingAlone) {
  hxgl::CShader* bare = Build({});
  ASSERT_NE(bare, nullptr);
  controller_->colour[0] = 7.0f;
  blend_->textures[0] = &withData_;
  ApplyColourControllerColour(set_.get(), bare, 0, 0);
  ApplyColourControllerTextures(0, set_.get(), bare, 0);
  ApplyNormalMapBlend(set_.get(), bare, 0, 0);
  // These calls use the real shader, so the missing draw set is what has to stop them.
  ApplyColourControllerColour(nullptr, shader_, 0, 0);
  ApplyColourControllerTextures(0, nullptr, shader_, 0);
  ApplyNormalMapBlend(set_.get(), nullptr, 0, 0);
  ApplyActorParams(set_.get(), nullptr, shader_, nullptr, 0, nullptr);
  EXPECT_EQ(controller_->colour[0], 7.0f);
  EXPECT_EQ(blend_->textures[0], &withData_);
}

// The object keeps a separate row number for each frame block. For block 2 it names colour row 3,
// blend row 6 and controller row 8, and all three arrive. For block 1 it names only the colour
// row, which is zero there, so the second call must replace everything the first one left in the
// shader.
TEST_F(ActorRenderParamsTest, TheWholeHandOverReadsTheObjectsSlotsOfTheDrawnBlockOnly) {
  CActMainModelObject object;
  set_->frames[2].colours[3] = {0.5f, 0.0f, 0.0f, 1.0f};
  set_->frames[2].blends[6] = {0.5f, 0.0f, list_, 0, 0};
  set_->frames[2].controllers[8].textures = list_;
  set_->frames[2].controllers[8].channels[1] = {{0.0f, 0.5f, 0.0f}, 0.0f, 0, 1};
  object.colourIndex[2] = 3;
  object.blendSlot[2] = 6;
  object.controllerSlot[2] = 8;
  // Block 1 names the same rows, which hold nothing in that block.
  object.colourIndex[1] = 3;
  ApplyActorParams(set_.get(), &object, shader_, nullptr, 2, nullptr);
  EXPECT_EQ(Colour(), (Floats{0.5f, 0, 0}));
  EXPECT_EQ(blend_->textures[0], &withData_);
  EXPECT_EQ(Param("fBlendRatio"), 0.5f);
  EXPECT_EQ(Row(1), (Floats{0, 0.5f, 0}));
  ApplyActorParams(set_.get(), &object, shader_, nullptr, 1, nullptr);
  EXPECT_EQ(Colour(), (Floats{0, 0, 0}));
  EXPECT_EQ(blend_->textures[0], nullptr);
  EXPECT_EQ(Row(1), (Floats{1, 1, 1}));
}

// Both entries hold the same shader, and the mode decides which one is served: modes 2 and 3 pass
// the shade row to cRim, mode 4 passes the rim colour and pair, and -1 passes neither.
TEST_F(ActorRenderParamsTest, ShadeAndRimRowsReachTheEntriesHoldingTheShaderInTheirModes) {
  ActorShaderEntry& shade = set_->entries[4];
  shade.shader = shader_;
  shade.flags = kActorEntryShade;
  // Called after the shader and flags are filled in, since the entry is all it is given to work
  // from.
  SetUpActorShaderEntry(&shade, 0);
  ActorShaderEntry& rim = set_->entries[3];
  rim.shader = shader_;
  rim.flags = kActorEntryRim;
  SetUpActorShaderEntry(&rim, 0);
  set_->frames[1].shade[2] = {0.5f, 0.0f, 0.0f, 1.0f};
  set_->frames[1].rimColours[6] = {0.25f, 0.0f, 0.0f, 1.0f};
  // The value 3 from the first rim table arrives as the first component of ParamScale.
  set_->frames[1].rimPairs[0][6] = 3.0f;
  CActMainModelObject object;
  object.shadeSlot[1] = 2;
  object.rimSlot[1] = 6;
  struct Case {
    int32_t mode;
    float shade;
    float rimColour;
    float rimScale;
  };
  const Case cases[] = {{2, 0.5f, 0, 0}, {3, 0.5f, 0, 0}, {4, 0, 0.25f, 3.0f}, {-1, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    for (const char* name : {"cRim", "ParamRimColor", "ParamScale"}) {
      const int32_t handle = shader_->FindParameterHandle(name);
      // Parameters keep their values between calls. Without this reset, the 0.5 written to cRim in
      // mode 3 would still be there in mode 4, where 0 is expected.
      SetVec(shader_->ownBlock, handle & 0xFF, 0, 0, 0, 0);
    }
    set_->shaderMode = c.mode;
    ApplyActorParams(set_.get(), &object, shader_, nullptr, 1, nullptr);
    EXPECT_EQ(Param("cRim"), c.shade);
    EXPECT_EQ(Param("ParamRimColor"), c.rimColour);
    EXPECT_EQ(Param("ParamScale"), c.rimScale);
  }
  // An object whose slots are none in the drawn block changes neither.
  set_->shaderMode = 2;
  // Mode 2 let the shade row through above, but this object was given no shade or rim slot for
  // block 0, so cRim keeps the zero set here.
  SetVec(shader_->ownBlock, shader_->FindParameterHandle("cRim") & 0xFF, 0, 0, 0, 0);
  ApplyActorParams(set_.get(), &object, shader_, nullptr, 0, nullptr);
  EXPECT_EQ(Param("cRim"), 0.0f);
  // Blanks both entries so that the draw set no longer refers to the shader when the fixture is
  // taken down.
  set_->entries[3] = ActorShaderEntry{};
  set_->entries[4] = ActorShaderEntry{};
}

}  // namespace
