// Figures, the geometry functions, sampler bindings and the utility's draw
// records.

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <set>
#include <vector>

#include "engine/core/math/shape_records.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/gfx/dx9_hl_shader.h"
#include "engine/gfx/dx9_index_stream.h"
#include "engine/gfx/dx9_sampler_binding.h"
#include "engine/gfx/dx9_vertex_stream.h"
#include "engine/gfx/figure.h"
#include "engine/gfx/figure_geometry.h"
#include "engine/gfx/hxgl_ut_draw_records.h"
#include "engine/gfx/hxgl_ut_draw_utility.h"
#include "engine/gfx/hxgl_ut_figure_primitive.h"
#include "engine/gfx/shader.h"
#include "engine/gfx/shader_state_manager.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/engine/gfx/figure_fixture.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/support/test_allocator.h"

namespace hxgl::test {
namespace {

struct Vertex {
  float position[3], normal[3];
  uint32_t color;
};
// ReadVertices copies raw stream bytes into this struct, so it must match the streams' 28-byte
// stride: two groups of three floats, 24 bytes, and a 4-byte colour.
static_assert(sizeof(Vertex) == 28);

// Copies the vertices while the stream is locked and unlocks it before returning, so callers hold
// no pointer into the buffer. count must not exceed what the stream holds. If the lock gives no
// memory, the test is marked failed and the vertices come back zeroed.
std::vector<Vertex> ReadVertices(CFigureBase* figure, uint32_t count) {
  void* data = nullptr;
  figure->GetVertexStream()->Lock(&data);
  EXPECT_NE(data, nullptr);
  std::vector<Vertex> out(count);
  if (data != nullptr) std::memcpy(out.data(), data, count * sizeof(Vertex));
  figure->GetVertexStream()->Unlock();
  return out;
}

TEST_F(FigureTest, BoxFacesSitOnTheirSidesWithTheirNormals) {
  CFigureBox* box = CFigureBox::Create(nullptr, device_, 2.0f, 2.0f, 2.0f);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->GetPrimitiveCode(), 3);
  // 36 vertices of 28 bytes: six faces of two triangles, with no vertices shared, because each
  // face needs its own normal.
  EXPECT_EQ(box->GetVertexStream()->length, 1008u);
  const std::vector<Vertex> v = ReadVertices(box, 36);
  for (uint32_t i = 0; i < 6; ++i) {  // the +X face comes first
    EXPECT_EQ(v[i].position[0], 1.0f) << i;
    EXPECT_EQ(v[i].normal[0], 1.0f) << i;
    EXPECT_EQ(v[i].normal[1], 0.0f) << i;
    EXPECT_EQ(v[i].normal[2], 0.0f) << i;
    EXPECT_EQ(v[i].color, 0xFFFFFFFFu);
  }
  // Every face: six vertices with its normal, all on its side.
  for (uint32_t face = 0; face < 6; ++face) {
    for (uint32_t i = 0; i < 6; ++i) {
      const Vertex& x = v[6 * face + i];
      for (int axis = 0; axis < 3; ++axis) {
        if (x.normal[axis] != 0.0f) {
          // Works because the box has edges of 2 and is centred on the origin: each side lies at
          // +1 or -1, the same number as the normal's component. Another size would need the half
          // edge as a factor.
          EXPECT_EQ(x.position[axis], x.normal[axis]) << face;
        }
      }
    }
  }
  box->Release();
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), blocksBefore_);
}

