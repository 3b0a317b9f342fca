// The dictionary map: one map's record and name from the map table, and
// the drawer's layout of base, name, regions, marker and rings.

#include "game/modes/dictionary/dict_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/memory/memory_allocator.h"
#include "engine/gfx/dx9_tex_context.h"
#include "game/data/state/link_tex_set.h"
#include "game/ui/sprite_sheet.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::XLCell;
using datawriters::XLTableWriter;

// One row as a test describes it. The default has no marker and 255 for each region, a value the
// drawer shows nothing for.
struct MapRow {
  int marker = 0;
  int x = 0;
  int y = 0;
  std::vector<int> regions = std::vector<int>(kDictMapRegions, 255);
  std::string name;
};

// The order of the kinds has to match what the reader expects: marker, x, y, one column for each
// region, then the name. Cells below follows the same order. The region kind is a parameter so
// that a test can store those columns in another kind.
std::vector<uint8_t> KindsOfTheTable(uint8_t regionKind = XL_KIND_UINT16) {
  std::vector<uint8_t> kinds = {XL_KIND_UINT8, XL_KIND_UINT16, XL_KIND_UINT16};
  for (int32_t r = 0; r < kDictMapRegions; ++r) kinds.push_back(regionKind);
  kinds.push_back(XL_KIND_TEXT);
  return kinds;
}

std::vector<XLCell> Cells(const MapRow& row) {
  std::vector<XLCell> cells = {row.marker, row.x, row.y};
  for (int value : row.regions) cells.emplace_back(value);
  cells.emplace_back(row.name);
  return cells;
}

std::vector<uint8_t> MapTable(const std::vector<MapRow>& rows, uint8_t regionKind = XL_KIND_UINT16) {
  XLTableWriter writer(KindsOfTheTable(regionKind));
  for (const MapRow& row : rows) writer.AddRow(Cells(row));
  return writer.Build();
}

