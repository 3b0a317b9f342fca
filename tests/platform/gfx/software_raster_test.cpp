// The software raster behind the device: coverage and fill rule, texture
// stage 0, sampling, alpha test, the stencil test, blending, scissor and
// write masks, lines,
// the screen-matrix path, clears and scaled copies; and the pixel formats
// it reads and writes.

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pf/gfx.h"
#include "platform/gfx/device_impl.h"
#include "platform/gfx/pixel_codec.h"
#include "platform/testkit/shader_blob_writer.h"
#include "tests/platform/gfx/device_fixture.h"

namespace pf::gfx::test {
namespace {

// Both declarations below read this one layout. Pre-transformed draws take x to w as a screen
// position; untransformed draws take x, y, z as the position and the slot of w as a blend weight.
struct RasterVertex {
  float x, y, z, w;
  uint32_t color;
  float u, v;
};
// The declarations hard-code the offsets 0, 12, 16 and 20, and Stream uses the size as its stride,
// so padding or a new field would make the device read the wrong bytes.
static_assert(sizeof(RasterVertex) == 28);

// The PositionT usage marks x and y as screen pixels already, so these vertices skip the world,
// view and projection matrices.
constexpr VertexElement kRasterPretransformed[] = {
    {0, 0, kDeclTypeFloat4, 0, kDeclUsagePositionT, 0},
    {0, 16, kDeclTypeColor, 0, kDeclUsageColor, 0},
    {0, 20, kDeclTypeFloat2, 0, kDeclUsageTexCoord, 0},
    kDeclEnd};

// With only three position floats, w is taken as 1, which is what lets a matrix's translation row
// act on the vertex.
constexpr VertexElement kRasterUntransformed[] = {
    {0, 0, kDeclTypeFloat3, 0, kDeclUsagePosition, 0},
    {0, 12, kDeclTypeFloat1, 0, kDeclUsageBlendWeight, 0},
    {0, 16, kDeclTypeColor, 0, kDeclUsageColor, 0},
    {0, 20, kDeclTypeFloat2, 0, kDeclUsageTexCoord, 0},
    kDeclEnd};

// A w x h lockable A8R8G8B8 target bound alone as target 0 (viewport and
// scissor reset to it), inside a scene, with culling off.
class RasterTest : public DeviceTest {
 protected:
  // A fatal failure here keeps the test body from running, so tests can use device_ unchecked. No
  // target exists yet: each test makes its own with Target.
  void SetUp() override {
    DeviceTest::SetUp();
    ASSERT_EQ(MakeDevice(), S_OK);
  }

  // The objects go first because DropObjects may still have to end the scene on device_, which the
  // base class then tears down.
  void TearDown() override {
    DropObjects();
    DeviceTest::TearDown();
  }

  // A new device with every state at its default, for the next case of a table.
  void FreshDevice() {
    // The scene has to be ended on the device that began it, so this comes before MakeDevice
    // replaces device_.
    DropObjects();
    ASSERT_EQ(MakeDevice(), S_OK);
  }

  // A set target_ also stands for an open scene, since Target begins one after creating it.
  // Clearing both members makes a second call do nothing, as when TearDown follows FreshDevice.
  void DropObjects() {
    if (target_) device_->EndScene();
    for (CDeviceChild9* object : objects_) object->Release();
    objects_.clear();
    if (target_) target_->Release();
    target_ = nullptr;
  }

  // target_ is overwritten, so a test that wants a second target has to call FreshDevice or
  // DropObjects first, or the old reference is lost. The ASSERT macros return from this helper
  // only, not from the test that calls it.
  void Target(uint32_t width, uint32_t height, uint32_t format = kFmtA8R8G8B8) {
    // The `true` asks for a lockable surface; Pixel reads the result through LockRect.
    ASSERT_EQ(device_->CreateRenderTarget(width, height, format, kMultisampleNone, 0, true,
                                          &target_),
              S_OK);
    ASSERT_EQ(device_->SetRenderTarget(0, target_), S_OK);
    // With no depth surface bound, depth and stencil play no part in a draw. The stencil tests
    // bind their own surface after calling Target.
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), S_OK);
    ASSERT_EQ(device_->BeginScene(), S_OK);
    // Mode 1 is no culling, so tests may give their triangles in either winding.
    ASSERT_EQ(device_->SetRenderState(kRsCullMode, 1), S_OK);
    // Opaque black is also the default background of Covered, so a fresh target counts as zero
    // covered pixels.
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0), S_OK);
  }

  // Rows lie pitch bytes apart, which may be more than width * 4. Four bytes are read for a pixel,
  // so this suits 32-bit targets only. The checks are EXPECT because ASSERT cannot be used in a
  // function that returns a value.
  uint32_t Pixel(uint32_t x, uint32_t y) {
    LockedRect locked;
    EXPECT_EQ(target_->LockRect(&locked, nullptr, kLockReadOnly), S_OK);
    uint32_t value = 0;
    std::memcpy(&value, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 4, 4);
    EXPECT_EQ(target_->UnlockRect(), S_OK);
    return value;
  }

  // Pixels of row y from x0 to x1 (exclusive) that differ from `background`.
  int Covered(uint32_t y, uint32_t x0, uint32_t x1, uint32_t background = 0xFF000000u) {
    int n = 0;
    // The comparison adds 0 or 1. It takes in alpha, so a pixel whose colour is unchanged but
    // whose alpha was rewritten still counts as covered.
    for (uint32_t x = x0; x < x1; ++x) n += Pixel(x, y) != background;
    return n;
  }

  // The element list has to end in kDeclEnd, since no count is passed. The declaration stays in
  // objects_ until DropObjects.
  void Declare(const VertexElement* elements) {
    CVertexDecl9* decl = nullptr;
    ASSERT_EQ(device_->CreateVertexDeclaration(elements, &decl), S_OK);
    objects_.push_back(decl);
    ASSERT_EQ(device_->SetVertexDeclaration(decl), S_OK);
  }

  void Stream(const std::vector<RasterVertex>& vertices) {
    CVertexBuffer9* buffer = nullptr;
    const uint32_t bytes = static_cast<uint32_t>(vertices.size() * sizeof(RasterVertex));
    ASSERT_EQ(device_->CreateVertexBuffer(bytes, kUsageWriteOnly, 0, kPoolManaged, &buffer), S_OK);
    objects_.push_back(buffer);
    void* data = nullptr;
    // Offset 0 and size 0 lock the whole buffer.
    ASSERT_EQ(buffer->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, vertices.data(), bytes);
    ASSERT_EQ(buffer->Unlock(), S_OK);
    // Vertices are read from the start of the buffer with a stride of 28 bytes, and the binding
    // lasts until the next Stream call.
    ASSERT_EQ(device_->SetStreamSource(0, buffer, 0, sizeof(RasterVertex)), S_OK);
  }

  // A 16-bit index list, bound.
  void Indices(const std::vector<uint16_t>& list) {
    CIndexBuffer9* indices = nullptr;
    // Two bytes an index, to agree with kFmtIndex16 below.
    const uint32_t bytes = static_cast<uint32_t>(list.size() * 2);
    ASSERT_EQ(device_->CreateIndexBuffer(bytes, kUsageWriteOnly, kFmtIndex16, kPoolManaged, &indices), S_OK);
    objects_.push_back(indices);
    void* data = nullptr;
    ASSERT_EQ(indices->Lock(0, 0, &data, 0), S_OK);
    std::memcpy(data, list.data(), bytes);
    ASSERT_EQ(indices->Unlock(), S_OK);
    ASSERT_EQ(device_->SetIndices(indices), S_OK);
  }

  // Pre-transformed triangles.
  void Draw(uint32_t type, const std::vector<RasterVertex>& vertices, uint32_t primitives) {
    // Declaration and vertex buffer are made anew for each call, so a draw does not depend on the
    // one before. The last argument counts primitives, not vertices: six vertices make two
    // triangles in a list, four make two in a strip or fan.
    Declare(kRasterPretransformed);
    Stream(vertices);
    ASSERT_EQ(device_->DrawPrimitive(type, 0, primitives), S_OK);
  }

  // The pixel rectangle [l, r) x [t, b) as two triangles, with the half-pixel
  // offset of the screen-space path.
  void Quad(float l, float t, float r, float b, uint32_t color, float u0 = 0, float v0 = 0,
            float u1 = 1, float v1 = 1) {
    // Pixel centres lie on whole coordinates here, so the edges move half a pixel up and left.
    // Columns 2 to 10 become 1.5 to 9.5, which encloses the centres 2 to 9 and puts no centre on
    // an edge.
    l -= 0.5f, t -= 0.5f, r -= 0.5f, b -= 0.5f;
    // Both triangles run clockwise on the screen and share the diagonal from top right to bottom
    // left, the only line along which a pixel could be drawn twice or missed.
    Draw(kPtTriangleList,
         {{l, t, 0, 1, color, u0, v0}, {r, t, 0, 1, color, u1, v0}, {l, b, 0, 1, color, u0, v1},
          {r, t, 0, 1, color, u1, v0}, {r, b, 0, 1, color, u1, v1}, {l, b, 0, 1, color, u0, v1}},
         2);
  }

  // `rows` counts rows of storage, not of texels: a 4 x 4 block-compressed texture is one row of
  // blocks. The texture is left bound to stage 0. The result is null when creation fails, with the
  // failure already reported.
  CTexture9* Texture(uint32_t width, uint32_t height, uint32_t format, const void* bytes,
                     uint32_t rowBytes, uint32_t rows) {
    CTexture9* texture = nullptr;
    EXPECT_EQ(device_->CreateTexture(width, height, 1, 0, format, kPoolManaged, &texture), S_OK);
    if (!texture) return nullptr;
    objects_.push_back(texture);
    LockedRect locked;
    EXPECT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
    // Copied row by row, because the locked pitch may be larger than rowBytes.
    for (uint32_t row = 0; row < rows; ++row) {
      std::memcpy(static_cast<uint8_t*>(locked.bits) + row * locked.pitch,
                  static_cast<const uint8_t*>(bytes) + row * rowBytes, rowBytes);
    }
    EXPECT_EQ(texture->UnlockRect(0), S_OK);
    EXPECT_EQ(device_->SetTexture(0, texture), S_OK);
    return texture;
  }

  // Argument 1 is the texture and argument 2 the vertex colour, for colour and alpha alike, so the
  // two operations alone decide the mix: select-argument-1 gives the plain texel, modulate the
  // product.
  void StageMode(uint32_t colorOp, uint32_t alphaOp) {
    ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, colorOp), S_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, kTssAlphaOp, alphaOp), S_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, kTssColorArg1, kTaTexture), S_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, kTssColorArg2, 0), S_OK);  // diffuse
    ASSERT_EQ(device_->SetTextureStageState(0, kTssAlphaArg1, kTaTexture), S_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, kTssAlphaArg2, 0), S_OK);
  }

  // Holds the reference from CreateRenderTarget, and is null while no scene is open.
  CSurface9* target_ = nullptr;
  // One reference for each object a test or helper created, released by DropObjects. A test that
  // creates an object itself has to add it here.
  std::vector<CDeviceChild9*> objects_;
};