TEST_F(FigureTest, SphereHas58VerticesAnd112Triangles) {
  CFigureSphere* sphere = CFigureSphere::Create(nullptr, device_, 2.0f);
  ASSERT_NE(sphere, nullptr);
  ASSERT_NE(sphere->GetIndexStream(), nullptr);
  EXPECT_EQ(sphere->GetIndexStream()->indexCount, 336u);
  // The two poles plus 56 vertices between them. The 336 indices are 112 triangles of three.
  EXPECT_EQ(sphere->GetVertexStream()->length, 58u * 28u);
  const std::vector<Vertex> v = ReadVertices(sphere, 58);
  EXPECT_EQ(v[0].position[1], 2.0f);
  EXPECT_EQ(v[57].position[1], -2.0f);
  for (const Vertex& x : v) {
    const float r2 = x.position[0] * x.position[0] + x.position[1] * x.position[1] +
                     x.position[2] * x.position[2];
    // The argument of Create is the radius, so the squared distance from the origin is 2 x 2 = 4,
    // within rounding.
    EXPECT_NEAR(r2, 4.0f, 1e-4f);
  }
  ASSERT_TRUE(device_->ComputeIndexRange(sphere->GetIndexStream(), 0));
  EXPECT_EQ(sphere->GetIndexStream()->vertexCount, 58u);  // every index below 58

  ASSERT_TRUE(device_->BeginScene(kClearColorTargets, {}, 1.0f, 0));
  // Cleared after BeginScene, so the log holds only the calls made by the figure's own draw.
  capture_.ClearCalls();
  EXPECT_TRUE(sphere->Draw(device_));
  const auto draws = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  // rfind with position 0 is a test for a prefix. The numbers are the primitive type, the base
  // vertex, the lowest index, 58 vertices, the first index and 112 triangles.
  EXPECT_EQ(draws[0].rfind("DrawIndexedPrimitive 4 0 0 58 0 112", 0), 0u) << draws[0];
  EXPECT_EQ(device_->GetDrawCalls(), 1u);
  device_->EndScene();
  // Drawing leaves the figure's streams bound to the device. They have to be let go before the
  // figure's release can bring the block count back to its start.
  device_->ReleaseBoundObjects();
  sphere->Release();
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), blocksBefore_);
}

TEST_F(FigureTest, PlaneDrawsTwoTrianglesFacingZ) {
  CFigurePlane* plane = CFigurePlane::Create(nullptr, device_, 0xFF000000u, 4.0f, 2.0f);
  ASSERT_NE(plane, nullptr);
  // Six vertices of 36 bytes; the plane's vertex is 8 bytes longer than the one struct Vertex
  // describes, so ReadVertices cannot be used here.
  EXPECT_EQ(plane->GetVertexStream()->length, 216u);
  void* data = nullptr;
  plane->GetVertexStream()->Lock(&data);
  float first[9];
  std::memcpy(first, data, sizeof first);
  plane->GetVertexStream()->Unlock();
  const float expected[9] = {-2.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
  // Compares 24 bytes, the position and the normal; the three floats after them are not checked.
  // The first corner is at half the width and height, (-2, 1), for a plane of 4 by 2.
  EXPECT_EQ(std::memcmp(first, expected, 24), 0);
  ASSERT_TRUE(device_->BeginScene(kClearColorTargets, {}, 1.0f, 0));
  capture_.ClearCalls();
  EXPECT_TRUE(plane->Draw(device_));
  const auto draws = Calls("DrawPrimitive");
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].rfind("DrawPrimitive 4 0 2", 0), 0u) << draws[0];
  // The logged call ends with the offset and the stride. Only those five characters are compared,
  // because the text before them names the buffer, which the test cannot predict.
  EXPECT_EQ(Calls("SetStreamSource 0").back().substr(Calls("SetStreamSource 0").back().size() - 5),
            " 0 36");
  device_->EndScene();
  device_->ReleaseBoundObjects();
  plane->Release();
}

// A figure destroyed in the middle of a fill leaves neither stream locked.
TEST_F(FigureTest, PrimitiveFigureUnlocksItsStreamsWhenDestroyed) {
  const S_DX9_GD_VERTEX_ELEMENT elements[] = {{0, 0, 2, 0, 0, 0}, {0, 12, 2, 0, 3, 0}};
  HxglUT::CFigurePrimitive* figure =
      HxglUT::CFigurePrimitive::Create(nullptr, device_, elements, 2, 4, 6, 3);
  ASSERT_NE(figure, nullptr);
  // The vertex size is 44 bytes although the elements given reach only the first 24: the stride is
  // fixed by the figure and does not follow from the declaration.
  EXPECT_EQ(figure->GetVertexStream()->length, 4u * 44u);
  auto* vertices = static_cast<uint8_t*>(figure->LockVertices());
  auto* indices = static_cast<uint32_t*>(figure->LockIndices());
  ASSERT_NE(vertices, nullptr);
  ASSERT_NE(indices, nullptr);
  EXPECT_TRUE(figure->IsVertexStreamLocked());
  EXPECT_TRUE(figure->IsIndexStreamLocked());
  CDX9VertexStream* vs = figure->GetVertexStream();
  CDX9IndexStream* is = figure->GetIndexStream();
  vs->AddRef();  // outlive the figure to look at the buffers
  is->AddRef();
  figure->Release();
  // Unlocking a buffer that is not locked is an error, so this result shows that the figure undid
  // both locks while it was being destroyed. Success here would mean that a lock had been left
  // behind.
  EXPECT_EQ(vs->buffer->Unlock(), pf::D3DERR_INVALIDCALL);  // no lock was left
  EXPECT_EQ(is->buffer->Unlock(), pf::D3DERR_INVALIDCALL);
  vs->Release();
  is->Release();
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), blocksBefore_);
}

