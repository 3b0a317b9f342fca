// Weapon types take their group and byte B from their weapons while the
// type table is serialised.

#include "game/data/state/weapon_type_record.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game/data/state/weapon_record.h"
#include "game/data/tables/serial_stream.h"

namespace {

class WeaponTypeDerivationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ConstructWeaponTable(weapons_.get());
    ResetWeaponTable(weapons_.get());
    ConstructWeaponTypeTable(types_.get());
    ResetWeaponTypeTable(types_.get());
  }

  // Writes the fields directly, so out-of-range values reach the derivation unchecked. An unloaded
  // weapon keeps index -1, the mark by which the derivation passes over it.
  void AddWeapon(int32_t id, int32_t type, int32_t group, int32_t byteD, bool loaded = true) {
    WeaponRecord* w = GetWeaponRecord(weapons_.get(), id);
    w->index = loaded ? id : -1;
    w->type = static_cast<int16_t>(type);
    w->group = static_cast<int8_t>(group);
    w->byteD = static_cast<int8_t>(byteD);
  }

  bool Load(int32_t mode = ARCHIVE_MODE_READ) {
    // All rows are zero, so a group or byte B other than 0 after the load must come from the
    // weapons. In write mode the same buffer is the target.
    rows_.assign(kWeaponTypeRowBytes * kWeaponTypeCount, 0);
    CArchive archive;
    if (!archive.Open(rows_.data(), static_cast<uint32_t>(rows_.size()), mode)) return false;
    return SerializeWeaponTypeTable(&archive, types_.get(), weapons_.get());
  }

  WeaponTypeRecord* Type(int32_t t) { return GetWeaponTypeRecord(types_.get(), t); }

  std::unique_ptr<WeaponTable> weapons_ = std::make_unique<WeaponTable>();
  std::unique_ptr<WeaponTypeTable> types_ = std::make_unique<WeaponTypeTable>();
  std::vector<uint8_t> rows_;
};

struct DerivationCase {
  const char* name;
  struct Weapon {
    int32_t group;
    int32_t byteD;
    bool loaded;
  } weapons[3];
  // Needed because unused entries of the array are zero-initialised and look like unloaded weapons
  // of group 0.
  int32_t weaponCount;
  int32_t expectedGroup;
  int32_t expectedByteB;
};

// Groups 0 to 3 and byte B values 0 to 8 are valid. With {7, 9} followed by {2, 8}, both values of
// the first weapon are invalid, so the second supplies 2 and 8. Once a valid value is held, later
// weapons do not change it.
const DerivationCase kDerivationCases[] = {
    {"first valid decides", {{1, 4, true}, {2, 5, true}}, 2, 1, 4},
    {"invalid first is replaced", {{7, 9, true}, {2, 8, true}}, 2, 2, 8},
    {"valid then invalid keeps valid", {{3, 0, true}, {-1, -1, true}}, 2, 3, 0},
    {"only invalid gives -1", {{7, 9, true}}, 1, -1, -1},
    {"unloaded weapons do not count", {{2, 2, false}, {0, 6, true}}, 2, 0, 6},
    {"no weapons keeps -1", {}, 0, -1, -1},
};

class DerivationTest : public WeaponTypeDerivationTest,
                       public ::testing::WithParamInterface<DerivationCase> {};

TEST_P(DerivationTest, TypeTakesItsValuesFromItsWeapons) {
  const DerivationCase& c = GetParam();
  // The weapons of type 40 are spread over the table, other types between.
  // The derivation runs whichever way the table is serialised.
  for (int32_t mode : {ARCHIVE_MODE_READ, ARCHIVE_MODE_WRITE}) {
    // Builds both tables anew for each mode. Otherwise the values derived while reading would
    // still be there and hide a write pass that derived nothing.
    SetUp();
    for (int32_t i = 0; i < c.weaponCount; ++i) {
      // Gives ids 100 and 600 for two weapons, each followed by a weapon of type 41 whose zeros
      // must not leak into type 40.
      AddWeapon(100 + 500 * i, 40, c.weapons[i].group, c.weapons[i].byteD, c.weapons[i].loaded);
      AddWeapon(101 + 500 * i, 41, 0, 0);
    }
    ASSERT_TRUE(Load(mode));
    EXPECT_EQ(GetWeaponTypeGroup(Type(40)), c.expectedGroup) << "mode " << mode;
    EXPECT_EQ(GetWeaponTypeByteB(Type(40)), c.expectedByteB) << "mode " << mode;
    EXPECT_EQ(IsWeaponLevelBelow9(Type(40)), c.expectedByteB >= 0);
  }
}

INSTANTIATE_TEST_SUITE_P(WeaponType, DerivationTest, ::testing::ValuesIn(kDerivationCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             // Test names may not contain spaces or dashes, so "only invalid gives
                             // -1" becomes only_invalid_gives__1.
                             if (ch == ' ' || ch == '-') ch = '_';
                           }
                           return name;
                         });

TEST_F(WeaponTypeDerivationTest, AValueAlreadyValidIsKept) {
  AddWeapon(10, 3, 1, 1);
  // Set after the reset and before the load. Group 2 is valid and stays, while byte B is still -1
  // and takes the weapon's 1, so the two are decided separately.
  SetWeaponTypeGroup(Type(3), 2);
  ASSERT_TRUE(Load());
  EXPECT_EQ(GetWeaponTypeGroup(Type(3)), 2);
  EXPECT_EQ(GetWeaponTypeByteB(Type(3)), 1);
}

TEST_F(WeaponTypeDerivationTest, LoadSetsIndexesAndClearsBit0Only) {
  // Two bits are set, so clearing bit 0 alone leaves 0x10.
  Type(9)->state = 0x11;
  ASSERT_TRUE(Load());
  EXPECT_EQ(GetWeaponTypeIndex(Type(9)), 9);
  EXPECT_EQ(Type(9)->state, 0x10u);
  // A type without weapons reads as not showable by name.
  EXPECT_FALSE(IsWeaponLevelBelow9(Type(9)));
}

TEST_F(WeaponTypeDerivationTest, SettersTakeTheirSetsOnly) {
  WeaponTypeRecord* t = Type(0);
  SetWeaponTypeGroup(t, 3);
  // 4 and, below, 9 are one past their ranges; the setter ignores them and the earlier 3 and 8
  // stay.
  SetWeaponTypeGroup(t, 4);
  SetWeaponTypeByteB(t, 8);
  SetWeaponTypeByteB(t, 9);
  SetWeaponTypeCount(t, 321);
  EXPECT_EQ(GetWeaponTypeGroup(t), 3);
  EXPECT_EQ(GetWeaponTypeByteB(t), 8);
  EXPECT_EQ(GetWeaponTypeCount(t), 321u);
  // -1 is accepted as the value for no group, although it lies outside 0 to 3.
  SetWeaponTypeGroup(t, -1);
  EXPECT_EQ(GetWeaponTypeGroup(t), -1);
  EXPECT_EQ(GetWeaponTypeRecord(types_.get(), 125), nullptr);
  EXPECT_EQ(GetWeaponTypeGroup(nullptr), -1);
}

}  // namespace
