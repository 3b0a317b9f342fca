// The edit files' marks and slot swaps over every kind of record.

#include "game/modes/edit/edit_file_ops.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/character_record.h"
#include "game/modes/edit/edit_officer_look.h"
#include "tests/game/app/edit_work_fixture.h"

namespace {

// The helpers reach into the edit table's block directly, so the tests can compare raw bytes and
// whole mark words with what the file operations report. One table of kinds drives the mark and
// swap tests, while the officer tests cover what only officers have: records beyond the file
// slots, and a look tied to the slot.
class EditFileOpsTest : public EditWorkFixture {
 protected:
  // The slot's record bytes and its marked word, by kind.
  static uint8_t* Bytes(int32_t kind, int32_t slot) {
    EditTableBlock& block = GetEditTable()->block;
    // Unlisted kinds fall to the armies, so pass only real kinds. The pointer belongs to the slot:
    // after a swap the same call reads the record that moved in.
    switch (kind) {
      case EDIT_KIND_OFFICER: return reinterpret_cast<uint8_t*>(&block.officers[slot]);
      case EDIT_KIND_SOLDIER: return reinterpret_cast<uint8_t*>(&block.soldiers[slot]);
      case EDIT_KIND_HORSE: return reinterpret_cast<uint8_t*>(&block.horses[slot]);
      case EDIT_KIND_FLAG: return reinterpret_cast<uint8_t*>(&block.flags[slot]);
      default: return reinterpret_cast<uint8_t*>(&block.armies[slot]);
    }
  }
  // Returns the whole word rather than the mark bit, so a stray change to another bit shows up.
  static uint16_t MarkWord(int32_t kind, int32_t slot) {
    EditTableBlock& block = GetEditTable()->block;
    switch (kind) {
      case EDIT_KIND_OFFICER: return block.officers[slot].data.flags;
      case EDIT_KIND_SOLDIER: return block.soldiers[slot].word;
      case EDIT_KIND_HORSE: return block.horses[slot].look.word;
      case EDIT_KIND_FLAG: return block.flags[slot].word;
      default: return block.armies[slot].armyWord;
    }
  }
  static int32_t CountMarked(int32_t kind) {
    int32_t marked = 0;
    // Stops at the file slot count, so a bit set in officer 900 would not be counted.
    for (int32_t s = 0; s < GetEditFileSlotCount(kind); ++s) marked += IsEditFileMarked(GetEditTable(), kind, s);
    return marked;
  }
};

// What each kind must satisfy: its number of file slots, the bytes a swap moves, and the bit that
// holds the mark.
struct KindCase {
  int32_t kind;
  int32_t slots;
  uint32_t recordBytes;
  uint16_t markBit;
};
// Officers use bit 0x4 and the other kinds 0x2. The 850 is the number of officer files, not the
// array's length, which also holds slot 900.
constexpr KindCase kKinds[] = {
    {EDIT_KIND_OFFICER, 850, 216, 0x4}, {EDIT_KIND_SOLDIER, 50, 20, 0x2}, {EDIT_KIND_HORSE, 150, 76, 0x2},
    {EDIT_KIND_FLAG, 20, 16, 0x2},      {EDIT_KIND_ARMY, 40, 64, 0x2},
};

TEST_F(EditFileOpsTest, MarksSitInTheirKindsBitAndExclusiveLeavesOne) {
  EditTable* table = GetEditTable();
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.kind);
    EXPECT_EQ(GetEditFileSlotCount(c.kind), c.slots);
    // The first and last slots are marked to cover both ends of the range.
    ASSERT_TRUE(SetEditFileMark(table, c.kind, 0, true, false));
    ASSERT_TRUE(SetEditFileMark(table, c.kind, c.slots - 1, true, false));
    EXPECT_EQ(MarkWord(c.kind, c.slots - 1), c.markBit) << "only the mark bit";
    EXPECT_EQ(CountMarked(c.kind), 2) << "a plain mark keeps the others";

    // The last argument makes the mark exclusive: slots 0 and the last lose theirs and only slot 3
    // stays marked.
    ASSERT_TRUE(SetEditFileMark(table, c.kind, 3, true, true));
    EXPECT_EQ(CountMarked(c.kind), 1);
    EXPECT_TRUE(IsEditFileMarked(table, c.kind, 3));

    // Takes no table and works on the current one.
    ClearEditFileMark(c.kind, 3);
    EXPECT_EQ(CountMarked(c.kind), 0);
    EXPECT_EQ(MarkWord(c.kind, 0), 0);

    // The first slot that is no file, of this kind's table or beyond it.
    EXPECT_FALSE(SetEditFileMark(table, c.kind, c.slots, true, true));
    // A refused mark returns false, exclusive or not.
    EXPECT_FALSE(SetEditFileMark(table, c.kind, -1, true, false));
  }
  EXPECT_FALSE(SetEditFileMark(table, EDIT_KIND_COUNT, 0, true, false));
  EXPECT_FALSE(SetEditFileMark(nullptr, EDIT_KIND_OFFICER, 0, true, false));
}

