// Sections: categories, side tests and record tests, motion lookups.

#include "game/actor/resource/chara_rsc_category.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/actor/resource/chara_motion_ids.h"
#include "game/actor/resource/chara_rsc_loader.h"
#include "game/data/state/game_state_root.h"
#include "tests/game/actor/resource/rsc_info_fixture.h"

namespace {

// Ids on each side of the create-kind tests.
constexpr uint16_t kSide1Model = 100;
constexpr uint16_t kSide0Model = 176;
constexpr uint16_t kSide1Texture = 100;
constexpr uint16_t kSide0Texture = 250;
// The motion lookup takes signed ids, while the model and texture ids above are unsigned table
// values; PutMotion does the cast when it stores one.
constexpr int16_t kSide1Motion = 10;
constexpr int16_t kSide0Motion = 415;

// Works on the shared resource set's raw tables, not on copies. A test builds a chain of cells
// (appearance row to pair to model and texture, or weapon to part to pair), and any link it leaves
// out stays 0xFFFF, which the lookups treat as no resource.
class CharaCategoryTest : public RscInfoTest {
 protected:
  void SetUp() override {
    RscInfoTest::SetUp();
    // Every table cell empty, so only what a test writes names a resource.
    std::memset(GetActorRscSet()->tables.bytes, 0xFF, kActorRscTableBlockBytes);
  }
  // The layout's offset is in bytes and the index counts 16-bit cells, hence 2 * index. The index
  // is not checked, so callers must keep it inside the table or the write lands in another one.
  static void PutTable(int32_t table, int32_t index, uint16_t value) {
    std::memcpy(GetActorRscSet()->tables.bytes + GetActorRscTableLayout(table).offset + 2 * index, &value, 2);
  }
  // Pair p fills cells 2p and 2p + 1, model first: pair 8000 is cells 16000 and 16001.
  static void PutPair(int32_t pair, uint16_t model, uint16_t texture) {
    PutTable(RscPairTable, 2 * pair, model);
    PutTable(RscPairTable, 2 * pair + 1, texture);
  }
  // The costume cells of a row start after its first three values, so costume 0 of row r is cell r
  // * kAppearanceRowValues + 3. The cell holds a pair number, which PutPair fills separately.
  static void PutAppearance(int32_t row, int32_t costume, uint16_t pair) {
    PutTable(AppearanceRscTable, row * kAppearanceRowValues + 3 + costume, pair);
  }
  // The cell is a flat index: motion-type rows are 255 cells long, so type 120 of row 6 is 6 * 255
  // + 120 = 1650.
  static void PutMotion(int32_t cell, int16_t motion) {
    PutTable(CharaMotionIdTable, cell, static_cast<uint16_t>(motion));
  }
  // A character taken whole from appearance row `row`, costume 0 on the
  // given side.
  static CharacterRecord* RowChara(int32_t id, int16_t row, bool side1) {
    CharacterRecord* r = Row(id);
    r->kind = row;
    r->typeCode = -1;
    // The record already carries the row as its kind, so rows outside the table can still be
    // tested; only the table writes, which would miss the table, are skipped.
    if (row < 0 || row >= kAppearanceRowCount) return r;
    // Each row gets its own pair, so characters on different rows keep their own sides. Pairs
    // written by hand must not collide: 8000, 9100 and 9101 belong to rows 1000, 2100 and 2101.
    PutPair(7000 + row, side1 ? kSide1Model : kSide0Model, side1 ? kSide1Texture : kSide0Texture);
    PutAppearance(row, 0, static_cast<uint16_t>(7000 + row));
    return r;
  }
};

// -------------------------------------------------------------- categories

TEST_F(CharaCategoryTest, FixedIdsDecideBeforeTheRecord) {
  for (int32_t id : {2308, 2309, 2048, 2049, 2300, 2305, 2306}) {
    CharacterRecord* r = EditRow(id, 3);  // an edit officer on an arms row
    // Every id gets the same kind of record, so the differing answers below can only come from the
    // id itself.
    r->kind = 130;
  }
  EXPECT_EQ(GetCharaRscCategory(2308, 0), CHARA_RSC_PLAYER);
  EXPECT_EQ(GetCharaRscCategory(2309, 0), CHARA_RSC_PLAYER);
  EXPECT_EQ(GetCharaRscCategory(2048, 0), CHARA_RSC_VORDA);
  EXPECT_EQ(GetCharaRscCategory(2049, 0), CHARA_RSC_VORDA);
  EXPECT_EQ(GetCharaRscCategory(2300, 0), CHARA_RSC_GUARD);
  EXPECT_EQ(GetCharaRscCategory(2305, 0), CHARA_RSC_GUARD);
  EXPECT_EQ(GetCharaRscCategory(2306, 0), CHARA_RSC_VORDA);  // the edit flag
  EXPECT_EQ(GetCharaRscCategory(2360, 0), CHARA_RSC_NONE);
  EXPECT_EQ(GetCharaRscCategory(-1, 0), CHARA_RSC_NONE);
}

// Cases overlap on purpose to fix the order: officer 99 on row 130 is Vorda although the row alone
// would give Arms, and officer 100 on row 136 falls through to Arms. Rows 122 and 137 sit just
// outside the Arms rows 123 and 136.
TEST_F(CharaCategoryTest, RecordRulesInOrder) {
  struct Case {
    int16_t officer;
    int16_t row;
    uint32_t flags;
    int32_t category;
  } const cases[] = {
      {99, 130, 0, CHARA_RSC_VORDA},   {100, -1, 0, CHARA_RSC_ZAKO},   {-1, -1, 0, CHARA_RSC_ZAKO},
      {-5, 123, 0, CHARA_RSC_ARMS},    {100, 136, 0, CHARA_RSC_ARMS},  {-1, 137, 0, CHARA_RSC_ZAKO},
      {-1, 122, 0, CHARA_RSC_PLAIN_ANIMAL}, {-1, 2717, 0, CHARA_RSC_ZAKO}, {-1, 2767, 0, CHARA_RSC_ZAKO},
      {-1, -1, 1u << 27, CHARA_RSC_RANDOM}, {-1, -1, 1u << 3, CHARA_RSC_RANDOM}, {-1, 215, 1u << 7, CHARA_RSC_PLAIN_ANIMAL},
  };
  for (const Case& c : cases) {
    // Side 0 keeps the appearance from making a character Common. The same id serves all cases, so
    // officer and flags must be set again each time.
    CharacterRecord* r = RowChara(10, c.row, false);
    r->officer = c.officer;
    r->flags = c.flags;
    EXPECT_EQ(GetCharaRscCategory(10, 0), c.category) << c.officer << " " << c.row;
  }
}

TEST_F(CharaCategoryTest, AnAnimalWithASide1MotionIsRequestedWithAHolder) {
  CharacterRecord* animal = RowChara(20, 110, false);
  // The motion type is the column read in the motion rows; with 5, row 0 is cell 5 and row 1 is
  // cell 260.
  animal->typeCode = 5;
  PutMotion(5, kSide0Motion);  // W0[5]
  EXPECT_EQ(GetCharaRscCategory(20, 0), CHARA_RSC_PLAIN_ANIMAL);
  PutMotion(255 + 5, kSide1Motion);  // W1[5]
  EXPECT_TRUE(GetCharaVariantBits(20));
  EXPECT_EQ(GetCharaRscCategory(20, 0), CHARA_RSC_ANIMAL);
  // This character has no motion type, so its appearance alone must give the holder category. Row
  // 2718 is next to 2717, which the rules test finds to be Zako.
  RowChara(21, 2718, true);  // appearance on side 1
  EXPECT_EQ(GetCharaRscCategory(21, 0), CHARA_RSC_ANIMAL);
}

TEST_F(CharaCategoryTest, CommonNeedsAppearanceWeaponOrMotionOnSide1) {
  RowChara(30, 500, true);
  EXPECT_EQ(GetCharaRscCategory(30, 0), CHARA_RSC_COMMON);
  EXPECT_EQ(GetCharaRscCategory(30, 1), CHARA_RSC_ZAKO);  // costume 1 has no pair
  EXPECT_EQ(GetCharaRscCategory(30, -1), CHARA_RSC_ZAKO);

  // The appearance is on side 0, so only the weapon can make this character Common.
  CharacterRecord* armed = RowChara(31, 501, false);
  armed->weapon = 40;
  // A weapon owns eight part cells, so this is cell 323, the fourth of weapon 40. The cells before
  // it are empty and must be skipped, not end the search.
  PutTable(WeaponRscRowTable, 40 * 8 + 3, 900);
  PutTable(WeaponPartPairTable, 900, 8000);
  PutPair(8000, kSide1Model, kSide0Texture);  // one side only: side 0
  EXPECT_FALSE(WeaponSideTest(31));
  PutPair(8000, kSide1Model, kSide1Texture);
  EXPECT_TRUE(WeaponSideTest(31));
  EXPECT_EQ(GetCharaRscCategory(31, 0), CHARA_RSC_COMMON);
  // One past 4943, which HasWeaponOrIsPlayer still accepts below.
  armed->weapon = 4944;
  EXPECT_FALSE(WeaponSideTest(31));
}

// ------------------------------------------------- side and record tests

TEST_F(CharaCategoryTest, PartComposedUnlessWholeFromItsRow) {
  CharacterRecord* r = RowChara(40, 600, false);
  r->lookBytes[4] = 79;
  EXPECT_TRUE(IsPartComposedChara(40));
  r->lookBytes[4] = 80;
  EXPECT_FALSE(IsPartComposedChara(40));
  r->lookBytes[4] = -3;
  EXPECT_FALSE(IsPartComposedChara(40));
  // The part byte is still -3, so the kind alone now makes the character part-composed.
  r->kind = 2918;
  EXPECT_TRUE(IsPartComposedChara(40));
  // The kind goes back to a usable row so that only the top flag bit can explain the result.
  r->kind = 600;
  r->flags = 0x80000000u;
  EXPECT_TRUE(IsPartComposedChara(40));
}

// Each of part types 0..5 reads its own signed part byte, with its own
// last value and base row; the rest have no row outside the edit data.
TEST_F(CharaCategoryTest, PartRowsComeFromTheirBytesWithinTheirRanges) {
  // The expected row is the type's base plus the byte. The ranges adjoin without overlap: type 1
  // has 143..222, type 2 223..267, type 3 268..292, type 4 293..317, type 0 318..397 and type 5
  // 398..422.
  struct Case {
    int32_t type;
    // Types 1 to 4 read bytes 0 to 3, type 0 reads byte 4 and type 5 byte 5.
    int32_t byte;  // index into the six part bytes (record bytes 8..13)
    int8_t value;
    int32_t expected;
  } const cases[] = {
      {0, 4, 79, 397}, {0, 4, 80, -1},  {0, 4, -1, -1},  {1, 0, 0, 143},  {1, 0, 79, 222},
      {2, 1, 44, 267}, {2, 1, 45, -1},  {3, 2, 24, 292}, {3, 2, 25, -1},  {4, 3, 24, 317},
      {4, 3, 25, -1},  {5, 5, 24, 422}, {5, 5, 25, -1},  {5, 5, -128, -1},
  };
  for (const Case& c : cases) {
    CharacterRecord* r = Row(42);
    // Sets every other byte to -1, so a lookup that reads the wrong byte finds no row.
    std::memset(r->lookBytes, 0xFF, sizeof(r->lookBytes));
    r->lookBytes[c.byte] = c.value;
    EXPECT_EQ(GetCharaRscIdForType(42, c.type, false), c.expected) << "type " << c.type << " byte " << int{c.value};
  }
  // Zero is a valid value for all six bytes, so the -1 answers that follow come from the type, the
  // id or the mode.
  std::memset(Row(42)->lookBytes, 0, sizeof(Row(42)->lookBytes));
  for (int32_t type : {-1, 6, 13, 14}) EXPECT_EQ(GetCharaRscIdForType(42, type, false), -1) << type;
  EXPECT_EQ(GetCharaRscIdForType(2360, 0, false), -1);
  // The edit screens' display shows only edit officers' parts.
  SetActorMode(0x8);
  for (int32_t type = 0; type < 14; ++type) EXPECT_EQ(GetCharaRscIdForType(42, type, false), -1) << type;
}

// An edit officer's parts come from its edit record, or from the record
// being edited when the preview is asked for.
TEST_F(CharaCategoryTest, EditOfficerPartRowsFollowTheRecordOrThePreview) {
  CharacterRecord* r = EditRow(900, 50);
  // Edit rows for type 0 start at 1049: word 2 gives 1051 and the preview's 7 gives 1056, so the
  // result shows which record was read.
  edit_->officers[50].data.appearanceWords[0] = 2;
  edit_->preview.data.appearanceWords[0] = 7;
  EXPECT_EQ(GetCharaRscIdForType(900, 0, false), 1051);
  EXPECT_EQ(GetCharaRscIdForType(900, 0, true), 1056);
  // The edit flag decides, whatever the mode: the edit display shows it too.
  SetActorMode(0x8);
  EXPECT_EQ(GetCharaRscIdForType(900, 0, false), 1051);
  // A link outside the officers names no record; the preview still answers.
  r->officer = 2103;
  EXPECT_EQ(GetCharaRscIdForType(900, 0, false), -1);
  EXPECT_EQ(GetCharaRscIdForType(900, 0, true), 1056);
}

TEST_F(CharaCategoryTest, PartsAreOnSide1WhenAnyPartPairIs) {
  CharacterRecord* r = RowChara(41, 600, false);
  r->lookBytes[4] = 0;  // type 0: row 318, empty
  r->lookBytes[0] = 2;  // type 1: row 145
  PutAppearance(145, 0, 9100);
  PutPair(9100, kSide0Model, kSide0Texture);
  EXPECT_TRUE(IsPartComposedChara(41));
  EXPECT_FALSE(PartsSideTest(41, 0));
  EXPECT_FALSE(AppearanceSideTest(41, 0, -1));
  // The side 0 part stays in place, so one side 1 part is enough to move the whole character.
  r->lookBytes[1] = 0;  // type 2: row 223
  PutAppearance(223, 0, 9101);
  PutPair(9101, kSide1Model, kSide1Texture);
  EXPECT_TRUE(PartsSideTest(41, 0));
  EXPECT_TRUE(AppearanceSideTest(41, 0, -1));
}

TEST_F(CharaCategoryTest, ModeFlagsPutEditSoldiersAndGalleryOfficersOnSide1) {
  // Both characters are on side 0 by their tables, so each true result below comes from the mode.
  RowChara(50, 700, false);
  RowChara(150, 701, false);
  EXPECT_FALSE(AppearanceSideTest(50, 0, 5));
  SetActorMode(0x2);
  EXPECT_TRUE(AppearanceSideTest(50, 0, 5));
  EXPECT_FALSE(AppearanceSideTest(50, 0, 100));
  SetActorMode(0x8);
  EXPECT_TRUE(AppearanceSideTest(50, 0, 99));
  SetActorMode(0x4);
  EXPECT_FALSE(AppearanceSideTest(50, 0, -1));
  EXPECT_TRUE(AppearanceSideTest(150, 0, -1));
}

TEST_F(CharaCategoryTest, RecordTestsForTheWantedSteps) {
  CharacterRecord* r = Row(60);
  EXPECT_FALSE(HasWeaponOrIsPlayer(60));
  EXPECT_TRUE(HasWeaponOrIsPlayer(2308));
  // The weapon and its type are checked separately: a valid weapon does not make the type valid.
  r->weapon = 4943;
  EXPECT_TRUE(HasWeaponOrIsPlayer(60));
  EXPECT_FALSE(HasValidWeaponType(60));
  r->weaponType = 124;
  EXPECT_TRUE(HasValidWeaponType(60));
  r->weaponType = 125;
  EXPECT_FALSE(HasValidWeaponType(60));
  EXPECT_FALSE(HasExtraPartIds(60));
  r->lookWords[3] = 5;  // the fourth does not count
  EXPECT_FALSE(HasExtraPartIds(60));
  r->lookWords[2] = 467;
  EXPECT_TRUE(HasExtraPartIds(60));
  r->lookWords[2] = 468;
  EXPECT_FALSE(HasExtraPartIds(60));
  // The voice number is read from the record's model field. The accepted values form two ranges,
  // 0..99 and 149..228; the next loop tries the values just outside them.
  for (int16_t voice : {0, 99, 149, 228}) {
    r->model = voice;
    EXPECT_TRUE(HasRscVoice(60)) << voice;
  }
  for (int16_t voice : {-1, 100, 148, 229}) {
    r->model = voice;
    EXPECT_FALSE(HasRscVoice(60)) << voice;
  }
  EXPECT_FALSE(HasRscVoice(2360));
  EXPECT_FALSE(HasWeaponOrIsPlayer(2360));
}

TEST_F(CharaCategoryTest, OfficersMapToTheirCharacters) {
  EXPECT_EQ(GetRootOfficerCharacter(5), -1);  // no game state here
  EXPECT_EQ(GetRootOfficerCharacter(2103), -1);
}

// --------------------------------------------------------- motion lookups

TEST_F(CharaCategoryTest, MotionTypeSetsReadTheirRows) {
  // Each cell gets its own motion id, so the returned number tells which row was read.
  PutMotion(kWeaponTypeRowFirst + 7, 100);      // C1[7]
  PutMotion(kWeaponTypeRowAltFirst + 7, 101);   // C2[7]
  PutMotion(6 * 255 + 120, 102);                // W6[120]
  PutMotion(7 * 255 + 120, 103);                // W7[120]
  PutMotion(2 * 255 + 120, 104);                // W2[120]
  PutMotion(4 * 255 + 120, 105);                // W4[120]
  PutMotion(7 * 255 + 178, 106);                // W7[178]
  PutMotion(1 * 255 + 150, 2000);               // past the last motion id
  EXPECT_EQ(GetActorRscIdByTypeB(5, 0, 7, -1), 100);
  EXPECT_EQ(GetActorRscIdByTypeB(120, 0, 7, -1), 102);
  // With 1199 as the last argument, type 120 goes back to the weapon-type cell instead of W6.
  EXPECT_EQ(GetActorRscIdByTypeB(120, 0, 7, 1199), 100);
  EXPECT_EQ(GetActorRscIdByTypeB(120, 3, 7, -1), 104);
  EXPECT_EQ(GetActorRscIdByTypeB(150, 2, 7, -1), -1);
  // A row ends at type 254; 255 would otherwise read the first cell of the next row.
  EXPECT_EQ(GetActorRscIdByTypeB(255, 1, 7, -1), -1);
  EXPECT_EQ(GetActorRscIdByTypeB(120, 6, 7, -1), -1);
  EXPECT_EQ(GetActorRscIdByTypeB(5, 0, 125, -1), -1);
  SetActorMode(0x4);
  EXPECT_EQ(GetActorRscIdByTypeB(5, 0, 7, -1), 101);
  EXPECT_EQ(GetActorRscIdByTypeB(120, 0, 7, -1), 103);
  // In this mode slot 2 shares W7 with slot 0, while slot 5 keeps its plain row, W4.
  EXPECT_EQ(GetActorRscIdByTypeB(120, 2, 7, -1), 103);
  EXPECT_EQ(GetActorRscIdByTypeB(120, 5, 7, -1), 105);
  SetActorMode(0x8);
  EXPECT_EQ(GetActorRscIdByTypeB(120, 0, 7, -1), 102);  // 100..176 keep the plain rows
  EXPECT_EQ(GetActorRscIdByTypeB(178, 0, 7, -1), 106);
  EXPECT_EQ(GetActorRscIdByTypeB(5, 0, 7, -1), 101);
}

TEST_F(CharaCategoryTest, OfficerSetsReadWeaponAndPartRows) {
  // Slots 1 to 4 read parts[slot - 1]: slot 2 uses part 4, slot 3 finds -1 and slot 4 uses 467,
  // the last valid part.
  const int32_t parts[4] = {3, 4, -1, 467};
  PutMotion(kWeaponTypeRowFirst + 9, 77);
  PutMotion(kWeaponTypeRowAltFirst + 9, 78);
  PutMotion(kExtraPartRowFirst + 4, 79);
  PutMotion(kExtraPartRowAltFirst + 4, 81);
  PutMotion(kExtraPartRowFirst + 467, 82);
  EXPECT_EQ(GetActorRscIdByType(0, parts, 9, -1), 77);
  EXPECT_EQ(GetActorRscIdByType(2, parts, 9, -1), 79);
  EXPECT_EQ(GetActorRscIdByType(3, parts, 9, -1), -1);
  EXPECT_EQ(GetActorRscIdByType(4, parts, 9, -1), 82);
  EXPECT_EQ(GetActorRscIdByType(5, parts, 9, -1), kOfficerSlot5Motion);
  EXPECT_EQ(GetActorRscIdByType(6, parts, 9, -1), -1);
  SetActorMode(0x8);
  EXPECT_EQ(GetActorRscIdByType(0, parts, 9, -1), 78);
  EXPECT_EQ(GetActorRscIdByType(2, parts, 9, -1), 81);

  // An officer-linked character takes the officer set, any other its
  // motion type's.
  SetActorMode(0);
  CharacterRecord* r = Row(70);
  r->officer = 300;
  r->weaponType = 9;
  // A motion type is set as well, so taking the wrong set would show: W6[120] is empty and would
  // give -1 instead of 77.
  r->typeCode = 120;
  for (int32_t k = 0; k < 4; ++k) r->lookWords[k] = static_cast<int16_t>(parts[k]);
  // Left uninitialised: GetCharaMotionIds must write every slot, even for an id without a record.
  int32_t ids[kCharaMotionSlotCount];
  GetCharaMotionIds(70, ids);
  EXPECT_EQ(ids[0], 77);
  EXPECT_EQ(ids[2], 79);
  EXPECT_EQ(ids[5], kOfficerSlot5Motion);
  EXPECT_FALSE(GetCharaVariantBits(70));  // 77..82 and 415 are all on side 0
  // Fills the cell of part 3, empty until now, so slot 1 becomes the only side 1 motion.
  PutMotion(kExtraPartRowFirst + 3, kSide1Motion);
  EXPECT_TRUE(GetCharaVariantBits(70));
  r->officer = 2103;
  GetCharaMotionIds(70, ids);
  EXPECT_EQ(ids[0], -1);  // W6[120] is empty
  GetCharaMotionIds(2360, ids);
  for (int32_t id : ids) EXPECT_EQ(id, -1);
}

}  // namespace