// --- Coverage ---

TEST_F(RasterTest, AHalfPixelOffsetRectangleCoversExactlyItsPixelsOnce) {
  Target(16, 16);
  // Additive blending shows a pixel the two triangles both cover.
  ASSERT_EQ(device_->SetRenderState(kRsAlphaBlendEnable, 1), S_OK);
  // Factor 2 is one, so source and target are summed. A pixel drawn once over black gives 0x40 in
  // each colour channel, one drawn twice 0x80; alpha stays at 0xFF because the sum saturates.
  ASSERT_EQ(device_->SetRenderState(kRsSrcBlend, 2), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsDestBlend, 2), S_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
  Quad(2, 3, 10, 7, 0xFF404040u);
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const bool inside = x >= 2 && x < 10 && y >= 3 && y < 7;
      ASSERT_EQ(Pixel(x, y), inside ? 0xFF404040u : 0xFF000000u) << x << "," << y;
    }
  }
}

TEST_F(RasterTest, CullModeDropsTheWindingItNames) {
  struct Case {
    uint32_t cull;
    bool clockwiseDrawn, counterClockwiseDrawn;
  };
  // Mode 1 culls nothing, 2 drops clockwise triangles and 3 counter-clockwise ones.
  for (const Case& c : {Case{1, true, true}, Case{2, false, true}, Case{3, true, false}}) {
    Target(8, 8);
    ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsCullMode, c.cull), S_OK);
    // Clockwise on the screen (y down): left, right, then below.
    Draw(kPtTriangleList, {{0, 0, 0, 1, 0xFFFFFFFFu, 0, 0}, {4, 0, 0, 1, 0xFFFFFFFFu, 0, 0},
                           {0, 4, 0, 1, 0xFFFFFFFFu, 0, 0}}, 1);
    // From right, to lower left, to the corner is counter-clockwise with y down. This triangle
    // fills the opposite corner of the target, so the probes at (1, 1) and (7, 7) each see one
    // triangle only.
    Draw(kPtTriangleList, {{8, 4, 0, 1, 0xFFFFFFFFu, 0, 0}, {4, 8, 0, 1, 0xFFFFFFFFu, 0, 0},
                           {8, 8, 0, 1, 0xFFFFFFFFu, 0, 0}}, 1);
    // Comparing two booleans checks both directions: the triangle shows when the mode keeps it and
    // is missing when the mode drops it.
    EXPECT_EQ(Pixel(1, 1) == 0xFFFFFFFFu, c.clockwiseDrawn) << c.cull;
    EXPECT_EQ(Pixel(7, 7) == 0xFFFFFFFFu, c.counterClockwiseDrawn) << c.cull;
    FreshDevice();
  }
}

