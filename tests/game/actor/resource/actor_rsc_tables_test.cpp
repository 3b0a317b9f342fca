// Sections: placing the files, lookups.

#include "game/actor/resource/actor_rsc_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

class RscTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tables_ = std::make_unique<ActorRscTables>();
    // The cleared state is not all zeros: the voice and weapon substitute tables start as 0xFF and
    // read as -1, while the item pairs start as 0. Tests rely on both.
    ClearActorRscTables(tables_.get());
  }
  // Little-endian 16-bit values as a file image.
  static std::vector<uint8_t> RscTablesImage(uint32_t bytes, uint8_t fill) { return std::vector<uint8_t>(bytes, fill); }
  // The index counts 16-bit values from the table's start, not bytes. The value goes straight into
  // the table, so the size checks and costume fallback of PlaceActorRscTableFile do not run.
  void PutI16(int32_t table, int32_t index, int16_t value) {
    std::memcpy(tables_->bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  std::unique_ptr<ActorRscTables> tables_;
};

// ------------------------------------------------------- placing the files

TEST_F(RscTablesTest, EachFileLandsAtItsTablesOffset) {
  struct Case {
    int32_t fileId;
    int32_t table;
    uint32_t bytes;
    int32_t firstIndex;  // the file's first value within its table
  };
  // Four files share table 12, each starting where the one before ends: 4080 bytes are 2040
  // values, 500 bytes more reach 2290, and 1872 more reach 3226. A wrong size or offset in one
  // would let it overwrite its neighbour.
  const Case cases[] = {
      {23059, 0, 169960, 0}, {23060, 1, 391012, 0},  {23061, 2, 64196, 0}, {23062, 3, 4200, 0},
      {23063, 4, 79104, 0},  {23064, 5, 1600, 0},    {23065, 6, 7200, 0},  {23066, 7, 374400, 0},
      {23067, 8, 448, 0},    {23068, 9, 48, 0},      {23069, 10, 140, 0},  {23070, 11, 1500, 0},
      {23054, 12, 4080, 0},  {23055, 12, 500, 2040}, {23056, 12, 1872, 2290}, {23057, 12, 280, 3226},
      {23079, 13, 288, 0},   {23058, 14, 4302, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileId);
    // The first value is made 0x1234, stored low byte first, and the rest 0x1111, so one read at
    // each end checks both the offset and the length. File 23055, for example, is read at values
    // 2040 and 2289.
    std::vector<uint8_t> image = RscTablesImage(c.bytes, 0x11);
    image[0] = 0x34;
    image[1] = 0x12;
    ASSERT_TRUE(PlaceActorRscTableFile(tables_.get(), c.fileId, image.data(), static_cast<uint32_t>(image.size())));
    EXPECT_EQ(ReadActorRscTableValue(tables_.get(), c.table, c.firstIndex), 0x1234);
    EXPECT_EQ(ReadActorRscTableValue(tables_.get(), c.table, c.firstIndex + static_cast<int32_t>(c.bytes / 2) - 1),
              0x1111);
  }
  uint8_t byte = 0;
  EXPECT_FALSE(PlaceActorRscTableFile(tables_.get(), 23071, &byte, 1));
  EXPECT_FALSE(PlaceActorRscTableFile(tables_.get(), 23059, nullptr, 0));
}

TEST_F(RscTablesTest, ShortFilesKeepTheirTablesEmptyRowsOrAreRefused) {
  // 42 bytes are exactly one substitute row of 21 values, so value 20 comes from the file and
  // value 21, the next row's weapon id, keeps -1.
  std::vector<uint8_t> image = RscTablesImage(42, 0x00);
  ASSERT_TRUE(PlaceActorRscTableFile(tables_.get(), 23062, image.data(), 42));
  EXPECT_EQ(ReadActorRscTableValue(tables_.get(), WeaponPartSubstTable, 20), 0);
  EXPECT_EQ(ReadActorRscTableValue(tables_.get(), WeaponPartSubstTable, 21), -1);
  ASSERT_TRUE(PlaceActorRscTableFile(tables_.get(), 23058, image.data(), 18));
  EXPECT_EQ(GetVoiceRscValue(tables_.get(), 0, 8), 0);
  EXPECT_EQ(GetVoiceRscValue(tables_.get(), 1, 0), -1);
  // Longer images are cut at the table's end.
  std::vector<uint8_t> longer = RscTablesImage(5000, 0x22);
  ASSERT_TRUE(PlaceActorRscTableFile(tables_.get(), 23058, longer.data(), 5000));
  EXPECT_EQ(GetVoiceRscValue(tables_.get(), 238, 8), 0x2222);
  // A short image of a fixed-size file is refused and changes nothing.
  EXPECT_FALSE(PlaceActorRscTableFile(tables_.get(), 23068, longer.data(), 46));
  EXPECT_EQ(ReadActorRscTableValue(tables_.get(), ItemRscPairTable, 0), 0);
}

TEST_F(RscTablesTest, EmptyHighCostumesOfTheFirstRowsTakeCostumeZerosPair) {
  std::vector<uint8_t> image = RscTablesImage(391012, 0xFF);
  auto put = [&](int32_t row, int32_t column, uint16_t value) {
    std::memcpy(image.data() + 2 * (row * kAppearanceRowValues + column), &value, 2);
  };
  put(0, 3, 120);   // costume 0
  put(0, 4, 7);     // costume 1 stays empty below 16? it holds 7
  put(81, 3, 300);
  put(81, 3 + 20, 301);  // a filled high costume is kept
  put(82, 3, 400);       // rows from 82 on are not filled
  ASSERT_TRUE(PlaceActorRscTableFile(tables_.get(), 23060, image.data(), 391012));
  // The fallback begins at costume 16, and costume 0 sits in column 3. Costumes 20 and 63 of row 0
  // were empty and take 120, while costume 15 stays empty. Row 81 keeps its own 301 at costume 20
  // and gets 300 at costume 21.
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 0, 3 + 20), 120);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 0, 3 + 63), 120);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 0, 3 + 15), 0xFFFF);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 0, 0), 0xFFFF);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 81, 3 + 20), 301);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 81, 3 + 21), 300);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 82, 3 + 20), 0xFFFF);
  // Past the last row the answer is -1, which no stored value can give, since cells are read
  // unsigned and an empty one is 0xFFFF.
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 2918, 0), -1);
}

