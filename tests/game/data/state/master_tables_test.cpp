// Row round trips of every master table and the bounded readers that the
// battle and realm rules lean on.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/battle_purpose_record.h"
#include "game/data/state/costume_table.h"
#include "game/data/state/ex_type_block.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/growth_curve_block.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/master_field.h"
#include "game/data/state/param_block.h"
#include "game/data/state/skill_record.h"
#include "game/data/state/stage_info_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/table13_record.h"
#include "game/data/state/table30_record.h"
#include "game/data/state/table35_record.h"
#include "game/data/state/threshold_block.h"
#include "game/data/state/tutorial_record.h"
#include "game/data/state/wallpaper_record.h"

namespace {

// Reads `rows` through the table's serialiser, writes the table back and
// returns the bytes written; `ok` tells whether both passes held.
template <typename Table>
std::vector<uint8_t> RoundTrip(std::vector<uint8_t> rows, void (*construct)(Table*),
                               bool (*serialize)(CArchive&, Table*), bool* ok) {
  auto table = std::make_unique<Table>();
  construct(table.get());
  CArchive in;
  in.Open(rows.data(), static_cast<uint32_t>(rows.size()), ARCHIVE_MODE_READ);
  *ok = serialize(in, table.get()) && in.GetPosition() == rows.size();
  // The output is exactly as long as the input, so a serialiser that writes more than it reads
  // runs out of room in the second pass.
  std::vector<uint8_t> out(rows.size());
  CArchive back;
  back.Open(out.data(), static_cast<uint32_t>(out.size()), ARCHIVE_MODE_WRITE);
  *ok = *ok && serialize(back, table.get());
  // After a failed read the write-back is skipped and these bytes are still zero, so a caller must
  // look at ok as well as the result.
  return out;
}

// One table's row layout. The table types differ, so each case hides its own type behind a
// captureless lambda and one parameterised test can run them all.
struct RowCase {
  const char* name;
  uint32_t rowBytes;
  uint32_t rows;
  // Flags are kept as single bits, so a byte of 7 would come back as 1. A wrong first column or
  // count here makes the byte comparison fail even when the serialiser is right.
  uint32_t flagFirst;  // flag bytes (0 or 1 on the way back) in each row
  uint32_t flagCount;
  std::vector<uint8_t> (*roundTrip)(std::vector<uint8_t>, bool*);
};

// For a table, rows is its full record count, because the serialiser reads all of them in one
// call; a block that travels as one run of bytes counts as a single row.
const RowCase kRowCases[] = {
    {"GrowthRecord", kGrowthRowBytes, kGrowthRecordCount, 67, 100,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructGrowthTable, SerializeGrowthTable, ok); }},
    {"SkillRecord", kSkillRowBytes, kSkillRecordCount, 9, 8,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructSkillTable, SerializeSkillTable, ok); }},
    {"GrowthCurveBlock", kGrowthCurveRowBytes, kGrowthCurveLevels, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructGrowthCurveBlock, SerializeGrowthCurveBlock, ok); }},
    {"ThresholdBlock", kThresholdRowBytes, 5, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructThresholdBlock, SerializeThresholdBlock, ok); }},
    {"CostumeTable", kCostumeRowBytes, kCostumeModels, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructCostumeTable, SerializeCostumeTable, ok); }},
    {"AnimalRecord", kAnimalRowBytes, kAnimalRecordCount, 28, 8,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructAnimalTable, SerializeAnimalTable, ok); }},
    {"Table9Record", kAnimalRowBytes, kTable9RecordCount, 28, 8,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructTable9Table, SerializeTable9Table, ok); }},
    {"Table35Record", kTable35RowBytes, kTable35RecordCount, 16, 8,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructTable35Table, SerializeTable35Table, ok); }},
    // Byte 0 (value 2) must stay at most 180 to come back unchanged: the
    // pattern below keeps it there.
    {"StageInfoRecord", kStageInfoRowBytes, kStageInfoRecordCount, 34, 32,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructStageInfoTable, SerializeStageInfoTable, ok); }},
    {"WallpaperRecord", kWallpaperRowBytes, kWallpaperRecordCount, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructWallpaperTable, SerializeWallpaperTable, ok); }},
    {"Table30Record", kTable30RowBytes, kTable30RecordCount, 14, 8,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructTable30Table, SerializeTable30Table, ok); }},
    {"StratagemRecord", kStratagemRowBytes, kStratagemRecordCount, 6, 8,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructStratagemTable, SerializeStratagemTable, ok); }},
    {"EquipItemRecord", kEquipItemRowBytes, kEquipItemRecordCount, 7, 8,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructEquipItemTable, SerializeEquipItemTable, ok); }},
    {"BattlePurposeRecord", kBattlePurposeRowBytes, kBattlePurposeRecordCount, 26, 12,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructBattlePurposeTable, SerializeBattlePurposeTable, ok); }},
    {"Table13Record", kTable13RowBytes, kTable13RecordCount, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructTable13Table, SerializeTable13Table, ok); }},
    {"TutorialRecord", kTutorialRowBytes, kTutorialRecordCount, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructTutorialTable, SerializeTutorialTable, ok); }},
    {"RanbuParamBlock", kRanbuParamBytes, 1, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructRanbuParamBlock, SerializeRanbuParamBlock, ok); }},
    {"ExTypeBlock", kExTypeRowBytes, kExTypeEntryCount, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructExTypeBlock, SerializeExTypeBlock, ok); }},
    {"DemoParamBlock", kDemoParamBytes, 1, 0, 0,
     [](std::vector<uint8_t> r, bool* ok) { return RoundTrip(r, ConstructDemoParamBlock, SerializeDemoParamBlock, ok); }},
};