TEST_F(RasterTest, StripsFansAndIndexedListsDrawTheSameRectangle) {
  Target(8, 8);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
  const uint32_t white = 0xFFFFFFFFu;
  // A strip over x 0..4, a fan over x 4..8 of rows 0..4.
  Draw(kPtTriangleStrip, {{-0.5f, -0.5f, 0, 1, white, 0, 0}, {3.5f, -0.5f, 0, 1, white, 0, 0},
                          {-0.5f, 3.5f, 0, 1, white, 0, 0}, {3.5f, 3.5f, 0, 1, white, 0, 0}}, 2);
  // The fan starts on the strip's right edge at 3.5, so a full count of 8 in each row also shows
  // that no column is lost where the two meet.
  Draw(kPtTriangleFan, {{3.5f, -0.5f, 0, 1, white, 0, 0}, {7.5f, -0.5f, 0, 1, white, 0, 0},
                        {7.5f, 3.5f, 0, 1, white, 0, 0}, {3.5f, 3.5f, 0, 1, white, 0, 0}}, 2);
  for (uint32_t y = 0; y < 4; ++y) EXPECT_EQ(Covered(y, 0, 8), 8) << y;
  // The lower edge at 3.5 lies above the centres of row 4, so that row stays clear for the indexed
  // draw.
  EXPECT_EQ(Covered(4, 0, 8), 0);

  // Indexed: rows 4..8 through a 16-bit index list with a base vertex.
  Indices({0, 1, 2, 1, 3, 2});
  Declare(kRasterPretransformed);
  // Vertex 0 is a decoy that the base vertex has to step over.
  Stream({{0, 0, 0, 1, 0, 0, 0},
          {-0.5f, 3.5f, 0, 1, white, 0, 0}, {7.5f, 3.5f, 0, 1, white, 0, 0},
          {-0.5f, 7.5f, 0, 1, white, 0, 0}, {7.5f, 7.5f, 0, 1, white, 0, 0}});
  // Base vertex 1 is added to each index, so 0, 1, 2 and 1, 3, 2 fetch vertices 1, 2, 3 and 2, 4,
  // 3. If the base were ignored, the decoy would be drawn and the rows would not fill.
  ASSERT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 1, 0, 4, 0, 2), S_OK);
  for (uint32_t y = 4; y < 8; ++y) EXPECT_EQ(Covered(y, 0, 8), 8) << y;
}

TEST_F(RasterTest, AnIndexPastTheVertexBufferDropsOnlyItsTriangle) {
  Target(8, 8);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
  // The second triangle names vertex 60000 of a buffer of four. It is the one that would cover the
  // lower right half.
  Indices({0, 1, 2, 1, 60000, 2});
  Declare(kRasterPretransformed);
  const uint32_t white = 0xFFFFFFFFu;
  Stream({{-0.5f, -0.5f, 0, 1, white, 0, 0}, {7.5f, -0.5f, 0, 1, white, 0, 0},
          {-0.5f, 7.5f, 0, 1, white, 0, 0}, {7.5f, 7.5f, 0, 1, white, 0, 0}});
  // The draw as a whole still succeeds; the bad index costs one triangle and does not fail the
  // call.
  ASSERT_EQ(device_->DrawIndexedPrimitive(kPtTriangleList, 0, 0, 4, 0, 2), S_OK);
  EXPECT_EQ(Pixel(0, 0), white);
  EXPECT_EQ(Pixel(7, 7), 0xFF000000u);
}

TEST_F(RasterTest, FarOffPrimitivesAndBrokenTextureCoordinatesAreSafe) {
  Target(8, 8);
  const uint32_t white = 0xFFFFFFFFu;
  const uint32_t texel = 0xFF123456u;
  Texture(1, 1, kFmtA8R8G8B8, &texel, 4, 1);
  // Select-argument-1 makes a drawn pixel show the texel, not the white vertex colour, so the last
  // check can tell that the texture was read.
  StageMode(kTopSelectArg1, kTopSelectArg1);
  // Boxes past the integer range, left and right, draw nothing (and end).
  Draw(kPtTriangleList, {{3e9f, 0, 0, 1, white, 0, 0}, {4e9f, 0, 0, 1, white, 0, 0},
                         {3e9f, 5, 0, 1, white, 0, 0}}, 1);
  // A signed 32-bit integer ends near 2.1e9, so these bounds have to be clipped to the target
  // before they are turned into pixel numbers.
  Draw(kPtTriangleList, {{-4e9f, 0, 0, 1, white, 0, 0}, {-3e9f, 0, 0, 1, white, 0, 0},
                         {-4e9f, 5e9f, 0, 1, white, 0, 0}}, 1);
  Draw(kPtLineList, {{3e9f, 0, 0, 1, white, 0, 0}, {3e9f, 8, 0, 1, white, 0, 0}}, 1);
  EXPECT_EQ(Covered(0, 0, 8), 0);
  EXPECT_EQ(Covered(4, 0, 8), 0);
  // Texture coordinates that are no number sample the first texel.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Only the texture coordinates are not numbers. The corners are ordinary, so the quad covers its
  // pixels as usual and only the choice of texel is at stake.
  Quad(0, 0, 8, 8, white, nan, nan, nan, nan);
  EXPECT_EQ(Pixel(3, 3), texel);
}

TEST_F(RasterTest, LinesLeaveOutTheirLastPixel) {
  Target(16, 16);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
  const uint32_t white = 0xFFFFFFFFu;
  // The first line runs right along row 3, the second upwards along column 5, so the end pixel is
  // seen to be left out whichever way a line points. Each line in the list leaves out its own.
  Draw(kPtLineList, {{2, 3, 0, 1, white, 0, 0}, {8, 3, 0, 1, white, 0, 0},
                     {5, 12, 0, 1, white, 0, 0}, {5, 6, 0, 1, white, 0, 0}}, 2);
  EXPECT_EQ(Covered(3, 0, 16), 6);
  EXPECT_EQ(Pixel(2, 3), white);
  EXPECT_EQ(Pixel(8, 3), 0xFF000000u);
  int column = 0;
  // Counting starts at row 4 because the first line also crosses column 5, in row 3.
  for (uint32_t y = 4; y < 16; ++y) column += Pixel(5, y) == white;
  EXPECT_EQ(column, 6);  // 12 down to 7
  EXPECT_EQ(Pixel(5, 6), 0xFF000000u);
  EXPECT_EQ(Pixel(5, 12), white);
}

TEST_F(RasterTest, TheScreenMatrixPathDrawsIntoAnOffsetViewport) {
  Target(32, 32);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
  // The offset (8, 4) shows up in the expected pixels: target column 10 is column 2 of the
  // viewport.
  const Viewport vp{8, 4, 16, 16, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), S_OK);
  // The dynamic batch's matrix: viewport pixels to clip space.
  const Matrix screen{{{2.0f / 16, 0, 0, 0}, {0, -2.0f / 16, 0, 0}, {0, 0, 1, 0}, {-1, 1, 0, 1}}};
  // x = 2 becomes 2 * 2/16 - 1 = -0.75 in clip space, which the viewport turns into 8 + 2 = 10; y
  // = 1 becomes 0.875 and lands on 4 + 1 = 5. The test sets no view or projection, so the world
  // matrix has to do the whole mapping.
  ASSERT_EQ(device_->SetTransform(kTsWorld, &screen), S_OK);
  Declare(kRasterUntransformed);
  const uint32_t white = 0xFFFFFFFFu;
  // x, y, z, blend weight, colour, u, v: pixels (2..6) x (1..3) of the viewport.
  const auto vertex = [white](float x, float y) {
    // The fourth value is a blend weight of 0 under this declaration, not w. The half pixel is
    // taken off here because Quad, which otherwise does it, draws pre-transformed vertices only.
    RasterVertex v{x - 0.5f, y - 0.5f, 0, 0, white, 0, 0};
    return v;
  };
  Stream({vertex(2, 1), vertex(6, 1), vertex(2, 3), vertex(6, 1), vertex(6, 3), vertex(2, 3)});
  ASSERT_EQ(device_->DrawPrimitive(kPtTriangleList, 0, 2), S_OK);
  // The rectangle fills columns 10 to 13 of rows 5 and 6, so column 14 and row 7 are the first
  // ones outside it.
  EXPECT_EQ(Covered(5, 0, 32), 4);
  EXPECT_EQ(Pixel(10, 5), white);
  EXPECT_EQ(Pixel(13, 6), white);
  EXPECT_EQ(Pixel(14, 5), 0xFF000000u);
  EXPECT_EQ(Covered(7, 0, 32), 0);
}

