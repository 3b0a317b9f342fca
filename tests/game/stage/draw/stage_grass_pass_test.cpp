// The grass pass's pieces on the recording device: the grass shader's view
// values written only when they change, and the blocks drawn as indexed
// quads of their pool streams, skipping blocks without quads or stream.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_register_block.h"
#include "engine/scene/camera.h"
#include "engine/scene/nature/grass_block.h"
#include "engine/scene/nature/grass_scene.h"
#include "engine/scene/nature/grass_shader.h"
#include "engine/scene/nature/grass_wind.h"
#include "game/stage/draw/stage_draw_passes.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/nature/nature_shader_test_support.h"
#include "tests/support/test_allocator.h"

namespace {

// Runs the grass pass's two helpers against a recording device and a grass shader built from a
// synthetic library. The view test reads the values back from the shader's own register entries,
// while the block test reads the draw calls from the device trace. The device has to exist before
// the shader is created on it, and the shader is released before the base fixture tears down.
class StageGrassPassTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    MakeDevice();
    library_ = hxgl::test::NatureShaderLibrary();
    shader_ = static_cast<hxgl::CGrassShader*>(
        hxgl::CreateGrassShader(library_.data(), static_cast<uint32_t>(library_.size()), device_, false));
    ASSERT_NE(shader_, nullptr);
  }
  void TearDown() override {
    // The check is needed because TearDown also runs when an assertion in SetUp failed, possibly
    // before there was a shader.
    if (shader_ != nullptr) shader_->Release();
    GfxDeviceTest::TearDown();
  }
  std::vector<uint8_t> library_;
  hxgl::CGrassShader* shader_ = nullptr;
};

TEST_F(StageGrassPassTest, TheViewValuesAreWrittenOnlyWhenTheyChange) {
  hxgl::S_CAMERA camera{};
  camera.eye = {10.0f, 20.0f, 30.0f, 1.0f};
  // The fade begins at four fifths of the far distance: 5000 gives 4000 to 5000, and 6000 below
  // gives a begin of 4800.
  EXPECT_TRUE(SetGrassShaderView(shader_, camera, 5000.0f));
  EXPECT_EQ(hxgl::test::OwnEntry(shader_, hxgl::GRASS_EYE_POSITION).y, 20.0f);
  EXPECT_EQ(hxgl::test::OwnEntry(shader_, hxgl::GRASS_FAR_CLIP_BEGIN).x, 4000.0f);
  EXPECT_EQ(hxgl::test::OwnEntry(shader_, hxgl::GRASS_FAR_CLIP_END).x, 5000.0f);
  EXPECT_EQ(hxgl::test::OwnEntry(shader_, hxgl::GRASS_NEAR_CLIP).x, 64.0f);
  // The same fade distance and eye again: no register is rewritten.
  EXPECT_FALSE(SetGrassShaderView(shader_, camera, 5000.0f));
  EXPECT_TRUE(SetGrassShaderView(shader_, camera, 6000.0f));
  EXPECT_EQ(hxgl::test::OwnEntry(shader_, hxgl::GRASS_FAR_CLIP_BEGIN).x, 4800.0f);
  EXPECT_FALSE(SetGrassShaderView(nullptr, camera, 1.0f));
}

TEST_F(StageGrassPassTest, EachBlockWithQuadsIsDrawnAsFourVerticesAndTwoTrianglesAQuad) {
  TestAllocator allocator;
  hxgl::CDX9VertexDeclaration* declaration =
      device_->CreateVertexDeclaration(hxgl::grass::GrassVertexElements(), hxgl::grass::kGrassVertexElementCount);
  ASSERT_NE(declaration, nullptr);
  hxgl::CDX9VertexStream* stream = device_->CreateVertexStream(nullptr, 64 * 4 * 8, 0);
  ASSERT_NE(stream, nullptr);
  std::vector<uint16_t> quadIndices(hxgl::grass::kGrassMaxQuads * 6);
  hxgl::grass::BuildGrassQuadIndices(quadIndices.data());
  // The size is in bytes, two for each 16-bit index. Both draws below start at index 0 and vertex
  // 0, so one quad pattern serves blocks of different sizes.
  hxgl::CDX9IndexStream* indices = device_->CreateIndexStream(
      0, quadIndices.data(), static_cast<uint32_t>(quadIndices.size() * 2), 2, 0);
  ASSERT_NE(indices, nullptr);

  hxgl::grass::S_GRASS_POOL_RECORD record{};
  record.stream = stream;
  hxgl::grass::S_GRASS_POOL_RECORD empty{};
  hxgl::grass::S_GRASS_BLOCK_PARAMS params{};
  hxgl::grass::CBlock drawn(&allocator, params), noQuads(&allocator, params), noStream(&allocator, params),
      second(&allocator, params);
  drawn.quadCount = 3;
  drawn.poolRecord = &record;
  noQuads.poolRecord = &record;
  noStream.quadCount = 5;
  noStream.poolRecord = &empty;
  second.quadCount = 8;
  second.poolRecord = &record;
  // Two drawable blocks surround one with no quads, one whose record has no stream, and a null
  // pointer. The last block shows that a skipped entry does not end the loop.
  hxgl::grass::CBlock* blocks[] = {&drawn, &noQuads, &noStream, nullptr, &second};

  ASSERT_TRUE(device_->BeginScene(0, {}, 1.0f, 0));
  capture_.ClearCalls();
  DrawGrassPatches(blocks, 5, declaration, indices, shader_, device_);
  const std::vector<std::string> draws = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 2u);
  // After the triangle list type 4 come base vertex, lowest index, vertex count, first index and
  // triangle count. Three quads give 3 * 4 = 12 vertices and 3 * 2 = 6 triangles; eight give 32
  // and 16. Only the start of the trace line is compared.
  EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive 4 0 0 12 0 6", 0), 0u) << draws[0];
  EXPECT_EQ(draws[1].rfind("DrawIndexedPrimitive 4 0 0 32 0 16", 0), 0u) << draws[1];
  device_->EndScene();

  // Nothing without a declaration or shader.
  capture_.ClearCalls();
  DrawGrassPatches(blocks, 5, nullptr, indices, shader_, device_);
  DrawGrassPatches(blocks, 5, declaration, indices, nullptr, device_);
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());

  // The records are locals of this test, so the blocks let go of them before their destructors
  // run.
  for (hxgl::grass::CBlock* b : {&drawn, &noQuads, &noStream, &second}) b->poolRecord = nullptr;
  // Unbinding comes first, so the device has none of the three objects set when the test gives up
  // its references.
  device_->SetStreamSource(0, nullptr, 0, 0);
  device_->SetIndices(nullptr);
  device_->SetVertexDeclaration(nullptr);
  stream->Release();
  indices->Release();
  declaration->Release();
}

}  // namespace
