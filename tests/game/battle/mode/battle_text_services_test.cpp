// Battle messages' side and colour escapes, the side kind remaps, the XL
// byte cell and the item-effect slots.

#include "game/battle/mode/battle_text_services.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/item_record.h"
#include "game/data/state/weapon_record.h"
#include "game/data/tables/xls_binary.h"
#include "tests/support/scoped_battle_data.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

// Returns the text up to the terminator that ExpandSideEscapes writes. The values may stay null
// for texts that hold side escapes only.
std::string Expand(const std::string& text, const int32_t* values = nullptr) {
  char buffer[kBattleMessageBytes];
  // Leaves no zero byte in the buffer beforehand, so a missing terminator cannot go unnoticed.
  std::memset(buffer, 'x', sizeof(buffer));
  ExpandSideEscapes(buffer, values, text.c_str());
  return buffer;
}

// Gives side 0 the army value 9 and side 1 the value 5. ExpandSideEscapes is not handed the sides,
// so the tests steer it by changing the data behind data_.
class SideEscapesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data_->sides[0].commanderArmy = 9;
    data_->sides[0].sideIndex = 0;
    data_->sides[1].commanderArmy = 5;
    data_->sides[1].sideIndex = 1;
  }
  ScopedBattleData data_;
};

TEST_F(SideEscapesTest, SideEscapesNameTheSidesCode) {
  EXPECT_EQ(Expand("\x1bI5"), "\x1b" "C2") << "side 1's S1 is 5, its first value 1";
  EXPECT_EQ(Expand("\x1bI9!"), "\x1b" "C1!");
  data_->sides[1].commanderArmy = 7;
  EXPECT_EQ(Expand("\x1bI5"), "\x1b" "C0") << "no side matches";
  // Counting digits, capitals and then small letters from 0 makes n 49 and z 61. Both cases thus
  // set a side to the very value the escape names and still expect C0.
  data_->sides[1].commanderArmy = 49;
  EXPECT_EQ(Expand("\x1bIn"), "\x1b" "C0") << "49 is past the sides' values";
  data_->sides[0].commanderArmy = 61;
  EXPECT_EQ(Expand("\x1bIz"), "\x1b" "C0") << "an S1 past 48 never matches";
}

TEST_F(SideEscapesTest, ColourEscapesFollowTheTextArguments) {
  // Each value equals its index, so the colour shows which one was read. The index is the number
  // of %s before the escape, at most 3: two of them pick values[2], and 2 gives C3. The value 3
  // gives C0, not C4.
  const int32_t values[4] = {0, 1, 2, 3};
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"values[0]", "\x1b" "A0", "\x1b" "C1"},
      {"values[2] after two text arguments", "%s%s\x1b" "A0", "%s%s\x1b" "C3"},
      {"at most values[3]", "%s%s%s%s%s\x1b" "A0", "%s%s%s%s%s\x1b" "C0"},
      {"a percent sign before another byte skips it", "%d\x1b" "A0", "%d\x1b" "C1"},
      {"fixed colours", "\x1b" "A5\x1b" "A6\x1b" "A3\x1b" "Az", "\x1b" "C5\x1b" "C4\x1b" "C2\x1b" "C0"},
      {"ESC R is two bytes", "\x1bR\x1b" "A4", "\x1bR\x1b" "C3"},
      {"other escapes are kept", "\x1bX5\x1b" "A1", "\x1bX5\x1b" "C1"},
      {"a trail byte is not an escape", "\xa4\x1b" "A1", "\xa4\x1b" "A1"},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand(c.text, values), c.expected) << c.name;
}

// Covers an empty text, a null text, which must still clear the old contents, and texts longer
// than the 159 bytes kept.
TEST_F(SideEscapesTest, LongAndCutTextsStayInsideTheBuffer) {
  EXPECT_EQ(Expand(""), "");
  char buffer[kBattleMessageBytes] = "old";
  ExpandSideEscapes(buffer, nullptr, nullptr);
  EXPECT_STREQ(buffer, "");
  // 159 bytes kept; the last one a lead byte whose trail was cut off.
  std::string text(158, 'a');
  // The lead byte is at index 158, the last one kept, and its trail byte falls outside. The
  // expansion must end there without looking for the trail.
  text += "\xa4\x40tail";
  const std::string out = Expand(text);
  EXPECT_EQ(out.size(), 159u);
  EXPECT_EQ(static_cast<uint8_t>(out.back()), 0xA4);
  // An escape cut by the limit is left alone.
  std::string cut(157, 'a');
  // 157 letters, ESC and A fill the 159 bytes, so the digit is lost and the unfinished escape must
  // come out unchanged.
  cut += "\x1b" "A0";
  EXPECT_EQ(Expand(cut), std::string(157, 'a') + "\x1b" "A");
}