std::vector<uint8_t> RowPattern(const RowCase& c) {
  std::vector<uint8_t> rows(c.rowBytes * c.rows);
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const uint32_t column = i % c.rowBytes;
    if (column >= c.flagFirst && column < c.flagFirst + c.flagCount) {
      // Three zeros, then three ones, over the whole buffer rather than per row, so both flag
      // values turn up.
      rows[i] = static_cast<uint8_t>((i / 3) & 1);
    } else {
      // Values run from 0 to 180: byte 0 is 11, byte 1 is 48 and byte 5 is 196 - 181 = 15. As 181
      // is prime, 181 bytes pass before a value repeats, so fields read in the wrong order do not
      // match by chance.
      rows[i] = static_cast<uint8_t>((i * 37 + 11) % 181);
    }
  }
  return rows;
}

class MasterRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(MasterRowTest, RowsComeBackByteForByte) {
  const RowCase& c = GetParam();
  const std::vector<uint8_t> rows = RowPattern(c);
  // Starts at the opposite of the wanted outcome, here and in the short-data test, so the result
  // has to come from RoundTrip itself.
  bool ok = false;
  EXPECT_EQ(c.roundTrip(rows, &ok), rows);
  EXPECT_TRUE(ok);
}

TEST_P(MasterRowTest, ShortDataAreaFailsWithoutOverrun) {
  const RowCase& c = GetParam();
  std::vector<uint8_t> rows = RowPattern(c);
  // One byte is the smallest possible shortage: it cuts only the last row, and every row before it
  // is still complete.
  rows.resize(rows.size() - 1);
  bool ok = true;
  c.roundTrip(rows, &ok);
  EXPECT_FALSE(ok);
}

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Tables, MasterRowTest, ::testing::ValuesIn(kRowCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------------------ bounded reads
TEST(MasterBoundsTest, GrowthReadersAndLoadCap) {
  auto table = std::make_unique<GrowthTable>();
  ConstructGrowthTable(table.get());
  std::vector<uint8_t> rows(kGrowthRowBytes * kGrowthRecordCount);
  rows[2] = 0xDC;  // cap source 1 of record 0: 1,500
  rows[3] = 0x05;
  CArchive in;
  in.Open(rows.data(), static_cast<uint32_t>(rows.size()), ARCHIVE_MODE_READ);
  ASSERT_TRUE(SerializeGrowthTable(in, table.get()));
  GrowthRecord* r = GetGrowthRecord(table.get(), 0);
  // Bytes DC 05 are 1,500 with the low byte first. The rest of the row is zero, and both the cap
  // source and the live value come out as 1,000: the excess is cut, not refused.
  EXPECT_EQ(GetGrowthLiveField(&r->live, GROWTH_LIVE_VALUE, 0), 1000);
  EXPECT_EQ(GetGrowthField(r, GROWTH_CAP_SOURCE, 0), 1000);
  EXPECT_EQ(GetGrowthRecord(table.get(), 100), nullptr);

  GrowthLiveBlock* live = GetGrowthLiveBlock(r);
  // Written straight into the fields, past the setter, so the limits seen below are the reader's
  // own: 1,200,000 reads as 999,999 and level 120 as 98.
  live->experience = 1200000;
  live->level = 120;
  EXPECT_EQ(GetGrowthLiveField(live, GROWTH_LIVE_EXPERIENCE), 999999);
  EXPECT_EQ(GetGrowthLiveField(live, GROWTH_LIVE_LEVEL), 98);
  // Skill numbers run from 0 to 103, matching the 104 skill records. 104 is refused and the slot
  // keeps its -1, while 103 is the highest number taken.
  SetGrowthLiveField(live, GROWTH_LIVE_SKILL, 104, 1);
  EXPECT_EQ(live->skills[1], -1);
  SetGrowthLiveField(live, GROWTH_LIVE_SKILL, 103, 1);
  EXPECT_EQ(GetGrowthLiveField(live, GROWTH_LIVE_SKILL, 1), 103);
  EXPECT_EQ(GetGrowthLiveField(live, GROWTH_LIVE_PERCENT, 4), 0);
  SetGrowthRelation(r, 99, true);
  SetGrowthRelation(r, 100, true);
  EXPECT_TRUE(TestGrowthRelation(r, 99));
  EXPECT_FALSE(TestGrowthRelation(r, 100));
  // 99 / 32 is word 3 and 99 % 32 is bit 3. Relation 100 would have been bit 4 of the same word,
  // so comparing the whole word also shows that it was not set.
  EXPECT_EQ(r->relationSet[3], 1u << 3);
}

TEST(MasterBoundsTest, CostumeFlags) {
  auto table = std::make_unique<CostumeTable>();
  ConstructCostumeTable(table.get());
  struct Case { int32_t n, k, expected; };
  // The answer in a freshly constructed table depends on both numbers: 120 gives 0 at k 8 but -1
  // at k 9, and 900 changes between k 0 and k 1. A negative n answers -1.
  const Case cases[] = {{900, 0, 0}, {900, 1, -1}, {120, 8, 0}, {120, 9, -1},
                        {100, 64, -1}, {5, 3, -1}, {838, 0, -1}, {-1, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetPartFlag(table.get(), c.n, c.k), c.expected) << c.n << "," << c.k;
  }
  // Turns the -1 that the cases above found for (5, 3) into 0.
  ClearPartFlag(table.get(), 5, 3);
  ClearPartFlag(table.get(), 5, 64);  // ignored
  EXPECT_EQ(GetPartFlag(table.get(), 5, 3), 0);
  EXPECT_EQ(table->modelBytes[5], 0xFF);
  // The stored 0xFF is read as signed and gives -1, whereas index 100 answers 0.
  EXPECT_EQ(GetCostumeModelByte(table.get(), 5), -1);
  EXPECT_EQ(GetCostumeModelByte(table.get(), 100), 0);
}

TEST(MasterBoundsTest, StageValueTwoAndHalfValue) {
  auto table = std::make_unique<StageInfoTable>();
  ConstructStageInfoTable(table.get());
  std::vector<uint8_t> rows(kStageInfoRowBytes * kStageInfoRecordCount);
  // Three neighbouring values show two different limits. The load turns 181 into -1 but stores
  // 180; the field reader then rejects 180 as well, so 179 is the highest value that counts as a
  // valid stage.
  rows[0] = 181;
  rows[kStageInfoRowBytes] = 180;
  rows[kStageInfoRowBytes * 2] = 179;
  rows[kStageInfoRowBytes * 2 + 1] = 13;  // byte 3
  CArchive in;
  in.Open(rows.data(), static_cast<uint32_t>(rows.size()), ARCHIVE_MODE_READ);
  ASSERT_TRUE(SerializeStageInfoTable(in, table.get()));
  EXPECT_EQ(table->records[0].value2, -1);
  EXPECT_EQ(table->records[1].value2, 180);
  EXPECT_EQ(GetStageField(&table->records[1], STAGE_VALUE2), -1);
  EXPECT_TRUE(IsStageValid(&table->records[2]));
  // 13 halved in whole numbers is 6; an index past the last record gives 0 instead of -1.
  EXPECT_EQ(GetStageHalfValue(table.get(), 2), 6);
  EXPECT_EQ(GetStageHalfValue(table.get(), 256), 0);
  ResetStageInfoTable(table.get());
  // Resetting this table also clears the index to -1, unlike the animal table and table 13, whose
  // records keep theirs.
  EXPECT_EQ(GetStageField(&table->records[2], STAGE_INDEX), -1);
}

TEST(MasterBoundsTest, AnimalsAndTradeValues) {
  auto animals = std::make_unique<AnimalTable>();
  ConstructAnimalTable(animals.get());
  AnimalRecord* a3 = GetAnimalRecord(animals.get(), 3);
  AnimalRecord* a7 = GetAnimalRecord(animals.get(), 7);
  a3->stats[0] = 600;
  // The stat was stored without a check, and the reader cuts 600 to 500.
  EXPECT_EQ(GetAnimalField(a3, ANIMAL_STAT, 0), 500);
  // Links are checked on writing: 35 is refused and leaves -1, 34 is the highest accepted.
  SetAnimalField(a3, ANIMAL_LINK, 35, 2);
  EXPECT_EQ(GetAnimalField(a3, ANIMAL_LINK, 2), -1);
  SetAnimalField(a3, ANIMAL_LINK, 34, 2);
  EXPECT_EQ(GetAnimalField(a3, ANIMAL_LINK, 2), 34);
  a7->index = 7;
  a7->state = 5;
  a7->savedState = 9;
  // The first argument is the source. The target takes over the links but keeps its own index,
  // state and saved state, so a copied animal does not take on the source's place in the table.
  CopyAnimalFields(a3, a7);
  EXPECT_EQ(a7->index, 7);
  EXPECT_EQ(a7->state, 5u);
  EXPECT_EQ(a7->savedState, 9u);
  EXPECT_EQ(GetAnimalField(a7, ANIMAL_LINK, 2), 34);
  a7->person = 12;
  // A reset empties the contents, with person back to 0 and links to -1, but the index stays
  // because it tells which record this is.
  ResetAnimalTable(animals.get());
  EXPECT_EQ(a7->index, 7);
  EXPECT_EQ(GetAnimalField(a7, ANIMAL_PERSON), 0);
  EXPECT_EQ(GetAnimalField(a7, ANIMAL_LINK, 0), -1);

  auto stratagems = std::make_unique<StratagemTable>();
  ConstructStratagemTable(stratagems.get());
  stratagems->records[4].word0 = 199;
  EXPECT_EQ(GetTable128AValue(stratagems.get(), 4), 9);
  EXPECT_EQ(GetTable128AValue(stratagems.get(), 128), 0);

  auto items = std::make_unique<EquipItemTable>();
  ConstructEquipItemTable(items.get());
  items->records[5].valueA = 321;
  EXPECT_EQ(GetEquipItemValueAOf(items.get(), 5), 321);
  // Outside the table this reader answers -1 where GetTable128AValue answers 0. The index is
  // unsigned, so a -1 passed by mistake becomes 0xFFFFFFFF and fails the same bound.
  EXPECT_EQ(GetEquipItemValueAOf(items.get(), 128), -1);
  EXPECT_EQ(GetEquipItemValueAOf(items.get(), 0xFFFFFFFFu), -1);
}

TEST(MasterBoundsTest, SkillsThresholdsAndCurve) {
  auto skills = std::make_unique<SkillTable>();
  ConstructSkillTable(skills.get());
  skills->records[0].words[3] = 3000;  // names no officer
  skills->records[1].words[3] = 5;
  skills->records[2].words[3] = 5;
  // Records 1 and 2 both name officer 5; the search runs upwards and the lower index wins.
  EXPECT_EQ(FindSkillOfOfficer(skills.get(), 5), 1);
  // The 3,000 in record 0 counts as no officer, so a search for -1 finds that record instead of
  // failing.
  EXPECT_EQ(FindSkillOfOfficer(skills.get(), -1), 0);
  EXPECT_EQ(FindSkillOfOfficer(skills.get(), 6), -1);
  EXPECT_EQ(GetSkillRecord(skills.get(), 104), nullptr);

  ThresholdBlock block{};
  block.a[0] = -12000;
  EXPECT_EQ(GetThresholdA(&block, 0), -9999);
  // Past the five entries the A reader falls back to its lower limit and the B reader to its upper
  // one, rather than to -1.
  EXPECT_EQ(GetThresholdA(&block, 5), -9999);
  EXPECT_EQ(GetThresholdB(&block, 5), 9999);

  GrowthCurveBlock curve{};
  // The same stored 7 reads as 3 through the rank reader and as 1 through the D reader, so the raw
  // arrays cannot stand in for the readers.
  curve.b[3] = 7;
  curve.d[3] = 7;
  EXPECT_EQ(GetGrowthCurveRank(&curve, 3), 3);
  EXPECT_EQ(GetGrowthCurveD(&curve, 3), 1);
  // The block is all zero, so 999,999 is supplied by the reader and not stored. It equals the
  // highest experience the growth reader returns.
  EXPECT_EQ(GetGrowthCurveThreshold(&curve, 99), 999999u);
}

// Loads `rows` into a table made by `construct`; false when the stream
// failed.
template <typename Table>
bool LoadRows(Table* table, std::vector<uint8_t>& rows, bool (*serialize)(CArchive&, Table*)) {
  // Leaves the table as the caller prepared it, so a test can plant values first and see which of
  // them the load overwrites.
  CArchive in;
  in.Open(rows.data(), static_cast<uint32_t>(rows.size()), ARCHIVE_MODE_READ);
  return serialize(in, table);
}

TEST(MasterBoundsTest, BattlePurposeWordsFlagsAndUntouchedTail) {
  auto table = std::make_unique<BattlePurposeTable>();
  ConstructBattlePurposeTable(table.get());
  BattlePurposeRecord* r0 = GetBattlePurposeRecord(table.get(), 0);
  EXPECT_EQ(GetBattlePurposeWord(r0, 0), -1);
  EXPECT_EQ(GetBattlePurposeWord(r0, 2), -1);
  EXPECT_EQ(GetBattlePurposeWord(r0, 1), 0);
  EXPECT_EQ(GetBattlePurposeRecord(table.get(), 100), nullptr);
  EXPECT_EQ(GetBattlePurposeRecord(table.get(), -1), nullptr);

  // Planted before the load to show that the extra bytes are no part of the row.
  SetBattlePurposeExtra(r0, 7, 0xAB);
  // A row is thirteen 16-bit words with the low byte first, then twelve flag bytes: word n starts
  // at byte 2n and flag n is byte 26 + n.
  std::vector<uint8_t> rows(kBattlePurposeRowBytes * kBattlePurposeRecordCount);
  rows[2 * 2] = 0xFE;  // word 2: -2 read signed
  rows[2 * 2 + 1] = 0xFF;
  rows[2 * 7] = 0xFF;  // word 7: 65,535 read unsigned
  rows[2 * 7 + 1] = 0xFF;
  rows[2 * 8] = 0x10;  // word 8: 0x8010 read unsigned
  rows[2 * 8 + 1] = 0x80;
  rows[2 * 9 + 1] = 0x80;  // word 9: -32,768 read signed
  rows[2] = 4;             // word 1
  rows[26 + 11] = 1;       // flag 11
  ASSERT_TRUE(LoadRows(table.get(), rows, SerializeBattlePurposeTable));

  struct Case { int32_t word, expected; };
  // Words 7 and 8 are unsigned, so 0x8010 stays positive, while the same high byte in word 9 gives
  // -32,768. Word 12 is the last one; 13 and -1 are out of range and answer -1, which a signed
  // word can also hold.
  const Case cases[] = {{0, 0}, {1, 4}, {2, -2}, {7, 65535}, {8, 0x8010}, {9, -32768},
                        {12, 0}, {13, -1}, {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetBattlePurposeWord(r0, c.word), c.expected) << c.word;
  EXPECT_FALSE(IsBattlePurposeWord1Zero(r0));
  EXPECT_TRUE(IsBattlePurposeWord1Zero(GetBattlePurposeRecord(table.get(), 1)));
  EXPECT_FALSE(IsBattlePurposeWord1Zero(nullptr));
  EXPECT_TRUE(TestBattlePurposeFlag(r0, 11));
  EXPECT_FALSE(TestBattlePurposeFlag(r0, 12));
  SetBattlePurposeFlag(r0, 12, true);  // outside the twelve bits: ignored
  EXPECT_EQ(r0->extra[0], 0);
  EXPECT_EQ(GetBattlePurposeExtra(r0, 7), 0xAB);  // the load leaves the tail alone
  EXPECT_EQ(GetBattlePurposeExtra(r0, 8), -1);

  SetBattlePurposeWord(r0, 7, 70000);  // does not fit: ignored
  EXPECT_EQ(GetBattlePurposeWord(r0, 7), 65535);
  // Below the lowest signed 16-bit value, so it is refused. Cut to 16 bits it would have been
  // stored as 25,536, and the 70,000 above as 4,464.
  SetBattlePurposeWord(r0, 2, -40000);
  EXPECT_EQ(GetBattlePurposeWord(r0, 2), -2);
  ResetBattlePurposeTable(table.get());
  EXPECT_EQ(GetBattlePurposeWord(r0, 2), -1);
  EXPECT_FALSE(TestBattlePurposeFlag(r0, 11));
}

TEST(MasterBoundsTest, Table13IndexSurvivesStateCopies) {
  auto table = std::make_unique<Table13Table>();
  ConstructTable13Table(table.get());
  Table13Record* r5 = GetTable13Record(table.get(), 5);
  // Until a load has numbered the records the index is -1, even though the record was fetched by
  // its position.
  EXPECT_EQ(GetTable13Field(r5, TABLE13_INDEX), -1);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_STATE), 0xFF);
  EXPECT_EQ(GetTable13Record(table.get(), 13), nullptr);

  std::vector<uint8_t> rows(kTable13RowBytes * kTable13RecordCount);
  rows[kTable13RowBytes * 5 + 16] = 7;     // word 8
  rows[kTable13RowBytes * 5 + 18] = 0xFF;  // word 9: -1
  rows[kTable13RowBytes * 5 + 19] = 0xFF;
  ASSERT_TRUE(LoadRows(table.get(), rows, SerializeTable13Table));
  // No byte of the row holds a 5; the load takes the index from the record's position in the
  // table.
  EXPECT_EQ(GetTable13Field(r5, TABLE13_INDEX), 5);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_WORD, 8), 7);
  // The pair is a second view of words 8 and 9, so its elements 0 and 1 are the 7 and -1 stored
  // there, and element 2 is out of range.
  EXPECT_EQ(GetTable13Field(r5, TABLE13_PAIR, 0), 7);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_PAIR, 1), -1);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_PAIR, 2), -1);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_WORD, 10), -1);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_STATE), 0xFF);  // not part of the row

  SetTable13Field(r5, TABLE13_INDEX, 13);  // ignored
  EXPECT_EQ(GetTable13Field(r5, TABLE13_INDEX), 5);
  SetTable13Field(r5, TABLE13_STATE, 3);
  // Keeps the 3 in a separate saved copy. Neither the later write of 9 nor the reset touches that
  // copy, which is why the revert at the end finds 3 again.
  SaveTable13TableState(table.get());
  SetTable13Field(r5, TABLE13_STATE, 9);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_INDEX), 5);
  ResetTable13Table(table.get());
  EXPECT_EQ(GetTable13Field(r5, TABLE13_STATE), 0xFF);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_WORD, 8), 0);
  RevertTable13TableState(table.get());
  EXPECT_EQ(GetTable13Field(r5, TABLE13_STATE), 3);
  EXPECT_EQ(GetTable13Field(r5, TABLE13_INDEX), 5);
  SaveRecordState<Table13Record>(nullptr);  // nothing for a null record
}