TEST_F(FigureTest, PrimitiveFigureDrawsIndexedOrNot) {
  const S_DX9_GD_VERTEX_ELEMENT elements[] = {{0, 0, 2, 0, 0, 0}};
  // An index count of 0 makes a figure without an index stream, and Draw then uses the plain call.
  // The triangles below have 6 indices and take the indexed one.
  HxglUT::CFigurePrimitive* lines =
      HxglUT::CFigurePrimitive::Create(nullptr, device_, elements, 1, 4, 0, 1);
  HxglUT::CFigurePrimitive* triangles =
      HxglUT::CFigurePrimitive::Create(nullptr, device_, elements, 1, 4, 6, 3);
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(triangles, nullptr);
  EXPECT_EQ(lines->GetIndexStream(), nullptr);
  EXPECT_EQ(lines->GetPrimitiveCode(), 1);
  ASSERT_TRUE(device_->BeginScene(kClearColorTargets, {}, 1.0f, 0));
  capture_.ClearCalls();
  EXPECT_TRUE(lines->Draw(device_));
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
  EXPECT_EQ(Calls("SetStreamSource 0").back().substr(Calls("SetStreamSource 0").back().size() - 5),
            " 0 44");
  EXPECT_TRUE(triangles->Draw(device_));
  const auto indexed = Calls("DrawIndexedPrimitive");
  ASSERT_EQ(indexed.size(), 1u);
  // Four vertices and 6 / 3 = 2 triangles. The indices were never filled in; the test looks at the
  // recorded call and not at what would be drawn.
  EXPECT_EQ(indexed[0].rfind("DrawIndexedPrimitive 4 0 0 4 0 2", 0), 0u) << indexed[0];
  device_->EndScene();
  device_->ReleaseBoundObjects();
  lines->Release();
  triangles->Release();
  // Zero vertices are refused with null, and the block count below shows that nothing was kept.
  EXPECT_EQ(HxglUT::CFigurePrimitive::Create(nullptr, device_, elements, 1, 0, 0, 3), nullptr);
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), blocksBefore_);
}

// ------------------------------------------------------------ geometry ---