// The resident loads read the costume-0 pair of the last appearance row,
// 2,917: it lies at the end of file 23,060's image and is not touched by
// the costume fallback of the first rows.
TEST_F(RscTablesTest, TheLastRowsResidentCellIsReadFromTheEndOfTheImage) {
  std::vector<uint8_t> image = RscTablesImage(391012, 0xFF);
  const uint16_t pair = 42489;
  std::memcpy(image.data() + 2 * (2917 * kAppearanceRowValues + 3), &pair, 2);
  const uint16_t last = 1234;
  std::memcpy(image.data() + image.size() - 2, &last, 2);  // row 2,917, value 66
  // 43000 does not fit a signed 16-bit value. PutI16 stores it as the bit pattern of -22536, and
  // the lookup has to read it unsigned to return 43000; an empty half, 0xFFFF, still comes back as
  // -1, as the pair test further down shows.
  PutI16(RscPairTable, 2 * pair, 21000);
  PutI16(RscPairTable, 2 * pair + 1, 43000);
  ASSERT_TRUE(PlaceActorRscTableFile(tables_.get(), 23060, image.data(), 391012));
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 2917, 3), pair);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 2917, 66), last);
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 2917, 3 + 16), 0xFFFF);  // no fallback this far down
  EXPECT_EQ(ReadAppearanceValue(tables_.get(), 2917, 67), -1);
  int32_t model = -1;
  int32_t texture = -1;
  ASSERT_TRUE(ResolveRscPair(tables_.get(), ReadAppearanceValue(tables_.get(), 2917, 3), &model, &texture));
  EXPECT_EQ(model, 21000);
  EXPECT_EQ(texture, 43000);
}

// ---------------------------------------------------------------- lookups

TEST_F(RscTablesTest, WeaponPartSubstitutesTakeTheFirstMatchingPair) {
  // A row is the weapon id, four kind-0 pairs in values 1 to 8, four kind-1 pairs in 9 to 16 and
  // two kind-2 pairs in 17 to 20. Each pair is a key followed by its replacement.
  const int16_t rows[3][21] = {
      {10, 5, 50, 5, 51, -1, -1, -1, -1, 9, 90, -1, -1, -1, -1, -1, -1, 7, 70, -1, -1},
      {11, 6, 60, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 8, 80, 0, 0},
      {10, 6, 61, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0, 7, 71, 0, 0},
  };
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t v = 0; v < 21; ++v) PutI16(WeaponPartSubstTable, r * 21 + v, rows[r][v]);
  }
  EXPECT_EQ(FindWeaponPartSubstitute(tables_.get(), 5, 10), 50);   // listed twice: the first
  EXPECT_EQ(FindWeaponPartSubstitute(tables_.get(), 6, 10), 61);   // found in a later row
  EXPECT_EQ(FindWeaponPartSubstitute(tables_.get(), 9, 10), 9);    // kind 1 is not searched
  EXPECT_EQ(FindWeaponPartSubstitute(tables_.get(), 5, 4944), 5);
  EXPECT_EQ(FindWeaponPartSubstituteKind2(tables_.get(), 7, 10), 70);
  EXPECT_EQ(FindWeaponPartSubstituteKind2(tables_.get(), 8, 11), 80);
  // Value 21 is the weapon id of row 1. The walk stops there and no longer reaches the pair 6, 61
  // in row 2, so part 6 comes back unchanged.
  PutI16(WeaponPartSubstTable, 21, -1);  // a negative weapon id ends the walk
  EXPECT_EQ(FindWeaponPartSubstitute(tables_.get(), 6, 10), 6);
}