TEST(MasterBoundsTest, TutorialByteThree) {
  auto table = std::make_unique<TutorialTable>();
  ConstructTutorialTable(table.get());
  TutorialRecord* r = GetTutorialRecord(table.get(), 255);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(GetTutorialRecord(table.get(), 256), nullptr);
  struct Case { int32_t stored, expected; };
  // This reader takes byte 3 only from 0 to 49 and gives -1 for the rest, while the plain byte
  // reader returns whatever is stored.
  const Case cases[] = {{0, 0}, {49, 49}, {50, -1}, {0xFF, -1}};
  for (const Case& c : cases) {
    r->bytes[3] = static_cast<uint8_t>(c.stored);
    EXPECT_EQ(GetTutorialField(r, TUTORIAL_BYTE3), c.expected) << c.stored;
    EXPECT_EQ(GetTutorialField(r, TUTORIAL_BYTE, 3), c.stored);
  }
  SetTutorialField(r, TUTORIAL_BYTE3, 50);  // ignored
  // The last case left 0xFF in byte 3, and the refused 50 has to leave it there.
  EXPECT_EQ(r->bytes[3], 0xFF);
  SetTutorialField(r, TUTORIAL_BYTE, 200, 5);
  EXPECT_EQ(GetTutorialField(r, TUTORIAL_BYTE, 5), 200);
  EXPECT_EQ(GetTutorialField(r, TUTORIAL_BYTE, 6), -1);
}