TEST(FigureGeometry, FunctionsOnKnownValues) {
  S_MATRIX44 m = {{{1, 0, 0, 2}, {0, 1, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}}};
  const S_VECTOR4 t = {10, 20, 30, 0};
  S_MATRIX44 out;
  MatrixMulTranslation(&out, &t, &m);
  // The translation is applied after m: each row gains the offset times its own fourth element.
  // Row 0 has 2 there, so it changes too, with 0 + 20 x 2 = 40 in the second column, while the
  // fourth column stays as it was. Adding the offset to the last row alone would fail here.
  EXPECT_EQ(out.m[0][0], 21.0f);  // 1 + 10 x 2
  EXPECT_EQ(out.m[0][1], 40.0f);
  EXPECT_EQ(out.m[0][3], 2.0f);
  EXPECT_EQ(out.m[3][0], 15.0f);  // 5 + 10 x 1

  const S_VECTOR4 corners[2] = {{-1, 0, 2, 1}, {3, 4, 6, 1}};
  S_VECTOR4 box[5];
  // The centre is halfway between the corners: (-1 + 3) / 2 = 1, (0 + 4) / 2 = 2 and (2 + 6) / 2 =
  // 4. Entries 1 to 3 hold the axes and entry 4 the half extents.
  BoxFromCorners(corners, box);
  EXPECT_EQ(box[0].x, 1.0f);
  EXPECT_EQ(box[0].y, 2.0f);
  EXPECT_EQ(box[0].z, 4.0f);
  EXPECT_EQ(box[2].y, 1.0f);
  EXPECT_EQ(box[4].x, -2.0f);  // A - centre, not its absolute value
  EXPECT_EQ(box[4].w, 0.0f);

  const S_VECTOR4 up = {0, 1, 0, 0};
  const S_VECTOR4 forward = {0, 0, 1, 0};
  const S_VECTOR4 position = {1, 2, 3, 1};
  S_MATRIX44 basis;
  // The rows are the side axis, the up axis, the forward axis and the position. The side axis
  // comes from a cross product, so swapping up and forward would turn its sign.
  MakeBasisMatrix(&up, &forward, &position, &basis);
  EXPECT_EQ(basis.m[0][0], 1.0f);  // up x forward = +x
  EXPECT_EQ(basis.m[1][1], 1.0f);  // forward x +x = +y
  EXPECT_EQ(basis.m[3][2], 3.0f);
  EXPECT_EQ(basis.m[3][3], 1.0f);

  const S_VECTOR4 ray[2] = {{0, 0, 0, 1}, {1, 0, 0, 0}};
  const S_VECTOR4 ahead = {5, 3, 0, 1};
  const S_VECTOR4 behind = {-5, 3, 0, 1};
  S_VECTOR4 p;
  ClosestPointOnRay(ray, &ahead, &p);
  EXPECT_EQ(p.x, 5.0f);
  EXPECT_EQ(p.y, 0.0f);
  // The projection of this point falls at -5, before the origin, so the ray answers its origin.
  // The line functions below take the same point and do not stop there.
  ClosestPointOnRay(ray, &behind, &p);
  EXPECT_EQ(p.x, 0.0f);

  const S_VECTOR4 segment[2] = {{0, 0, 0, 1}, {2, 0, 0, 1}};
  // The projection divided by the squared length: (-5 x 2) / (2 x 2) = -2.5. The closest point is
  // then 0 + -2.5 x 2 = -5.
  EXPECT_EQ(LineParameter(segment, &behind), -2.5f);  // not clamped
  ClosestPointOnLine(segment, &behind, &p);
  EXPECT_EQ(p.x, -5.0f);
  // A segment of no length answers its start, not a division by zero.
  const S_VECTOR4 point[2] = {{3, 0, 0, 1}, {3, 0, 0, 1}};
  EXPECT_EQ(LineParameter(point, &behind), 0.0f);

  // The w values are misleading on purpose: the origin has 0 and still has to move, to 1 + 10 =
  // 11, and the direction has 5 and must not, although 5 x 10 would shift it by 50. The
  // direction's length of 2 also comes back as 1.
  S_VECTOR4 moved[2] = {{1, 1, 1, 0}, {0, 0, 2, 5}};
  const S_MATRIX44 shift = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}}};
  TransformRay(&shift, moved);
  EXPECT_EQ(moved[0].x, 11.0f);  // the origin is a point
  EXPECT_EQ(moved[1].x, 0.0f);   // the direction is not moved
  EXPECT_NEAR(moved[1].z, 1.0f, 1e-6f);
}

// ----------------------------------------------------- sampler bindings ---

TEST(SamplerBindings, PackSetAndIndexOrMarkAbsent) {
  pf::testkit::ShaderBlobSpec spec;
  pf::testkit::ShaderConstantSpec s;
  s.name = "sStage0";
  s.registerSet = pf::gfx::kRegisterSetSampler;
  s.registerIndex = 3;
  s.cls = pf::gfx::kClassObject;
  s.type = pf::gfx::kTypeSampler2D;
  s.rows = 1;
  s.columns = 1;
  spec.constants = {s};
  const auto blob = pf::testkit::WriteShaderBlob(spec);
  pf::dx::CConstantTable* table = nullptr;
  ASSERT_EQ(pf::dx::CConstantTable::Create(blob.bytes.data(), blob.bytes.size(), &table), pf::S_OK);
  // Only sStage0 is in the shader's table. Of the others, sMissing is asked for but not there,
  // sMasked has its bit 2 clear in the mask 0b1011, and sPixelOnly has -1 as its first index.
  const S_DX9_GD_SHADER_PARAMETER params[] = {
      {"sStage0", 0, -1}, {"sMissing", 1, -1}, {"sMasked", 2, -1}, {"sPixelOnly", -1, 0}};
  S_DX9_GD_SAMPLER_BINDING entries[4];
  S_DX9_GD_SAMPLER_BINDINGS list{entries, 4, 0};
  EXPECT_TRUE(ResolveSamplerBindings(table, params, 4, 1, 0b1011, false, &list));
  EXPECT_EQ(list.count, 3u);
  // The shader's register index is 3, so the packed word is 3 x 4096 + 3 = 12,291.
  EXPECT_EQ(entries[1].packed, 3 << 12 | 3);
  EXPECT_NE(entries[1].handle, nullptr);
  // A sampler the table does not have gets the absent mark and does not make the call fail, so
  // users of the list have to test for the mark.
  EXPECT_EQ(entries[2].packed, kSamplerBindingAbsent);
  // A full list stops the walk with failure.
  S_DX9_GD_SAMPLER_BINDINGS small{entries, 1, 0};
  // The mask lets two parameters through but the list has room for one, so the second does not
  // fit.
  EXPECT_FALSE(ResolveSamplerBindings(table, params, 4, 0, 0b11, false, &small));
  table->Release();
}