// --- Stage 0, sampling ---

TEST_F(RasterTest, TheFiveBatchModesCombineTextureAndVertexColour) {
  // texture (0.5, 0.25, 1.0, a 0.5) and vertex colour (0.5, 1.0, 0.25, a 0.5).
  const uint32_t texel = 0x8080'40FFu, diffuse = 0x8080'FF40u;
  struct Case {
    uint32_t colorOp, alphaOp, expected;
  };
  // Modulating gives 0.5 * 0.5, 0.25 * 1.0 and 1.0 * 0.25, so red, green and blue all come to
  // 0.25, or 0x40, and the doubled mode gives 0x80. With the alpha operation disabled, alpha is
  // the vertex colour's 0x80; modulated it falls to 0x40.
  const Case cases[] = {
      {kTopDisable, kTopDisable, 0x8080FF40u},  // vertex colour only
      {kTopModulate, kTopDisable, 0x80404040u},
      {5, kTopDisable, 0x80808080u},  // modulate 2x
      {kTopModulate, kTopModulate, 0x40404040u},
      {5, 5, 0x80808080u},
  };
  for (const Case& c : cases) {
    Target(4, 4);
    Texture(1, 1, kFmtA8R8G8B8, &texel, 4, 1);
    StageMode(c.colorOp, c.alphaOp);
    Quad(0, 0, 4, 4, diffuse);
    const uint32_t got = Pixel(1, 1);
    // Each byte may be off by one because 0x80 is not quite a half: 128 * 128 / 255 is 64.25, and
    // doubled it is 128.5, which can go to either neighbour.
    for (int shift = 0; shift < 32; shift += 8) {
      EXPECT_NEAR(static_cast<int>(got >> shift & 255), static_cast<int>(c.expected >> shift & 255), 1)
          << "ops " << c.colorOp << "/" << c.alphaOp << " channel " << shift;
    }
    FreshDevice();
  }
}

TEST_F(RasterTest, PointAndLinearSamplingWithWrapAndClamp) {
  Target(8, 1);
  // Two texels: black and white.
  const uint32_t texels[2] = {0xFF000000u, 0xFFFFFFFFu};
  Texture(2, 1, kFmtA8R8G8B8, texels, 8, 1);
  StageMode(kTopSelectArg1, kTopSelectArg1);
  // u from 0 to 2 over 8 pixels: centres at u = 0.125, 0.375, ...
  Quad(0, 0, 8, 1, 0xFFFFFFFFu, 0, 0, 2, 1);
  // Pixel 2 has u = 0.625 and falls in the second texel, white. Pixel 4 has u = 1.125, which wraps
  // to 0.125 and is black again.
  const uint32_t pointWrap[8] = {0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu};
  for (uint32_t x = 0; x < 8; ++x) EXPECT_EQ(Pixel(x, 0), pointWrap[x]) << x;

  ASSERT_EQ(device_->SetSamplerState(0, kSampAddressU, 3), S_OK);  // clamp
  Quad(0, 0, 8, 1, 0xFFFFFFFFu, 0, 0, 2, 1);
  EXPECT_EQ(Pixel(7, 0), 0xFFFFFFFFu);
  // This pixel tells the modes apart: u = 1.375 wraps to 0.375, which is black, but clamps to the
  // last texel, which is white. Pixel 7 is white either way.
  EXPECT_EQ(Pixel(5, 0), 0xFFFFFFFFu);

  ASSERT_EQ(device_->SetSamplerState(0, kSampMagFilter, kTexfLinear), S_OK);
  ASSERT_EQ(device_->SetSamplerState(0, kSampMinFilter, kTexfLinear), S_OK);
  // Magnified 4x across the two texels: u = 0.0625 .. 0.9375.
  Quad(0, 0, 8, 1, 0xFFFFFFFFu, 0, 0, 1, 1);
  // The clamp set above still holds. With wrapping, the first pixel would mix in the white texel
  // from the far side.
  EXPECT_EQ(Pixel(0, 0) & 0xFF, 0u);     // clamped left of the first centre
  EXPECT_EQ(Pixel(7, 0) & 0xFF, 255u);
  // The place between the two texel centres is 2u - 0.5. Pixel 3 has u = 0.4375, giving 0.375 and
  // 95.6 of 255; pixel 4 has u = 0.5625, giving 0.625 and 159.4.
  EXPECT_NEAR(static_cast<int>(Pixel(3, 0) & 0xFF), 96, 1);   // 0.375 of the way
  EXPECT_NEAR(static_cast<int>(Pixel(4, 0) & 0xFF), 159, 1);  // 0.625
}

TEST_F(RasterTest, BlockCompressedAndAlphaOnlyTexturesAreRead) {
  Target(4, 4);
  // One DXT1 block: colour 0 pure red, colour 1 pure blue, every texel code 1.
  const uint8_t dxt1[8] = {0x00, 0xF8, 0x1F, 0x00, 0x55, 0x55, 0x55, 0x55};
  // The sixteen texels are a single block, so the copy is one row of eight bytes.
  Texture(4, 4, kFmtDxt1, dxt1, 8, 1);
  StageMode(kTopSelectArg1, kTopSelectArg1);
  Quad(0, 0, 4, 4, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(2, 2), 0xFF0000FFu);

  const uint8_t alpha[4] = {0x00, 0x40, 0x80, 0xFF};
  // This texture replaces the first one on stage 0. Its one row of four texels is stretched over
  // all four pixel rows, so the row probed below does not matter.
  Texture(4, 1, kFmtA8, alpha, 4, 1);
  // The alpha from the texture, the colour from the vertex.
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorArg1, 0), S_OK);
  // The select-argument-1 operations from StageMode still hold. With colour argument 1 now the
  // vertex colour, only alpha comes from the texture: 0x80 at column 2 and 0xFF at column 3.
  Quad(0, 0, 4, 4, 0xFF20A0C0u);
  EXPECT_EQ(Pixel(2, 1), 0x8020A0C0u);
  EXPECT_EQ(Pixel(3, 3), 0xFF20A0C0u);
}

// --- Alpha test, blending, masks ---