// A map over an image of the test's own (no archive).
struct AttachedMap {
  explicit AttachedMap(std::vector<uint8_t> bytes) : image(std::move(bytes)) {
    EXPECT_TRUE(map.table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  }
  std::vector<uint8_t> image;
  CDictMap map;
};

// Region 0 has value 0, region 7 value 7 and region 25 value 8. The drawer shows the first two,
// while 8 leaves its region hidden just as 255 does.
MapRow MarkedRow() {
  MapRow row;
  row.marker = 1;
  row.x = 100;
  row.y = 60;
  row.regions[0] = 0;
  row.regions[7] = 7;
  row.regions[25] = 8;
  row.name = "Map";
  return row;
}

TEST(DictMapRecordTest, ReadsARowAndGivesNoRegionWithoutOne) {
  AttachedMap attached(MapTable({MapRow{}, MarkedRow()}));
  DictMapRecord record;
  ASSERT_TRUE(ReadDictMapRecord(&attached.map, &record, 1));
  EXPECT_EQ(record.markerShown, 1);
  EXPECT_FLOAT_EQ(record.markerX, 100.0f);
  EXPECT_FLOAT_EQ(record.markerY, 60.0f);
  EXPECT_EQ(record.regions[0], 0u);
  EXPECT_EQ(record.regions[7], 7u);
  EXPECT_EQ(record.regions[25], 8u);
  EXPECT_STREQ(GetDictMapName(&attached.map, 1), "Map");

  // No map, a negative id, an id past 301 and a row the table lacks.
  const struct {
    const CDictMap* map;
    int32_t id;
  } kNone[] = {{nullptr, 1}, {&attached.map, -1}, {&attached.map, kDictMapCount}, {&attached.map, 2}};
  for (const auto& c : kNone) {
    // Set to 1 before each call, so the zero below has to come from the call: a failed read resets
    // the record instead of leaving the last values in it. Id 2 is in the id range, but the table
    // has just rows 0 and 1.
    record.markerShown = 1;
    EXPECT_FALSE(ReadDictMapRecord(c.map, &record, c.id)) << c.id;
    EXPECT_EQ(record.markerShown, 0) << c.id;
    EXPECT_FLOAT_EQ(record.markerX, 0.0f) << c.id;
    for (uint32_t region : record.regions) EXPECT_EQ(region, kDictMapNoRegion) << c.id;
    EXPECT_STREQ(GetDictMapName(c.map, c.id), "") << c.id;
  }
  CDictMap unloaded;
  EXPECT_FALSE(ReadDictMapRecord(&unloaded, &record, 0));
  EXPECT_STREQ(GetDictMapName(&unloaded, 0), "");
  EXPECT_FALSE(ReadDictMapRecord(&attached.map, nullptr, 1));
}

TEST(DictMapRecordTest, AColumnOfAnotherKindReadsZero) {
  MapRow row = MarkedRow();
  // The region columns are stored as INT16 here. The read still succeeds and the marker column is
  // right, but region 7 gives 0 instead of its stored 7: the value is not converted.
  AttachedMap attached(MapTable({row}, XL_KIND_INT16));
  DictMapRecord record;
  ASSERT_TRUE(ReadDictMapRecord(&attached.map, &record, 0));
  EXPECT_EQ(record.markerShown, 1);
  EXPECT_EQ(record.regions[7], 0u);
}

// The drawer over a loaded map table and a first picture sheet whose
// entry e is (e + 10) x (e + 20) texels.
class DictMapDrawTest : public ArchiveFixture {
 protected:
  void SetUp() override {
    ArchiveFixture::SetUp();
    // aligned_alloc wants a size that is a multiple of the alignment; 64 KiB is 16 times 4096. The
    // texture heap works inside this block, so the block has to outlive the texture.
    arena_ = static_cast<uint8_t*>(std::aligned_alloc(4096, kArenaBytes));
    ASSERT_TRUE(texHeap_.InitOver(arena_, kArenaBytes));
    pictures_ = std::make_unique<LinkTexSet>();
    std::memset(pictures_.get(), 0, sizeof(LinkTexSet));
    // Each entry has its own size, which tells what picture a sprite was given: 10 x 20 is entry
    // 0, the base, and 12 x 22 is entry 2, the marker. Regions 0 and 7 take entries 3 and 10, so
    // they are 13 x 23 and 20 x 30.
    for (uint16_t e = 0; e < 29; ++e) {
      SpriteSheetRecord sheet;
      sheet.width = static_cast<uint16_t>(e + 10);
      sheet.height = static_cast<uint16_t>(e + 20);
      sheet.textureWidth = 256;
      sheet.textureHeight = 256;
      std::memcpy(pictures_->dataA + e * sizeof sheet, &sheet, sizeof sheet);
    }
    pictures_->textureA = hxgl::CDX9TexContext::Create(&texHeap_, 1);
    ASSERT_NE(pictures_->textureA, nullptr);
  }
  void TearDown() override {
    // The texture was made from texHeap_, which lies in arena_, so it is destroyed before the
    // arena is freed.
    if (pictures_->textureA != nullptr) pictures_->textureA->Destroy();
    ReleaseDictMap();
    ShutdownFileSystem();
    std::free(arena_);
  }

  // The archive has to be written before the file system opens it, and the file system has to be
  // up before the map is read from it.
  void LoadTable(const std::vector<MapRow>& rows) {
    datawriters::LinkDataArchiveWriter archive;
    archive.AddStored(kDictMapFile, MapTable(rows));
    ASSERT_TRUE(WriteArchive(archive));
    ASSERT_TRUE(InitFileSystem());
    ASSERT_TRUE(LoadDictMap());
  }

  static void ExpectAt(const CPrimSprt& sprite, float x, float y, float w, float h) {
    EXPECT_FALSE(sprite.IsHidden());
    EXPECT_FLOAT_EQ(sprite.x0, x);
    EXPECT_FLOAT_EQ(sprite.y0, y);
    EXPECT_FLOAT_EQ(sprite.x1, x + w);
    EXPECT_FLOAT_EQ(sprite.y1, y + h);
  }
  static bool AllHidden(const CPrimSprt* sprites, int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      if (!sprites[i].IsHidden()) return false;
    }
    return true;
  }
  // What a draw without a usable row leaves: entry 0 at the origin and the rest hidden, including
  // what an earlier draw showed.
  static void ExpectBaseOnly(const DictMapPrims& prims) {
    ExpectAt(prims.base, 500.0f, 300.0f, 10.0f, 20.0f);
    EXPECT_TRUE(prims.nameBand.IsHidden());
    EXPECT_TRUE(AllHidden(prims.name, kDictMapNameGlyphs));
    EXPECT_TRUE(AllHidden(prims.regions, kDictMapRegions));
    EXPECT_TRUE(prims.marker.IsHidden());
    EXPECT_TRUE(AllHidden(prims.rings, 2));
  }

