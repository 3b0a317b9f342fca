// Effect mesh files read over the recording device: meshes with their
// instance elements and buffers, draw parts pointing at their meshes on
// 16-byte boundaries, the index data sized by its format, and every
// refusal leaving nothing allocated.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/effect/effect_mesh_container.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"
#include "tools/data_writers/me1g_writer.h"

namespace hxgl::test {
namespace {

// Usage codes and indices that the five instance elements leave free:
// position, normal, tangent, colour 0, then texture coordinates 0-2 and 4-7.
constexpr uint8_t kMeshUsages[12][2] = {{0, 0}, {3, 0}, {6, 0}, {10, 0}, {5, 0}, {5, 1},
                                         {5, 2}, {5, 4}, {5, 5}, {5, 6}, {5, 7}, {3, 1}};

datawriters::Me1gMesh MeshOf(uint32_t elements, uint32_t indices, uint32_t format) {
  datawriters::Me1gMesh mesh;
  for (uint32_t i = 0; i < elements; ++i) {
    mesh.elements.push_back({0, static_cast<uint16_t>(8 * i), 1, kMeshUsages[i][0], kMeshUsages[i][1]});
  }
  mesh.vertexCount = 4;
  mesh.stride = 8 * elements;
  mesh.indexCount = indices;
  mesh.indexFormat = format;
  return mesh;
}

class EffectMeshContainerTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
  CEffectMeshContainer* Load(const std::vector<uint8_t>& file) {
    CByteArrayInputStream stream;
    stream.Open(file.data(), static_cast<uint32_t>(file.size()));
    return CEffectMeshContainer::CreateFromStream(device_, &stream, &allocator_);
  }
  TestAllocator allocator_;
};

TEST_F(EffectMeshContainerTest, MeshesAndDrawPartsLoad) {
  datawriters::Me1gMesh wide = MeshOf(2, 300, 1);
  wide.indexBytes.resize(600);
  for (size_t i = 0; i < wide.indexBytes.size(); ++i) wide.indexBytes[i] = static_cast<uint8_t>(i);
  const std::vector<uint8_t> file = datawriters::BuildMe1g(
      {wide, MeshOf(1, 6, 2)}, {{1, 3, 0, 4, 0, 6}, {0, 4, 1, 3, 12, 300}, {1, 5, 2, 2, 3, 3}});
  CEffectMeshContainer* container = Load(file);
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->MeshCount(), 2u);
  ASSERT_EQ(container->DrawPartCount(), 3u);
  const S_EFFECT_MESH_DRAW_PART* part = container->DrawPart(1);
  EXPECT_EQ(part->mesh, container->Mesh(0));
  EXPECT_EQ(part->primitiveType, 4u);
  EXPECT_EQ(part->startIndex, 12);
  EXPECT_EQ(part->indexCount, 300);
  EXPECT_EQ(container->DrawPart(2)->mesh, container->Mesh(1));
  for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(reinterpret_cast<uintptr_t>(container->DrawPart(i)) % 16, 0u);

  // The declaration starts with the five per-particle elements on stream 1.
  const S_EFFECT_MESH_ENTRY* mesh = container->Mesh(0);
  EXPECT_EQ(mesh->stride, 16u);
  S_DX9_GD_VERTEX_ELEMENT elements[16];
  ASSERT_EQ(device_->GetVertexElements(mesh->declaration, elements, 16), 7u);
  EXPECT_EQ(elements[0].stream, 1);
  EXPECT_EQ(elements[3].usage, 10);
  EXPECT_EQ(elements[3].usageIndex, 1);
  EXPECT_EQ(elements[5].stream, 0);
  EXPECT_EQ(elements[6].usage, 3);

  // 300 16-bit indices are 600 bytes, read as written.
  void* bits = nullptr;
  mesh->indices->Lock(&bits);
  ASSERT_NE(bits, nullptr);
  EXPECT_EQ(static_cast<uint8_t*>(bits)[599], static_cast<uint8_t>(599));
  mesh->indices->Unlock();
  container->Release();
  EXPECT_EQ(allocator_.LiveBlocks(), 0);
}

TEST_F(EffectMeshContainerTest, AnEmptyFileLoadsAnEmptyContainer) {
  CEffectMeshContainer* container = Load(datawriters::BuildMe1g({}, {}));
  ASSERT_NE(container, nullptr);
  EXPECT_EQ(container->MeshCount(), 0u);
  EXPECT_EQ(container->DrawPart(0), nullptr);
  container->Release();
}

TEST_F(EffectMeshContainerTest, RefusedFilesLeaveNothingBehind) {
  std::vector<uint8_t> badMagic = datawriters::BuildMe1g({}, {});
  badMagic[3] = 'H';
  std::vector<uint8_t> badWord = datawriters::BuildMe1g({}, {});
  badWord[4] = 1;
  // A vertex count whose data the file does not hold: refused before any
  // buffer of that size is made.
  datawriters::Me1gMesh huge = MeshOf(1, 3, 1);
  huge.vertexCount = 0x0FFFFFFF;
  huge.vertexBytes = {1, 2, 3};
  const std::vector<uint8_t> files[] = {
      badMagic,
      badWord,
      datawriters::BuildMe1g({huge}, {}),
      datawriters::BuildMe1g({MeshOf(12, 3, 1)}, {}),                   // 12 elements: 17 with the instance ones
      datawriters::BuildMe1g({MeshOf(1, 3, 1)}, {{1, 3, 0, 4, 0, 3}}),  // mesh index = count
  };
  for (const std::vector<uint8_t>& file : files) {
    EXPECT_EQ(Load(file), nullptr);
    EXPECT_EQ(allocator_.LiveBlocks(), 0);
    EXPECT_EQ(device_->DeclarationList(), nullptr);
  }
  // Cut at every length short of the whole: refused, nothing left.
  const std::vector<uint8_t> whole =
      datawriters::BuildMe1g({MeshOf(2, 3, 1), MeshOf(1, 4, 2)}, {{0, 3, 0, 4, 0, 3}, {1, 3, 0, 4, 0, 4}});
  for (size_t length = 0; length < whole.size(); ++length) {
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    ASSERT_EQ(Load(cut), nullptr) << length;
    ASSERT_EQ(allocator_.LiveBlocks(), 0) << length;
    ASSERT_EQ(device_->DeclarationList(), nullptr) << length;
  }
  CEffectMeshContainer* eleven = Load(datawriters::BuildMe1g({MeshOf(11, 3, 1)}, {}));
  ASSERT_NE(eleven, nullptr);
  eleven->Release();
  EXPECT_EQ(CEffectMeshContainer::CreateFromStream(device_, nullptr, &allocator_), nullptr);
}

TEST_F(EffectMeshContainerTest, ByteIndicesAreWidenedToSixteenBits) {
  datawriters::Me1gMesh bytes = MeshOf(1, 5, 0);
  bytes.indexBytes = {0, 1, 2, 3, 250};
  CEffectMeshContainer* container = Load(datawriters::BuildMe1g({bytes}, {{0, 3, 0, 4, 0, 5}}));
  ASSERT_NE(container, nullptr);
  void* bits = nullptr;
  container->Mesh(0)->indices->Lock(&bits);
  ASSERT_NE(bits, nullptr);
  uint16_t indices[5];
  std::memcpy(indices, bits, sizeof indices);
  container->Mesh(0)->indices->Unlock();
  EXPECT_EQ(indices[1], 1);
  EXPECT_EQ(indices[4], 250);
  container->Release();
}

}  // namespace
}  // namespace hxgl::test