// --------------------------------------------------------- draw records ---

TEST_F(FigureTest, ReleasingWrappersFreesTheirBuffersAndTheListItsArrays) {
  IMemoryAllocator* a = device_->GetAllocator();
  HxglUT::S_DRAW_WRAPPER_ARRAY empty{};
  HxglUT::ReleaseDrawWrappers(&empty);
  // Releasing an array that has no buffers still marks it as released.
  EXPECT_EQ(empty.released, 1);
  EXPECT_EQ(a->GetUsedBlockCount(), blocksBefore_);

  HxglUT::S_DRAW_RECORD* record = HxglUT::CreateDrawRecord(a);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(HxglUT::CreateDrawRecord(a), nullptr);  // one at a time
  // The list takes arrays made from its allocator and frees them with
  // their buffers.
  auto* filled = new (a->Alloc(sizeof(HxglUT::S_DRAW_WRAPPER_ARRAY), MakeAllocTag(ALLOC_KIND_FIGURE)))
      HxglUT::S_DRAW_WRAPPER_ARRAY{};
  // A buffer deep in the array, with all those before it empty: the release has to pass over the
  // empty ones and still reach this one.
  HxglUT::S_WRAPPER_BUFFER& b = filled->wrappers[15].buffers[1];
  b.allocator = a;
  b.data = a->Alloc(64, MakeAllocTag(ALLOC_KIND_FIGURE));
  b.bytes = 64;
  b.count = 2;
  // From here on the list owns the array, and the test must not free it.
  ASSERT_TRUE(record->list.Add(filled));
  record->list.Clear();
  EXPECT_EQ(record->list.GetCount(), 0u);
  EXPECT_EQ(record->list.Get(0), nullptr);
  const int32_t withRecord = a->GetUsedBlockCount();  // the record and its list storage
  // Clear gave back the array and its 64-byte buffer but kept the list's storage, so two blocks
  // remain: that storage and the record.
  EXPECT_EQ(withRecord, blocksBefore_ + 2);
  HxglUT::CReleaseCallBack callback;
  callback.OnRelease();
  EXPECT_EQ(HxglUT::GetDrawRecord(), nullptr);
  EXPECT_EQ(a->GetUsedBlockCount(), blocksBefore_);
  // The first call removed the shared record, so a second one finds none and must do nothing.
  callback.OnRelease();  // nothing left to release
  EXPECT_EQ(system_.system()->GetCallBackCount(), 0u);  // the record's left with it
}

