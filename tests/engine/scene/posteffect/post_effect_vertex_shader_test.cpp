/*
 * Builds vertex shaders of the different kinds over one shared quad and reads the recorded device
 * calls to see what they send and bind. SetUp makes the device first, then the quad's stream and
 * declaration, which Make passes to each shader with the program bytes. Values turns a recorded
 * constant call back into numbers. The tests release their shaders themselves, and TearDown checks
 * that no block from allocator_ remains.
 */
#include "engine/scene/posteffect/post_effect_vertex_shader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/engine/scene/posteffect/post_effect_programs.h"
#include "tests/support/test_allocator.h"

namespace hxgl {
namespace {

// The floats of a "SetVertexShaderConstantF start count v..." line.
std::vector<float> Values(const std::string& line, uint32_t* start, uint32_t* count) {
  // A line with "1 1 1 1 0 0" after the call name gives start 1, count 1 and the floats 1, 1, 0,
  // 0; reading stops when no further float parses.
  std::istringstream in(line);
  std::string word;
  in >> word >> *start >> *count;
  std::vector<float> out;
  float v;
  while (in >> v) out.push_back(v);
  return out;
}

class PostEffectVertexShaderTest : public test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    ASSERT_TRUE(CreatePostEffectQuad(device_, &stream_, &declaration_));
    program_ = test::PostEffectTestVertexProgram();
  }
  void TearDown() override {
    ReleaseAndClear(&stream_);
    if (declaration_ != nullptr) declaration_->Release();
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    GfxDeviceTest::TearDown();
  }
  CPostEffectVertexShader* Make(uint32_t kind) {
    return CreatePostEffectVertexShader(kind, &allocator_, device_, program_.data(),
                                        static_cast<uint32_t>(program_.size()), stream_,
                                        declaration_);
  }

  TestAllocator allocator_;
  CDX9VertexStream* stream_ = nullptr;
  CDX9VertexDeclaration* declaration_ = nullptr;
  std::vector<uint8_t> program_;
};

TEST_F(PostEffectVertexShaderTest, KindsSendTheirConstants) {
  CDX9Surface* target = MakeTarget(1280, 720);
  ASSERT_TRUE(device_->PushColorTargets(1, &target, true));
  float registers[16][4];
  for (uint32_t i = 0; i < 16; ++i) {
    // Each float is its own flat index, so the last one sent reveals how many registers went out:
    // kind 3 sends 8 registers, ending in registers[7][3] = 7 * 4 + 3 = 31.
    for (uint32_t c = 0; c < 4; ++c) registers[i][c] = static_cast<float>(i * 4 + c);
  }
  struct Case {
    uint32_t kind;
    uint32_t registers;  // offset registers sent, 0 for none
  };
  // Kinds 4 to 8 send one register fewer than their number; kinds 1 to 3 send 2, 4 and 8.
  const Case cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 8}, {4, 3}, {5, 4},
                        {6, 5}, {7, 6}, {8, 7}, {CPostEffectVertexShader::kKindUser, 0}};
  for (const Case& c : cases) {
    CPostEffectVertexShader* shader = Make(c.kind);
    ASSERT_NE(shader, nullptr) << c.kind;
    EXPECT_EQ(shader->Kind(), c.kind);
    // More registers than any kind holds: each keeps its own count.
    shader->SetSamplingOffsets(registers, 16);
    // Earlier calls are dropped so that the indices below count from SetConstants.
    capture_.ClearCalls();
    shader->SetConstants(device_);
    const std::vector<std::string> calls = Calls("SetVertexShaderConstantF");
    ASSERT_EQ(calls.size(), c.registers == 0 ? 2u : 3u) << c.kind;
    uint32_t start = 0, count = 0;
    std::vector<float> pos = Values(calls[0], &start, &count);
    EXPECT_EQ(start, 0u);
    ASSERT_EQ(pos.size(), 4u);
    // Register 0 depends on the bound target's size, here -0.5 / 1280 = -0.000390625, so the
    // target must be pushed before SetConstants.
    EXPECT_FLOAT_EQ(pos[0], -0.5f / 1280);
    EXPECT_FLOAT_EQ(pos[1], -0.5f / 720);
    EXPECT_EQ(Values(calls[1], &start, &count), (std::vector<float>{1, 1, 0, 0}));
    EXPECT_EQ(start, 1u);
    if (c.registers != 0) {
      const std::vector<float> sent = Values(calls[2], &start, &count);
      EXPECT_EQ(start, 2u);
      EXPECT_EQ(count, c.registers) << c.kind;
      ASSERT_EQ(sent.size(), 4 * c.registers);
      EXPECT_EQ(sent.back(), static_cast<float>(4 * c.registers - 1));
    }
    shader->Release();
  }
  device_->PopRenderTargets();
  target->Release();
}

TEST_F(PostEffectVertexShaderTest, ApplyBindsProgramDeclarationAndQuadStream) {
  CPostEffectVertexShader* shader = Make(3);
  ASSERT_NE(shader, nullptr);
  EXPECT_EQ(shader->VertexCount(), 4u);
  capture_.ClearCalls();
  shader->Apply(device_);
  EXPECT_EQ(device_->GetBoundVertexShader(), shader->Program());
  EXPECT_EQ(Calls("SetVertexDeclaration").size(), 1u);
  const std::vector<std::string> streams = Calls("SetStreamSource 0");
  ASSERT_EQ(streams.size(), 1u);
  // Offset 0 and a stride of 24 bytes per vertex.
  EXPECT_NE(streams[0].find(" 0 24"), std::string::npos) << streams[0];
  device_->BindVertexShader(nullptr);
  shader->Release();
}

TEST_F(PostEffectVertexShaderTest, UnknownKindsAndBadProgramsGiveNone) {
  // 257 is 256 + 1: cut to eight bits it would pass as kind 1, so the whole value must be tested.
  for (uint32_t kind : {9u, 255u, 257u}) EXPECT_EQ(Make(kind), nullptr) << kind;
  const uint8_t junk[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(CreatePostEffectVertexShader(3, &allocator_, device_, junk, sizeof junk, stream_,
                                         declaration_),
            nullptr);
  EXPECT_EQ(CreatePostEffectVertexShader(3, &allocator_, device_, nullptr, 0, stream_,
                                         declaration_),
            nullptr);
  // Failed creations leave no reference behind on the quad; the remaining one is the fixture's.
  EXPECT_EQ(stream_->GetRefCount(), 1);
  EXPECT_EQ(declaration_->GetRefCount(), 1);
}

}  // namespace
}  // namespace hxgl
