// Weapon, weapon-type, weapon-skill and item tables: the byte-exact row
// round trip of every table in both byte orders, the getters over a
// synthetic row, load and reset of the state words, and the tables' life
// on the program heap.

#include "game/data/state/weapon_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "game/data/state/item_record.h"
#include "game/data/state/master_field.h"
#include "game/data/state/weapon_skill_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

// The short-data test cuts the stream inside this row, so it must be above 0 to leave whole rows
// before the cut, and below the row count of each table.
constexpr int32_t kProbe = 5;  // the row every table case fills by hand

// Rows are packed and some fields sit at odd offsets, such as 15 in the weapon-skill row, so the
// value is copied with memcpy instead of through a cast pointer. The int32_t parameter lets 0xBEEF
// and -5 share one helper; -5 becomes 0xFFFB.
void Put16(uint8_t* p, int32_t v) {
  const uint16_t u = static_cast<uint16_t>(v);
  std::memcpy(p, &u, 2);
}
void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

// ------------------------------------------------------- per-table rows

void FillWeaponProbe(uint8_t* row) {
  Put16(row + 0, 17);           // type
  row[2] = 3;                   // grade
  row[3] = 7;                   // group, out of range
  Put16(row + 4, 0xBEEF);       // word A
  Put32(row + 6, 123456789u);   // price
  Put16(row + 10, 0x1234);      // word B
  Put16(row + 12, -5);          // word C
  // 49 is the last valid skill id and 50 the first past it, so the two slots test both sides of
  // the limit.
  const int16_t skills[6] = {0, 49, 50, -1, 7, 8};
  for (int i = 0; i < 6; ++i) Put16(row + 14 + 2 * i, skills[i]);
  const uint8_t levels[6] = {0, 10, 12, 1, 2, 3};
  std::memcpy(row + 26, levels, 6);
  // The load packs these eight bytes into one flags byte, byte n into bit n. Bytes 1, 3 and 7 give
  // 2 + 8 + 128 = 0x8A, and writing must spread them out again as 0 or 1.
  const uint8_t bits[8] = {0, 1, 0, 1, 0, 0, 0, 1};
  std::memcpy(row + 32, bits, 8);
  row[40] = 9;                  // byte D, out of range
  row[41] = 0xFE;               // unlock -2
}

void CheckWeaponProbe(void* table) {
  WeaponRecord* w = GetWeaponRecord(static_cast<WeaponTable*>(table), kProbe);
  ASSERT_NE(w, nullptr);
  // The row holds no index; the load gives each record its position in the table.
  EXPECT_EQ(GetWeaponIndex(w), kProbe);
  EXPECT_EQ(GetWeaponType(w), 17);
  EXPECT_EQ(GetWeaponGrade(w), 3);
  // The getter hides the 7, but the record must still hold it, because the round trip expects the
  // same byte back. The same goes for skill 50, level 12 and the 9 in byte D.
  EXPECT_EQ(GetWeaponGroup(w), -1);
  EXPECT_EQ(GetWeaponWordA(w), 0xBEEFu);
  EXPECT_EQ(GetWeaponPrice(w), 123456789u);
  EXPECT_EQ(GetWeaponWordB(w), 0x1234u);
  EXPECT_EQ(GetWeaponWordC(w), -5);
  EXPECT_EQ(GetWeaponSkill(w, 1), 49);
  EXPECT_EQ(GetWeaponSkill(w, 2), -1);  // id 50 is past the skills
  EXPECT_EQ(GetWeaponSkill(w, 6), -1);
  EXPECT_EQ(GetWeaponSkillLevel(w, 2), 10);  // 12 reads as 10
  EXPECT_EQ(GetWeaponSkillLevel(w, 6), 0);
  EXPECT_EQ(w->flags, 0x8A);
  EXPECT_TRUE(TestWeaponRecordFlag(w, 7));
  EXPECT_FALSE(TestWeaponRecordFlag(w, 8));
  EXPECT_EQ(GetStyleFromBits(w), 1);
  EXPECT_EQ(GetWeaponByteD(w), -1);
  // The byte is signed here: 0xFE is a real value of -2, not an error result.
  EXPECT_EQ(GetWeaponUnlock(w), -2);
}

