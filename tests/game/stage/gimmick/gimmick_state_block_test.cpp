/*
 * Saves sets of stage gimmicks into one fixed-size state block, restores them from it, and
 * compares the bytes and the report with known numbers. Most cases fill a set with recording
 * gimmicks whose words name their slot, so a word found at a block offset tells which gimmick
 * wrote it and in which position. Saving takes the gimmicks in slot order and gives them the next
 * record of their kind's category; restoring takes the same order, so both sides must count
 * records alike. Other cases compare the layout with the data writer's and run the product's own
 * gimmick classes through records and blocks.
 */
#include "game/stage/gimmick/gimmick_state_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/stage/gimmick/gimmick_creator.h"
#include "game/stage/gimmick/gimmick_ladder.h"
#include "game/stage/gimmick/gimmick_lever.h"
#include "tests/support/gimmick_fixture.h"
#include "tools/data_writers/gimmick_state_writer.h"

namespace {

// A gimmick that saves nine words derived from its slot and keeps the
// record it is given back; a first word of -7 is refused.
class RecordingGimmick : public CGimmickBasic {
 public:
  // Slot 2 gives 201 to 209, so a saved word shows both the slot it came from and its place in the
  // record.
  bool GetSaveState(GimmickSaveRecord* out) override {
    if (out == nullptr) return false;
    for (int32_t i = 0; i < GimmickSaveRecord::kMaxWords; ++i) out->words[i] = setIndex * 100 + i + 1;
    return true;
  }
  // The call is counted before the record is looked at, so a test can tell a gimmick that was
  // never offered a record from one that refused it.
  bool RestoreState(const GimmickSaveRecord* record) override {
    ++restores;
    if (record == nullptr || record->words[0] == -7) return false;
    restored = *record;
    return true;
  }
  int32_t restores = 0;
  GimmickSaveRecord restored;
};

// Copies the four bytes out, because a byte vector promises no int32_t at the offset. Nothing
// checks the range: the caller keeps offset + 4 within the block.
int32_t Word(const std::vector<uint8_t>& block, uint32_t offset) {
  int32_t value;
  std::memcpy(&value, block.data() + offset, sizeof(value));
  return value;
}

// The counterpart of Word, used to spoil one word of an otherwise good block.
void PutWord(std::vector<uint8_t>* block, uint32_t offset, int32_t value) {
  std::memcpy(block->data() + offset, &value, sizeof(value));
}

class GimmickStateBlockTest : public ::testing::Test {
 protected:
  // A gimmick of the kind in table slot `slot` (the set's count follows).
  RecordingGimmick* Put(int32_t slot, GimmickKind kind) {
    // Held by unique_ptr because the set's table keeps plain pointers: the gimmicks must stay put
    // when the vector grows.
    gimmicks_.push_back(std::make_unique<RecordingGimmick>());
    RecordingGimmick* g = gimmicks_.back().get();
    g->kind = kind;
    // The index must match the table slot, since the saved words are computed from it and the
    // tests read the slot back out of them.
    g->setIndex = slot;
    set_->table[slot] = g;
    // Counts the gimmicks placed, not the highest slot used, so a set with a free slot in the
    // middle has a count below its last index.
    ++set_->placedCount;
    return g;
  }
  // A block full of a pattern, so that untouched bytes show.
  static std::vector<uint8_t> Block() { return std::vector<uint8_t>(kGimmickStateBlockSize, 0xA5); }