  static constexpr uint32_t kArenaBytes = 64 * 1024;
  static constexpr Point2D kOrigin{500.0f, 300.0f};
  uint8_t* arena_ = nullptr;
  hxgl::CMemoryAllocator texHeap_;
  std::unique_ptr<LinkTexSet> pictures_;
  DictMapPrims prims_;
};

TEST_F(DictMapDrawTest, LaysOutBaseNameTintedRegionsMarkerAndRings) {
  LoadTable({MapRow{}, MarkedRow()});
  DrawDictMap(kOrigin, pictures_.get(), 1, &prims_, 0);
  ExpectAt(prims_.base, 500.0f, 300.0f, 10.0f, 20.0f);
  EXPECT_FALSE(prims_.nameBand.IsHidden());
  EXPECT_FALSE(prims_.name[0].IsHidden());
  // Region 0 (side 0) and region 7 (side 7) at their places; 25 (value 8)
  // and the others hidden.
  ExpectAt(prims_.regions[0], 736.0f, 306.0f, 13.0f, 23.0f);
  ExpectAt(prims_.regions[7], 668.0f, 347.0f, 20.0f, 30.0f);
  const PrimColor side0 = ToLinearColor(0, 25, 205, 90);
  const PrimColor side7 = ToLinearColor(255, 128, 64, 90);
  EXPECT_EQ(prims_.regions[0].colour.b, side0.b);
  EXPECT_EQ(prims_.regions[0].colour.a, 90);
  EXPECT_EQ(prims_.regions[7].colour.r, side7.r);
  EXPECT_EQ(prims_.regions[7].colour.g, side7.g);
  EXPECT_TRUE(prims_.regions[25].IsHidden());
  EXPECT_TRUE(prims_.regions[1].IsHidden());
  // The row's point (100, 60) is added to the origin: 600, 360. The marker stands 16 left of it
  // and 16 above, at 584, 344, while the rings are centred on the point itself, so a ring 16 wide
  // starts at 592, 352.
  ExpectAt(prims_.marker, 584.0f, 344.0f, 12.0f, 22.0f);
  EXPECT_EQ(prims_.marker.colour.a, 255);
  // Counter 0: the first ring starts at 16 and transparent, the second is
  // half a cycle on, 28.8 wide at alpha 128; both centred on the marker.
  ExpectAt(prims_.rings[0], 592.0f, 352.0f, 16.0f, 16.0f);
  EXPECT_EQ(prims_.rings[0].colour.a, 0);
  EXPECT_NEAR(prims_.rings[1].x0, 600.0f - 14.4f, 1e-3);
  EXPECT_NEAR(prims_.rings[1].x1, 600.0f + 14.4f, 1e-3);
  EXPECT_EQ(prims_.rings[1].colour.a, 128);
}

TEST_F(DictMapDrawTest, RingsFadeInGrowAndFadeOutOverTheCycle) {
  LoadTable({MarkedRow()});
  // The alphas fit a cycle of 120 counts: up to 128 over the first fifth, held until one half,
  // then down to 0 at the end. Counter 12 is t 0.1, half way up, so 64; the second ring is at 0.6
  // and gets 128 * 0.4 / 0.5 = 102.4, stored as 102.
  const struct {
    int32_t counter;
    uint8_t alpha0;
    uint8_t alpha1;
  } kCases[] = {
      {12, 64, 102},   // t 0.1 fades in; the second ring at 0.6 fades out
      {30, 128, 64},   // t 0.25 holds; 0.75
      {90, 64, 128},   // t 0.75; the second ring wraps to 0.25
      {240, 0, 128},   // whole cycles start again
  };
  for (const auto& c : kCases) {
    DrawDictMap(kOrigin, pictures_.get(), 0, &prims_, c.counter);
    EXPECT_EQ(prims_.rings[0].colour.a, c.alpha0) << c.counter;
    EXPECT_EQ(prims_.rings[1].colour.a, c.alpha1) << c.counter;
  }
}