// An unusable viewer or kind gives 0 from RemapSideKindA and -1 from RemapSideKindB. The 0 is also
// a proper answer, as for viewer 0 and kind 7, so only the second function tells the two apart.
TEST(SideKindRemapTest, KindsRelativeToTheViewer) {
  struct Case {
    int32_t viewer, kind, a, b;
  };
  const Case cases[] = {
      {0, 5, 1, 4}, {1, 5, 3, 3}, {3, 5, 0, -1}, {0, 6, 3, 1}, {2, 6, 1, 2},
      {0, 7, 0, 2}, {1, 8, 0, 4}, {2, 3, 3, 3},  {0, 9, 0, -1}, {4, 5, 0, -1},
      {-1, 6, 0, -1}, {1, -1, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RemapSideKindA(c.viewer, c.kind), c.a) << c.viewer << " " << c.kind;
    EXPECT_EQ(RemapSideKindB(c.viewer, c.kind), c.b) << c.viewer << " " << c.kind;
  }
}

// A refused lookup answers 0, the same as a cell holding 0 would, so the rows hold 7 and -3 to
// keep the two apart.
TEST(XlByteCellTest, OnlyAOneByteFirstColumnInRange) {
  const std::vector<uint8_t> bytes =
      datawriters::XLTableWriter({XL_KIND_INT8, XL_KIND_INT32}).AddRow({7, 1}).AddRow({-3, 2}).Build();
  CXLSBinary table;
  ASSERT_TRUE(table.Attach(bytes.data(), static_cast<uint32_t>(bytes.size())));
  EXPECT_EQ(GetXlByteCell(0, &table), 7);
  // The signed cell -3 comes back as an unsigned byte: 256 - 3 = 253.
  EXPECT_EQ(GetXlByteCell(1, &table), 0xFD);
  EXPECT_EQ(GetXlByteCell(2, &table), 0) << "past the rows";
  EXPECT_EQ(GetXlByteCell(-1, &table), 0);
  // The same 7 in a two-byte column must give 0, which proves that the column kind is checked and
  // not just the low byte read.
  const std::vector<uint8_t> wide = datawriters::XLTableWriter({XL_KIND_INT16}).AddRow({7}).Build();
  CXLSBinary other;
  ASSERT_TRUE(other.Attach(wide.data(), static_cast<uint32_t>(wide.size())));
  EXPECT_EQ(GetXlByteCell(0, &other), 0) << "not a one-byte column";
  CXLSBinary empty;
  EXPECT_EQ(GetXlByteCell(0, &empty), 0) << "no table";
  EXPECT_EQ(GetXlByteCell(0, nullptr), 0);
  table.Detach();
  other.Detach();
}

TEST(BattleSetupUnitKindTest, SetupUnitKindsAreTheTypesBelow12) {
  // Static because the program heap is shared and goes on referring to this memory after the test
  // body ends.
  alignas(16) static uint8_t arena[64 * 1024];
  ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
  // Removes a set-up an earlier test may have left, so the next check really runs without one.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_FALSE(IsBattleSetupUnitKind()) << "no set-up";
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  // 11 and 12 sit on either side of the limit. 255 must count as large: read as a signed byte it
  // would be -1 and pass as below 12.
  const struct {
    uint8_t type;
    bool expected;
  } cases[] = {{0, true}, {11, true}, {12, false}, {255, false}};
  for (const auto& c : cases) {
    GetBattleSetup()->params.battleType = c.type;
    EXPECT_EQ(IsBattleSetupUnitKind(), c.expected) << int{c.type};
  }
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

// Allocates the item table and gives item 12 valid kinds, so a test can spoil one field at a time.
// The table is released after each test.
class ItemEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alignas(16) static uint8_t arena[1u << 20];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    ASSERT_TRUE(AllocateItemTable());
    ItemRecord& item = GetItemTable()->records[kItem];
    item.effectKind = 4;
    item.secondKind = 7;
    item.amount = 300;
  }
  void TearDown() override { ReleaseItemTable(); }
  static constexpr int32_t kItem = 12;
  ItemEffectSlots slots_{};
};

TEST_F(ItemEffectTest, ASecondEffectOfOneKindLastsLonger) {
  // Slot 3 already holds effect 9 with 70 left. The push does not merge into it but fills the slot
  // at next, using the old duration to work out the new one.
  slots_.slots[3] = ItemEffectSlot{9, 70, 0, 0, 1};
  slots_.next = 0;
  PushItemEffect(kItem, &slots_, 9);
  EXPECT_EQ(slots_.slots[0].duration, 92) << "70 + 22";
  EXPECT_EQ(slots_.slots[0].effect, 9);
  EXPECT_EQ(slots_.slots[0].value, 300);
  EXPECT_EQ(slots_.slots[0].kind, 7);
  EXPECT_EQ(slots_.slots[0].inUse, 1);
  EXPECT_EQ(slots_.next, 1);
  // The first push left effect 9 here with a duration of 92, which would count as the running
  // effect and hide slot 3's 60.
  slots_.slots[0] = ItemEffectSlot{};
  slots_.slots[3].duration = 60;
  PushItemEffect(kItem, &slots_, 9);
  EXPECT_EQ(slots_.slots[1].duration, 88) << "60 is not above 65";
}

