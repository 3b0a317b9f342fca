// Streams, vertex declarations, HL shaders and draws of the graphics
// device, render-target textures, and what a reset keeps of them.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_surface.h"
#include "engine/gfx/dx9_texture.h"
#include "engine/gfx/dx9_vertex_declaration.h"
#include "engine/gfx/dx9_vertex_buffer28.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl::test {
namespace {

namespace g = pf::gfx;

// Creates the device's streams, declarations, shaders and target textures, draws with them and
// checks both the recorded Direct3D calls and the engine objects' own fields. The fixture notes
// the allocator's block count once the device exists, and most tests end by checking that the
// count has returned to it. Since binding takes a reference, bound objects must be unbound or
// dropped with ReleaseBoundObjects before that check. The last test loses the device and compares
// object ids before and after, to show that Direct3D objects were replaced while engine objects
// stayed.
constexpr uint32_t Blend(uint32_t count) { return count << 8; }
constexpr uint32_t kDynamic = 1;

// Position float3 at 0, colour at 12; stream 0.
const S_DX9_GD_VERTEX_ELEMENT kPositionColor[] = {{0, 0, 2, 0, 0, 0}, {0, 12, 14, 0, 10, 0}};

// Gives the id in the form the call log uses, such as #5. An id tells a recreated object from the
// old one even if the new one lands at the same address. The cast from void* adjusts nothing, so
// the pointer must lead straight to the CDeviceChild9 part.
std::string Id(const void* object) {
  return "#" + std::to_string(static_cast<const g::CDeviceChild9*>(object)->Id());
}

// Adds a leak check to the device fixture: call Make first, release what the test created, then
// call ExpectNothingLeft.
class StreamsTest : public GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    // No block count is negative, so a check made without Make cannot pass by chance.
    blocksBefore_ = -1;
  }
  // The flags must be in param_ before MakeDevice reads them. The baseline is taken afterwards, so
  // the device's own blocks are not counted as leaks.
  void Make(uint32_t behaviorFlags = g::kCreateHardwareVertexProcessing) {
    param_.behaviorFlags = behaviorFlags;
    ASSERT_NE(MakeDevice(), nullptr);
    blocksBefore_ = device_->GetAllocator()->GetUsedBlockCount();
  }
  void ExpectNothingLeft() {
    EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), blocksBefore_);
  }
  // Blocks in use right after the device was made, or -1 before that.
  int32_t blocksBefore_;
};

// ------------------------------------------------------------- streams ---

TEST_F(StreamsTest, BlendCountsAcceptedByKind) {
  Make();
  struct Case {
    uint32_t blend;
    bool vertex, index;
  };
  // One blend count is refused for vertex streams but accepted for index streams, and 5 is refused
  // for both. The vertex stream takes the count in bits 8 and up, so 4 is passed as 0x400, while
  // the index stream takes it plain.
  const Case cases[] = {{0, true, true}, {1, false, true}, {2, true, true}, {4, true, true},
                        {5, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blend);
    CDX9VertexStream* v = device_->CreateVertexStream(nullptr, 64, Blend(c.blend));
    CDX9IndexStream* i = device_->CreateIndexStream(c.blend, nullptr, 64, kIndexFormat16, 0);
    EXPECT_EQ(v != nullptr, c.vertex);
    EXPECT_EQ(i != nullptr, c.index);
    if (v != nullptr) v->Release();
    if (i != nullptr) i->Release();
  }
  EXPECT_EQ(device_->CreateIndexStream(0, nullptr, 64, kIndexFormatNone, 0), nullptr);
  EXPECT_EQ(device_->CreateIndexStream(0, nullptr, 64, 3, 0), nullptr);
  // Also shows that the refused creations gave back any block they had taken.
  ExpectNothingLeft();
}