void FillWeaponTypeProbe(uint8_t* row) {
  const uint8_t bytes[6] = {100, 101, 0, 7, 49, 8};
  std::memcpy(row, bytes, 6);
}

void CheckWeaponTypeProbe(void* table) {
  WeaponTypeRecord* t = GetWeaponTypeRecord(static_cast<WeaponTypeTable*>(table), kProbe);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GetWeaponTypeIndex(t), kProbe);
  EXPECT_EQ(GetWeaponTypeStat(t, 1), 101);
  // The byte after the four stats is 49, so an index check that let 4 through would show up as 49
  // instead of 0.
  EXPECT_EQ(GetWeaponTypeStat(t, 4), 0);
  EXPECT_EQ(GetWeaponTypeByteC(t), 49);
  EXPECT_EQ(GetWeaponTypeByteD(t), -1);  // 8 is past 0..7
  EXPECT_EQ(GetWeaponTypeGroup(t), -1);  // no weapons: nothing derived
}

void FillWeaponSkillProbe(uint8_t* row) {
  for (int i = 0; i < 10; ++i) row[i] = static_cast<uint8_t>(i + 1);
  Put32(row + 10, 0xA1B2C3D4u);
  // Has the top bit set, to prove that the extra byte reads back as 128 and not as -128.
  row[14] = 0x80;
  Put16(row + 15, -300);
  Put16(row + 17, 4321);
}

void CheckWeaponSkillProbe(void* table) {
  WeaponSkillRecord* s = GetWeaponSkillRecord(static_cast<WeaponSkillTable*>(table), kProbe);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(GetWeaponSkillIndex(s), kProbe);
  EXPECT_EQ(GetWeaponSkillByte(s, 9), 10);
  EXPECT_TRUE(IsWeaponSkillByte9Set(s));
  // Byte indexes end at 9. Past them the getter answers 0, while the word getter below answers -1
  // for a bad index.
  EXPECT_EQ(GetWeaponSkillByte(s, 10), 0);
  EXPECT_EQ(GetWeaponSkillValue(s), 0xA1B2C3D4u);
  EXPECT_EQ(GetWeaponSkillExtraByte(s), 0x80);
  EXPECT_EQ(GetWeaponSkillWord(s, 0), -300);
  EXPECT_EQ(GetWeaponSkillWord(s, 1), 4321);
  EXPECT_EQ(GetWeaponSkillWord(s, 2), -1);
}

void FillItemProbe(uint8_t* row) {
  Put16(row + 0, 9);     // effect kind: a weapon item
  Put16(row + 2, -40);   // amount
  Put16(row + 4, 24);    // second kind, out of range
  row[6] = 11;           // byte A
  row[7] = 22;           // byte B
  Put16(row + 8, 4943);  // weapon
  Put16(row + 10, 777);  // word 8
}

void CheckItemProbe(void* table) {
  ItemRecord* item = GetItemRecord(static_cast<ItemTable*>(table), kProbe);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(GetItemIndex(item), kProbe);
  EXPECT_TRUE(IsItemValid(item));
  EXPECT_TRUE(IsWeaponItem(item));
  EXPECT_EQ(GetItemAmount(item), -40);
  EXPECT_EQ(GetItemSecondKind(item), -1);
  EXPECT_EQ(GetItemByte(item, false), 11);
  EXPECT_EQ(GetItemByte(item, true), 22);
  EXPECT_EQ(GetItemWeapon(item), 4943);
  EXPECT_EQ(GetItemWord8(item), 777);
  EXPECT_EQ(GetItemWord9(item), -1);  // not in the row
}

// ------------------------------------------------- the round-trip table

// A table behind void*, so that one case table drives all four.
template <typename Table, void (*Construct)(Table*), void (*Reset)(Table*),
          bool (*Serialize)(CArchive*, Table*)>
struct TableKind {
  // Returns a table in the reset state that the tests compare against. The caller owns it and must
  // pass it to Free of the same kind.
  static void* Make() {
    Table* table = new Table;
    Construct(table);
    Reset(table);
    return table;
  }
  // The cast back is needed, since deleting through a void pointer is undefined.
  static void Free(void* table) { delete static_cast<Table*>(table); }
  // The mode of the archive decides the direction, so the same function both loads and writes.
  static bool Move(CArchive* archive, void* table) {
    return Serialize(archive, static_cast<Table*>(table));
  }
};