TEST_F(RasterTest, AlphaTestBlendingScissorAndWriteMask) {
  Target(8, 8);
  // Blue replaces the black from Target, so that blending and the write mask have something in the
  // target to keep.
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF0000FFu, 1.0f, 0), S_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);

  // Source alpha over a blue target: half red, half blue.
  ASSERT_EQ(device_->SetRenderState(kRsAlphaBlendEnable, 1), S_OK);
  // Factors 5 and 6 are source alpha and one minus source alpha.
  ASSERT_EQ(device_->SetRenderState(kRsSrcBlend, 5), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsDestBlend, 6), S_OK);
  Quad(0, 0, 2, 8, 0x80FF0000u);
  const uint32_t mixed = Pixel(0, 0);
  // An alpha of 0x80 is 128/255, so red comes to 128 and the blue beneath keeps 255 - 128 = 127.
  EXPECT_NEAR(static_cast<int>(mixed >> 16 & 255), 128, 1);
  EXPECT_NEAR(static_cast<int>(mixed & 255), 127, 1);

  // Alpha test greater than 0x80: 0x80 is refused, 0x81 drawn.
  ASSERT_EQ(device_->SetRenderState(kRsAlphaBlendEnable, 0), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsAlphaTestEnable, 1), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsAlphaFunc, 5), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsAlphaRef, 0x80), S_OK);
  Quad(2, 0, 3, 8, 0x8000FF00u);
  Quad(3, 0, 4, 8, 0x8100FF00u);
  EXPECT_EQ(Pixel(2, 0), 0xFF0000FFu);
  // Blending is off by now, so the source's alpha of 0x81 is stored as it is.
  EXPECT_EQ(Pixel(3, 0), 0x8100FF00u);
  ASSERT_EQ(device_->SetRenderState(kRsAlphaTestEnable, 0), S_OK);

  // Scissor: only rows 2..4 of columns 4..8; write mask: green only.
  const wnd::Rect scissor{4, 2, 8, 4};
  ASSERT_EQ(device_->SetScissorRect(&scissor), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsScissorTestEnable, 1), S_OK);
  // Mask bit 2 is green alone.
  ASSERT_EQ(device_->SetRenderState(kRsColorWriteEnable, 2), S_OK);
  Quad(4, 0, 8, 8, 0xFFFFFFFFu);
  // Row 1 lies just above the scissor and row 4, checked last, just below it, because the bottom
  // edge is exclusive.
  EXPECT_EQ(Pixel(5, 1), 0xFF0000FFu);
  // White adds its green to the opaque blue, and red stays 0 because the mask holds it back.
  EXPECT_EQ(Pixel(5, 2), 0xFF00FFFFu);
  EXPECT_EQ(Pixel(7, 3), 0xFF00FFFFu);
  EXPECT_EQ(Pixel(7, 4), 0xFF0000FFu);
}

TEST_F(RasterTest, StencilMasksWrittenWithoutColourClipLaterDraws) {
  Target(8, 8);
  CSurface9* depth = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilSurface(8, 8, kFmtD24S8, kMultisampleNone, 0, false, &depth), S_OK);
  objects_.push_back(depth);
  ASSERT_EQ(device_->SetDepthStencilSurface(depth), S_OK);
  // Columns the first quad does not reach need a known 0, or the later comparison against the
  // stored value would mean nothing.
  ASSERT_EQ(device_->Clear(0, nullptr, kClearStencil, 0, 1.0f, 0), S_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
  // Columns 2..5 get stencil 255 and no colour (write mask 0).
  ASSERT_EQ(device_->SetRenderState(kRsStencilEnable, 1), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsStencilFunc, 8), S_OK);  // always
  ASSERT_EQ(device_->SetRenderState(kRsStencilRef, 255), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsStencilPass, 3), S_OK);  // replace
  // A colour mask of 0 stops only the colour; the stencil operation still runs for each covered
  // pixel.
  ASSERT_EQ(device_->SetRenderState(kRsColorWriteEnable, 0), S_OK);
  Quad(2, 0, 6, 8, 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(3, 3), 0xFF000000u);
  // Then only where 0 < stored: the white quad over the whole target shows
  // in columns 2..5 alone, and keeps the stencil as it is.
  ASSERT_EQ(device_->SetRenderState(kRsColorWriteEnable, 0xF), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsStencilFunc, 2), S_OK);  // less
  // The reference stands on the left of the comparison: 0 < 255 passes in the masked columns and 0
  // < 0 fails elsewhere.
  ASSERT_EQ(device_->SetRenderState(kRsStencilRef, 0), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsStencilPass, 1), S_OK);  // keep
  Quad(0, 0, 8, 8, 0xFFFFFFFFu);
  EXPECT_EQ(Covered(4, 0, 8), 4);
  EXPECT_EQ(Pixel(1, 4), 0xFF000000u);
  EXPECT_EQ(Pixel(2, 4), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(6, 4), 0xFF000000u);
  // Stencil off: the whole quad again.
  ASSERT_EQ(device_->SetRenderState(kRsStencilEnable, 0), S_OK);
  Quad(0, 0, 8, 8, 0xFFFFFFFFu);
  EXPECT_EQ(Covered(4, 0, 8), 8);
  ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), S_OK);
}

TEST_F(RasterTest, StencilOperationsMasksAndTheFailOperation) {
  struct Case {
    const char* name;
    uint32_t stored;
    uint32_t func;  // 1 never, 3 equal, 8 always
    uint32_t ref, readMask, writeMask;
    // Operation codes: 1 keep, 2 zero, 3 replace, 4 and 5 increment and decrement with saturation,
    // 6 invert, 7 and 8 increment and decrement with wrapping.
    uint32_t passOp, failOp;
    uint32_t expected;
    bool drawn;
  };
  // With write mask 0x0F, 0x5A keeps its upper half and takes the lower half of 0x33, giving 0x53.
  // With read mask 0x0F both sides of the comparison become 0x0A, so the test passes and
  // increments to 0x5B; unmasked, 0x0A differs from 0x5A and the fail operation inverts it to
  // 0xA5.
  const Case cases[] = {
      {"replace", 0x5A, 8, 0x33, 0xFF, 0xFF, 3, 1, 0x33, true},
      {"zero", 0x5A, 8, 0, 0xFF, 0xFF, 2, 1, 0x00, true},
      {"increment saturates", 0xFF, 8, 0, 0xFF, 0xFF, 4, 1, 0xFF, true},
      {"increment", 0x5A, 8, 0, 0xFF, 0xFF, 4, 1, 0x5B, true},
      {"decrement saturates", 0x00, 8, 0, 0xFF, 0xFF, 5, 1, 0x00, true},
      {"decrement", 0x5A, 8, 0, 0xFF, 0xFF, 5, 1, 0x59, true},
      {"invert", 0x5A, 8, 0, 0xFF, 0xFF, 6, 1, 0xA5, true},
      {"increment wraps", 0xFF, 8, 0, 0xFF, 0xFF, 7, 1, 0x00, true},
      {"decrement wraps", 0x00, 8, 0, 0xFF, 0xFF, 8, 1, 0xFF, true},
      {"keep", 0x5A, 8, 0x33, 0xFF, 0xFF, 1, 3, 0x5A, true},
      {"write mask keeps the other bits", 0x5A, 8, 0x33, 0xFF, 0x0F, 3, 1, 0x53, true},
      {"a failing test runs the fail operation", 0x5A, 1, 0x33, 0xFF, 0xFF, 3, 2, 0x00, false},
      {"read mask makes equal pass", 0x5A, 3, 0x0A, 0x0F, 0xFF, 4, 6, 0x5B, true},
      {"unmasked equal fails", 0x5A, 3, 0x0A, 0xFF, 0xFF, 4, 6, 0xA5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target(2, 2);
    CSurface9* depth = nullptr;
    ASSERT_EQ(device_->CreateDepthStencilSurface(2, 2, kFmtD24S8, kMultisampleNone, 0, false, &depth), S_OK);
    objects_.push_back(depth);
    ASSERT_EQ(device_->SetDepthStencilSurface(depth), S_OK);
    // The clear puts the case's starting byte in place before the operations are set.
    ASSERT_EQ(device_->Clear(0, nullptr, kClearStencil, 0, 1.0f, c.stored), S_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilEnable, 1), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilFunc, c.func), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilRef, c.ref), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilMask, c.readMask), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilWriteMask, c.writeMask), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilPass, c.passOp), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilFail, c.failOp), S_OK);
    Quad(0, 0, 2, 2, 0xFFFFFFFFu);
    // A failing stencil test has to hold back the colour too, even where its fail operation
    // changes the stored byte.
    EXPECT_EQ(Pixel(1, 1), c.drawn ? 0xFFFFFFFFu : 0xFF000000u);
    // Read the stored byte back: a second quad drawn only where it equals
    // the expected value, with every bit read and nothing written.
    ASSERT_EQ(device_->SetRenderState(kRsStencilFunc, 3), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilRef, c.expected), S_OK);
    // A case's own read mask, such as 0x0F, would hide a wrong upper half.
    ASSERT_EQ(device_->SetRenderState(kRsStencilMask, 0xFF), S_OK);
    // Keep on pass and on fail, so that reading the byte back does not change it.
    ASSERT_EQ(device_->SetRenderState(kRsStencilPass, 1), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsStencilFail, 1), S_OK);
    // Blue differs from both results of the first quad, white and black, so it can only come from
    // this second draw.
    Quad(0, 0, 2, 2, 0xFF0000FFu);
    EXPECT_EQ(Pixel(1, 1), 0xFF0000FFu) << "stored stencil is not " << c.expected;
    ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), S_OK);
    // The masks, functions and operations of this case go with the device, so the next row starts
    // from the defaults.
    FreshDevice();
  }
}