// The record's callback is registered with the system object, which runs
// it when it releases its resources; DestroyDrawRecord runs it directly.
TEST_F(FigureTest, SystemReleaseTearsTheDrawRecordDown) {
  IMemoryAllocator* a = device_->GetAllocator();
  const uint32_t callbacksBefore = system_.system()->GetCallBackCount();
  HxglUT::S_DRAW_RECORD* record = HxglUT::CreateDrawRecord(a);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(system_.system()->GetCallBackCount(), callbacksBefore + 1);
  auto* filled = new (a->Alloc(sizeof(HxglUT::S_DRAW_WRAPPER_ARRAY), MakeAllocTag(ALLOC_KIND_FIGURE)))
      HxglUT::S_DRAW_WRAPPER_ARRAY{};
  filled->wrappers[0].buffers[0].allocator = a;
  filled->wrappers[0].buffers[0].data = a->Alloc(32, MakeAllocTag(ALLOC_KIND_FIGURE));
  ASSERT_TRUE(record->list.Add(filled));
  // The callback takes itself off the system's list while that list is being run, so the count is
  // back at its old value afterwards.
  system_.system()->RunReleaseCallBacks();
  EXPECT_EQ(HxglUT::GetDrawRecord(), nullptr);
  EXPECT_EQ(system_.system()->GetCallBackCount(), callbacksBefore);
  EXPECT_EQ(a->GetUsedBlockCount(), blocksBefore_);

  ASSERT_NE(HxglUT::CreateDrawRecord(a), nullptr);
  HxglUT::DestroyDrawRecord();
  EXPECT_EQ(HxglUT::GetDrawRecord(), nullptr);
  EXPECT_EQ(system_.system()->GetCallBackCount(), callbacksBefore);
  EXPECT_EQ(a->GetUsedBlockCount(), blocksBefore_);
  HxglUT::DestroyDrawRecord();  // none left: nothing happens
}

// A null array is refused rather than crashing the list's next Clear.
TEST_F(FigureTest, TheWrapperListRefusesANullArray) {
  IMemoryAllocator* a = device_->GetAllocator();
  {
    // The inner block ends the list before the block count is compared, so whatever its destructor
    // frees is included.
    HxglUT::CDrawWrapperList list(a);
    EXPECT_FALSE(list.Add(nullptr));
    EXPECT_EQ(list.GetCount(), 0u);
    list.Clear();
  }
  EXPECT_EQ(a->GetUsedBlockCount(), blocksBefore_);
}

// Each allocation CreateDrawUtility makes refused in turn (the record, the
// box's parts, the sphere's): every failure leaves no record, no callback
// and no block behind, in its allocator or the device's.
TEST_F(FigureTest, AFailedDrawUtilityLeavesNothingBehind) {
  // An allocator apart from the device's, so refusals hit only what the utility asks of it, and
  // blocks lost in either one can be told apart.
  TestAllocator own;
  const uint32_t callbacksBefore = system_.system()->GetCallBackCount();
  const int32_t deviceBlocks = device_->GetAllocator()->GetUsedBlockCount();
  int32_t refusals = 0;
  // Refuses the first allocation, then the second, and so on. Once k is larger than the number of
  // allocations made, nothing is refused, the utility is created and the loop stops; 64 is only an
  // upper limit.
  for (int32_t k = 1; k < 64; ++k) {
    own.RefuseAllocation(k);
    HxglUT::S_DRAW_RECORD* record = HxglUT::CreateDrawUtility(device_, &own);
    // Zero turns the refusals off, so they affect the creation and nothing after it.
    own.RefuseAllocation(0);
    if (record != nullptr) {
      EXPECT_NE(record->resources[HxglUT::DRAW_UTILITY_Box], nullptr);
      EXPECT_NE(record->resources[HxglUT::DRAW_UTILITY_Sphere], nullptr);
      HxglUT::DestroyDrawUtility();
      break;
    }
    ++refusals;
    SCOPED_TRACE(k);
    EXPECT_EQ(HxglUT::GetDrawRecord(), nullptr);
    EXPECT_EQ(system_.system()->GetCallBackCount(), callbacksBefore);
    EXPECT_EQ(own.LiveBlocks(), 0);
    EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), deviceBlocks);
  }
  // The record and each of the two figures: at least three places to fail.
  EXPECT_GE(refusals, 3);
  EXPECT_EQ(own.LiveBlocks(), 0);
  EXPECT_EQ(own.BadFrees(), 0);
  EXPECT_EQ(device_->GetAllocator()->GetUsedBlockCount(), deviceBlocks);
}