TEST(MasterBoundsTest, ExTypeKindsAndBounds) {
  auto block = std::make_unique<ExTypeBlock>();
  ConstructExTypeBlock(block.get());
  struct Case { int32_t a, c, kind; };
  // A outside 0 to 124 gives kind 0 whatever C is. With A in range, C outside 0 to 5 gives kind 1,
  // and both in range give kind 2. Entry 139 is the last of the 140.
  const Case cases[] = {{125, 0, 0}, {-1, 0, 0}, {3, 6, 1}, {3, -1, 1},
                        {3, 5, 2},   {0, 0, 2},  {124, 5, 2}};
  for (const Case& c : cases) {
    SetExTypeField(block.get(), EX_TYPE_A, 139, c.a);
    SetExTypeField(block.get(), EX_TYPE_C, 139, c.c);
    EXPECT_EQ(GetExTypeKind(block.get(), 139), c.kind) << c.a << "," << c.c;
  }
  EXPECT_EQ(GetExTypeKind(block.get(), 140), 0);
  EXPECT_EQ(GetExTypeKind(block.get(), -1), 0);
  EXPECT_EQ(GetExTypeKind(nullptr, 0), 0);
  block->b[139] = -5;
  // B has no value range, so -5 comes back as stored; the -1 below means only that the index is
  // out of bounds.
  EXPECT_EQ(GetExTypeField(block.get(), EX_TYPE_B, 139), -5);
  EXPECT_EQ(GetExTypeField(block.get(), EX_TYPE_B, 140), -1);
  EXPECT_EQ(GetExTypeField(block.get(), EX_TYPE_A, -1), -1);

  // Rows are A[n], B[n], C[n]; a cut-off stream keeps the whole rows read
  // before it and leaves the rest as they were.
  std::vector<uint8_t> rows(kExTypeRowBytes * 3 + 2, 0);
  rows[0] = 10;
  rows[1] = 20;
  rows[2] = 30;
  rows[9] = 40;  // row 3 is cut after two bytes
  ConstructExTypeBlock(block.get());
  // The stream still holds A and B of row 3 but not C. This 77 must survive instead of becoming
  // 40, because a row is stored only once all three of its bytes have been read.
  block->a[3] = 77;
  EXPECT_FALSE(LoadRows(block.get(), rows, SerializeExTypeBlock));
  EXPECT_EQ(block->a[0], 10);
  EXPECT_EQ(block->b[0], 20);
  EXPECT_EQ(block->c[0], 30);
  EXPECT_EQ(block->a[3], 77);
  ResetExTypeBlock(block.get());
  EXPECT_EQ(block->a[0], 0);
}