TEST_F(StreamsTest, InitialDataDynamicListAndWholeLocks) {
  Make();
  const uint16_t indices[] = {0, 7, 3, 2};
  CDX9IndexStream* index = device_->CreateIndexStream(0, indices, sizeof indices, kIndexFormat16, 0);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->indexCount, 4u);
  EXPECT_EQ(index->indexSize, 2);
  // The indices run from 0 to 7, so the range starts at 0 and covers 7 - 0 + 1 = 8 vertices, even
  // though only four are used. The 9 is simply stored beside the range.
  ASSERT_TRUE(device_->ComputeIndexRange(index, 9));
  EXPECT_EQ(index->minVertexIndex, 0u);
  EXPECT_EQ(index->vertexCount, 8u);
  EXPECT_EQ(index->rangeValue, 9);
  // 70000 does not fit in 16 bits, so this data needs the 32-bit format.
  const uint32_t wide[] = {70000, 5};
  CDX9IndexStream* dynamic = device_->CreateIndexStream(0, wide, sizeof wide, kIndexFormat32, kDynamic);
  ASSERT_NE(dynamic, nullptr);
  EXPECT_EQ(device_->DynamicIndexStreams(), dynamic);
  // A dynamic buffer is write-only: its range cannot be read back.
  EXPECT_FALSE(device_->ComputeIndexRange(dynamic, 0));
  void* locked = nullptr;
  dynamic->Lock(&locked);
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(std::memcmp(locked, wide, sizeof wide), 0);
  dynamic->Unlock();
  dynamic->Release();

  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  CDX9VertexStream* stream = device_->CreateVertexStream(bytes, 8, 0);
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(device_->DynamicVertexStreams(), nullptr);  // static streams are not listed
  void* out = nullptr;
  stream->Lock(&out);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(std::memcmp(out, bytes, 8), 0);
  stream->Unlock();
  // Not lockable: nothing is handed out and the buffer stays unlocked, so
  // Direct3D would let anyone else lock it.
  stream->lockable = 0;
  // out still holds the pointer from the earlier lock, so a null here shows that Lock cleared it
  // and did not merely leave it alone.
  stream->Lock(&out);
  EXPECT_EQ(out, nullptr);
  void* direct = nullptr;
  EXPECT_EQ(stream->buffer->Lock(0, 0, &direct, 0), pf::S_OK);
  stream->buffer->Unlock();
  stream->Release();
  index->Release();
  // A dynamic stream takes itself off the device's list when its last reference goes.
  EXPECT_EQ(device_->DynamicIndexStreams(), nullptr);
  ExpectNothingLeft();
}

// ------------------------------------------------------- declarations ---