  std::unique_ptr<StageGimmickSet> set_ = std::make_unique<StageGimmickSet>();
  std::vector<std::unique_ptr<RecordingGimmick>> gimmicks_;
};

TEST_F(GimmickStateBlockTest, CategoriesFollowTheKindTableAndTheirRegionsEndWithTheBlock) {
  struct Case {
    GimmickKind kind;
    int32_t category;
  };
  // A category of -1 marks a kind that has no place in the block. Kinds can share a category, as
  // 18, 40 and 45 do in 3, and then draw on the same run of records.
  const Case cases[] = {{0, 0},   {4, 0},   {5, 1},   {6, -1},  {8, -1},  {9, 2},   {11, 4},  {17, 9},
                        {18, 3},  {25, 15}, {26, 16}, {32, -1}, {40, 3},  {43, 28}, {44, -1}, {45, 3},
                        {48, 29}, {51, 2},  {53, 25}, {55, 30}, {56, 30}, {57, -1}, {58, -1}, {59, -1},
                        {-1, -1}};
  for (const Case& c : cases) EXPECT_EQ(GetGimmickSaveCategory(c.kind), c.category) << "kind " << c.kind;
  const GimmickSaveCategoryLayout* last = GetGimmickSaveCategoryLayout(30);
  ASSERT_NE(last, nullptr);
  // Category 30 begins at byte 34144 with 24-byte records; the 2880 bytes from there to 37024, the
  // size the header carries, are exactly 120 of them.
  EXPECT_EQ(last->firstByte + last->recordBytes * static_cast<uint32_t>(last->records), kGimmickStateBlockSize);
  EXPECT_EQ(GetGimmickSaveCategoryLayout(31), nullptr);
  EXPECT_EQ(GetGimmickSaveCategoryLayout(-1), nullptr);
}

TEST_F(GimmickStateBlockTest, TheWritersLayoutAndTheReadersAgree) {
  // The game and the data writer each describe the layout, so a change to one that is not made in
  // the other shows here by category.
  for (int32_t c = 0; c < kGimmickSaveCategoryCount; ++c) {
    const GimmickSaveCategoryLayout* layout = GetGimmickSaveCategoryLayout(c);
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->firstByte, datawriters::GimmickStateRecordOffset(c, 0)) << "category " << c;
    EXPECT_EQ(layout->recordBytes, datawriters::GimmickStateRecordBytes(c)) << "category " << c;
  }
  // A written block restores the second action sequence from record 1.
  Put(0, 17);
  RecordingGimmick* second = Put(1, 17);
  datawriters::GimmickStateBlock written;
  // Must equal the number of gimmicks placed, or the restore stops with a count mismatch before
  // reading records.
  written.count = 2;
  // Category 9, record 1, then four words. Kind 17 belongs to category 9, and the gimmick in slot
  // 1 is the second of that kind, so it is the one to receive them.
  written.records = {{9, 1, {55, 56, 57, 58}}};
  const std::vector<uint8_t> block = datawriters::BuildGimmickStateBlock(written);
  ASSERT_TRUE(RestoreGimmickStates(block, set_.get()));
  EXPECT_EQ(second->restored.words[0], 55);
  EXPECT_EQ(second->restored.words[3], 58);
  EXPECT_EQ(second->restored.words[4], 0);
}

TEST_F(GimmickStateBlockTest, SaveWritesTheHeaderAndEachCategoryInSlotOrder) {
  Put(0, 17);
  // A gimmick of another category between the two of kind 17 shows that records are counted per
  // category and not per slot.
  Put(1, 29);
  Put(2, 17);
  std::vector<uint8_t> block = Block();
  ASSERT_TRUE(SaveGimmickStates(block, set_.get()));
  EXPECT_EQ(std::memcmp(block.data(), "SGTS", 4), 0);
  EXPECT_EQ(Word(block, 4), 2);
  EXPECT_EQ(Word(block, 8), 37024);
  EXPECT_EQ(Word(block, 12), 3);
  // The two action sequences (category 9) take records 0 and 1.
  EXPECT_EQ(Word(block, 18064), 1);
  // Record 1 starts 16 bytes after 18064 and holds the first word of slot 2: 2 * 100 + 0 + 1 =
  // 201.
  EXPECT_EQ(Word(block, 18080), 201);
  EXPECT_EQ(Word(block, 22608), 101) << "the lever is record 0 of category 19";
  // A 16-byte record keeps four of the nine words and no more.
  EXPECT_EQ(Word(block, 18064 + 12), 4);
  EXPECT_EQ(Word(block, 18096), static_cast<int32_t>(0xA5A5A5A5)) << "record 2 of category 9 is untouched";
}