// Drops the weapon argument to fit the signature TableKind expects. With null weapons nothing is
// derived, which is why the probe expects group -1.
bool SerializeTypesWithoutWeapons(CArchive* archive, WeaponTypeTable* table) {
  return SerializeWeaponTypeTable(archive, table, nullptr);
}

using WeaponKind = TableKind<WeaponTable, ConstructWeaponTable, ResetWeaponTable,
                             SerializeWeaponTable>;
using WeaponTypeKind = TableKind<WeaponTypeTable, ConstructWeaponTypeTable, ResetWeaponTypeTable,
                                 SerializeTypesWithoutWeapons>;
using WeaponSkillKind = TableKind<WeaponSkillTable, ConstructWeaponSkillTable,
                                  ResetWeaponSkillTable, SerializeWeaponSkillTable>;
using ItemKind = TableKind<ItemTable, ConstructItemTable, ResetItemTable, SerializeItemTable>;

// Describes one table to the shared tests: its row layout, the type-erased functions that drive
// it, and the probe pair. The void pointer from make may go only to the functions of the same
// entry.
struct RowTableCase {
  const char* name;
  uint32_t rowBytes;
  uint32_t rowCount;
  void* (*make)();
  void (*free)(void*);
  bool (*move)(CArchive*, void*);
  void (*fillProbe)(uint8_t* row);
  void (*checkProbe)(void* table);
  // Offsets of flag bytes, which must hold 0 or 1 to come back unchanged.
  uint32_t flagFirst;
  // With a count of 0 no column passes the flag test, and flagFirst has no effect.
  uint32_t flagCount;
};

const RowTableCase kRowTables[] = {
    {"Weapon", kWeaponRowBytes, kWeaponCount, WeaponKind::Make, WeaponKind::Free,
     WeaponKind::Move, FillWeaponProbe, CheckWeaponProbe, 32, 8},
    {"WeaponType", kWeaponTypeRowBytes, kWeaponTypeCount, WeaponTypeKind::Make,
     WeaponTypeKind::Free, WeaponTypeKind::Move, FillWeaponTypeProbe, CheckWeaponTypeProbe, 0, 0},
    {"WeaponSkill", kWeaponSkillRowBytes, kWeaponSkillCount, WeaponSkillKind::Make,
     WeaponSkillKind::Free, WeaponSkillKind::Move, FillWeaponSkillProbe, CheckWeaponSkillProbe, 0,
     0},
    {"Item", kItemRowBytes, kItemCount, ItemKind::Make, ItemKind::Free, ItemKind::Move,
     FillItemProbe, CheckItemProbe, 0, 0},
};

// Every byte differs from its neighbours; flag bytes are 0 or 1.
std::vector<uint8_t> SyntheticRows(const RowTableCase& c) {
  std::vector<uint8_t> rows(c.rowBytes * c.rowCount);
  for (uint32_t i = 0; i < rows.size(); ++i) {
    const uint32_t column = i % c.rowBytes;
    const bool flag = column >= c.flagFirst && column < c.flagFirst + c.flagCount;
    // Flag columns alternate by row and column: row 6, column 33 gives (6 + 33) & 1 = 1. Other
    // bytes step by 37 modulo 256, starting 11, 48, 85.
    rows[i] = static_cast<uint8_t>(flag ? (i / c.rowBytes + column) & 1 : i * 37 + 11);
  }
  // Must come after the pattern, which would otherwise overwrite the hand-made values.
  c.fillProbe(rows.data() + kProbe * c.rowBytes);
  return rows;
}

class RowRoundTripTest : public ::testing::TestWithParam<RowTableCase> {};