// The pool grows past its first 8 entries keeping every entry; the
// system's release pass then drops the pool's references, its storage, the
// wrapper arrays and the utility's figures.
TEST_F(FigureTest, SystemReleaseTearsDownAGrownPoolAndTheResources) {
  IMemoryAllocator* a = device_->GetAllocator();
  const uint32_t callbacksBefore = system_.system()->GetCallBackCount();
  CFigurePlane* plane = CFigurePlane::Create(a, device_, 0xFF000000u, 1.0f, 1.0f);
  ASSERT_NE(plane, nullptr);
  // The plane outlives the record, so its blocks belong to the level expected after the system's
  // release pass.
  const int32_t withPlane = a->GetUsedBlockCount();
  HxglUT::S_DRAW_RECORD* record = HxglUT::CreateDrawUtility(device_, a);
  ASSERT_NE(record, nullptr);
  // The same figure goes in 20 times with a different word each time, so an entry lost, repeated
  // or moved when the pool grows shows up in its word.
  for (uint32_t i = 0; i < 20; ++i) ASSERT_TRUE(HxglUT::AddDrawPoolEntry(plane, 100 + i)) << i;
  EXPECT_EQ(record->poolCount, 20u);
  EXPECT_GE(record->poolCapacity, 20u);
  for (uint32_t i = 0; i < 20; ++i) {
    EXPECT_EQ(record->pool[i].figure, plane) << i;
    EXPECT_EQ(record->pool[i].word, 100 + i) << i;
  }
  // The pool takes one reference for each entry, even for the same figure: 20 of them plus the
  // test's own.
  EXPECT_EQ(plane->GetRefCount(), 21);
  auto* filled = new (a->Alloc(sizeof(HxglUT::S_DRAW_WRAPPER_ARRAY), MakeAllocTag(ALLOC_KIND_FIGURE)))
      HxglUT::S_DRAW_WRAPPER_ARRAY{};
  filled->wrappers[3].buffers[0].allocator = a;
  filled->wrappers[3].buffers[0].data = a->Alloc(48, MakeAllocTag(ALLOC_KIND_FIGURE));
  ASSERT_TRUE(record->list.Add(filled));

  system_.system()->RunReleaseCallBacks();
  EXPECT_EQ(HxglUT::GetDrawRecord(), nullptr);
  EXPECT_EQ(plane->GetRefCount(), 1);
  EXPECT_EQ(system_.system()->GetCallBackCount(), callbacksBefore);
  EXPECT_EQ(a->GetUsedBlockCount(), withPlane);
  plane->Release();
  EXPECT_EQ(a->GetUsedBlockCount(), blocksBefore_);
}

// A shader that only remembers, at each commit, the local-to-world rows
// and how many draws the device had been asked for by then.
class WorldRowsShader final : public CShader {
 public:
  WorldRowsShader(CShaderStateManager* m, pf::testkit::GfxCapture* capture) : capture_(capture) {
    manager = m;
  }
  // Runs before the base destructor, which therefore finds no manager. The pointer was set by the
  // constructor without taking a reference, so there is none to give back.
  ~WorldRowsShader() override { manager = nullptr; }
  // Empty because the shader is a local variable of the test and must not be freed through a
  // pointer.
  void Destroy() override {}
  void CommitChanges() override {
    ++commits;
    std::memcpy(rows, manager->BoneRows(), sizeof rows);
    // Counted afresh from the whole log at each commit, so the number covers the draws since the
    // last ClearCalls. The prefix matches indexed and plain draws alike.
    drawsAtCommit = 0;
    for (const auto& call : capture_->Calls()) {
      if (call.rfind("Draw", 0) == 0) ++drawsAtCommit;
    }
  }
  int commits = 0;
  size_t drawsAtCommit = 0;
  float rows[12] = {};

 private:
  pf::testkit::GfxCapture* capture_;
};