TEST(MasterBoundsTest, ParamBlockReaders) {
  auto ranbu = std::make_unique<RanbuParamBlock>();
  ConstructRanbuParamBlock(ranbu.get());
  ranbu->bytes[467] = 0xFF;
  // Bytes are read unsigned, so a stored 0xFF gives 255 and cannot be confused with the -1 for a
  // bad index or a null block.
  EXPECT_EQ(GetRanbuParamByte(ranbu.get(), 467), 255);
  EXPECT_EQ(GetRanbuParamByte(ranbu.get(), 468), -1);
  EXPECT_EQ(GetRanbuParamByte(nullptr, 0), -1);
  SetRanbuParamByte(ranbu.get(), 0, 256);  // ignored
  EXPECT_EQ(GetRanbuParamByte(ranbu.get(), 0), 0);

  auto demo = std::make_unique<DemoParamBlock>();
  ConstructDemoParamBlock(demo.get());
  demo->bytes[2] = 0x34;
  demo->bytes[3] = 0x12;
  demo->bytes[79] = 0x80;
  // Word n is made of bytes 2n and 2n + 1, low byte first, so 34 12 gives 0x1234. Words are
  // unsigned too: the last one, 39, reads 0x8000 and not a negative number.
  EXPECT_EQ(GetDemoParamWord(demo.get(), 1), 0x1234);
  EXPECT_EQ(GetDemoParamWord(demo.get(), 39), 0x8000);
  EXPECT_EQ(GetDemoParamWord(demo.get(), 40), -1);
  SetDemoParamWord(demo.get(), 0, 0xBEEF);
  EXPECT_EQ(demo->bytes[0], 0xEF);
  EXPECT_EQ(demo->bytes[1], 0xBE);
}