TEST_F(GimmickStateBlockTest, WideRecordsKeepEveryWordOfTheirClass) {
  // A 48-byte record has room for twelve words but a gimmick hands over nine, so the last twelve
  // bytes keep the fill pattern.
  RecordingGimmick* ship = Put(0, 26);  // 48-byte records
  RecordingGimmick* base = Put(1, 55);  // 24-byte records
  std::vector<uint8_t> block = Block();
  ASSERT_TRUE(SaveGimmickStates(block, set_.get()));
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(Word(block, 21072 + 4 * i), i + 1);
  EXPECT_EQ(Word(block, 21072 + 36), static_cast<int32_t>(0xA5A5A5A5));
  // The sixth and last word that fits in 24 bytes, from slot 1: 100 + 5 + 1 = 106.
  EXPECT_EQ(Word(block, 34144 + 20), 106);
  EXPECT_EQ(Word(block, 34144 + 24), static_cast<int32_t>(0xA5A5A5A5)) << "the next base's record";

  GimmickStateRestoreReport report;
  ASSERT_TRUE(RestoreGimmickStates(block, set_.get(), &report));
  EXPECT_EQ(report.restored, 2);
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(ship->restored.words[i], i + 1);
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(base->restored.words[i], 101 + i);
  EXPECT_EQ(base->restored.words[6], 0) << "words beyond the record read as zero";
}

TEST_F(GimmickStateBlockTest, GimmicksAfterAHoleInTheTableAreSavedAndRestored) {
  // Slot 1 was freed: the count is 2, the second gimmick sits in slot 2.
  Put(0, 29);
  // Two gimmicks are placed, so a walk that stopped after as many slots as the count would miss
  // this one.
  RecordingGimmick* after = Put(2, 29);
  std::vector<uint8_t> block = Block();
  ASSERT_TRUE(SaveGimmickStates(block, set_.get()));
  EXPECT_EQ(Word(block, 22608 + 16), 201);
  ASSERT_TRUE(RestoreGimmickStates(block, set_.get()));
  EXPECT_EQ(after->restores, 1);
  EXPECT_EQ(after->restored.words[0], 201);
}

TEST_F(GimmickStateBlockTest, AFullCategoryTakesNoMoreRecords) {
  for (int32_t i = 0; i < 5; ++i) Put(i, 17);  // category 9 holds 4
  std::vector<uint8_t> block = Block();
  // The fifth gimmick finds no record left, yet the save still succeeds; its state is simply not
  // in the block.
  ASSERT_TRUE(SaveGimmickStates(block, set_.get()));
  EXPECT_EQ(Word(block, 18128), static_cast<int32_t>(0xA5A5A5A5)) << "category 10's first record";
  GimmickStateRestoreReport report;
  ASSERT_TRUE(RestoreGimmickStates(block, set_.get(), &report));
  EXPECT_EQ(report.restored, 4);
  // The fifth gimmick is not offered a record at all, and the restore still returns true.
  EXPECT_EQ(gimmicks_[4]->restores, 0);

  GimmickStateCounters counters;
  // Each call moves the category's counter on: 18064, 18080, 18096, 18112, and then -1 because the
  // four records are used up.
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(NextGimmickStateRecord(&counters, block, 9), 18064 + 16 * i);
  EXPECT_EQ(NextGimmickStateRecord(&counters, block, 9), -1);
  EXPECT_EQ(NextGimmickStateRecord(&counters, block, 31), -1);
  // No record of category 0 was handed out before, so the -1 comes from the block being too short
  // and not from a spent counter.
  EXPECT_EQ(NextGimmickStateRecord(&counters, std::span<const uint8_t>(block).first(100), 0), -1);
}