TEST_F(ItemEffectTest, TheRingWrapsAndBadItemsChangeNothing) {
  // 5 is the last of six places, so next goes back to 0.
  slots_.next = 5;
  PushItemEffect(kItem, &slots_, 2);
  EXPECT_EQ(slots_.next, 0);
  slots_.next = 99;  // a corrupt index starts the ring over
  PushItemEffect(kItem, &slots_, 2);
  EXPECT_EQ(slots_.slots[0].inUse, 1);
  EXPECT_EQ(slots_.next, 1);
  const ItemEffectSlots before = slots_;
  PushItemEffect(83, &slots_, 2);
  PushItemEffect(-1, &slots_, 2);
  GetItemTable()->records[kItem].secondKind = 24;
  PushItemEffect(kItem, &slots_, 2);
  // Put back before the other kind is spoiled, so each refused push has a single cause.
  GetItemTable()->records[kItem].secondKind = 7;
  GetItemTable()->records[kItem].effectKind = -1;
  PushItemEffect(kItem, &slots_, 2);
  EXPECT_EQ(std::memcmp(&before, &slots_, sizeof(slots_)), 0);
}

// Puts three weapons at the end of a 29-place item list, positions 26 to 28, and leaves the rest
// empty as -1. Their types and class bits differ, so an answer shows which position was read.
class WeaponQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alignas(16) static uint8_t arena[1u << 20];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    ASSERT_TRUE(AllocateWeaponTable());
    for (int16_t& item : items_) item = -1;
    items_[26] = 100;
    items_[27] = 4943;
    items_[28] = 7;
    Weapon(100, 30, 0x2);
    // 0x5 has bits 0 and 2 set; the lowest set bit is the class, so the answer is 0.
    Weapon(4943, 124, 0x5);
    Weapon(7, 125, 0x4);
  }
  void TearDown() override { ReleaseWeaponTable(); }
  static void Weapon(int32_t id, int16_t type, int8_t classBits) {
    WeaponRecord* row = GetWeaponRecord(GetWeaponTable(), id);
    row->type = type;
    row->grade = classBits;
  }
  // The 29 is the list length against which positions are checked.
  PlayerEquipment With(int32_t slot) { return PlayerEquipment{items_, 29, slot}; }
  int16_t items_[29];
};

// The lookups choose differently: GetWeaponClass and GetWeaponType go by odd or even, while the
// BySlot and Direct lookups add the slot number to 26. Slot 1 therefore means position 26 for the
// first two and 27 for GetWeaponClassDirect.
TEST_F(WeaponQueryTest, TheSlotNumberChoosesTheWeapon) {
  EXPECT_EQ(GetWeaponClass(With(1)), 1) << "odd: slot 26, class bit 1";
  EXPECT_EQ(GetWeaponType(With(1)), 30);
  EXPECT_EQ(GetWeaponClass(With(0)), 0) << "even: slot 27, bit 0 comes first";
  EXPECT_EQ(GetWeaponType(With(0)), 124);
  EXPECT_EQ(GetWeaponClassBySlot(With(0)), 1) << "position 26";
  EXPECT_EQ(GetWeaponClassBySlot(With(2)), 2) << "position 28, class bit 2";
  EXPECT_EQ(GetWeaponClassDirect(With(1)), 0) << "position 27";
  items_[27] = 7;
  EXPECT_EQ(GetWeaponType(With(0)), -1) << "type 125 is past the types";
}

TEST_F(WeaponQueryTest, NoEquipmentOrBadIdsAnswerMinus1) {
  EXPECT_EQ(GetWeaponClass(PlayerEquipment{}), -1);
  EXPECT_EQ(GetWeaponType(PlayerEquipment{}), -1);
  EXPECT_EQ(GetWeaponClassBySlot(With(3)), -1) << "position 29 is past the list";
  EXPECT_EQ(GetWeaponClassBySlot(With(-30)), -1);
  // Adding 26 to this slot number would overflow a 32-bit integer, so it has to be refused without
  // a wrapped position being used.
  EXPECT_EQ(GetWeaponClassBySlot(With(INT32_MAX)), -1);
  items_[26] = 4944;
  EXPECT_EQ(GetWeaponClass(With(1)), -1);
  items_[26] = -1;
  EXPECT_EQ(GetWeaponClass(With(1)), -1);
  ReleaseWeaponTable();
  EXPECT_EQ(GetWeaponClass(With(0)), -1) << "no weapon table";
  // Allocated again so that TearDown has a table to release, as after the other tests.
  ASSERT_TRUE(AllocateWeaponTable());
}

}  // namespace