// The parameter blocks travel byte by byte: the swapped modes must not
// turn them around, and a short stream leaves them as they were.
struct BlockCase {
  const char* name;
  uint32_t bytes;
  std::vector<uint8_t> (*write)(int32_t mode, const std::vector<uint8_t>& source);
  bool (*shortLoadKeeps)();
};

template <typename Block>
std::vector<uint8_t> WriteBlock(int32_t mode, const std::vector<uint8_t>& source,
                                bool (*serialize)(CArchive&, Block*)) {
  auto block = std::make_unique<Block>();
  // Copies sizeof(Block) bytes, so source must be at least that long and Block must be plain data
  // that may be filled bytewise.
  std::memcpy(block.get(), source.data(), sizeof(Block));
  std::vector<uint8_t> out(sizeof(Block));
  CArchive ar;
  ar.Open(out.data(), static_cast<uint32_t>(out.size()), mode);
  EXPECT_TRUE(serialize(ar, block.get()));
  return out;
}

template <typename Block>
bool ShortLoadKeeps(bool (*serialize)(CArchive&, Block*)) {
  auto block = std::make_unique<Block>();
  // The fill differs from the 0x11 in the stream, so even a single byte stored before the load
  // fails is noticed.
  std::memset(block.get(), 0x5A, sizeof(Block));
  std::vector<uint8_t> rows(sizeof(Block) - 1, 0x11);
  CArchive in;
  in.Open(rows.data(), static_cast<uint32_t>(rows.size()), ARCHIVE_MODE_READ_SWAPPED);
  // A load that reports success on too little data counts as a failure too, not only one that
  // changes the block.
  if (serialize(in, block.get())) return false;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(block.get());
  for (size_t i = 0; i < sizeof(Block); ++i) {
    if (bytes[i] != 0x5A) return false;
  }
  return true;
}