TEST_F(GimmickStateBlockTest, ABadBlockIsRefusedBeforeAnyGimmickChanges) {
  Put(0, 29);
  Put(1, 5);
  std::vector<uint8_t> good = Block();
  ASSERT_TRUE(SaveGimmickStates(good, set_.get()));
  struct Case {
    const char* name;
    uint32_t offset;  // word to change (or the length to cut to, for truncation)
    int32_t value;
    bool cut;
    GimmickStateError_ID error;
  };
  // The changed words miss by as little as one: 37023 for 37024, a count of 3 for two gimmicks,
  // and a magic whose lowest byte is one higher than that of the good one on a little-endian
  // machine.
  const Case cases[] = {
      {"truncated", kGimmickStateBlockSize - 1, 0, true, GIMMICK_STATE_TRUNCATED},
      {"empty", 0, 0, true, GIMMICK_STATE_TRUNCATED},
      {"magic", 0, 0x53544754, false, GIMMICK_STATE_BAD_MAGIC},
      {"version", 4, 1, false, GIMMICK_STATE_BAD_VERSION},
      {"size", 8, 37023, false, GIMMICK_STATE_BAD_SIZE},
      {"count", 12, 3, false, GIMMICK_STATE_COUNT_MISMATCH},
      {"negative count", 12, -1, false, GIMMICK_STATE_COUNT_MISMATCH},
  };
  for (const Case& c : cases) {
    // Starts from the good block each time, so that a case carries its own fault and no other.
    std::vector<uint8_t> block = good;
    if (c.cut) {
      block.resize(c.offset);
    } else {
      PutWord(&block, c.offset, c.value);
    }
    GimmickStateRestoreReport report;
    EXPECT_FALSE(RestoreGimmickStates(block, set_.get(), &report)) << c.name;
    EXPECT_EQ(report.error, c.error) << c.name;
    EXPECT_FALSE(CheckGimmickStateHeader(block, 2)) << c.name;
    // The header is judged before the first record is handed out; otherwise a refused load could
    // leave the stage half changed.
    for (const auto& g : gimmicks_) EXPECT_EQ(g->restores, 0) << c.name;
  }
  GimmickStateRestoreReport report;
  EXPECT_FALSE(RestoreGimmickStates(good, nullptr, &report));
  EXPECT_EQ(report.error, GIMMICK_STATE_NO_SET);
  EXPECT_FALSE(SaveGimmickStates(std::span<uint8_t>(good).first(kGimmickStateBlockSize - 1), set_.get()));
  EXPECT_TRUE(CheckGimmickStateHeader(good, 2));
}

TEST_F(GimmickStateBlockTest, ASaveOfFortyGimmicksDoesNotFitASetOfFortyOne) {
  for (int32_t i = 0; i < 40; ++i) Put(i, 29);
  std::vector<uint8_t> block = Block();
  ASSERT_TRUE(SaveGimmickStates(block, set_.get()));
  // Placed after the save, so the block says 40 and the set 41. The load is refused whole instead
  // of restoring the forty that would fit.
  Put(40, 29);
  GimmickStateRestoreReport report;
  EXPECT_FALSE(RestoreGimmickStates(block, set_.get(), &report));
  EXPECT_EQ(report.error, GIMMICK_STATE_COUNT_MISMATCH);
  for (const auto& g : gimmicks_) EXPECT_EQ(g->restores, 0);
}

TEST_F(GimmickStateBlockTest, ARefusedRecordLeavesTheOthersRestoredAndTheResultFalse) {
  Put(0, 29);
  RecordingGimmick* second = Put(1, 29);
  std::vector<uint8_t> block = Block();
  ASSERT_TRUE(SaveGimmickStates(block, set_.get()));
  // Overwrites the first word of the first lever record with the value RecordingGimmick refuses.
  PutWord(&block, 22608, -7);
  GimmickStateRestoreReport report;
  EXPECT_FALSE(RestoreGimmickStates(block, set_.get(), &report));
  // The error speaks for the block as a whole, which is sound here. A refusing gimmick shows in
  // the refused count and in the false result.
  EXPECT_EQ(report.error, GIMMICK_STATE_OK);
  EXPECT_EQ(report.refused, 1);
  EXPECT_EQ(report.restored, 1);
  EXPECT_EQ(second->restored.words[0], 101);
}

// Every class the product makes hands over a record no wider than its
// category's: a wider one would lose words on the way through the block.
class GimmickStateClassTest : public GimmickFixture {};

