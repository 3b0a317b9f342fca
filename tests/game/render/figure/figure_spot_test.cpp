// The spot-light cone: its vertex layout, its triangles and its draw.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "game/render/figure/figure_spot.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace {

// Mirrors the stream's vertex byte for byte, since Read copies raw memory into it: position at
// byte 0, normal at 12, colour at 24.
struct Vertex {
  float position[3], normal[3];
  uint32_t color;
};
// The draw test expects the same 28 as the stream's stride, and 289 vertices of 28 bytes give the
// length of 8092.
static_assert(sizeof(Vertex) == 28);

class FigureSpotTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    // Taken once the device exists, so the device's own blocks belong to the baseline and a later
    // difference comes from the spot.
    blocksBefore_ = hxgl::GetSystemAllocator()->GetUsedBlockCount();
  }
  // Copies elements out between Lock and Unlock, for vertex and index streams alike. The count
  // must stay within the stream. A lock that gives no pointer fails the test but lets it go on
  // with zeroed elements.
  template <typename T>
  static std::vector<T> Read(auto* stream, uint32_t count) {
    void* data = nullptr;
    stream->Lock(&data);
    EXPECT_NE(data, nullptr);
    std::vector<T> out(count);
    if (data != nullptr) std::memcpy(out.data(), data, count * sizeof(T));
    stream->Unlock();
    return out;
  }
  int32_t blocksBefore_ = 0;
};

// Vertices come in rows of 16: ring r starts at 16 r with radius 2 r / 16 and y = -4 r / 16, ring
// 0 being the apex copies. Ring 16 ends at 271, the rim takes 272..287 and the centre 288.
TEST_F(FigureSpotTest, ConeVerticesFollowApexRingsRimAndCentre) {
  CFigureSpot* spot = CFigureSpot::Create(device_, 2.0f, 4.0f);
  ASSERT_NE(spot, nullptr);
  EXPECT_EQ(spot->GetPrimitiveCode(), 3);
  EXPECT_EQ(spot->GetVertexStream()->length, 8092u);
  const std::vector<Vertex> v = Read<Vertex>(spot->GetVertexStream(), 289);
  const float slant = std::sqrt(2.0f * 2.0f + 4.0f * 4.0f);
  // Apex copies share the origin but turn their normals with the segment.
  EXPECT_EQ(v[0].position[0], 0.0f);
  EXPECT_EQ(v[4].position[1], 0.0f);
  // The side's normal stands square to the slope, so it is (height, radius) / slant: 4 / 4.472 =
  // 0.894 outward and 2 / 4.472 = 0.447 up.
  EXPECT_NEAR(v[0].normal[0], 4.0f / slant, 1e-6f);
  EXPECT_NEAR(v[0].normal[1], 2.0f / slant, 1e-6f);
  EXPECT_NEAR(v[4].normal[2], 4.0f / slant, 1e-6f);  // a quarter turn: +Z
  EXPECT_NEAR(v[4].normal[0], 0.0f, 1e-6f);
  // Ring 8 (vertices 128..143): radius 1, y = -2.
  EXPECT_NEAR(v[128].position[0], 1.0f, 1e-6f);
  EXPECT_NEAR(v[128].position[1], -2.0f, 1e-6f);
  EXPECT_NEAR(v[132].position[2], 1.0f, 1e-6f);
  // Ring 16 and the rim meet at the base; the rim faces down.
  EXPECT_NEAR(v[256].position[0], 2.0f, 1e-6f);
  EXPECT_NEAR(v[272].position[0], 2.0f, 1e-6f);
  EXPECT_NEAR(v[256].normal[1], 2.0f / slant, 1e-6f);
  EXPECT_EQ(v[272].normal[1], -1.0f);
  // The 289th vertex is the base centre.
  EXPECT_EQ(v[288].position[0], 0.0f);
  EXPECT_EQ(v[288].position[1], -4.0f);
  EXPECT_EQ(v[288].normal[1], -1.0f);
  for (const Vertex& x : v) EXPECT_EQ(x.color, 0xFFFFFFFFu);
  spot->Release();
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), blocksBefore_);
}

// The 1536 indices make 512 triangles: 16 in the apex fan (48 indices), 15 bands of 16 quads
// between rings 1 and 16 (1440), and 16 in the base cap (48).
TEST_F(FigureSpotTest, IndicesFanRingsAndCapThenOneIndexedDraw) {
  CFigureSpot* spot = CFigureSpot::Create(device_, 1.0f, 1.0f);
  ASSERT_NE(spot, nullptr);
  ASSERT_NE(spot->GetIndexStream(), nullptr);
  EXPECT_EQ(spot->GetIndexStream()->indexCount, 1536u);
  const std::vector<uint32_t> idx = Read<uint32_t>(spot->GetIndexStream(), 1536);
  const uint32_t fan15[3] = {15, 16, 31};  // wraps to the first segment
  EXPECT_EQ(std::memcmp(&idx[45], fan15, sizeof fan15), 0);
  const uint32_t ring1[6] = {16, 17, 32, 17, 33, 32};
  EXPECT_EQ(std::memcmp(&idx[48], ring1, sizeof ring1), 0);
  const uint32_t cap0[3] = {288, 272, 273};
  EXPECT_EQ(std::memcmp(&idx[1536 - 48], cap0, sizeof cap0), 0);
  for (uint32_t i : idx) EXPECT_LT(i, 289u);
  // Only the base cap uses the centre.
  uint32_t centreUses = 0;
  for (uint32_t i = 0; i < 1536 - 48; ++i) centreUses += idx[i] == 288 ? 1 : 0;
  EXPECT_EQ(centreUses, 0u);

  ASSERT_TRUE(device_->BeginScene(hxgl::kClearColorTargets, {}, 1.0f, 0));
  capture_.ClearCalls();
  EXPECT_TRUE(spot->Draw(device_));
  const auto draws = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  // Type 4 is Direct3D 9's triangle list; then come base vertex 0, lowest index 0, 289 vertices,
  // start index 0 and 512 triangles.
  EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive 4 0 0 289 0 512", 0), 0u) << draws[0];
  const std::string stream = Calls("SetStreamSource 0").back();
  EXPECT_EQ(stream.substr(stream.size() - 5), " 0 28");
  device_->EndScene();
  device_->ReleaseBoundObjects();
  spot->Release();
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), blocksBefore_);
}

TEST_F(FigureSpotTest, NoDeviceMakesNothingAndLeaksNothing) {
  EXPECT_EQ(CFigureSpot::Create(nullptr, 1.0f, 1.0f), nullptr);
  EXPECT_EQ(hxgl::GetSystemAllocator()->GetUsedBlockCount(), blocksBefore_);
}

}  // namespace
