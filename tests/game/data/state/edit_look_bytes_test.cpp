// The designers' look-byte setters: clamping per byte, the record positions
// they write, and indices outside the tables.

#include "game/data/state/edit_look_bytes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/data/state/edit_design_records.h"
#include "game/data/state/officer_record.h"

namespace {

// Each record is filled with 0xAA, a value no look can take since the largest stored here is 20.
// Comparing the whole record afterwards therefore catches a stray write as well as a wrong clamp.
TEST(EditLookBytesTest, SoldierLooksClampToTheirOwnMaxima) {
  struct Case {
    int32_t index;
    int32_t value;
    uint8_t stored;
  };
  // Looks 1 and 2 stop at 20, looks 0 and 3 at 4, and negative values become 0. For example, look
  // 1 with 25 must leave 20 at record position 3.
  const Case cases[] = {
      {1, 25, 20}, {1, -3, 0}, {1, 20, 20}, {2, 21, 20}, {0, 5, 4}, {0, 4, 4},
      {3, 9, 4},   {5, 3, 3},  {4, -1, 0},  {2, 7, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "look " << c.index << " value " << c.value);
    EditSoldierRecord record;
    std::memset(&record, 0xAA, sizeof(record));
    SetSoldierLookByte(c.index, c.value, &record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (int32_t at = 0; at < static_cast<int32_t>(sizeof(record)); ++at) {
      // Look byte i lives at record position 2 + i; nothing else moves.
      EXPECT_EQ(bytes[at], at == 2 + c.index ? c.stored : 0xAA) << "position " << at;
    }
  }
}

TEST(EditLookBytesTest, HorseLooksClampToFourAtPositionsSixteenOn) {
  for (int32_t index = 0; index < kHorseLookBytes; ++index) {
    SCOPED_TRACE(index);
    EditHorseRecord record;
    std::memset(&record, 0xAA, sizeof(record));
    SetHorseLookByte(index, 9, &record);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
    for (int32_t at = 0; at < static_cast<int32_t>(sizeof(record)); ++at) {
      EXPECT_EQ(bytes[at], at == 16 + index ? 4 : 0xAA) << "position " << at;
    }
    // The second write goes to the same record, so the 4 stored before must be replaced by the
    // lower bound, not kept.
    SetHorseLookByte(index, -7, &record);
    EXPECT_EQ(bytes[16 + index], 0);
  }
}

TEST(EditLookBytesTest, IndicesOutsideTheTablesAndNullRecordsStoreNothing) {
  EditSoldierRecord soldier;
  std::memset(&soldier, 0xAA, sizeof(soldier));
  EditHorseRecord horse;
  std::memset(&horse, 0xAA, sizeof(horse));
  const EditSoldierRecord soldierBefore = soldier;
  const EditHorseRecord horseBefore = horse;
  // Index 6 is the first one past the soldier looks but still a horse look, at record position 22,
  // so the horse setter is not called with it. For horses the first refused index is 7.
  for (int32_t index : {-1, 6, 7, 100}) {
    SetSoldierLookByte(index, 1, &soldier);
    if (index != 6) SetHorseLookByte(index, 1, &horse);
  }
  SetHorseLookByte(7, 1, &horse);
  EXPECT_EQ(std::memcmp(&soldier, &soldierBefore, sizeof(soldier)), 0);
  EXPECT_EQ(std::memcmp(&horse, &horseBefore, sizeof(horse)), 0);
  SetSoldierLookByte(0, 1, nullptr);
  SetHorseLookByte(0, 1, nullptr);
  EXPECT_EQ(GetSoldierLookMax(6), -1);
  EXPECT_EQ(GetHorseLookMax(-1), -1);
}

TEST(EditLookBytesTest, LobbyOfficerIndexOnlyWithinTheOfficerRange) {
  struct Case {
    int16_t word;
    int32_t index;
  };
  const Case cases[] = {{0, 0}, {2102, 2102}, {2103, -1}, {-1, -1}, {-32768, -1}, {850, 850}, {32767, -1}};
  for (const Case& c : cases) {
    // The first word holds 2102, itself a valid index. A lookup that read the wrong word of the
    // pair would return 2102 and fail on every row that expects something else.
    const int16_t words[2] = {2102, c.word};
    EXPECT_EQ(GetValidOfficerIndex(words), c.index) << c.word;
  }
  EXPECT_EQ(GetValidOfficerIndex(nullptr), -1);
}

}  // namespace
