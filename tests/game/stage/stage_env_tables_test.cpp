// The stage environment tables: the two area-effect definitions and the
// damage zones' light sets from a good file, and the refusals of damaged
// ones (wrong sub-file count, a sub-file that is no XL table, a zone table
// of the wrong size, empty and truncated images), each leaving the
// definitions empty and the settings untouched.

#include "game/stage/stage_env_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "game/data/tables/xls_binary.h"
#include "game/stage/stage_area_effects.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_settings.h"
#include "tools/data_writers/linkdata_container_writer.h"
#include "tools/data_writers/stage_env_tables_writer.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// Each test starts with a fresh table and settings. Load passes only the table and the image, so
// the loader reaches the settings through the installed stage root, whose set 0 points at
// settings_.
class StageEnvTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.sets[0].settings = &settings_;
    root_.stageNumber[0] = 5;
    root_.setCount = 1;
    root_.defaultSet = 0;
    InstallStageRoot(&root_);
    // Initialised sets have hdr[8] at 0, the value the tests later compare with to show that a set
    // was not written.
    for (LightParamSet& set : settings_.paramSets) LightParamSet::Init(&set);
    table_ = std::make_unique<StageAreaEffectTable>();
  }
  // root_ is a member and dies with the test, so the installed pointer has to be dropped first.
  void TearDown() override { InstallStageRoot(nullptr); }

  // The last value of each row is its weight. The first definition's 10 and 30 give the weight sum
  // of 40 that the good-file test expects.
  static datawriters::StageEnvTables GoodTables() {
    datawriters::StageEnvTables tables;
    tables.definitions[0] = {{705, 2.0f, 1.0f, 3, 4, 100.0f, 600.0f, 1, 10},
                             {706, 5.0f, 0.0f, 17, 17, 0.0f, 50.0f, 0, 30}};
    tables.definitions[1] = {{800, 1.0f, 0.5f, 0, 0, 10.0f, 20.0f, 0, 7}};
    tables.zoneMark = 40.0f;
    return tables;
  }
  // An empty image goes in as a null pointer with size 0, because data() of an empty vector may or
  // may not be null.
  bool Load(const std::vector<uint8_t>& image) {
    return LoadStageEnvironmentTablesImage(table_.get(), image.empty() ? nullptr : image.data(),
                                           static_cast<uint32_t>(image.size()));
  }
  // A definition that a refused file must clear.
  void Dirty() {
    table_->definitions[0].rowCount = 1;
    table_->definitions[0].weightSum = 5;
    table_->definitions[0].rows[0].weight = 5;
    // Entry 3 points into the table's own definitions, so it must be cleared with them or it would
    // refer to an emptied definition.
    table_->entries[3].definition = &table_->definitions[0];
  }

  StageSettings settings_;
  StageRoot root_;
  std::unique_ptr<StageAreaEffectTable> table_;
};

TEST_F(StageEnvTablesTest, AGoodFileFillsBothDefinitionsAndTheDamageZoneSets) {
  // Starting from a filled table shows that a load replaces what was there: 2 rows and a sum of
  // 40, not 3 rows and 45.
  Dirty();
  ASSERT_TRUE(Load(datawriters::BuildStageEnvTables(GoodTables())));
  EXPECT_EQ(table_->entries[3].definition, nullptr) << "the entries are emptied first";
  const StageAreaEffectDefinition& first = table_->definitions[0];
  ASSERT_EQ(first.rowCount, 2);
  EXPECT_EQ(first.weightSum, 40u);
  EXPECT_EQ(first.rows[0].effectId, 705);
  EXPECT_FLOAT_EQ(first.rows[0].baseDuration, 2.0f);
  EXPECT_FLOAT_EQ(first.rows[0].durationSpread, 1.0f);
  EXPECT_EQ(first.rows[0].lightColour, 3);
  EXPECT_EQ(first.rows[0].lightRadius, 4);
  EXPECT_FLOAT_EQ(first.rows[0].radiusMin, 100.0f);
  EXPECT_FLOAT_EQ(first.rows[0].radiusMax, 600.0f);
  EXPECT_EQ(first.rows[0].attached, 1);
  EXPECT_EQ(first.rows[1].lightColour, 17);
  EXPECT_EQ(table_->definitions[1].rowCount, 1);
  EXPECT_EQ(table_->definitions[1].rows[0].effectId, 800);
  // Zone row r marks its floats with 40 + r; sets 29..31, nothing else.
  EXPECT_FLOAT_EQ(settings_.paramSets[29].hdr[8], 40.0f);
  EXPECT_FLOAT_EQ(settings_.paramSets[31].hdr[8], 42.0f);
  EXPECT_EQ(settings_.paramSets[30].extra, 1);
  EXPECT_FLOAT_EQ(settings_.paramSets[28].hdr[8], 0.0f);
}

// With no table the definitions have nowhere to go, yet the load still succeeds and the zone sets
// reach the settings.
TEST_F(StageEnvTablesTest, ANullTableStillTakesTheDamageZoneSets) {
  const std::vector<uint8_t> image = datawriters::BuildStageEnvTables(GoodTables());
  ASSERT_TRUE(LoadStageEnvironmentTablesImage(nullptr, image.data(), static_cast<uint32_t>(image.size())));
  EXPECT_FLOAT_EQ(settings_.paramSets[29].hdr[8], 40.0f);
}