TEST_F(RasterTest, SeparateAlphaBlendingAndTheBlendOperations) {
  struct Case {
    uint32_t op;
    uint32_t expectedRed;  // source red 0x60 (factor one) against target red 0x40 (factor one)
  };
  // Operations 1 to 5 are add, subtract, reverse subtract, minimum and maximum: 0x60 + 0x40 =
  // 0xA0, 0x60 - 0x40 = 0x20, 0x40 - 0x60 held at 0, then the smaller and the larger of the two.
  for (const Case& c : {Case{1, 0xA0}, Case{2, 0x20}, Case{3, 0x00}, Case{4, 0x40}, Case{5, 0x60}}) {
    Target(2, 2);
    ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0x80400000u, 1.0f, 0), S_OK);
    ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsAlphaBlendEnable, 1), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsSrcBlend, 2), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsDestBlend, 2), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsBlendOp, c.op), S_OK);
    // Alpha keeps the source's alone.
    ASSERT_EQ(device_->SetRenderState(kRsSeparateAlphaBlendEnable, 1), S_OK);
    // Factors one and zero give alpha 0x30 for each operation tried. If alpha followed the colour
    // factors, adding would give 0x30 + 0x80 = 0xB0.
    ASSERT_EQ(device_->SetRenderState(kRsSrcBlendAlpha, 2), S_OK);
    ASSERT_EQ(device_->SetRenderState(kRsDestBlendAlpha, 1), S_OK);
    Quad(0, 0, 2, 2, 0x30600000u);
    EXPECT_EQ(Pixel(0, 0), 0x30000000u | c.expectedRed << 16) << "op " << c.op;
    FreshDevice();
  }
}

TEST_F(RasterTest, ShaderDrawsAndFloatTargetsAreRecordedWithoutPixels) {
  Target(4, 4);
  testkit::ShaderBlobSpec spec;
  spec.version = PixelShaderVersion(2, 0);
  const std::vector<uint8_t> blob = testkit::WriteShaderBlob(spec).bytes;
  CPixelShader9* shader = nullptr;
  ASSERT_EQ(device_->CreatePixelShader(blob.data(), blob.size(), &shader), S_OK);
  objects_.push_back(shader);
  ASSERT_EQ(device_->SetPixelShader(shader), S_OK);
  Quad(0, 0, 4, 4, 0xFFFFFFFFu);
  // The draw call succeeds with the pixel shader bound, yet the row still holds the black of the
  // clear.
  EXPECT_EQ(Covered(1, 0, 4), 0);
  // Nothing has been presented in this test, so the draw is counted in the frame still being
  // recorded, whose index is the number of presents so far.
  EXPECT_EQ(capture_.Frame(capture_.Presents()).draws, 1u);
}

TEST_F(RasterTest, TheUiReferenceVertexProgramsMoveFadeAndProject) {
  struct Case {
    const char* program;
    // Registers c0-c4: mat's columns, then ScreenSize or vecParam.
    float registers[5][4];
    uint32_t x, y;     // a covered pixel
    uint32_t alpha;    // its alpha
    uint32_t uncovered_x, uncovered_y;
  };
  // In the first case x + 2 and y + 1 move the quad to columns 2 and 3 of rows 1 and 2, and c4
  // scales by 2/8 = 0.25 for the 8-pixel target. The 0.5 at the end of c3 is the fade: 127.5,
  // stored as 0x80. In the second case the quad stays at the corner and 0.25 gives 63.75, stored
  // as 0x40.
  const Case cases[] = {
      // Moved by (2, 1), faded to a half, mapped to clip space for 8 x 8.
      {kReferenceUi2DVertexShader,
       {{1, 0, 0, 2}, {0, 1, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 0.5f}, {0.25f, -0.25f, -1, 1}},
       3, 2, 0x80, 0, 0},
      // mat maps pixels to clip space itself; vecParam.x fades to a quarter.
      {kReferenceUi3DVertexShader,
       {{0.25f, 0, 0, -1}, {0, -0.25f, 0, 1}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0.25f, 0, 0, 0}},
       1, 1, 0x40, 3, 3},
  };
  // A compiled shader names no program: the raster knows it by "mat" in
  // c0-c3 and "ScreenSize" or "vecParam" in c4.
  const auto byConstants = [](bool is3D) {
    // The spec's referenceProgram is left unset, so the names and registers of the constants are
    // all there is to recognise.
    testkit::ShaderBlobSpec spec;
    testkit::ShaderConstantSpec mat;
    mat.name = "mat";
    mat.registerIndex = 0;
    mat.registerCount = 4;
    mat.cls = kClassMatrixColumns;
    mat.rows = 4;
    mat.columns = 4;
    spec.constants.push_back(mat);
    testkit::ShaderConstantSpec second;
    second.name = is3D ? "vecParam" : "ScreenSize";
    second.registerIndex = 4;
    spec.constants.push_back(second);
    return spec;
  };
  // Each case runs twice with the same registers and the same expected pixels, so both ways of
  // recognising a program have to end in the same result.
  for (const Case& c : cases) for (const bool named : {true, false}) {
    SCOPED_TRACE(c.program);
    SCOPED_TRACE(named ? "named" : "by its constants");
    Target(8, 8);
    // No texture is bound in this test, and the expected red and faded alpha are the shader's own,
    // so modulating must leave them unchanged.
    StageMode(kTopModulate, kTopModulate);
    testkit::ShaderBlobSpec spec;
    if (named) {
      spec.referenceProgram = std::string(c.program);
    } else {
      spec = byConstants(std::string(c.program) == kReferenceUi3DVertexShader);
    }
    const std::vector<uint8_t> blob = testkit::WriteShaderBlob(spec).bytes;
    CVertexShader9* shader = nullptr;
    ASSERT_EQ(device_->CreateVertexShader(blob.data(), blob.size(), &shader), S_OK);
    objects_.push_back(shader);
    ASSERT_EQ(device_->SetVertexShader(shader), S_OK);
    // The rows of the array lie one after another, so one pointer passes all five registers, 20
    // floats.
    ASSERT_EQ(device_->SetVertexShaderConstantF(0, &c.registers[0][0], 5), S_OK);
    Quad(0, 0, 2, 2, 0xFFFF0000u);
    // Blending is off, so the faded alpha is written to the target and can be read directly.
    EXPECT_EQ(Pixel(c.x, c.y) >> 24, c.alpha);
    EXPECT_EQ(Pixel(c.x, c.y) & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(Pixel(c.uncovered_x, c.uncovered_y), 0xFF000000u);
    // Only the objects and the scene go; the device stays. Each pass therefore binds its own
    // shader and constants and does not rely on defaults.
    DropObjects();
  }
  // A vertex shader naming no program of the raster's draws nothing.
  Target(4, 4);
  // A default spec carries neither a program name nor the constants that would identify one,
  // although the registers still hold the values of the last case.
  const std::vector<uint8_t> blob = testkit::WriteShaderBlob({}).bytes;
  CVertexShader9* shader = nullptr;
  ASSERT_EQ(device_->CreateVertexShader(blob.data(), blob.size(), &shader), S_OK);
  objects_.push_back(shader);
  ASSERT_EQ(device_->SetVertexShader(shader), S_OK);
  Quad(0, 0, 4, 4, 0xFFFFFFFFu);
  EXPECT_EQ(Covered(1, 0, 4), 0);
}