TEST_F(GimmickStateClassTest, EveryProductClassRecordFitsItsCategory) {
  const GimmickCreatorTable& creators = ProductGimmickCreators();
  int32_t checked = 0;
  for (GimmickKind kind = 0; kind < kGimmickKindCount; ++kind) {
    const int32_t category = GetGimmickSaveCategory(kind);
    const GimmickClass_ID c = GimmickClassOfKind(kind);
    if (category < 0 || c == GIMMICK_CLASS_NONE) continue;
    const GimmickClassCreator& creator = creators[static_cast<size_t>(c)];
    if (creator.construct == nullptr) continue;
    // One buffer serves the kinds in turn, so a gimmick must be destroyed before the next is built
    // in it. Static storage keeps the 16 KB off the stack.
    alignas(16) static uint8_t memory[16384];
    ASSERT_LE(creator.size, sizeof(memory));
    CGimmickBasic* gimmick = creator.construct(memory);
    gimmick->kind = kind;
    definition_.gimmickKind = kind;
    gimmick->Attach(&owner_);
    gimmick->Activate();
    GimmickSaveRecord record;
    // A known pattern in the words beforehand shows which of them the class writes.
    for (int32_t& w : record.words) w = 0x5A5A5A5A;
    const bool saved = gimmick->GetSaveState(&record);
    const uint32_t width = GetGimmickSaveCategoryLayout(category)->recordBytes / 4;
    if (saved) {
      // With a 16-byte record the words from index 4 on must still hold the pattern, since the
      // block would drop them.
      for (uint32_t i = width; i < static_cast<uint32_t>(GimmickSaveRecord::kMaxWords); ++i) {
        EXPECT_EQ(record.words[i], 0x5A5A5A5A) << "kind " << kind << " writes word " << i;
      }
      ++checked;
    }
    gimmick->~CGimmickBasic();
  }
  // Without this the test would pass even if the loop had skipped every kind.
  EXPECT_GT(checked, 0);
}

TEST_F(GimmickStateClassTest, AWrittenBlockPutsALeverAndALadderBack) {
  StageGimmickSet set;
  CGimmickLever lever;
  lever.kind = 29;
  lever.Attach(&owner_);
  lever.Activate();
  CGimmickLadder ladder;
  ladder.kind = 11;
  ladder.Attach(&owner_);
  ladder.Activate();
  ASSERT_TRUE(RegisterStageGimmick(&set, &lever));
  ASSERT_TRUE(RegisterStageGimmick(&set, &ladder));
  const float twenty = 20.0f, fifty = 50.0f;
  int32_t twentyBits, fiftyBits;
  std::memcpy(&twentyBits, &twenty, 4);
  std::memcpy(&fiftyBits, &fifty, 4);
  datawriters::GimmickStateBlock written;
  written.count = 2;
  // Category 19 holds the lever's state. Category 4 holds the ladder's state, the owner's battle
  // number, the durability and the maximum, with the two floats stored as their bits.
  written.records = {{19, 0, {2}}, {4, 0, {0, 9, twentyBits, fiftyBits}}};
  GimmickStateRestoreReport report;
  ASSERT_TRUE(RestoreGimmickStates(datawriters::BuildGimmickStateBlock(written), &set, &report));
  EXPECT_EQ(report.restored, 2);
  EXPECT_EQ(lever.state, 2);
  EXPECT_FLOAT_EQ(ladder.durability, 20.0f);
  EXPECT_FLOAT_EQ(ladder.maximumDurability, 50.0f);
  EXPECT_EQ(owner_.battleWord, 9);

  // And what the set saves is what was restored.
  std::vector<uint8_t> saved(kGimmickStateBlockSize);
  ASSERT_TRUE(SaveGimmickStates(saved, &set));
  int32_t word;
  std::memcpy(&word, saved.data() + datawriters::GimmickStateRecordOffset(19, 0), 4);
  EXPECT_EQ(word, 2);
  // Eight bytes in is the third word, the durability.
  std::memcpy(&word, saved.data() + datawriters::GimmickStateRecordOffset(4, 0) + 8, 4);
  EXPECT_EQ(word, twentyBits);
  // The lever and the ladder are destroyed before the set, which was declared first, so the set
  // must not be left pointing at them.
  set.table[0] = set.table[1] = nullptr;
}

}  // namespace