TEST_F(DictMapDrawTest, MarkerAndRingsFollowTheFlagAndTheCounter) {
  MapRow unmarked = MarkedRow();
  unmarked.marker = 0;
  LoadTable({MarkedRow(), unmarked});
  DrawDictMap(kOrigin, pictures_.get(), 0, &prims_, -1);
  EXPECT_FALSE(prims_.marker.IsHidden());
  EXPECT_TRUE(AllHidden(prims_.rings, 2)) << "a negative counter draws no rings";
  // Row 0 is drawn first so that its marker and rings are showing when the unmarked row has to
  // hide them.
  DrawDictMap(kOrigin, pictures_.get(), 0, &prims_, 5);
  DrawDictMap(kOrigin, pictures_.get(), 1, &prims_, 5);
  EXPECT_TRUE(prims_.marker.IsHidden());
  EXPECT_TRUE(AllHidden(prims_.rings, 2));
  EXPECT_FALSE(prims_.regions[0].IsHidden());
}

TEST_F(DictMapDrawTest, AnIdWithoutARowShowsTheBaseAlone) {
  LoadTable({MarkedRow()});
  for (int32_t id : {1, kDictMapCount, -1}) {
    // Row 0 is drawn before each id, so the marker and rings that must end hidden were showing a
    // moment ago. Id 1 is in the id range but past the single row.
    DrawDictMap(kOrigin, pictures_.get(), 0, &prims_, 0);
    DrawDictMap(kOrigin, pictures_.get(), id, &prims_, 0);
    ExpectBaseOnly(prims_);
  }
}

TEST_F(DictMapDrawTest, WithoutTheTableTheBaseStandsAlone) {
  ASSERT_EQ(GetDictMap(), nullptr);
  DrawDictMap(kOrigin, pictures_.get(), 0, &prims_, 0);
  ExpectBaseOnly(prims_);
}

// A broken map table is refused whole: no map, and the base alone.
TEST_F(DictMapDrawTest, ABrokenTableLoadsNoMap) {
  std::vector<uint8_t> truncated = MapTable({MarkedRow(), MarkedRow()});
  truncated.resize(truncated.size() - 40);
  XLTableWriter wrongMagic(KindsOfTheTable());
  wrongMagic.AddRow(Cells(MarkedRow())).SetMagic(0x1234);
  XLTableWriter oversized(KindsOfTheTable());
  oversized.AddRow(Cells(MarkedRow())).SetRowCount(302);
  // An empty file, a table 40 bytes short, one with a wrong magic, and one that claims 302 rows
  // but holds a single one.
  const std::vector<uint8_t> images[] = {{}, truncated, wrongMagic.Build(), oversized.Build()};
  for (const std::vector<uint8_t>& image : images) {
    datawriters::LinkDataArchiveWriter one;
    one.AddStored(kDictMapFile, image);
    ASSERT_TRUE(WriteArchive(one));
    ASSERT_TRUE(InitFileSystem());
    EXPECT_FALSE(LoadDictMap()) << image.size();
    EXPECT_EQ(GetDictMap(), nullptr);
    DrawDictMap(kOrigin, pictures_.get(), 0, &prims_, 0);
    ExpectBaseOnly(prims_);
    ShutdownFileSystem();
  }
}

TEST_F(DictMapDrawTest, NoPicturesOrNoPrimitivesLeaveEverythingAsItWas) {
  LoadTable({MarkedRow()});
  DrawDictMap(kOrigin, pictures_.get(), 0, &prims_, 0);
  // An id without a row would hide the marker if the draw went ahead, so a marker still showing
  // means that the call returned before touching the primitives.
  DrawDictMap(kOrigin, nullptr, kDictMapCount, &prims_, 0);
  EXPECT_FALSE(prims_.marker.IsHidden());
  hxgl::CDX9TexContext* texture = pictures_->textureA;
  pictures_->textureA = nullptr;
  DrawDictMap(kOrigin, pictures_.get(), kDictMapCount, &prims_, 0);
  // Put back because TearDown destroys the texture through this pointer.
  pictures_->textureA = texture;
  EXPECT_FALSE(prims_.marker.IsHidden());
  DrawDictMap(kOrigin, pictures_.get(), 0, nullptr, 0);
}

}  // namespace