// --- Clears and copies ---

TEST_F(RasterTest, ClearsFillTheViewportAndTheRectanglesInsideIt) {
  Target(8, 8);
  const Viewport vp{2, 2, 4, 4, 0.0f, 1.0f};
  ASSERT_EQ(device_->SetViewport(&vp), S_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF112233u, 1.0f, 0), S_OK);
  EXPECT_EQ(Covered(1, 0, 8), 0);
  // The clear without rectangles fills the viewport alone, so columns 2 to 5 of row 2 change and
  // row 1 does not.
  EXPECT_EQ(Covered(2, 0, 8, 0xFF000000u), 4);
  EXPECT_EQ(Pixel(2, 2), 0xFF112233u);
  const wnd::Rect rects[2] = {{0, 0, 3, 3}, {5, 5, 8, 8}};
  // Cut to the viewport's 2 to 6, the first rectangle leaves only the pixel (2, 2) and the second
  // only (5, 5). Pixel (3, 3) lies between them and keeps the earlier colour.
  ASSERT_EQ(device_->Clear(2, rects, kClearTarget, 0xFFFFFFFFu, 1.0f, 0), S_OK);
  EXPECT_EQ(Pixel(2, 2), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(1, 1), 0xFF000000u);  // outside the viewport
  EXPECT_EQ(Pixel(5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(6, 6), 0xFF000000u);
  EXPECT_EQ(Pixel(3, 3), 0xFF112233u);
}

// A rectangle of an odd width and away from the corner: depth and stencil
// cleared together, then stencil alone over a column, then colour; each
// row's span checked against what is left around it.
TEST_F(RasterTest, ClearsOfPartOfTheTargetsLeaveTheRestAsItWas) {
  Target(7, 5);
  CSurface9* depth = nullptr;
  ASSERT_EQ(device_->CreateDepthStencilSurface(7, 5, kFmtD24S8, kMultisampleNone, 0, false, &depth), S_OK);
  objects_.push_back(depth);
  ASSERT_EQ(device_->SetDepthStencilSurface(depth), S_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, kClearZBuffer | kClearStencil, 0, 1.0f, 0x11), S_OK);
  const wnd::Rect inner{1, 1, 6, 4};
  // The right and bottom edges are exclusive: columns 1 to 5 of rows 1 to 3.
  ASSERT_EQ(device_->Clear(1, &inner, kClearZBuffer | kClearStencil, 0, 0.0f, 0x5A), S_OK);
  const wnd::Rect column{3, 0, 4, 5};
  // The depth of 1.0 passed here has to be ignored, because only the stencil flag is given. The
  // word check below would find it inside the inner rectangle, where the depth is 0.
  ASSERT_EQ(device_->Clear(1, &column, kClearStencil, 0, 1.0f, 0x22), S_OK);
  ASSERT_EQ(device_->SetTextureStageState(0, kTssColorOp, kTopDisable), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsStencilEnable, 1), S_OK);
  ASSERT_EQ(device_->SetRenderState(kRsStencilFunc, 3), S_OK);  // equal
  ASSERT_EQ(device_->SetRenderState(kRsStencilRef, 0x5A), S_OK);
  Quad(0, 0, 7, 5, 0xFFFFFFFFu);
  for (uint32_t y = 0; y < 5; ++y) {
    SCOPED_TRACE(y);
    const bool inside = y >= 1 && y < 4;
    // Of the five columns that got 0x5A, column 3 was overwritten with 0x22, which leaves columns
    // 1, 2, 4 and 5.
    EXPECT_EQ(Covered(y, 0, 7), inside ? 4 : 0);
    EXPECT_EQ(Pixel(0, y), 0xFF000000u);
    EXPECT_EQ(Pixel(3, y), 0xFF000000u) << "the stencil-only clear replaced the stencil byte";
    EXPECT_EQ(Pixel(6, y), 0xFF000000u);
  }
  // Around them the first clear's byte is left.
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0), S_OK);
  // The colour was cleared first so that the white of the first quad is not counted again.
  ASSERT_EQ(device_->SetRenderState(kRsStencilRef, 0x11), S_OK);
  Quad(0, 0, 7, 5, 0xFFFFFFFFu);
  for (uint32_t y = 0; y < 5; ++y) {
    SCOPED_TRACE(y);
    // In the middle rows only columns 0 and 6 still hold 0x11; in the outer rows it is all seven
    // but column 3.
    EXPECT_EQ(Covered(y, 0, 7), y >= 1 && y < 4 ? 2 : 6);
  }
  // The stencil-only clear kept the depth under it (0 inside the rectangle,
  // the first clear's 1.0 around it) and every word took its own stencil.
  const internal::Image& words = depth->Pixels();
  for (uint32_t y = 0; y < 5; ++y) {
    for (uint32_t x = 0; x < 7; ++x) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const bool inRect = y >= 1 && y < 4 && x >= 1 && x < 6;
      uint32_t word;
      // A D24S8 word is four bytes, with the depth in the upper 24 bits and the stencil in the low
      // 8.
      std::memcpy(&word, words.Row(y) + size_t{x} * 4, 4);
      // Both quads were drawn at z = 0, so the 0xFFFFFF around the rectangle also shows that they
      // wrote no depth.
      EXPECT_EQ(word >> 8, inRect ? 0u : 0xFFFFFFu);
      // Column 3 is asked first because its clear came last and runs through the rectangle as well
      // as above and below it.
      EXPECT_EQ(word & 0xFF, x == 3 ? 0x22u : inRect ? 0x5Au : 0x11u);
    }
  }
  // Colour over a rectangle of the same shape.
  ASSERT_EQ(device_->SetRenderState(kRsStencilEnable, 0), S_OK);
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFF000000u, 1.0f, 0), S_OK);
  ASSERT_EQ(device_->Clear(1, &inner, kClearTarget, 0xFF445566u, 1.0f, 0), S_OK);
  for (uint32_t y = 0; y < 5; ++y) {
    SCOPED_TRACE(y);
    const bool inside = y >= 1 && y < 4;
    // All five columns count this time: the colour clear has no column cut out of it.
    EXPECT_EQ(Covered(y, 0, 7), inside ? 5 : 0);
    if (inside) {
      EXPECT_EQ(Pixel(5, y), 0xFF445566u);
    }
  }
  ASSERT_EQ(device_->SetDepthStencilSurface(nullptr), S_OK);
}