TEST_F(StageEnvTablesTest, DamagedFilesAreRefusedWithTheDefinitionsEmptyAndTheSettingsUntouched) {
  const std::vector<uint8_t> good = datawriters::BuildStageEnvTables(GoodTables());
  // A valid one-row table, so the cases built from it are refused for their sub-file count or for
  // the one damaged table among them.
  const std::vector<uint8_t> table = datawriters::BuildAreaEffectDefinitionTable({{1, 1.0f}});
  datawriters::StageEnvTables twoZones = GoodTables();
  // Sets 29 to 31 need exactly three zone rows; these two files have one too few and one too many.
  twoZones.zoneRows = 2;
  datawriters::StageEnvTables fourZones = GoodTables();
  fourZones.zoneRows = 4;
  std::vector<uint8_t> truncated = good;
  // Only the end is cut off; the leading bytes are still those of the good file.
  truncated.resize(good.size() - 40);
  std::vector<uint8_t> badMagic = table;
  badMagic[0] = 'Q';
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
  };
  const Case cases[] = {
      {"empty", {}},
      {"truncated", truncated},
      {"two sub-files", datawriters::LinkDataContainerWriter(0).Add(table).Add(table).Build()},
      {"four sub-files", datawriters::LinkDataContainerWriter(0).Add(table).Add(table).Add(table).Add(table).Build()},
      {"a sub-file that is no table", datawriters::LinkDataContainerWriter(0).Add(badMagic).Add(table).Add(table).Build()},
      {"two zone rows", datawriters::BuildStageEnvTables(twoZones)},
      {"four zone rows", datawriters::BuildStageEnvTables(fourZones)},
      {"not a container", std::vector<uint8_t>(64, 0xEE)},
  };
  for (const Case& c : cases) {
    // Repeated for each case, because the previous refusal has already emptied the table and the
    // checks below would otherwise pass without any clearing.
    Dirty();
    EXPECT_FALSE(Load(c.image)) << c.name;
    EXPECT_EQ(table_->definitions[0].rowCount, 0) << c.name;
    EXPECT_EQ(table_->definitions[0].weightSum, 0u) << c.name;
    EXPECT_EQ(table_->entries[3].definition, nullptr) << c.name;
    // The settings are not reset between cases, so a write by any earlier case would show here
    // too.
    EXPECT_FLOAT_EQ(settings_.paramSets[29].hdr[8], 0.0f) << c.name;
  }
}

TEST_F(StageEnvTablesTest, RowsPastTenAndOutOfRangeValuesAreKeptWithinTheirBounds) {
  std::vector<datawriters::AreaEffectRowSpec> rows(12);
  // Twelve rows for a capacity of ten: row 0 is raised to 0, row 1 is cut to the maximum, rows 2
  // to 9 keep 1000 each and the last two are dropped. That gives the sum of the maximum plus 8 *
  // 1000.
  for (int32_t i = 0; i < 12; ++i) rows[i].weight = 1000;
  rows[0].weight = -5;
  rows[1].weight = 70000;
  std::vector<uint8_t> image = datawriters::BuildAreaEffectDefinitionTable(rows);
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  StageAreaEffectDefinition definition;
  ReadAreaEffectDefinition(table, &definition);
  EXPECT_EQ(definition.rowCount, kAreaEffectRowCapacity);
  EXPECT_EQ(definition.rows[0].weight, 0u);
  EXPECT_EQ(definition.rows[1].weight, kAreaEffectWeightMax);
  EXPECT_EQ(definition.weightSum, kAreaEffectWeightMax + 8u * 1000u);
  // Detached before image is refilled below, so the reader is never attached to a buffer that is
  // being replaced.
  table.Detach();

  // Float cells in the integer columns: truncated, NaN read as 0, huge
  // values saturated.
  datawriters::XLTableWriter floats({7, 7, 7, 7, 7, 7, 7, 7, 7});
  // Traced by column: NaN gives effect id 0, 3.9 gives light colour 3, 1e30 gives the largest int
  // as light radius, 0.5 gives attached 0, and -1e30 ends at weight 0, the same lower bound that
  // -5 met above.
  floats.AddRow({std::numeric_limits<float>::quiet_NaN(), 1.0f, 0.0f, 3.9f, 1e30f, 0.0f, 0.0f, 0.5f, -1e30f});
  image = floats.Build();
  ASSERT_TRUE(table.Attach(image.data(), static_cast<uint32_t>(image.size())));
  ReadAreaEffectDefinition(table, &definition);
  EXPECT_EQ(definition.rows[0].effectId, 0);
  EXPECT_EQ(definition.rows[0].lightColour, 3);
  EXPECT_EQ(definition.rows[0].lightRadius, INT32_MAX);
  EXPECT_EQ(definition.rows[0].attached, 0);
  EXPECT_EQ(definition.rows[0].weight, 0u);
  table.Detach();
}

}  // namespace