TEST_P(RowRoundTripTest, ReadsEveryRowAndWritesTheSameBytes) {
  const RowTableCase& c = GetParam();
  const std::vector<uint8_t> rows = SyntheticRows(c);
  void* table = c.make();

  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  ASSERT_TRUE(c.move(&archive, table));
  // Guards the row width: a load that took too few bytes per row could still succeed but would
  // stop short of the end.
  EXPECT_EQ(archive.GetPosition(), rows.size());
  c.checkProbe(table);

  // Filled with a value other than 0, so a byte the writer skips does not pass for a written zero.
  std::vector<uint8_t> written(rows.size(), 0xCC);
  ASSERT_TRUE(archive.Open(written.data(), static_cast<uint32_t>(written.size()),
                           ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(c.move(&archive, table));
  EXPECT_EQ(written, rows);
  c.free(table);
}

// The probe is not checked here, because its bytes are in host order: a type of 17 (0x0011) would
// load as 0x1100, 4352. Reversing the fields again on writing must restore the source bytes.
TEST_P(RowRoundTripTest, SwappedModesRoundTripToo) {
  const RowTableCase& c = GetParam();
  std::vector<uint8_t> rows = SyntheticRows(c);
  void* table = c.make();
  CArchive archive;
  ASSERT_TRUE(archive.Open(rows.data(), static_cast<uint32_t>(rows.size()),
                           ARCHIVE_MODE_READ_SWAPPED));
  ASSERT_TRUE(c.move(&archive, table));
  std::vector<uint8_t> written(rows.size());
  ASSERT_TRUE(archive.Open(written.data(), static_cast<uint32_t>(written.size()),
                           ARCHIVE_MODE_WRITE_SWAPPED));
  ASSERT_TRUE(c.move(&archive, table));
  EXPECT_EQ(written, rows);
  c.free(table);
}

TEST_P(RowRoundTripTest, ShortDataFailsAndLeavesLaterRowsAlone) {
  const RowTableCase& c = GetParam();
  const std::vector<uint8_t> rows = SyntheticRows(c);
  void* table = c.make();
  CArchive archive;
  // Row kProbe is cut in the middle: rows before it are read, it and the
  // rest keep their initial contents, including the index.
  const uint32_t cut = kProbe * c.rowBytes + c.rowBytes / 2;
  ASSERT_TRUE(archive.OpenTable(rows.data(), cut));
  // The load fails without rolling back: rows 0 to 4 stay loaded, and the half of row 5 that was
  // present is not applied.
  EXPECT_FALSE(c.move(&archive, table));

  void* fresh = c.make();
  CArchive freshArchive;
  ASSERT_TRUE(freshArchive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  ASSERT_TRUE(c.move(&freshArchive, fresh));
  // Compare by writing both out: the cut table's first rows equal the full
  // read's, its later rows equal an untouched table's.
  std::vector<uint8_t> cutOut(rows.size());
  std::vector<uint8_t> untouchedOut(rows.size());
  // Made and reset but never loaded, so writing it out shows the initial contents that row 5 and
  // later rows of the cut table must still have.
  void* untouched = c.make();
  ASSERT_TRUE(archive.Open(cutOut.data(), static_cast<uint32_t>(cutOut.size()),
                           ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(c.move(&archive, table));
  ASSERT_TRUE(archive.Open(untouchedOut.data(), static_cast<uint32_t>(untouchedOut.size()),
                           ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(c.move(&archive, untouched));
  const size_t split = kProbe * c.rowBytes;
  EXPECT_EQ(std::memcmp(cutOut.data(), rows.data(), split), 0);
  EXPECT_EQ(std::memcmp(cutOut.data() + split, untouchedOut.data() + split, rows.size() - split),
            0);
  c.free(table);
  c.free(fresh);
  c.free(untouched);
}

// The name becomes part of the test name, so it has to be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Tables, RowRoundTripTest, ::testing::ValuesIn(kRowTables),
                         [](const auto& info) { return std::string(info.param.name); });

// ------------------------------------------------ weapon state and rules

class WeaponTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConstructWeaponTable(table_.get());
    ResetWeaponTable(table_.get());
  }
  std::unique_ptr<WeaponTable> table_ = std::make_unique<WeaponTable>();
};

TEST_F(WeaponTableTest, LoadClearsOnlyBit0AndResetKeepsIndexAndSavedState) {
  WeaponRecord* w = GetWeaponRecord(table_.get(), 5);
  // Sets three bits, so that the load clearing bit 0 leaves 0x6 and a load clearing the whole word
  // would be noticed.
  w->state = 0x7;
  std::vector<uint8_t> rows(kWeaponRowBytes * kWeaponCount, 0);
  Put16(rows.data() + 5 * kWeaponRowBytes, 12);
  CArchive archive;
  ASSERT_TRUE(archive.OpenTable(rows.data(), static_cast<uint32_t>(rows.size())));
  ASSERT_TRUE(SerializeWeaponTable(&archive, table_.get()));
  EXPECT_EQ(w->state, 0x6u);
  EXPECT_EQ(GetWeaponType(w), 12);

  // Saving must come before the reset. It copies 0x6 into savedState, the reset then zeroes state
  // but not the copy, and the revert brings 0x6 back.
  SaveWeaponStates(table_.get());
  ResetWeaponTable(table_.get());
  EXPECT_EQ(GetWeaponIndex(w), 5);
  EXPECT_EQ(w->savedState, 0x6u);
  EXPECT_EQ(w->state, 0u);
  EXPECT_EQ(GetWeaponType(w), -1);
  RevertWeaponStates(table_.get());
  EXPECT_EQ(*GetRecordState(w), 0x6u);
  // The cast gives the null a record type, which a bare nullptr lacks. The chain of both calls
  // must tolerate a missing record.
  ClearStateBit0(GetRecordState(static_cast<WeaponRecord*>(nullptr)));
}

TEST_F(WeaponTableTest, RecordAccessIsRangeChecked) {
  EXPECT_EQ(GetWeaponRecord(table_.get(), -1), nullptr);
  EXPECT_EQ(GetWeaponRecord(table_.get(), kWeaponCount), nullptr);
  EXPECT_EQ(GetWeaponRecord(nullptr, 0), nullptr);
  // Getters accept the null that a failed lookup returns and answer with their own none value, -1
  // for a type and 0 for a level.
  EXPECT_EQ(GetWeaponType(nullptr), -1);
  EXPECT_EQ(GetWeaponSkillLevel(nullptr, 0), 0);
  EXPECT_FALSE(IsWeaponValid(GetWeaponRecord(table_.get(), 0)));  // not loaded
}

// A skill id's level is that of the first slot holding it; ids past the
// skills never match, not even a slot that holds one.
TEST_F(WeaponTableTest, ASkillsLevelIsThatOfItsFirstSlot) {
  WeaponRecord* w = GetWeaponRecord(table_.get(), 0);
  const int16_t skills[kWeaponSkillSlots] = {45, 60, 46, 45, -1, 12};
  const uint8_t levels[kWeaponSkillSlots] = {3, 9, 12, 7, 5, 0};
  for (int32_t i = 0; i < kWeaponSkillSlots; ++i) {
    w->skills[i] = skills[i];
    w->skillLevels[i] = levels[i];
  }
  // 45 sits in slots 0 and 3 and takes the 3 of slot 0, not the 7. 46 has level 12 and reads as
  // 10. 60 and -1 are held with levels 9 and 5, yet give 0 because neither is a skill id; 47 is in
  // no slot.
  const struct {
    int32_t skill, level;
  } cases[] = {{45, 3}, {46, 10}, {12, 0}, {47, 0}, {60, 0}, {-1, 0}, {50, 0}};
  for (const auto& c : cases) EXPECT_EQ(FindWeaponSkillLevel(w, c.skill), c.level) << "skill " << c.skill;
  EXPECT_EQ(FindWeaponSkillLevel(nullptr, 45), 0);
}

TEST_F(WeaponTableTest, FlagSetterIgnoresBitsOutsideTheByte) {
  WeaponRecord* w = GetWeaponRecord(table_.get(), 0);
  SetWeaponRecordFlag(w, 2, true);
  // Bits 8 and -1 have no place in the flags byte, so just bit 2 may be set afterwards, giving
  // 0x04.
  SetWeaponRecordFlag(w, 8, true);
  SetWeaponRecordFlag(w, -1, true);
  EXPECT_EQ(w->flags, 0x04);
  EXPECT_EQ(GetStyleFromBits(w), 2);
  SetWeaponRecordFlag(w, 2, false);
  EXPECT_EQ(GetStyleFromBits(w), 0);
}

TEST_F(WeaponTableTest, ListWeaponsOfTypeSkipsFlagThreeAndKeepsThreeIds) {
  const int32_t ids[] = {3, 8, 9, 20, 30};
  for (int32_t id : ids) {
    WeaponRecord* w = GetWeaponRecord(table_.get(), id);
    w->index = id;
    w->type = 4;
  }
  // Takes 8 out of the list. Of 3, 9, 20 and 30, which remain for type 4, the first three in table
  // order are returned, and the count stops at 3 as well.
  SetWeaponRecordFlag(GetWeaponRecord(table_.get(), 8), 3, true);
  GetWeaponRecord(table_.get(), 100)->index = 100;
  GetWeaponRecord(table_.get(), 100)->type = 6;
  int32_t first[3] = {-1, -1, -1};
  EXPECT_EQ(ListWeaponsOfType(table_.get(), 4, first), 3);
  EXPECT_EQ(first[0], 3);
  EXPECT_EQ(first[1], 9);
  EXPECT_EQ(first[2], 20);
  // The output array is optional; with null the function just counts.
  EXPECT_EQ(ListWeaponsOfType(table_.get(), 6, nullptr), 1);
  EXPECT_EQ(ListWeaponsOfType(table_.get(), 125, nullptr), 3);  // any type
}

// ------------------------------------------------ tables on the program heap

class WeaponTableHeapTest : public SingletonHeapTest {
 protected:
  // Runs after tests that released a table themselves or failed to allocate it, so release must
  // accept a table that is not there.
  void TearDown() override {
    for (const GameStateTableOps* ops : kOps) ops->release();
  }
  static constexpr const GameStateTableOps* kOps[] = {&kWeaponTableOps, &kWeaponTypeTableOps,
                                                      &kWeaponSkillTableOps, &kItemTableOps};
};

TEST_F(WeaponTableHeapTest, AllocateOnceResetAndRelease) {
  for (const GameStateTableOps* ops : kOps) ASSERT_TRUE(ops->allocate()) << ops->name;
  WeaponTable* weapons = GetWeaponTable();
  ASSERT_NE(weapons, nullptr);
  // A second allocate reports success but keeps the existing table, so pointers handed out earlier
  // stay valid.
  EXPECT_TRUE(kWeaponTableOps.allocate());
  EXPECT_EQ(GetWeaponTable(), weapons);
  EXPECT_EQ(GetWeaponRecord(weapons, 0)->index, -1);

  weapons->records[7].price = 1000;
  weapons->records[7].index = 7;
  EXPECT_EQ(GetWeaponTradeValue(7), 50u);
  weapons->records[7].price = 0xFFFFFFFFu;
  // An integer division by 20 would give 214748364. The expected value fits a multiplication by
  // the float 0.05f, which lies slightly above 0.05: 4294967295 times it is about 214748367.95,
  // and the fraction is dropped. For 1000 the excess vanishes and 50 remains.
  EXPECT_EQ(GetWeaponTradeValue(7), 214748367u);
  EXPECT_EQ(GetWeaponTradeValue(kWeaponCount), 0u);

  // Bit 0 is set here on purpose: unlike a load, saving and reverting must bring it back, so 3
  // returns as 3.
  weapons->records[7].state = 3;
  kWeaponTableOps.saveState();
  kWeaponTableOps.reset();
  EXPECT_EQ(weapons->records[7].price, 0u);
  kWeaponTableOps.revertState();
  EXPECT_EQ(weapons->records[7].state, 3u);

  kWeaponTableOps.release();
  EXPECT_EQ(GetWeaponTable(), nullptr);
  // The lookup goes through the table pointer, so after the release it must answer 0 instead of
  // reading the old record.
  EXPECT_EQ(GetWeaponTradeValue(7), 0u);
  kWeaponTableOps.reset();  // nothing to reset: no crash
}

TEST_F(WeaponTableHeapTest, NoRoomLeavesThePointerNull) {
  ShrinkHeap(64 * 1024);
  EXPECT_FALSE(kWeaponTableOps.allocate());
  EXPECT_EQ(GetWeaponTable(), nullptr);
  // The smaller item table still fits after the failed attempt, so the failure is one of size and
  // does not block later allocations.
  EXPECT_TRUE(kItemTableOps.allocate());
}

}  // namespace
