/*
 * Drives the shader's pass functions directly, without an effect or a technique around them, and
 * compares the device calls and object state with exact values. The fixture supplies the output
 * texture, the texture list and a functor that carries the indices; Load builds a shader from a
 * file image and gives its pass a vertex program. A test then opens the pass with
 * BeginDescribedPass, applies margins, offsets or values, and closes it with EndPass, which pops
 * the target and resets per-pass state. Passes need an open scene, so the fixture keeps one open
 * around the tests.
 */
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/posteffect/post_effect_functor.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_texture_list.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/spq_writer.h"

namespace hxgl {
namespace {

// A functor that only carries its indices and texture list.
class PlainFunctor final : public CPostEffectFunctor {
 public:
  // Never does any work: the tests call the shader themselves and need the functor just as the
  // source of technique index, pass index and texture list.
  bool Execute(CPostEffectParamContainer*, CDX9GraphicsDevice*, CPostEffectShader*) override {
    return true;
  }
};

// One technique of one pass whose descriptor draws into texture 1 (a
// 256 x 128 target) with the given margins; parameter 0 holds two texel
// offset registers (-1, 0, 1, 0) and (0, -1, 0, 1).
datawriters::SpqFile PassFile(int16_t margin, uint16_t output, uint8_t clearOnce) {
  datawriters::SpqFile f;
  f.params = {{"g_avOffsets", "", 0, 4, 2, 1, -1,
               datawriters::SpqFloats({-1, 0, 1, 0, 0, -1, 0, 1})}};
  // Texture 0 has kind 5, which marks it as supplied by the caller, so binding a texture list
  // skips it.
  f.textures = {{"texScene", "INPUT_SCENE", 5, 0xffff}, {"texOut", "", 0, 0xffff}};
  // The one parameter mask has bit 0 set, so pass 0 uses the offsets. There are no samplers unless
  // a test adds them.
  f.techniques = {{0, 1, {{1, 0, 0}}, {}}};
  f.passes = {{0, 0, 0}};
  datawriters::SpqPassDesc desc;
  // An id of 0xffff means that the pass has no output texture.
  desc.outputId = output;
  desc.targetMarginX = desc.targetMarginY = margin;
  desc.clear = 1;
  desc.clearOnce = clearOnce;
  desc.clearColor = 0x04030201;
  desc.texelOffsetParam = 0;
  f.passDescs = {desc};
  // The last value, 64, is the alpha reference that the pass sends unless an override is set.
  f.renderStates = {{1, 1, 5, 0x00554400, 64}};
  return f;
}

// Holds what a pass needs around the shader. The list and the functor are built in member arrays,
// while the shader and its vertex program take their memory from allocator_, whose block count
// shows leaks at the end.
class PostEffectPassesTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    ASSERT_TRUE(CreatePostEffectQuad(device_, &quad_, &declaration_));
    // Width and height differ, so a margin or offset divided by the wrong one gives a wrong
    // number.
    output_ = device_->CreateSurfaceTexture(256, 128, 1, 1, 0, 0);
    ASSERT_NE(output_, nullptr);
    // Entry 0 stays unset, because the file's texture 0 comes from the caller.
    list_ = CPostEffectTextureList::Construct(listMemory_, 2);
    ASSERT_TRUE(list_->Set(1, "texOut", output_, nullptr));
    functor_ = new (functorMemory_) PlainFunctor();
    // This reference is the fixture's own and is given back in TearDown.
    functor_->AddRef();
    functor_->SetTextureList(list_);
    // BeginDescribedPass finds its technique and pass through these two indices.
    functor_->techniqueIndex = 0;
    functor_->passIndex = 0;
  }
  void TearDown() override {
    // The shader is null if a load failed or if the test has already released it.
    if (shader_ != nullptr) shader_->Release();
    functor_->Release();
    list_->Release();
    output_->Release();
    quad_->Release();
    declaration_->Release();
    device_->EndScene();
    // Checked after the releases above, since the shader's blocks are live until its last
    // reference goes.
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }
  // Loads `f` with a sampling vertex program of two registers on its pass.
  CPostEffectShader* Load(const datawriters::SpqFile& f) {
    // The image is kept in a member so that the bytes outlive this call along with the stream that
    // reads them.
    image_ = datawriters::BuildSpq(f);
    stream_.Open(image_.data(), static_cast<uint32_t>(image_.size()));
    shader_ = CPostEffectShader::Load(&stream_, &allocator_, device_);
    if (shader_ == nullptr) return nullptr;
    pf::testkit::ShaderConstantSpec pos;
    pos.name = "g_vPosOffset";
    pf::testkit::ShaderBlobSpec spec;
    spec.constants = {pos};
    const std::vector<uint8_t> code = pf::testkit::WriteShaderBlob(spec).bytes;
    // The runtime pass takes over the program, so releasing the shader also frees it; the quad and
    // the declaration remain the fixture's to release.
    shader_->RuntimePass(0)->vertexProgram = CreatePostEffectVertexShader(
        1, &allocator_, device_, code.data(), static_cast<uint32_t>(code.size()), quad_,
        declaration_);
    return shader_;
  }
  CPostEffectVertexShader* Vertex() { return shader_->RuntimePass(0)->vertexProgram; }