const BlockCase kBlockCases[] = {
    {"RanbuParamBlock", kRanbuParamBytes,
     [](int32_t m, const std::vector<uint8_t>& s) { return WriteBlock(m, s, SerializeRanbuParamBlock); },
     [] { return ShortLoadKeeps(SerializeRanbuParamBlock); }},
    {"DemoParamBlock", kDemoParamBytes,
     [](int32_t m, const std::vector<uint8_t>& s) { return WriteBlock(m, s, SerializeDemoParamBlock); },
     [] { return ShortLoadKeeps(SerializeDemoParamBlock); }},
};

class ParamBlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(ParamBlockTest, SwappedModesKeepByteOrder) {
  const BlockCase& c = GetParam();
  std::vector<uint8_t> source(c.bytes);
  // Neighbouring bytes differ by 7 (1, 8, 15 and so on), so a swapped pair could not look
  // unchanged.
  for (uint32_t i = 0; i < c.bytes; ++i) source[i] = static_cast<uint8_t>(i * 7 + 1);
  EXPECT_EQ(c.write(ARCHIVE_MODE_WRITE_SWAPPED, source), source);
  EXPECT_EQ(c.write(ARCHIVE_MODE_WRITE, source), source);
}

TEST_P(ParamBlockTest, ShortStreamLeavesBlockAlone) { EXPECT_TRUE(GetParam().shortLoadKeeps()); }

