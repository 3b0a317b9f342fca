// Texture contexts of the quality settings: the filter codes each "Filter"
// value writes into the sampler words, and a container loaded at the
// "Texture" detail level with those codes.

#include "game/app/texture_quality.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/files/byte_array_input_stream.h"
#include "engine/gfx/dx9_tex_context.h"
#include "engine/gfx/dx9_tex_slot.h"
#include "game/app/device_lost_resolver.h"
#include "game/app/game_settings.h"
#include "pf/gfx.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tools/data_writers/gt1g_writer.h"

namespace {

// Tests the filter code rules twice, first as plain arithmetic and then through a real load. The
// first tests hand the setting and device caps to FilteredSamplerWord as arguments, so they need
// no device. The fixture tests reach the same codes through shared state: they write the global
// settings and the caps of the device context, then build a context from a small container made in
// memory. Those globals outlive a test, so the fixture saves them at the start and puts them back
// at the end.
constexpr uint32_t kTqMagAniso = pf::gfx::kPtfilterCapsMagfAnisotropic;
constexpr uint32_t kTqMinAniso = pf::gfx::kPtfilterCapsMinfAnisotropic;

struct TqFilterCase {
  int32_t filter;
  uint32_t caps;
  uint16_t codes;  // mip << 8 | min << 4 | mag
};

TEST(TextureFilterSetting, EachFilterValueWritesItsCodesAndKeepsTheTopBits) {
  // With filter 0 each anisotropy cap raises just its own digit from 1 to 2: the mag cap alone
  // gives 0x212, the min cap alone 0x221. Filters 1 to 3 expect the same codes with both caps as
  // with none.
  const TqFilterCase cases[] = {
      {0, 0, 0x211},
      {0, kTqMagAniso, 0x212},
      {0, kTqMinAniso, 0x221},
      {0, kTqMagAniso | kTqMinAniso, 0x222},
      {1, 0, 0x211},
      {1, kTqMagAniso | kTqMinAniso, 0x211},
      {2, 0, 0x011},
      {2, kTqMagAniso | kTqMinAniso, 0x011},
      {3, 0, 0x000},
      {3, kTqMagAniso | kTqMinAniso, 0x000},
  };
  for (const TqFilterCase& c : cases) {
    // The zero word shows bits being set and 0xFFFF shows them being cleared; 0xA123 with filter 2
    // must come out as 0xA011.
    for (uint16_t word : {uint16_t{0x0000}, uint16_t{0xA123}, uint16_t{0xFFFF}}) {
      EXPECT_EQ(FilteredSamplerWord(word, c.filter, c.caps),
                static_cast<uint16_t>((word & 0xF000) | c.codes))
          << "filter " << c.filter << " caps " << c.caps << " word " << word;
    }
  }
}

TEST(TextureFilterSetting, FilterOutsideItsRangeLeavesTheWord) {
  // Values on both sides of the range 0 to 3 return the whole word, low twelve bits included, so
  // there is no fallback to a default filter.
  for (int32_t filter : {-1, 4, 99}) {
    EXPECT_EQ(FilteredSamplerWord(0x5678, filter, kTqMagAniso | kTqMinAniso), 0x5678) << filter;
  }
}

class FilteredTexContextTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
    saved_.filter = GetGameSettings().filter.load();
    saved_.texture = GetGameSettings().texture.load();
    savedCaps_ = GetDeviceContext()->caps.textureFilterCaps;
  }
  void TearDown() override {
    GetGameSettings().filter = saved_.filter;
    GetGameSettings().texture = saved_.texture;
    // The caps go back before the base class tears down, while the fixture's device setup is still
    // in place.
    GetDeviceContext()->caps.textureFilterCaps = savedCaps_;
    GfxDeviceTest::TearDown();
  }

  // Two 2D textures of 64 x 64 with seven levels, point filtered, no mips.
  static std::vector<uint8_t> Container() {
    datawriters::Gt1gWriter writer("0600");
    for (int i = 0; i < 2; ++i) {
      datawriters::Gt1gTexture t;
      t.formatCode = 1;
      t.log2Width = t.log2Height = 6;
      // Seven levels are the full chain of a 64 texel side: 64, 32, 16, 8, 4, 2, 1.
      t.levels = 7;
      // The container's own codes are zero, so nonzero codes found after a load must have been
      // written by it.
      t.magFilter = t.minFilter = t.mipFilter = 0;
      writer.Add(t);
    }
    return writer.Build();
  }

  struct {
    int32_t filter = 0;
    int32_t texture = 0;
  } saved_;
  uint32_t savedCaps_ = 0;
};