TEST_F(EditFileOpsTest, AnExclusiveMarkLeavesSlotsBeyondTheFilesAlone) {
  // Officer 900 is a received officer, no file: its flags are its own.
  GetEditTable()->block.officers[900].data.flags = 0x5;
  // 0x5 contains the officer mark bit 0x4, so an exclusive sweep over every officer record would
  // leave 0x1 in slot 900.
  ASSERT_TRUE(SetEditFileMark(GetEditTable(), EDIT_KIND_OFFICER, 1, true, true));
  EXPECT_EQ(GetEditTable()->block.officers[900].data.flags, 0x5);
  ClearEditFileMark(EDIT_KIND_COUNT, 1);  // ignored
  EXPECT_TRUE(IsEditFileMarked(GetEditTable(), EDIT_KIND_OFFICER, 1));
}

TEST_F(EditFileOpsTest, SwapsMoveWholeRecordsAndASelfSwapChangesNothing) {
  for (const KindCase& c : kKinds) {
    SCOPED_TRACE(c.kind);
    const int32_t a = 1;
    const int32_t b = c.slots - 1;
    std::vector<uint8_t> first(c.recordBytes);
    std::vector<uint8_t> second(c.recordBytes);
    for (uint32_t i = 0; i < c.recordBytes; ++i) {
      // The two patterns differ at every byte: they could match only where 2 * i + 1 is a multiple
      // of 256, and that sum is odd. A swap that misses a single byte therefore fails the
      // comparison.
      first[i] = static_cast<uint8_t>(i * 3 + 1);
      second[i] = static_cast<uint8_t>(i * 5 + 2);
    }
    if (c.kind == EDIT_KIND_OFFICER) {
      // The look refresh rewrites the look block; the data part is the
      // officer's own.
      std::memcpy(Bytes(c.kind, a), first.data(), sizeof(EditOfficerData));
      std::memcpy(Bytes(c.kind, b), second.data(), sizeof(EditOfficerData));
    } else {
      // The pattern covers the mark word too, so a mark has to travel with its record.
      std::memcpy(Bytes(c.kind, a), first.data(), c.recordBytes);
      std::memcpy(Bytes(c.kind, b), second.data(), c.recordBytes);
    }
    // The same length as was filled in, which leaves the officers' look block out of the
    // comparison.
    const uint32_t compared = c.kind == EDIT_KIND_OFFICER ? sizeof(EditOfficerData) : c.recordBytes;

    ASSERT_TRUE(SwapEditFileSlotsInTable(c.kind, a, b));
    EXPECT_EQ(std::memcmp(Bytes(c.kind, a), second.data(), compared), 0);
    EXPECT_EQ(std::memcmp(Bytes(c.kind, b), first.data(), compared), 0);

    ASSERT_TRUE(SwapEditFileSlotsInTable(c.kind, a, a));
    EXPECT_EQ(std::memcmp(Bytes(c.kind, a), second.data(), compared), 0);

    // For officers, slot 850 exists in memory, but it is no file and must not be swapped.
    EXPECT_FALSE(SwapEditFileSlotsInTable(c.kind, a, c.slots));
    EXPECT_EQ(std::memcmp(Bytes(c.kind, a), second.data(), compared), 0) << "a refused swap moves nothing";
  }
  // The argument order differs between the two calls: here the kind comes last, after the table,
  // while SwapEditFileSlotsInTable takes it first.
  EXPECT_FALSE(SwapEditFileSlots(0, 1, nullptr, EDIT_KIND_OFFICER));
  EXPECT_FALSE(SwapEditFileSlotsInTable(EDIT_KIND_COUNT, 0, 1));
}

TEST_F(EditFileOpsTest, SwappedOfficersPlayWithTheirOwnLooks) {
  // These pointers stand for slots 2 and 7, not for the officers in them, so after the swap a
  // holds the officer that was in slot 7.
  EditOfficerRecord* a = GetEditTableOfficer(2);
  EditOfficerRecord* b = GetEditTableOfficer(7);
  a->data.flags = 1;
  b->data.flags = 1;
  a->appearance.model = 151;
  b->appearance.model = 163;

  ASSERT_TRUE(SwapEditFileSlotsInTable(EDIT_KIND_OFFICER, 2, 7));
  // Each slot's character row now shows the officer that moved into it,
  // and the look block names the slot's own person.
  EXPECT_EQ(GetEditOfficerRow(2)->model, 163);
  EXPECT_EQ(GetEditOfficerRow(7)->model, 151);
  // The officer number in the look is set from the slot and does not move with the record: slot 2
  // keeps kCreatedCharacterFirst + 2 whoever moves in.
  EXPECT_EQ(a->appearance.officer, kCreatedCharacterFirst + 2);
  EXPECT_EQ(b->appearance.officer, kCreatedCharacterFirst + 7);
}

}  // namespace