// The hit sounds are the rows' four kind-1 pairs (words 9..16): the first
// pair of the weapon's rows, in row order, whose key is the sound.
TEST_F(RscTablesTest, WeaponHitSoundsTakeTheFirstMatchingKind1Pair) {
  const int16_t rows[3][21] = {
      {10, 5, 50, -1, -1, -1, -1, -1, -1, 100, 101, 102, 103, 100, 104, 300, 301, 7, 70, -1, -1},
      {11, 100, 1, -1, -1, -1, -1, -1, -1, 100, 110, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0},
      {10, -1, -1, -1, -1, -1, -1, -1, -1, 200, 201, -1, -1, -1, -1, 105, 106, 0, 0, 0, 0},
  };
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t v = 0; v < 21; ++v) PutI16(WeaponPartSubstTable, r * 21 + v, rows[r][v]);
  }
  PutI16(WeaponPartSubstTable, 3 * 21, -1);  // the walk ends after row 2
  struct Case {
    const char* name;
    int32_t sound;
    int32_t weapon;
    int32_t expected;
  };
  // A miss returns the sound that was asked for, so callers need no separate check. Sound 105 has
  // a pair only in the later row of weapon 10, so it stays 105 for weapon 11.
  const Case kCases[] = {
      {"the first pair with the key", 100, 10, 101},
      {"the last of the four pairs", 300, 10, 301},
      {"a later row of the same weapon", 200, 10, 201},
      {"another weapon's row", 100, 11, 110},
      {"kind-0 pairs are not hit sounds", 5, 10, 5},
      {"kind-2 pairs are not hit sounds", 7, 10, 7},
      {"no pair keeps the sound", 105, 11, 105},
      {"a weapon without rows", 100, 12, 100},
      {"a weapon id past 4,943", 100, 4944, 100},
      {"a negative weapon id", 100, -1, 100},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(FindWeaponHitSound(tables_.get(), c.sound, c.weapon), c.expected) << c.name;
  }
  EXPECT_EQ(FindWeaponHitSound(nullptr, 100, 10), 100) << "no tables";
}

// Only part 3,593 follows the weapon's variant; an empty cell stays empty.
TEST_F(RscTablesTest, TheVariantPartsPairFollowsTheWeaponVariant) {
  PutI16(WeaponPartPairTable, 3593, 400);
  PutI16(WeaponPartPairTable, 3592, 300);
  PutI16(WeaponPartPairTable, 3594, -1);
  EXPECT_EQ(GetWeaponPartPairWithVariant(tables_.get(), 3593, 2), 402);
  EXPECT_EQ(GetWeaponPartPairWithVariant(tables_.get(), 3592, 2), 300);
  EXPECT_EQ(GetWeaponPartPairWithVariant(tables_.get(), 3594, 2), -1);
  // Emptiness has to be tested before the variant is added: -1 + 2 would give 1, which looks like
  // a real pair.
  PutI16(WeaponPartPairTable, 3593, -1);
  EXPECT_EQ(GetWeaponPartPairWithVariant(tables_.get(), 3593, 2), -1);
}

TEST_F(RscTablesTest, PairsTrainingMotionsAndRandomParts) {
  PutI16(RscPairTable, 2 * 42489, 21246);
  PutI16(RscPairTable, 2 * 42489 + 1, -1);
  int32_t model = 0;
  int32_t texture = 0;
  // 42489 is the last pair of the table. A pair with only one half filled still resolves, so the
  // caller has to check each id for -1.
  ASSERT_TRUE(ResolveRscPair(tables_.get(), 42489, &model, &texture));
  EXPECT_EQ(model, 21246);
  EXPECT_EQ(texture, -1);
  EXPECT_FALSE(ResolveRscPair(tables_.get(), 42490, &model, &texture));
  EXPECT_FALSE(ResolveRscPair(tables_.get(), -1, &model, &texture));

  // 3570 is a byte position, 1785 values into the table. Id 99 is handled apart: with 5 as the
  // last argument it reads value 385 from there, while id 150 reads value 150.
  PutI16(CharaMotionIdTable, 3570 / 2 + 385, 901);
  PutI16(CharaMotionIdTable, 3570 / 2 + 150, 902);
  EXPECT_EQ(GetTrainingMotionId(tables_.get(), 99, 5), 901);
  EXPECT_EQ(GetTrainingMotionId(tables_.get(), 150, 5), 902);
  EXPECT_EQ(GetTrainingMotionId(tables_.get(), 5000, 0), -1);

  int32_t first = 0;
  int32_t second = 0;
  ASSERT_TRUE(GetRandomParts(tables_.get(), 11, 5, &first, &second));
  // Success means only that the cell exists; the caller still has to compare the parts with
  // 0xFFFF.
  EXPECT_EQ(first, 0xFFFF);  // cleared to 0xFF: no part
  EXPECT_FALSE(GetRandomParts(tables_.get(), 12, 0, &first, &second));
}

}  // namespace