TEST_F(FilteredTexContextTest, LoadsAtTheDetailLevelWithTheFilterCodes) {
  struct Case {
    int32_t texture;
    int32_t filter;
    uint32_t caps;
    uint16_t width;
    uint16_t codes;
  };
  // Each detail step halves the width: 64 >> 1 is 32 and 64 >> 2 is 16. Level 5 still expects 16,
  // so levels above 2 drop no further mips.
  const Case cases[] = {
      {0, 0, kTqMagAniso | kTqMinAniso, 64, 0x222},
      {1, 2, 0, 32, 0x011},
      {2, 3, 0, 16, 0x000},
      {5, 1, kTqMagAniso, 16, 0x211},
  };
  const std::vector<uint8_t> image = Container();
  for (const Case& c : cases) {
    GetGameSettings().texture = c.texture;
    GetGameSettings().filter = c.filter;
    GetDeviceContext()->caps.textureFilterCaps = c.caps;
    // A new stream per case makes each load read the container from its first byte.
    hxgl::CByteArrayInputStream stream;
    stream.Open(image.data(), static_cast<uint32_t>(image.size()));
    hxgl::CDX9TexContext* context = CreateFilteredTexContext(&stream);
    ASSERT_NE(context, nullptr) << c.texture;
    hxgl::S_DX9_GD_TEX_CTX_LIST* node = context->GetListNode();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->textureCount, 2u);
    for (uint32_t i = 0; i < node->textureCount; ++i) {
      EXPECT_EQ(node->slots[i].width, c.width) << c.texture;
      // The mask leaves out the top four bits, which the filter setting does not own.
      EXPECT_EQ(node->slots[i].sampler.filter & 0x0FFF, c.codes) << c.texture << " " << c.filter;
    }
    device_->DestroyTexContext(context);
  }
}

TEST_F(FilteredTexContextTest, DamagedContainerGivesNoContext) {
  std::vector<uint8_t> image = Container();
  // Half the bytes cannot hold both textures, and the load must give null instead of a context
  // with fewer slots.
  image.resize(image.size() / 2);
  hxgl::CByteArrayInputStream stream;
  stream.Open(image.data(), static_cast<uint32_t>(image.size()));
  EXPECT_EQ(CreateFilteredTexContext(&stream), nullptr);
  EXPECT_EQ(CreateFilteredTexContext(static_cast<hxgl::IInputStream*>(nullptr)), nullptr);
  EXPECT_EQ(CreateFilteredTexContext(image.data(), static_cast<uint32_t>(image.size())), nullptr);
}

TEST_F(FilteredTexContextTest, ImageInMemoryIsMeasuredThenFiltered) {
  GetGameSettings().texture = 1;
  GetGameSettings().filter = 3;
  std::vector<uint8_t> image = Container();
  hxgl::CDX9TexContext* context = CreateFilteredTexContext(image.data(), static_cast<uint32_t>(image.size()));
  ASSERT_NE(context, nullptr);
  ASSERT_NE(context->GetListNode(), nullptr);
  // The second slot is checked, so the detail level and filter must have reached past the first
  // texture.
  EXPECT_EQ(context->GetListNode()->slots[1].width, 32);
  EXPECT_EQ(context->GetListNode()->slots[1].sampler.filter & 0x0FFF, 0);
  device_->DestroyTexContext(context);
  // One byte short of the last level: nothing is made.
  EXPECT_EQ(CreateFilteredTexContext(image.data(), static_cast<uint32_t>(image.size()) - 1), nullptr);
  EXPECT_EQ(CreateFilteredTexContext(nullptr, 16u), nullptr);
}

}  // namespace