INSTANTIATE_TEST_SUITE_P(Blocks, ParamBlockTest, ::testing::ValuesIn(kBlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------- tables on the program heap
class MasterTableOpsTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 64 * 1024;
  // The program heap is shared by the whole program. Setting it up again over the same arena gives
  // each test an empty heap, which is sound only when no table of an earlier test is still in use.
  void SetUp() override { ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes)); }
  void TearDown() override {
    // Runs even when a test stopped at a failed assertion, so no table pointer outlives the
    // arena's next set-up. Each release must accept a table that is already gone, since the first
    // test has released them all itself.
    for (const GameStateTableOps* ops : kOps) ops->release();
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  static constexpr const GameStateTableOps* kOps[] = {
      &kBattlePurposeTableOps, &kTable13TableOps,   &kTutorialTableOps,
      &kRanbuParamBlockOps,    &kExTypeBlockOps,    &kDemoParamBlockOps};
};

TEST_F(MasterTableOpsTest, AllocateResetAndRelease) {
  for (const GameStateTableOps* ops : kOps) ASSERT_TRUE(ops->allocate()) << ops->name;
  Table13Table* table13 = GetTable13Table();
  ASSERT_NE(table13, nullptr);
  // A second allocation succeeds without making a new table, so pointers handed out earlier stay
  // valid.
  EXPECT_TRUE(kTable13TableOps.allocate());
  EXPECT_EQ(GetTable13Table(), table13);
  // Allocation also constructs: the last records already hold their starting values, with no load
  // in between.
  EXPECT_EQ(GetBattlePurposeWord(GetBattlePurposeRecord(GetBattlePurposeTable(), 99), 0), -1);
  EXPECT_EQ(GetTable13Field(GetTable13Record(table13, 12), TABLE13_STATE), 0xFF);

  // Set by hand because no load runs here to number the records.
  table13->records[2].index = 2;
  table13->records[2].words[0] = 11;
  table13->records[2].state = 4;
  GetRanbuParamBlock()->bytes[5] = 6;
  GetExTypeBlock()->c[5] = 6;
  GetTutorialTable()->records[5].bytes[5] = 6;
  GetDemoParamBlock()->bytes[5] = 6;
  // Must come before the resets, which put the live state back to 0xFF; the revert can only bring
  // back what was saved here.
  kTable13TableOps.saveState();
  for (const GameStateTableOps* ops : kOps) ops->reset();
  EXPECT_EQ(table13->records[2].words[0], 0);
  EXPECT_EQ(table13->records[2].state, 0xFF);
  EXPECT_EQ(table13->records[2].index, 2);
  EXPECT_EQ(GetRanbuParamBlock()->bytes[5], 0);
  EXPECT_EQ(GetExTypeBlock()->c[5], 0);
  EXPECT_EQ(GetTutorialTable()->records[5].bytes[5], 0);
  EXPECT_EQ(GetDemoParamBlock()->bytes[5], 6);  // a new game keeps the demo parameters
  kTable13TableOps.revertState();
  EXPECT_EQ(table13->records[2].state, 4);
  // A table without saved state leaves this entry null, so code that walks the tables must test it
  // before calling.
  EXPECT_EQ(kBattlePurposeTableOps.saveState, nullptr);

  for (const GameStateTableOps* ops : kOps) ops->release();
  EXPECT_EQ(GetTable13Table(), nullptr);
  EXPECT_EQ(GetDemoParamBlock(), nullptr);
  // The getter now hands on a null table, and the record lookup answers null for it instead of
  // reading through it.
  EXPECT_EQ(GetTable13Record(GetTable13Table(), 0), nullptr);
  for (const GameStateTableOps* ops : kOps) ops->reset();  // nothing to reset: no crash
  kTable13TableOps.saveState();
}

TEST_F(MasterTableOpsTest, NoRoomLeavesThePointerNull) {
  // Replaces the arena from SetUp with one too small: a hundred records of thirteen 16-bit words
  // need at least 2,600 bytes. Nothing has been allocated yet, so no table is lost.
  ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), 1024));
  EXPECT_FALSE(kBattlePurposeTableOps.allocate());
  EXPECT_EQ(GetBattlePurposeTable(), nullptr);
}

}  // namespace
