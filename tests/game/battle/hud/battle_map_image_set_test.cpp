// The battle maps' image sets: the five tables of a set's container into
// the parameter block (types checked per column, short tables, tables that
// are missing or broken), the files each set number reads, and the two map
// images made from the set's image file on the recording device.

#include "game/battle/hud/battle_map_image_set.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "tests/engine/gfx/gfx_device_fixture.h"
#include "tests/game/data/archive/archive_fixture.h"
#include "tools/data_writers/gt1g_writer.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

using datawriters::XLCell;
using datawriters::XLTableWriter;

constexpr uint8_t kI16 = 2;
constexpr uint8_t kU16 = 5;
constexpr uint8_t kReal = 7;

// Table 0: four presets of eight unsigned values and two reals, then the
// three shared columns. Preset p's value i is 100 p + i, its reals p + 0.5
// and p + 0.25; the shared ones 7, 8 and 65535. Preset 3's value 7 is
// stored signed, a type the reader does not take there.
std::vector<uint8_t> PresetTable() {
  std::vector<uint8_t> kinds;
  std::vector<XLCell> row;
  for (int p = 0; p < 4; ++p) {
    for (int i = 0; i < 8; ++i) {
      kinds.push_back(p == 3 && i == 7 ? kI16 : kU16);
      row.emplace_back(100 * p + i);
    }
    kinds.push_back(kReal);
    kinds.push_back(kReal);
    row.emplace_back(p + 0.5);
    row.emplace_back(p + 0.25);
  }
  for (int v : {7, 8, 65535}) {
    kinds.push_back(kU16);
    row.emplace_back(v);
  }
  return XLTableWriter(kinds).AddRow(row).Build();
}

// Ten unsigned columns; row r's value c is 10 r + c, with 65535 in the
// last cell of row 0.
std::vector<uint8_t> WideTable(int rows) {
  XLTableWriter table(std::vector<uint8_t>(10, kU16));
  for (int r = 0; r < rows; ++r) {
    std::vector<XLCell> row;
    for (int c = 0; c < 10; ++c) row.emplace_back(r == 0 && c == 9 ? 65535 : 10 * r + c);
    table.AddRow(row);
  }
  return table.Build();
}

std::vector<uint8_t> RowsBTable() {
  return XLTableWriter({kI16, kI16, kU16, kU16}).AddRow({-5, 7, 40000, 3}).AddRow({1, 2, 3, 4}).Build();
}

std::vector<uint8_t> ListCTable() {
  XLTableWriter table({kI16});
  for (int r = 0; r < 30; ++r) table.AddRow({-r});
  return table.Build();
}

std::vector<uint8_t> SetContainer(std::vector<uint8_t> table2 = RowsBTable()) {
  return datawriters::LinkDataContainerWriter(0)
      .Add(PresetTable())
      .Add(WideTable(2))
      .Add(std::move(table2))
      .Add(ListCTable())
      .Add(WideTable(127))
      .Build();
}

// A block every word of which is 0x5A5A, to see what a load leaves.
MapImageParameters Marked() {
  MapImageParameters p;
  std::memset(&p, 0x5A, sizeof p);
  return p;
}

void ExpectFilled(const MapImageParameters& p) {
  EXPECT_EQ(p.presets[0].values[0], 0);
  EXPECT_EQ(p.presets[2].values[5], 205);
  EXPECT_EQ(p.presets[3].values[6], 306);
  EXPECT_EQ(p.presets[3].values[7], 0);  // stored signed: not the expected type
  EXPECT_EQ(p.presets[1].reals[0], 1.5f);
  EXPECT_EQ(p.presets[3].reals[1], 3.25f);
  for (const MapViewPreset& preset : p.presets) {
    EXPECT_EQ(preset.shared[0], 7);
    EXPECT_EQ(preset.shared[2], -1);  // 65535 kept bit for bit
  }
  EXPECT_EQ(p.rowsA[0][9], -1);
  EXPECT_EQ(p.rowsA[1][3], 13);
  EXPECT_EQ(p.rowsA[2][0], 0);  // past the table's two rows
  EXPECT_EQ(p.rowsA[50][9], 0);
  EXPECT_EQ(p.rowsB[0][0], -5);
  EXPECT_EQ(p.rowsB[0][2], static_cast<int16_t>(40000));
  EXPECT_EQ(p.rowsB[1][3], 4);
  EXPECT_EQ(p.rowsB[63][0], 0);
  EXPECT_EQ(p.listC[29], -29);
  EXPECT_EQ(p.rowsD[126][8], 1268);
}

TEST(BattleMapImageSetTables, AContainersTablesFillTheBlockByColumnType) {
  const std::vector<uint8_t> bytes = SetContainer();
  MapImageParameters p = Marked();
  ASSERT_TRUE(ReadMapImageParameters(bytes.data(), static_cast<uint32_t>(bytes.size()), &p));
  ExpectFilled(p);
}

