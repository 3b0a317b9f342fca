/*
 * Checks how a loaded effect shader matches the parameter and sampler names in its file with the
 * constants of the compiled programs of a pass. The test loads a small file image, installs a
 * pixel and a vertex program in the runtime pass and calls ResolveHandles, which fills a slot for
 * each parameter and sampler the pass uses. The names are spread so that the slots cover a match
 * in both programs, in one and in neither. The programs must be installed before resolving, as the
 * lookup reads their constant tables.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/scene/posteffect/post_effect_shader.h"
#include "engine/scene/posteffect/post_effect_vertex_shader.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/spq_writer.h"

namespace hxgl {
namespace {

using pf::testkit::ShaderConstantSpec;

// Describes a float constant that takes one register for each element, so the register count and
// the element count are the same.
ShaderConstantSpec Constant(const char* name, uint16_t reg, uint16_t elements = 1) {
  ShaderConstantSpec c;
  c.name = name;
  c.registerIndex = reg;
  c.registerCount = elements;
  c.elements = elements;
  return c;
}

// Describes a 2D sampler; for a sampler the register index is the texture stage.
ShaderConstantSpec Sampler(const char* name, uint16_t stage) {
  ShaderConstantSpec c;
  c.name = name;
  c.registerSet = pf::gfx::kRegisterSetSampler;
  c.registerIndex = stage;
  c.cls = pf::gfx::kClassObject;
  c.type = pf::gfx::kTypeSampler2D;
  c.rows = c.columns = 1;
  return c;
}

class PostEffectShaderBindingTest : public test::GfxDeviceTest {};

// One pass using three parameters and two samplers: the pixel program
// declares "g_vA" (3 elements) and the sampler "sWork" on stage 2, the
// vertex program "g_vA" (1 element) and "g_vD" (2); nobody declares
// "g_vB" or "sScene".
TEST_F(PostEffectShaderBindingTest, ResolveHandlesTakesPixelFirst) {
  ASSERT_NE(MakeDevice(), nullptr);
  datawriters::SpqFile f;
  // The fourth field is the type code, which the slots must carry over unchanged: 4 for "g_vA" and
  // 21 for "g_vD".
  f.params = {{"g_vA", "", 0, 4, 1, 1, -1, datawriters::SpqFloats({0, 0, 0, 0})},
              {"g_vB", "", 0, 1, 1, 1, -1, datawriters::SpqFloats({0})},
              {"g_vD", "", 0, 21, 2, 1, -1, datawriters::SpqFloats({0, 0, 0, 0, 0, 0, 0, 0})}};
  f.textures = {{"texScene", "", 5, 0xffff}};
  f.samplers = {{"sScene", 0}, {"sWork", 0}};
  // Bit 0 is set in all three parameter masks and both sampler masks, so pass 0 gets three
  // parameter slots and two sampler slots, in file order.
  f.techniques = {{0, 1, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}}};
  f.passes = {{}};
  const std::vector<uint8_t> image = datawriters::BuildSpq(f);
  TestAllocator allocator;
  CByteArrayInputStream stream;
  stream.Open(image.data(), static_cast<uint32_t>(image.size()));
  CPostEffectShader* shader = CPostEffectShader::Load(&stream, &allocator, device_);
  ASSERT_NE(shader, nullptr);

  pf::testkit::ShaderBlobSpec pixelSpec;
  pixelSpec.version = pf::gfx::PixelShaderVersion(3, 0);
  pixelSpec.constants = {Constant("g_vA", 0, 3), Sampler("sWork", 2)};
  const std::vector<uint8_t> pixelCode = pf::testkit::WriteShaderBlob(pixelSpec).bytes;
  pf::testkit::ShaderBlobSpec vertexSpec;
  vertexSpec.constants = {Constant("g_vA", 0), Constant("g_vD", 4, 2)};
  const std::vector<uint8_t> vertexCode = pf::testkit::WriteShaderBlob(vertexSpec).bytes;
  CDX9VertexStream* quad = nullptr;
  CDX9VertexDeclaration* declaration = nullptr;
  ASSERT_TRUE(CreatePostEffectQuad(device_, &quad, &declaration));
  S_PE_RUNTIME_PASS* pass = shader->RuntimePass(0);
  pass->pixelProgram =
      device_->CreateHLPixelShader(pixelCode.data(), static_cast<uint32_t>(pixelCode.size()));
  pass->vertexProgram = CreatePostEffectVertexShader(
      CPostEffectVertexShader::kKindUser, &allocator, device_, vertexCode.data(),
      static_cast<uint32_t>(vertexCode.size()), quad, declaration);
  ASSERT_NE(pass->pixelProgram, nullptr);
  ASSERT_NE(pass->vertexProgram, nullptr);

  shader->ResolveHandles();
  ASSERT_EQ(pass->paramCount, 3u);
  const S_PE_PARAM_SLOT* a = &pass->params[0];
  // Both handles are kept, so one value can be sent to both programs, but the element count cannot
  // hold two answers: 3 from the pixel program wins over 1 from the vertex program.
  EXPECT_NE(a->pixelHandle, nullptr);
  EXPECT_NE(a->vertexHandle, nullptr);
  EXPECT_EQ(a->elementCount, 3);  // the pixel program's
  EXPECT_EQ(a->typeCode, 4u);
  // A name that neither program declares keeps its slot with null handles, so slot numbers still
  // follow the file.
  EXPECT_EQ(pass->params[1].pixelHandle, nullptr);
  EXPECT_EQ(pass->params[1].vertexHandle, nullptr);
  EXPECT_EQ(pass->params[2].pixelHandle, nullptr);
  EXPECT_NE(pass->params[2].vertexHandle, nullptr);
  // With no match in the pixel program, the count comes from the vertex program.
  EXPECT_EQ(pass->params[2].elementCount, 2);
  EXPECT_EQ(pass->params[2].typeCode, 21u);
  ASSERT_EQ(pass->samplerCount, 2u);
  // An undeclared sampler is marked by this flag, as a stage of 0 would be a valid one.
  EXPECT_EQ(pass->samplers[0].found, 0);
  EXPECT_EQ(pass->samplers[1].found, 1);
  EXPECT_EQ(pass->samplers[1].stage, 2u);

  shader->Release();  // drops both programs
  // The quad and declaration references made for this test are its own, so they are released
  // separately from the shader.
  quad->Release();
  declaration->Release();
  EXPECT_EQ(allocator.LiveBlocks(), 0);
}

}  // namespace
}  // namespace hxgl