  TestAllocator allocator_;
  CByteArrayInputStream stream_;
  std::vector<uint8_t> image_;
  CPostEffectShader* shader_ = nullptr;
  CDX9VertexStream* quad_ = nullptr;
  CDX9VertexDeclaration* declaration_ = nullptr;
  CDX9Texture* output_ = nullptr;
  alignas(16) uint8_t listMemory_[256];
  CPostEffectTextureList* list_ = nullptr;
  alignas(16) uint8_t functorMemory_[sizeof(PlainFunctor)];
  PlainFunctor* functor_ = nullptr;
};

TEST_F(PostEffectPassesTest, MarginOfEightOnATarget) {
  ASSERT_NE(Load(PassFile(8, 1, 0)), nullptr);
  const uint32_t depth = device_->GetTargetStackDepth();
  ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
  EXPECT_EQ(device_->GetTargetStackDepth(), depth + 1);
  EXPECT_EQ(shader_->CurrentPass(), 0);
  // Emptied after the pass has begun, so that a viewport set while pushing the target is not
  // counted.
  capture_.ClearCalls();
  shader_->ApplyMargins();
  // Direct3D keeps the corner unsigned: -8 arrives as 2^32 - 8.
  const std::vector<std::string> viewport = Calls("SetViewport");
  ASSERT_EQ(viewport.size(), 1u);
  // The viewport grows by the margin on each side: 256 + 2 * 8 = 272 and 128 + 2 * 8 = 144. The
  // search from position 0 makes this a prefix comparison.
  EXPECT_EQ(viewport[0].rfind("SetViewport 4294967288 4294967288 272 144 0 1", 0), 0u) << viewport[0];
  // State 174 is the scissor test, which is switched once for the margins.
  EXPECT_EQ(Calls("SetRenderState 174").size(), 1u);
  // The first two values are the texture scale, 1 - 16 / 256 = 0.9375 and 1 - 16 / 128 = 0.875.
  // The last two are the offset, 0.03125 and 0.0625.
  EXPECT_FLOAT_EQ(Vertex()->texParam[0], 1.0f - 16.0f / 256);
  EXPECT_FLOAT_EQ(Vertex()->texParam[1], 1.0f - 16.0f / 128);
  EXPECT_FLOAT_EQ(Vertex()->texParam[2], 8.0f / 256);
  EXPECT_FLOAT_EQ(Vertex()->texParam[3], 8.0f / 128);
  EXPECT_TRUE(shader_->EndPass());
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  EXPECT_EQ(shader_->CurrentPass(), -1);
  EXPECT_EQ(output_->GetRefCount(), 2);  // the list's and ours: the pass let go
}

TEST_F(PostEffectPassesTest, NoMarginsLeaveScissorAndViewport) {
  ASSERT_NE(Load(PassFile(0, 1, 0)), nullptr);
  ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
  capture_.ClearCalls();
  shader_->ApplyMargins();
  EXPECT_TRUE(Calls("SetViewport").empty());
  EXPECT_TRUE(Calls("SetRenderState 174").empty());
  // Scale 1 and offset 0 leave the texture coordinates as they are.
  EXPECT_EQ(std::vector<float>(Vertex()->texParam, Vertex()->texParam + 4),
            (std::vector<float>{1, 1, 0, 0}));
  shader_->EndPass();
  // The recorder was not emptied since ApplyMargins, so this covers EndPass too: with no margins
  // there is no scissor state to put back.
  EXPECT_TRUE(Calls("SetRenderState 174").empty());
}