// The utility draws its unit box and sphere moved and scaled into the
// shader's local-to-world rows, committed before the draw; the pool's
// references and the utility's resources go with it.
TEST_F(FigureTest, DrawUtilityScalesItsUnitShapesAndReleasesEverything) {
  IMemoryAllocator* a = device_->GetAllocator();
  CShaderStateManager* manager = CShaderStateManager::GetOrCreate(device_, nullptr);
  ASSERT_NE(manager, nullptr);
  // The manager stays alive until the end of the test, so its blocks are part of the level that
  // the utility has to return to.
  const int32_t blocksWithManager = a->GetUsedBlockCount();
  {
    // Lives in the inner block, so it is gone before the manager it points to is released.
    WorldRowsShader shader(manager, &capture_);
    const S_VECTOR4 corners[2] = {{-1, 0, 2, 1}, {3, 4, 6, 1}};
    const S_VECTOR4 sphere = {1, 2, 3, 0.5f};
    EXPECT_FALSE(HxglUT::DrawBox(corners, &shader));  // no utility: nothing drawn
    EXPECT_EQ(shader.commits, 0);

    HxglUT::S_DRAW_RECORD* record = HxglUT::CreateDrawUtility(device_, a);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(HxglUT::CreateDrawUtility(device_, a), nullptr);  // one at a time
    ASSERT_NE(record->resources[HxglUT::DRAW_UTILITY_Box], nullptr);
    ASSERT_NE(record->resources[HxglUT::DRAW_UTILITY_Sphere], nullptr);

    ASSERT_TRUE(device_->BeginScene(kClearColorTargets, {}, 1.0f, 0));
    capture_.ClearCalls();
    EXPECT_TRUE(HxglUT::DrawBox(corners, &shader));
    EXPECT_EQ(shader.commits, 1);
    EXPECT_EQ(shader.drawsAtCommit, 0u);  // parameters first, then the draw
    // Three rows of four: the half extents, 2 on each axis, on the diagonal and the centre (1, 2,
    // 4) in the fourth column. The unit box reaches from -1 to 1, so x runs from 1 - 2 = -1 to 1 +
    // 2 = 3, the corners given.
    const float boxRows[12] = {2, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 4};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(shader.rows[i], boxRows[i]) << i;
    ASSERT_EQ(Calls("DrawPrimitive").size(), 1u);
    EXPECT_EQ(Calls("DrawPrimitive")[0].rfind("DrawPrimitive 4 0 12", 0), 0u) << Calls("DrawPrimitive")[0];

    // An oriented box turned 90 degrees about z is bounded by its half
    // extents swapped between x and y.
    const S_ORIENTED_BOX turned{{1, 2, 4, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {2, 1, 2, 0}};
    EXPECT_TRUE(HxglUT::DrawBoxOf(&turned, &shader));
    EXPECT_EQ(shader.commits, 2);
    // Along each world axis the bound adds up the half extents times the absolute axis components:
    // x is 0 x 2 + 1 x 1 = 1, y is 1 x 2 + 0 x 1 = 2, and z stays 2. Without the absolute value
    // the x bound would be negative.
    const float turnedRows[12] = {1, 0, 0, 1, 0, 2, 0, 2, 0, 0, 2, 4};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(shader.rows[i], turnedRows[i]) << i;
    EXPECT_FALSE(HxglUT::DrawBoxOf(nullptr, &shader));

    EXPECT_TRUE(HxglUT::DrawSphere(&sphere, &shader));
    // The fourth component of the sphere, 0.5, is its radius and scales the unit sphere; the
    // centre again goes to the fourth column.
    const float sphereRows[12] = {0.5f, 0, 0, 1, 0, 0.5f, 0, 2, 0, 0, 0.5f, 3};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(shader.rows[i], sphereRows[i]) << i;
    const auto indexed = Calls("DrawIndexedPrimitive");
    ASSERT_EQ(indexed.size(), 1u);
    EXPECT_EQ(indexed[0].rfind("DrawIndexedPrimitive 4 0 0 58 0 112", 0), 0u) << indexed[0];
    EXPECT_FALSE(HxglUT::DrawSphere(&sphere, nullptr));
    device_->EndScene();
    device_->ReleaseBoundObjects();

    // A pooled figure loses only the record's reference.
    CFigurePlane* plane = CFigurePlane::Create(a, device_, 0xFF000000u, 1.0f, 1.0f);
    ASSERT_NE(plane, nullptr);
    ASSERT_TRUE(HxglUT::AddDrawPoolEntry(plane, 7));
    EXPECT_EQ(plane->GetRefCount(), 2);
    EXPECT_EQ(record->pool[0].word, 7u);
    HxglUT::DestroyDrawUtility();
    EXPECT_EQ(HxglUT::GetDrawRecord(), nullptr);
    EXPECT_EQ(plane->GetRefCount(), 1);
    EXPECT_FALSE(HxglUT::DrawSphere(&sphere, &shader));
    // Refused without taking a reference, so the plane still has the single one released below.
    EXPECT_FALSE(HxglUT::AddDrawPoolEntry(plane, 8));
    HxglUT::DestroyDrawUtility();  // none left: nothing happens
    plane->Release();
  }
  EXPECT_EQ(a->GetUsedBlockCount(), blocksWithManager);
  EXPECT_EQ(system_.system()->GetCallBackCount(), 0u);
  manager->Release();
}

}  // namespace
}  // namespace hxgl::test