TEST_F(StreamsTest, IdenticalElementListsShareOneDeclaration) {
  Make();
  CDX9VertexDeclaration* a = device_->CreateVertexDeclaration(kPositionColor, 2);
  CDX9VertexDeclaration* b = device_->CreateVertexDeclaration(kPositionColor, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  // The second creation returned the first object with one more reference, so each creation needs
  // its own Release.
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(a->streams[0], 0);
  // 0xFF marks an entry with no stream; both elements read stream 0, so only the first entry is
  // filled.
  EXPECT_EQ(a->streams[1], 0xFF);
  S_DX9_GD_VERTEX_ELEMENT back[4] = {};
  // The return value is the number of elements written, not the room offered: 2 of 4 here.
  ASSERT_EQ(device_->GetVertexElements(a, back, 4), 2u);
  EXPECT_EQ(back[1].offset, 12);
  EXPECT_EQ(back[1].type, 14);
  EXPECT_EQ(back[1].usage, 10);

  // Equal hashes of different bytes: the unused byte up by 31 and the next
  // (the usage code) down by one leave the hash as it was.
  const S_DX9_GD_VERTEX_ELEMENT texcoord[] = {{0, 0, 1, 0, 5, 0}};
  const S_DX9_GD_VERTEX_ELEMENT pointSize[] = {{0, 0, 1, 31, 4, 0}};
  CDX9VertexDeclaration* t = device_->CreateVertexDeclaration(texcoord, 1);
  CDX9VertexDeclaration* p = device_->CreateVertexDeclaration(pointSize, 1);
  ASSERT_NE(t, nullptr);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(t->hash, p->hash);
  // A lookup that trusted the hash alone would hand out a declaration with the wrong usage, so the
  // element bytes have to be compared as well.
  EXPECT_NE(t, p);

  a->Release();
  b->Release();
  t->Release();
  p->Release();
  // The list holds no reference of its own: once the callers let go, the declarations leave it.
  EXPECT_EQ(device_->DeclarationList(), nullptr);
  ExpectNothingLeft();
}

TEST_F(StreamsTest, UnusableElementsAreRefused) {
  Make();
  const S_DX9_GD_VERTEX_ELEMENT type4[] = {{0, 0, 4, 0, 0, 0}};
  const S_DX9_GD_VERTEX_ELEMENT type30[] = {{0, 0, 30, 0, 0, 0}};
  const S_DX9_GD_VERTEX_ELEMENT usage14[] = {{0, 0, 2, 0, 14, 0}};
  const S_DX9_GD_VERTEX_ELEMENT stream16[] = {{16, 0, 2, 0, 0, 0}};
  // The lists fail for one field each: two by type code, one by usage code 14 and one by stream
  // 16, just past the sixteen streams numbered 0 to 15.
  for (const auto* e : {type4, type30, usage14, stream16}) {
    EXPECT_EQ(device_->CreateVertexDeclaration(e, 1), nullptr);
  }
  ExpectNothingLeft();
}

// ------------------------------------- software vertex processing ---

TEST_F(StreamsTest, SoftwareProcessingFollowsTheDrawnStreams) {
  // Set before the device is made, because the device takes its blend limit from the capabilities.
  // With a limit of 2, the stream with 4 blend weights needs software processing and the plain one
  // does not.
  capture_.SetMaxVertexBlendMatrices(2);
  Make(g::kCreateMixedVertexProcessing);
  EXPECT_EQ(device_->GetMaxBlendMatrices(), 2u);
  CDX9VertexStream* skinned = device_->CreateVertexStream(nullptr, 256, Blend(4));
  CDX9VertexStream* plain = device_->CreateVertexStream(nullptr, 256, 0);
  ASSERT_NE(skinned, nullptr);
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(skinned->kind & kStreamSoftwareProcessing, 0u);
  EXPECT_EQ(plain->kind & kStreamSoftwareProcessing, 0u);
  const S_DX9_GD_VERTEX_ELEMENT skin[] = {{0, 0, 2, 0, 0, 0}, {0, 12, 3, 0, 2, 0}};  // float4 indices
  CDX9VertexDeclaration* skinDecl = device_->CreateVertexDeclaration(skin, 2);
  CDX9VertexDeclaration* plainDecl = device_->CreateVertexDeclaration(kPositionColor, 2);
  ASSERT_NE(skinDecl, nullptr);
  EXPECT_EQ(skinDecl->blendCount, 4);
  // The mask has one bit per stream; 1 means that stream 0 needs software processing.
  EXPECT_EQ(skinDecl->softwareStreamMask, 1);
  EXPECT_EQ(plainDecl->softwareStreamMask, 0);

  ASSERT_TRUE(device_->BeginScene(kClearColorTargets, {}, 1.0f, 0));
  capture_.ClearCalls();
  device_->SetVertexDeclaration(skinDecl);
  // The stride is 12 bytes of position plus 16 of float4 indices. Nine such vertices take 252 of
  // the 256 bytes.
  device_->SetStreamSource(0, skinned, 28, 0);
  device_->DrawPrimitive(3, 9, 0);
  // Mixed devices can switch modes between draws, and the switch follows what is bound at the
  // draw.
  EXPECT_TRUE(device_->SoftwareProcessingOn());
  device_->SetVertexDeclaration(plainDecl);
  device_->SetStreamSource(0, plain, 16, 0);
  device_->DrawPrimitive(3, 9, 0);
  EXPECT_FALSE(device_->SoftwareProcessingOn());
  device_->DrawPrimitive(3, 9, 0);  // already off: nothing sent
  EXPECT_EQ(Calls("SetSoftwareVertexProcessing"),
            (std::vector<std::string>{"SetSoftwareVertexProcessing 1", "SetSoftwareVertexProcessing 0"}));
  device_->EndScene();
  // The device still holds references to the last stream and declaration; without this they would
  // outlive the releases below and fail the block check.
  device_->ReleaseBoundObjects();
  skinned->Release();
  plain->Release();
  skinDecl->Release();
  plainDecl->Release();
  ExpectNothingLeft();
}

// ---------------------------------------------------------------- draws ---

TEST_F(StreamsTest, DrawsCountPrimitivesAndNeedADeclaration) {
  Make();
  CDX9VertexStream* stream = device_->CreateVertexStream(nullptr, 16 * 12, 0);
  CDX9VertexDeclaration* decl = device_->CreateVertexDeclaration(kPositionColor, 2);
  ASSERT_TRUE(device_->BeginScene(kClearColorTargets, {}, 1.0f, 0));
  device_->SetStreamSource(0, stream, 16, 0);
  capture_.ClearCalls();
  // Without a declaration the draw is dropped before Direct3D and is not counted.
  device_->DrawPrimitive(3, 10, 0);
  EXPECT_TRUE(Calls("DrawPrimitive").empty());  // no declaration bound
  EXPECT_EQ(device_->GetDrawCalls(), 0u);

  device_->SetVertexDeclaration(decl);
  struct Case {
    uint32_t code, count;
    const char* line;
  };
  // Each line reads type, start, primitive count. Ten vertices make 10 / 3 = 3 triangles and the
  // spare vertex is ignored; five make 5 points, 2 separate lines or 4 joined ones; a fan of six
  // makes 6 - 2 = 4. A strip of two makes 0 triangles, not a negative count wrapped round.
  const Case cases[] = {{3, 10, "DrawPrimitive 4 0 3"}, {4, 2, "DrawPrimitive 5 0 0"},
                        {0, 5, "DrawPrimitive 1 0 5"},  {1, 5, "DrawPrimitive 2 0 2"},
                        {2, 5, "DrawPrimitive 3 0 4"},  {5, 6, "DrawPrimitive 6 0 4"}};
  for (const Case& c : cases) {
    capture_.ClearCalls();
    device_->DrawPrimitive(c.code, c.count, 0);
    const auto lines = Calls("DrawPrimitive");
    ASSERT_EQ(lines.size(), 1u) << c.line;
    EXPECT_EQ(lines[0].rfind(c.line, 0), 0u) << lines[0];
  }
  // Clearing the log leaves this counter alone. It counts the six draws above, including the one
  // with 0 primitives, but not the draw without a declaration.
  EXPECT_EQ(device_->GetDrawCalls(), 6u);
  device_->EndScene();
  device_->ReleaseBoundObjects();
  stream->Release();
  decl->Release();
}

TEST_F(StreamsTest, InstancedDrawsSetAndRestoreFrequencies) {
  Make();
  CDX9VertexStream* geometry = device_->CreateVertexStream(nullptr, 16 * 4, 0);
  CDX9VertexStream* instances = device_->CreateVertexStream(nullptr, 16 * 8, 0);
  // Marks the stream as advancing per instance. It must be set before the draw, which picks each
  // stream's frequency from it.
  instances->perVertex = 0;
  const uint16_t quad[] = {0, 1, 2, 0, 2, 3};
  CDX9IndexStream* index = device_->CreateIndexStream(0, quad, sizeof quad, kIndexFormat16, 0);
  // The indexed draw passes this range to Direct3D; here it is vertex 0 and a count of 4.
  ASSERT_TRUE(device_->ComputeIndexRange(index, 0));
  const S_DX9_GD_VERTEX_ELEMENT elements[] = {{0, 0, 2, 0, 0, 0}, {1, 0, 3, 0, 5, 1}};
  CDX9VertexDeclaration* decl = device_->CreateVertexDeclaration(elements, 2);
  ASSERT_TRUE(device_->BeginScene(kClearColorTargets, {}, 1.0f, 0));
  device_->SetVertexDeclaration(decl);
  device_->SetStreamSource(0, geometry, 16, 0);
  device_->SetStreamSource(1, instances, 16, 0);
  device_->SetIndices(index);
  capture_.ClearCalls();
  device_->DrawIndexedInstanced(3, 8);
  // The geometry stream carries the indexed-data flag with the 8 instances, the other the
  // instance-data flag with a step of 1. Both go back to 1 after the draw, since a frequency left
  // on the device would also apply to later plain draws.
  const std::vector<std::string> expected = {
      "SetStreamSourceFreq 0 " + std::to_string(0x40000000u | 8),
      "SetStreamSourceFreq 1 " + std::to_string(0x80000001u), "SetStreamSourceFreq 0 1",
      "SetStreamSourceFreq 1 1"};
  EXPECT_EQ(Calls("SetStreamSourceFreq"), expected);
  const auto draws = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  // Reads as triangle list, base 0, lowest vertex 0, 4 vertices, first index 0 and 6 / 3 = 2
  // triangles. The instance count appears only in the stream frequency.
  EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive 4 0 0 4 0 2", 0), 0u) << draws[0];
  device_->EndScene();
  device_->ReleaseBoundObjects();
  geometry->Release();
  instances->Release();
  index->Release();
  decl->Release();
}

TEST_F(StreamsTest, HLShadersHoldTheDeviceAndTheirConstantTable) {
  Make();
  const std::vector<uint8_t> blob = pf::testkit::WriteShaderBlob({}).bytes;
  CDX9HLVertexShader* shader =
      device_->CreateHLVertexShader(blob.data(), static_cast<uint32_t>(blob.size()));
  ASSERT_NE(shader, nullptr);
  EXPECT_NE(shader->constants, nullptr);
  EXPECT_EQ(shader->device, device_->GetD3DDevice());
  // Bytes that are no shader must give null, and the final block check shows that the failed
  // attempt kept nothing.
  const uint8_t garbage[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(device_->CreateHLPixelShader(garbage, sizeof garbage), nullptr);
  shader->Release();
  ExpectNothingLeft();
}

// ------------------------------------------------ render-target textures ---

TEST_F(StreamsTest, RenderTargetTexturesCarryLevelSurfaces) {
  Make();
  // Two levels of a 64 by 32 texture: level 1 is half as large each way, 32 by 16. The last
  // argument asks for sRGB, which sets both the sampler's read flag and the surfaces' target flag.
  CDX9Texture* target = device_->CreateSurfaceTexture(64, 32, 2, 1, 0, 1);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(device_->RenderTargetTextures(), target);
  EXPECT_EQ(target->slot.sampler.srgbRead, 1);
  ASSERT_EQ(target->LevelSurfaceCount(), 2u);
  CDX9Surface* level1 = target->LevelSurface(1);
  EXPECT_EQ(level1->width, 32u);
  EXPECT_EQ(level1->height, 16u);
  EXPECT_EQ(level1->srgbTarget, 1);
  // An owned level surface only gets its count back.
  level1->AddRef();
  level1->Release();
  // This release is one more than the references taken. The texture owns the surface, so the count
  // returns to 1 and the Direct3D surface stays.
  level1->Release();
  EXPECT_EQ(level1->GetRefCount(), 1);
  EXPECT_NE(level1->d3d, nullptr);

  CDX9Texture* plain = device_->CreateTexture(16, 16, 1);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->slot.sampler.address, 0x11);  // U, V clamp; W wrap
  EXPECT_EQ(plain->slot.sampler.filter, 0x11);   // one level: no mip filter
  void* bits = nullptr;
  // Lock returns the row pitch: 16 pixels of 4 bytes are 64.
  EXPECT_EQ(plain->Lock(&bits), 64);
  EXPECT_NE(bits, nullptr);
  plain->Unlock();

  // A managed texture with a mip chain; a level count of 0 or above 15
  // makes none.
  CDX9Texture* mipped = device_->CreateMipTexture(32, 32, 6, 6);
  ASSERT_NE(mipped, nullptr);
  EXPECT_EQ(mipped->slot.LevelCount(), 6u);
  EXPECT_EQ(mipped->slot.FormatCode(), 6u);
  EXPECT_EQ(mipped->slot.sampler.filter, 0x211) << "linear mip filtering with several levels";
  EXPECT_EQ(device_->CreateMipTexture(32, 32, 0, 6), nullptr);
  EXPECT_EQ(device_->CreateMipTexture(32, 32, 16, 6), nullptr);

  target->Release();
  plain->Release();
  mipped->Release();
  EXPECT_EQ(device_->RenderTargetTextures(), nullptr);
  ExpectNothingLeft();
}

// Strict mode refuses a reset while a default-pool object lives: a
// successful recovery shows that every listed object let its Direct3D
// object go, and the engine objects carry new ones afterwards.
TEST_F(StreamsTest, ResetKeepsTargetTexturesCubesDynamicStreamsAnd28ByteBuffers) {
  Make();
  CDX9Texture* target = device_->CreateSurfaceTexture(64, 64, 1, 1, 0, 0);
  CDX9Texture* cube = device_->CreateSurfaceCubeTexture(16, 2, 1, 0, 0);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(device_->RenderTargetCubes(), cube);
  EXPECT_EQ(cube->slot.Kind(), kTexKindCube);
  // Two levels of six faces give 12 surfaces, stored level by level, so a surface is found at
  // level * 6 + face. Index 11 is level 1, face 5, with a width of 16 / 2 = 8.
  ASSERT_EQ(cube->LevelSurfaceCount(), 12u);
  EXPECT_EQ(cube->LevelSurface(6 + 5)->width, 8u);  // level 1, face 5
  const std::string faceBefore = Id(cube->LevelSurface(11)->d3d);
  CDX9VertexStream* vertices = device_->CreateVertexStream(nullptr, 256, kDynamic);
  CDX9IndexStream* indices = device_->CreateIndexStream(0, nullptr, 64, kIndexFormat32, kDynamic);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(indices, nullptr);
  // Ids are copied as text now, because the objects they name are gone after the reset.
  const std::string textureBefore = Id(target->slot.texture);
  const std::string levelBefore = Id(target->LevelSurface(0)->d3d);
  const std::string verticesBefore = Id(vertices->buffer);
  // Leaves the stream bound over the reset, to check that the binding is restored with the new
  // buffer.
  device_->SetStreamSource(3, vertices, 16, 32);
  CDX9VertexBuffer28* quads = device_->CreateVertexBuffer28(8, kDynamic);
  CDX9VertexBuffer28* managed = device_->CreateVertexBuffer28(4, 0);
  ASSERT_NE(quads, nullptr);
  ASSERT_NE(managed, nullptr);
  // New buffers go to the front of the list, so the one made last comes first.
  EXPECT_EQ(device_->VertexBuffers28(), managed);  // both listed
  EXPECT_EQ(managed->next, quads);
  EXPECT_EQ(device_->CreateVertexBuffer28(0, kDynamic), nullptr);
  const std::string quadsBefore = Id(quads->buffer);

  capture_.LoseDeviceAfterPresents(0);
  capture_.ClearCalls();
  device_->Present();
  ASSERT_FALSE(device_->ResetFailed());
  EXPECT_EQ(device_->RenderTargetTextures(), target);
  ASSERT_NE(target->slot.texture, nullptr);
  EXPECT_NE(Id(target->slot.texture), textureBefore);
  ASSERT_NE(target->LevelSurface(0)->d3d, nullptr);
  EXPECT_NE(Id(target->LevelSurface(0)->d3d), levelBefore);
  ASSERT_NE(cube->LevelSurface(11)->d3d, nullptr);
  EXPECT_NE(Id(cube->LevelSurface(11)->d3d), faceBefore);
  ASSERT_NE(vertices->buffer, nullptr);
  EXPECT_NE(Id(vertices->buffer), verticesBefore);
  EXPECT_NE(indices->buffer, nullptr);
  // The engine object keeps its counts over the reset: 64 bytes of 4-byte indices are 16.
  EXPECT_EQ(indices->indexCount, 16u);
  // The log puts the offset before the stride, the reverse of the setter's arguments. The id must
  // be the new buffer's, as the old one no longer exists.
  EXPECT_EQ(Calls("SetStreamSource 3"),
            std::vector<std::string>{"SetStreamSource 3 " + Id(vertices->buffer) + " 32 16"});
  ASSERT_NE(quads->buffer, nullptr);
  EXPECT_NE(Id(quads->buffer), quadsBefore);
  // A vertex in these buffers takes 28 bytes, so eight of them need 224 and the recreated buffer
  // has to be that large again.
  EXPECT_EQ(quads->buffer->Size(), 8u * 28u);
  EXPECT_EQ(quads->vertexCount, 8u);
  ASSERT_NE(managed->buffer, nullptr);
  EXPECT_EQ(managed->buffer->Size(), 4u * 28u);

  // Drops the device's reference to the stream; otherwise the stream would survive its Release
  // below and be counted as left over.
  device_->SetStreamSource(3, nullptr, 0, 0);
  cube->Release();
  EXPECT_EQ(device_->RenderTargetCubes(), nullptr);
  target->Release();
  vertices->Release();
  indices->Release();
  quads->Release();
  managed->Release();
  EXPECT_EQ(device_->VertexBuffers28(), nullptr);
  ExpectNothingLeft();
}

}  // namespace
}  // namespace hxgl::test