TEST_F(RasterTest, ScaledAndConvertingStretchRect) {
  Target(2, 2);
  ASSERT_EQ(device_->Clear(0, nullptr, kClearTarget, 0xFFFF0000u, 1.0f, 0), S_OK);
  const wnd::Rect corner{1, 1, 2, 2};
  // One blue pixel in the bottom right corner makes a flipped or shifted copy show.
  ASSERT_EQ(device_->Clear(1, &corner, kClearTarget, 0xFF0000FFu, 1.0f, 0), S_OK);
  CSurface9* big = nullptr;
  ASSERT_EQ(device_->CreateRenderTarget(4, 4, kFmtR5G6B5, kMultisampleNone, 0, true, &big), S_OK);
  objects_.push_back(big);
  // Null rectangles mean the whole of both surfaces, so each source pixel becomes a 2 x 2 block
  // while its 32-bit colour is turned into 16 bits.
  ASSERT_EQ(device_->StretchRect(target_, nullptr, big, nullptr, kTexfPoint), S_OK);
  LockedRect locked;
  ASSERT_EQ(big->LockRect(&locked, nullptr, kLockReadOnly), S_OK);
  // Reads through the locked pointer, so it may be called only before UnlockRect below.
  const auto at = [&](uint32_t x, uint32_t y) {
    uint16_t v;
    std::memcpy(&v, static_cast<uint8_t*>(locked.bits) + y * locked.pitch + x * 2, 2);
    return v;
  };
  // In R5G6B5 red fills the top five bits, 0xF800, and blue the lowest five, 0x001F.
  EXPECT_EQ(at(0, 0), 0xF800);
  EXPECT_EQ(at(1, 1), 0xF800);
  EXPECT_EQ(at(2, 2), 0x001F);
  EXPECT_EQ(at(3, 3), 0x001F);
  // Column 3 of row 0 comes from the source's top right pixel, which is still red; only the lower
  // right block is blue.
  EXPECT_EQ(at(3, 0), 0xF800);
  ASSERT_EQ(big->UnlockRect(), S_OK);
}

// --- Pixel formats ---

TEST(PixelCodecTest, EveryWritableFormatReadsBackWhatItStores) {
  using internal::Image;
  // Only 0 and 1 are used because they survive each channel width exactly, down to the single
  // alpha bit of A1R5G5B5. A value such as 0.5 would come back rounded.
  const internal::Rgba color{1.0f, 0.0f, 1.0f, 1.0f};
  for (uint32_t format : {kFmtA8R8G8B8, kFmtX8R8G8B8, kFmtA8B8G8R8, kFmtR5G6B5, kFmtA1R5G5B5,
                          kFmtA4R4G4B4}) {
    auto image = Image::Make(format, 2, 2, 3);
    ASSERT_TRUE(image);
    // Mask 0xF writes all four channels.
    internal::WritePixel(*image, 1, 1, color, 0xF);
    const internal::Rgba back = internal::ReadTexel(*image, 1, 1);
    EXPECT_FLOAT_EQ(back.r, 1.0f) << format;
    EXPECT_FLOAT_EQ(back.g, 0.0f) << format;
    EXPECT_FLOAT_EQ(back.b, 1.0f) << format;
    EXPECT_FLOAT_EQ(back.a, 1.0f) << format;
    // A write at (1, 1) must not spill into another pixel: the red here is still 0, while the
    // colour written has 1.
    EXPECT_EQ(internal::ReadTexel(*image, 0, 0).r, 0.0f) << format;
  }
}

TEST(PixelCodecTest, BlockFormatsDecodeTheirModes) {
  using internal::Image;
  // DXT1 with colour 0 <= colour 1: code 3 is transparent black, code 2 the mean.
  auto dxt1 = Image::Make(kFmtDxt1, 4, 4, 0);
  ASSERT_TRUE(dxt1);
  // Codes are two bits each, starting at the low end, so 0x0E holds 2 for the first texel and 3
  // for the second.
  const uint8_t block1[8] = {0x00, 0x00, 0xFF, 0xFF, 0x0E, 0, 0, 0};  // texel 0: 2, texel 1: 3
  std::memcpy(dxt1->Row(0), block1, 8);
  const internal::Rgba mean = internal::ReadTexel(*dxt1, 0, 0);
  // Halfway between black, colour 0, and white, colour 1.
  EXPECT_FLOAT_EQ(mean.r, 0.5f);
  EXPECT_FLOAT_EQ(mean.a, 1.0f);
  EXPECT_FLOAT_EQ(internal::ReadTexel(*dxt1, 1, 0).a, 0.0f);

  // DXT5: alpha 0 = 255, alpha 1 = 0 (eight-step mode); texel 0 code 2 is 6/7.
  auto dxt5 = Image::Make(kFmtDxt5, 4, 4, 0);
  ASSERT_TRUE(dxt5);
  // The bytes not listed are zero. Alpha codes are three bits each from the low end, so texel 0
  // has code 2 and texel 1 code 0, which is alpha 0 itself, or 1.0.
  uint8_t block5[16] = {255, 0, 0x02};
  std::memcpy(dxt5->Row(0), block5, 16);
  // Code 2 weighs the end points six to one: (6 * 255 + 0) / 7 of 255.
  EXPECT_NEAR(internal::ReadTexel(*dxt5, 0, 0).a, 6.0f / 7.0f, 1e-6);
  EXPECT_FLOAT_EQ(internal::ReadTexel(*dxt5, 1, 0).a, 1.0f);

  // DXT3: explicit 4-bit alpha, texel 1 of row 0 = 0xA.
  auto dxt3 = Image::Make(kFmtDxt3, 4, 4, 0);
  ASSERT_TRUE(dxt3);
  uint8_t block3[16] = {0xA0};
  std::memcpy(dxt3->Row(0), block3, 16);
  // The low half of a byte belongs to the even texel and the high half to the odd one, so 0xA0
  // gives texel 0 the value 0 and texel 1 the value 10, out of 15.
  EXPECT_FLOAT_EQ(internal::ReadTexel(*dxt3, 1, 0).a, 10.0f / 15.0f);
  EXPECT_FLOAT_EQ(internal::ReadTexel(*dxt3, 0, 0).a, 0.0f);
}

}  // namespace
}  // namespace pf::gfx::test
