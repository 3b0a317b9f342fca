// The designers' colour lookups: each colour slot reads its bank (or gives
// opaque black), the grid reads its page, and the bank readers keep to
// their banks.

#include "game/modes/edit/edit_palette_colors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/modes/edit/edit_list_fixture.h"

namespace {

// Entry e holds (e, e >> 8, 0x5A), so a colour names its entry.
uint32_t EntryColour(int32_t entry) {
  // The first stored byte lands lowest and the alpha byte is forced to 0xFF. Entry 527 is 0x20F,
  // so it reads 0xFF5A020F; the second byte keeps entries past 255 apart from those below.
  return 0xFF000000u | 0x5Au << 16 | static_cast<uint32_t>(entry >> 8) << 8 | static_cast<uint32_t>(entry & 0xFF);
}

class EditPaletteColors : public edit_lists::EditTableTest {
 protected:
  void SetUp() override {
    EditTableTest::SetUp();
    EditPaletteEntry* entries = GetEditPalettes();
    ASSERT_NE(entries, nullptr);
    for (int32_t e = 0; e < kEditPaletteEntryCount; ++e) {
      entries[e] = {static_cast<uint8_t>(e & 0xFF), static_cast<uint8_t>(e >> 8), 0x5A};
    }
  }
};

TEST_F(EditPaletteColors, EachColourSlotReadsItsBank) {
  struct Bank {
    int32_t first;
    std::initializer_list<int32_t> slots;
  };
  const Bank banks[] = {
      {0, {2, 4, 10, 11, 29, 30, 33, 34, 43, 45, 74}},
      {256, {61, 64, 67, 68, 70, 71}},
      {512, {3, 31, 32}},
      {527, {5, 6, 35, 36}},
      {541, {7, 38}},
      {551, {9, 40, 41}},
      {579, {16, 17, 18, 19, 20, 49, 51, 53, 55, 57}},
      {587, {60}},
      {596, {72}},
  };
  int32_t banked = 0;
  for (const Bank& bank : banks) {
    for (int32_t slot : bank.slots) {
      // Index 1 tells a real lookup from a fallback to the bank's first entry, which index 0 could
      // not.
      EXPECT_EQ(GetEditColorSlotColor(slot, 1), EntryColour(bank.first + 1)) << "slot " << slot;
      ++banked;
    }
  }
  int32_t black = 0;
  for (int32_t slot = -1; slot <= 76; ++slot) black += GetEditColorSlotColor(slot, 1) == kEditOpaqueBlack ? 1 : 0;
  // The banks list 41 slots and -1 to 76 makes 78 calls, so 37 must be black. A test entry can't
  // pass for black because it carries 0x5A.
  EXPECT_EQ(banked + black, 78) << "every other slot is opaque black";
  EXPECT_EQ(GetEditColorSlotColor(8, 0), kEditOpaqueBlack);
  EXPECT_EQ(GetEditColorSlotColor(5, 20), EntryColour(527)) << "past the bank's end: its first entry";
  // 18 is the first index past this bank of 18, so the fallback starts right at the end.
  EXPECT_EQ(GetEditColorSlotColor(9, 18), EntryColour(551));
}

TEST_F(EditPaletteColors, GridPagesAndBankReaders) {
  // A page is 16 by 16: 256 + 2 * 16 + 3 = 291.
  EXPECT_EQ(GetEditPaletteGridColor(1, 2, 3), EntryColour(291));
  EXPECT_EQ(GetEditPaletteGridColor(0, 2, 3), EntryColour(35));
  EXPECT_EQ(GetEditPaletteGridColor(4, 15, 15), EntryColour(255)) << "another page reads bank 0";
  struct Reader {
    uint32_t (*read)(int32_t);
    int32_t first;
    int32_t size;
  };
  const Reader readers[] = {
      {&GetEditPaletteColor256, 256, 256}, {&GetEditPaletteColor512, 512, 15}, {&GetEditPaletteColor527, 527, 14},
      {&GetEditPaletteColor541, 541, 10},  {&GetEditPaletteColor551, 551, 18}, {&GetEditPaletteColor579, 579, 8},
      {&GetEditPaletteColor587, 587, 9},   {&GetEditPaletteColor596, 596, 11},
  };
  for (const Reader& r : readers) {
    SCOPED_TRACE(r.first);
    EXPECT_EQ(r.read(0), EntryColour(r.first));
    EXPECT_EQ(r.read(r.size - 1), EntryColour(r.first + r.size - 1));
    // Only these two readers fall back to their first entry at the end. The others give 0, which
    // matters where banks touch: 541 + 10 is already entry 551.
    const bool wraps = r.first == 527 || r.first == 551;
    EXPECT_EQ(r.read(r.size), wraps ? EntryColour(r.first) : 0u) << "never a neighbouring bank's entry";
    // A negative index gives 0 even from the two readers that wrap.
    EXPECT_EQ(r.read(-1), 0u);
  }
  DestroyEditTable();
  EXPECT_EQ(GetEditColorSlotColor(2, 0), 0u) << "no table: no colour";
  // The black slots need no palette, so they answer the same without a table.
  EXPECT_EQ(GetEditColorSlotColor(8, 0), kEditOpaqueBlack);
}

}  // namespace