TEST(BattleMapImageSetTables, ABrokenTableKeepsItsBlockAndBadBytesKeepEverything) {
  const std::vector<uint8_t> notXl(64, 0x33);
  const std::vector<uint8_t> bytes = SetContainer(notXl);
  MapImageParameters p = Marked();
  ASSERT_TRUE(ReadMapImageParameters(bytes.data(), static_cast<uint32_t>(bytes.size()), &p));
  EXPECT_EQ(p.rowsB[0][0], 0x5A5A);
  EXPECT_EQ(p.rowsB[63][3], 0x5A5A);
  EXPECT_EQ(p.listC[29], -29);

  const std::vector<uint8_t> good = SetContainer();
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool container;
  } cases[] = {
      {"empty", {}, false},
      {"a cut count word", {5, 0}, false},
      {"a count past the bytes", {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0}, false},
      {"cut inside the tables", std::vector<uint8_t>(good.begin(), good.begin() + 60), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MapImageParameters q = Marked();
    const uint8_t none = 0;
    EXPECT_EQ(ReadMapImageParameters(c.bytes.empty() ? &none : c.bytes.data(), static_cast<uint32_t>(c.bytes.size()),
                                     &q),
              c.container);
    EXPECT_EQ(q.presets[0].values[0], 0x5A5A);
    EXPECT_EQ(q.rowsD[126][9], 0x5A5A);
  }
  EXPECT_FALSE(ReadMapImageParameters(nullptr, 0, &p));
  EXPECT_FALSE(ReadMapImageParameters(good.data(), static_cast<uint32_t>(good.size()), nullptr));
}

class BattleMapImageSetLoadTest : public ArchiveFixture {
 protected:
  void WriteSets(const std::vector<std::pair<int32_t, std::vector<uint8_t>>>& files) {
    datawriters::LinkDataArchiveWriter archive;
    for (const auto& [id, bytes] : files) archive.AddStored(id, bytes);
    ASSERT_TRUE(WriteArchive(archive) && InitFileSystem());
  }
};

// Set 0's files serve the gap and the additional content the registry does
// not hold; sets 150..299 read nothing; a set whose container is missing
// or damaged keeps the block; numbers past 299 do nothing at all.
TEST_F(BattleMapImageSetLoadTest, EachSetReadsItsFilesOrSetZerosAndAnswersTheSetShown) {
  WriteSets({{25453, SetContainer()}, {25633, {1, 2, 3}}, {25454, std::vector<uint8_t>(40, 0xEE)}});
  struct Case {
    int32_t set;
    int32_t shown;
    bool filled;
  } cases[] = {
      {0, 0, true},   {50, 0, true},    {145, 0, true},   {139, 0, true}, {1, 1, false},  {5, 5, false},
      {200, 200, false}, {150, 150, false}, {299, 299, false}, {300, -1, false}, {-1, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    BattleMapImageSet view;
    view.parameters = Marked();
    EXPECT_EQ(LoadMapImageSet(c.set, &view), c.shown);
    if (c.filled) {
      ExpectFilled(view.parameters);
    } else {
      EXPECT_EQ(view.parameters.presets[0].values[0], 0x5A5A);
      EXPECT_EQ(view.parameters.rowsD[126][9], 0x5A5A);
    }
    // No graphics device here: the images stay as they were.
    EXPECT_EQ(view.imageA, nullptr);
    EXPECT_EQ(view.imageB, nullptr);
  }
  EXPECT_EQ(LoadMapImageSet(0, nullptr), -1);
}

class BattleMapImageSetImageTest : public hxgl::test::GfxDeviceTest {
 protected:
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_NE(MakeDevice(), nullptr);
  }
};

datawriters::Gt1gTexture MapTexture(uint32_t log2w, uint8_t fill) {
  datawriters::Gt1gTexture t;
  t.formatCode = 1;
  t.log2Width = log2w;
  t.log2Height = 1;
  t.levels = 1;
  t.data.assign(size_t{8} << log2w, fill);
  return t;
}

// Textures 0 and 1 become images A and B; an image with only texture 0
// replaces image A alone, and a cut image neither.
TEST_F(BattleMapImageSetImageTest, TheImageFilesTwoTexturesBecomeTheTwoMapImages) {
  const std::vector<uint8_t> both =
      datawriters::Gt1gWriter("0600").Add(MapTexture(2, 0x11)).Add(MapTexture(3, 0x22)).Build();
  BattleMapImageSet view;
  ASSERT_TRUE(LoadMapImages(both.data(), static_cast<uint32_t>(both.size()), &view));
  ASSERT_NE(view.imageA, nullptr);
  ASSERT_NE(view.imageB, nullptr);
  ASSERT_EQ(view.imageA->GetSlotCount(), 1u);
  ASSERT_NE(view.imageA->GetSlot(0), nullptr);
  ASSERT_NE(view.imageB->GetSlot(0), nullptr);
  EXPECT_EQ(view.imageA->GetSlot(0)->width, 4);
  EXPECT_EQ(view.imageB->GetSlot(0)->width, 8);

  const hxgl::CDX9TexContext* keptB = view.imageB;
  const hxgl::CDX9TexContext* oldA = view.imageA;
  const std::vector<uint8_t> one = datawriters::Gt1gWriter("0600").Add(MapTexture(4, 0x33)).Build();
  EXPECT_FALSE(LoadMapImages(one.data(), static_cast<uint32_t>(one.size()), &view));
  EXPECT_NE(view.imageA, oldA);
  EXPECT_EQ(view.imageA->GetSlot(0)->width, 16);
  EXPECT_EQ(view.imageB, keptB);

  const hxgl::CDX9TexContext* keptA = view.imageA;
  const std::vector<uint8_t> cut(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(both.size() - 4));
  EXPECT_FALSE(LoadMapImages(cut.data(), static_cast<uint32_t>(cut.size()), &view));
  EXPECT_EQ(view.imageA, keptA);
  EXPECT_EQ(view.imageB, keptB);

  ResetBattleMapImageSet(&view);
  EXPECT_EQ(view.imageA, nullptr);
  EXPECT_EQ(view.imageB, nullptr);
}

}  // namespace
