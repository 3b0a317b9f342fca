// The plain resource-creation hooks: usages and pools by kind word, and the
// adapter check of render-target textures.

#include "engine/gfx/dx9_gd_create_hooks.h"

#include <gtest/gtest.h>

#include "engine/gfx/dx9_format_table.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

namespace hxgl::test {
namespace {

namespace g = pf::gfx;

// Calls the creation hooks of a device directly and reads back the description of the resulting
// Direct3D object, so usage, pool and format are checked on the object itself. The hooks used here
// take the raw device and their own entry of the table's user array, and return 0 on success. The
// last test needs no device: it checks the lookups that turn an engine format code into a Direct3D
// format, a size and class flags.
TEST_F(GfxDeviceTest, BufferHooksChooseUsageAndPoolByKind) {
  MakeDevice();
  const S_DX9_GD_CREATE_HOOKS& hooks = device_->GetHooks();
  struct Case {
    uint32_t kind;
    uint32_t vertexUsage, indexUsage, pool, fvf;
  };
  // The upper 16 bits of the kind come back as the FVF: 0x00420000 gives 0x42 and 0x00020001 gives
  // 2. In these rows the index usage is the vertex usage plus 0x40.
  const Case cases[] = {
      {0x00020001, 0x208, 0x248, g::kPoolDefault, 2},   // dynamic
      {0x00000081, 0x218, 0x258, g::kPoolDefault, 0},   // dynamic, software processing
      {0x00420000, 0x000, 0x040, g::kPoolManaged, 0x42},  // static
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    g::CVertexBuffer9* vb = nullptr;
    ASSERT_EQ(hooks.vertexBuffer(&vb, device_->GetD3DDevice(), 64, c.kind, hooks.user[0]), 0);
    g::VertexBufferDesc vd;
    vb->GetDesc(&vd);
    EXPECT_EQ(vd.usage, c.vertexUsage);
    EXPECT_EQ(vd.pool, c.pool);
    EXPECT_EQ(vd.fvf, c.fvf);
    vb->Release();
    g::CIndexBuffer9* ib = nullptr;
    // The 2 selects the 32-bit index format that is checked below.
    ASSERT_EQ(hooks.indexBuffer(&ib, device_->GetD3DDevice(), 64, 2, c.kind, hooks.user[1]), 0);
    g::IndexBufferDesc id;
    ib->GetDesc(&id);
    EXPECT_EQ(id.usage, c.indexUsage);
    EXPECT_EQ(id.pool, c.pool);
    EXPECT_EQ(id.format, g::kFmtIndex32);
    ib->Release();
  }
}

TEST_F(GfxDeviceTest, RenderTargetTextureHookNeedsAFormatTheAdapterTakes) {
  MakeDevice();
  const S_DX9_GD_CREATE_HOOKS& hooks = device_->GetHooks();
  g::CTexture9* texture = nullptr;
  ASSERT_EQ(hooks.renderTargetTexture(&texture, device_->GetD3DDevice(), 256, 256, 1,
                                      kTexFormatA8R8G8B8, 0, 0, hooks.user[6]),
            0);
  g::SurfaceDesc desc;
  texture->GetLevelDesc(0, &desc);
  EXPECT_EQ(desc.usage, g::kUsageRenderTarget);
  EXPECT_EQ(desc.pool, g::kPoolDefault);
  texture->Release();
  // Code 22 has a size but no Direct3D format.
  EXPECT_NE(hooks.renderTargetTexture(&texture, device_->GetD3DDevice(), 256, 256, 1, 22, 0, 0,
                                      hooks.user[6]),
            0);
}

TEST(FormatTable, CodesMapToDirect3DFormats) {
  struct Case {
    uint32_t code, d3d, bits;
    bool depth, compressed;
  };
  // A code can have a size or a class without a Direct3D format: 22 has 16 bits, 47 is depth and
  // 90 is compressed, yet these three map to 0. Code 200 gives zeros and false throughout.
  const Case cases[] = {
      {0, g::kFmtA8B8G8R8, 32, false, false}, {5, g::kFmtD24S8, 32, true, false},
      {6, g::kFmtDxt1, 4, false, true},       {22, 0, 16, false, false},
      {33, g::kFmtX8R8G8B8, 32, false, false}, {47, 0, 0, true, false},
      {76, g::kFmtG32R32F, 64, false, false}, {90, 0, 0, false, true},
      {200, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(TexFormatToD3DFormat(c.code), c.d3d);
    EXPECT_EQ(TexFormatBitsPerPixel(c.code), c.bits);
    EXPECT_EQ(IsDepthTexFormat(c.code), c.depth);
    EXPECT_EQ(IsBlockCompressedTexFormat(c.code), c.compressed);
  }
  EXPECT_EQ(MultisampleCodeToD3D(2), g::kMultisample4);
}

}  // namespace
}  // namespace hxgl::test