TEST_F(PostEffectPassesTest, ClearOnceClearsInTheFirstFrameOnly) {
  // Runs the flag set and then clear: three frames give one clear in the first case and three in
  // the second.
  for (uint8_t once : {1, 0}) {
    ASSERT_NE(Load(PassFile(0, 1, once)), nullptr);
    capture_.ClearCalls();
    // A frame refused outside the scene clears nothing and keeps the clear
    // for the first frame that draws.
    device_->EndScene();
    EXPECT_FALSE(shader_->BeginDescribedPass(functor_));
    // EndPass may follow a refused begin and still reports success.
    EXPECT_TRUE(shader_->EndPass());
    EXPECT_TRUE(Calls("Clear").empty());
    ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
    capture_.ClearCalls();
    for (int frame = 0; frame < 3; ++frame) {
      ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
      shader_->EndPass();
    }
    EXPECT_EQ(Calls("Clear").size(), once != 0 ? 1u : 3u);
    shader_->Release();
    // Set to null so that TearDown does not release the same shader a second time.
    shader_ = nullptr;
  }
}

TEST_F(PostEffectPassesTest, WithoutAnOutputThePassPushesNothing) {
  ASSERT_NE(Load(PassFile(8, 0xffff, 0)), nullptr);
  const uint32_t depth = device_->GetTargetStackDepth();
  // The pass still begins without an output; it draws into whatever target is current.
  ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  shader_->ApplyMargins();  // no target: no margins to place
  EXPECT_TRUE(shader_->EndPass());
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  EXPECT_TRUE(shader_->EndPass());  // nothing open: harmless
  EXPECT_EQ(device_->GetTargetStackDepth(), depth);
  EXPECT_FALSE(shader_->BeginPass(0, 1, functor_, nullptr, 0, true));  // no such pass
  EXPECT_FALSE(shader_->BeginPass(1, 0, functor_, nullptr, 0, true));  // no such technique
}

TEST_F(PostEffectPassesTest, TexelOffsetsScaledForTheTarget) {
  ASSERT_NE(Load(PassFile(0, 1, 0)), nullptr);
  ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
  shader_->ScaleTexelOffsets(640, 360);
  auto* sampling = static_cast<CPostEffectVertexShaderSampling_4*>(Vertex());
  // The offsets are stored in texels, so x and z are divided by the width and y and w by the
  // height. The size comes from the call, not from the 256 x 128 output: -1 becomes -1 / 640 in x
  // and -1 / 360 in y.
  const float expected[2][4] = {{-1.0f / 640, 0, 1.0f / 640, 0}, {0, -1.0f / 360, 0, 1.0f / 360}};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(sampling->offsets[r][c], expected[r][c]) << r << c;
  }
  shader_->EndPass();
}

TEST_F(PostEffectPassesTest, RenderStatesFromTheBlockOrTheOverrides) {
  ASSERT_NE(Load(PassFile(0, 1, 0)), nullptr);
  capture_.ClearCalls();
  ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
  // State 24 is the alpha reference, here the 64 from the file's render state block.
  EXPECT_EQ(Calls("SetRenderState 24"), std::vector<std::string>{"SetRenderState 24 64"});
  shader_->EndPass();
  // The flag makes the next pass take all three alpha values from the shader's fields and not from
  // the block.
  shader_->alphaTestOverride = true;
  shader_->alphaTestValue = 1;
  shader_->alphaFuncValue = 5;
  shader_->alphaRefValue = 32;
  capture_.ClearCalls();
  ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
  EXPECT_EQ(Calls("SetRenderState 24"), std::vector<std::string>{"SetRenderState 24 32"});
  shader_->EndPass();
  EXPECT_FALSE(shader_->alphaTestOverride);  // cleared by EndPass
}

TEST_F(PostEffectPassesTest, BindListTexturesSkipsCallerTexturesAndReportsStrayIds) {
  ASSERT_NE(Load(PassFile(0, 1, 0)), nullptr);
  CDX9Texture* other = device_->CreateSurfaceTexture(16, 16, 1, 1, 0, 0);
  ASSERT_NE(other, nullptr);
  alignas(16) uint8_t memory[256];
  CPostEffectTextureList* list = CPostEffectTextureList::Construct(memory, 3);
  list->Set(0, "texScene", other, "INPUT_SCENE");
  list->Set(1, "texOut", output_, nullptr);
  EXPECT_TRUE(shader_->BindListTextures(list));
  EXPECT_EQ(shader_->TexturePointers()[0], nullptr);  // kind 5: the caller's
  EXPECT_EQ(shader_->TexturePointers()[1], &output_->slot);
  // The file has two textures, ids 0 and 1, so id 2 in the list has no place to go and the bind
  // reports failure.
  list->Set(2, "texStray", other, nullptr);
  EXPECT_FALSE(shader_->BindListTextures(list));
  list->Release();
  other->Release();
}

TEST_F(PostEffectPassesTest, CommitSendsValuesAndTheFileSamplerStates) {
  datawriters::SpqFile f = PassFile(0, 1, 0);
  // Sampler 0 reads the caller's texture, sampler 1 the pass output: point
  // filtering, mirror (U) and border (V) addressing.
  f.samplers = {{"sScene", 0, 1, 1, 1, 1}, {"sOut", 1, 0, 0, 2, 3}};
  // Both samplers have bit 0 set, so pass 0 uses both.
  f.techniques[0].samplerMasks = {{1, 0, 0}, {1, 0, 0}};
  ASSERT_NE(Load(f), nullptr);
  pf::testkit::ShaderConstantSpec offsets;
  // Names tie the program to the file: this constant is filled from the parameter of the same
  // name, and it sits at register 4 to show that the program's register is used.
  offsets.name = "g_avOffsets";
  offsets.registerIndex = 4;
  offsets.registerCount = 2;
  offsets.elements = 2;
  pf::testkit::ShaderConstantSpec scene;
  scene.name = "sScene";
  scene.registerSet = pf::gfx::kRegisterSetSampler;
  scene.cls = pf::gfx::kClassObject;
  scene.type = pf::gfx::kTypeSampler2D;
  scene.rows = scene.columns = 1;
  pf::testkit::ShaderConstantSpec out = scene;
  out.name = "sOut";
  // Stage 3 differs from the sampler's index 1 in the file, so the SetTexture checks prove that
  // the program decides the stage.
  out.registerIndex = 3;
  pf::testkit::ShaderBlobSpec spec;
  spec.version = pf::gfx::PixelShaderVersion(3, 0);
  spec.constants = {offsets, scene, out};
  const std::vector<uint8_t> code = pf::testkit::WriteShaderBlob(spec).bytes;
  shader_->RuntimePass(0)->pixelProgram =
      device_->CreateHLPixelShader(code.data(), static_cast<uint32_t>(code.size()));
  ASSERT_NE(shader_->RuntimePass(0)->pixelProgram, nullptr);
  // Must come after the pixel program is in place, because it looks up the file's names in that
  // program.
  shader_->ResolveHandles();

  CDX9Texture* caller = device_->CreateSurfaceTexture(32, 32, 1, 1, 0, 0);
  ASSERT_NE(caller, nullptr);
  // These modes differ from the address values the file gives sampler 0, so an overwrite would
  // show.
  caller->slot.sampler.address = 0x222;
  caller->slot.sampler.filter = 0x111;
  output_->slot.sampler.filter = 0x211;  // linear mip filtering before
  // The caller's texture is entered by hand, since BindListTextures leaves this slot alone.
  shader_->TexturePointers()[0] = &caller->slot;
  ASSERT_TRUE(shader_->BindListTextures(list_));
  ASSERT_TRUE(shader_->BeginDescribedPass(functor_));
  capture_.ClearCalls();
  shader_->CommitPass();
  EXPECT_EQ(caller->slot.sampler.address, 0x222);
  EXPECT_EQ(caller->slot.sampler.filter, 0x111);
  // U is the low digit and V the next: mirror 2 and border 3 give 0x32.
  EXPECT_EQ(output_->slot.sampler.address & 0xFF, 0x32);
  // The mip digit goes to 0 as well, although the texture had linear mip filtering before.
  EXPECT_EQ(output_->slot.sampler.filter, 0x000);
  EXPECT_EQ(Calls("SetTexture 0").size(), 1u);
  EXPECT_EQ(Calls("SetTexture 3").size(), 1u);
  const std::vector<std::string> values = Calls("SetPixelShaderConstantF");
  // Both offset registers go out in a single call: start 4, count 2, then eight floats.
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0].rfind("SetPixelShaderConstantF 4 2 -1 0 1 0 0 -1 0 1", 0), 0u) << values[0];
  shader_->EndPass();
  // The shader holds a plain pointer into the texture, so it is cleared before the texture is
  // released.
  shader_->TexturePointers()[0] = nullptr;
  caller->Release();
}

}  // namespace
}  // namespace hxgl
