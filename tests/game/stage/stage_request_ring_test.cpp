// The stage request ring: records at rest after creation, the reset that
// only rewinds the vectors and trailing words, the order in which requests
// take records (wrapping after 40), the template they start from, and the
// answers for a corrupt index and a heap without room.

#include "game/stage/stage_request_ring.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "engine/core/memory/program_heap.h"

namespace {

// Runs the ring on a private arena, so that every block it takes from the global program heap can
// be accounted for. SetUp notes the free bytes before a ring exists, and TearDown destroys the
// ring and expects the same number. In between, the tests create the ring, take or reset records
// and compare them with the resting state checked here.
void ExpectAtRest(const StageRequestRecord& r) {
  EXPECT_EQ(r.vector[0], 0.0f);
  EXPECT_EQ(r.vector[3], 1.0f);
  for (const StageRequestSubRecord& sub : r.sub) {
    EXPECT_EQ(sub.vector[3], 1.0f);
    EXPECT_EQ(sub.vector[0] + sub.vector[1] + sub.vector[2], 0.0f);
    for (float v : sub.values) EXPECT_EQ(v, 0.0f);
    for (int32_t w : sub.words) EXPECT_EQ(w, 0);
    // These two rest at values other than zero, so clearing a record's memory would not be enough
    // to pass.
    EXPECT_EQ(sub.flagWord, 256);
    EXPECT_EQ(sub.linkIndex, -1);
  }
  EXPECT_EQ(r.trailing[0], 0);
  EXPECT_EQ(r.trailing[1], 0);
}

class StageRequestRingTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 1u << 20;
  void SetUp() override {
    // Creation hands back an existing ring, so one left over from earlier would keep the test from
    // allocating in its own arena.
    DestroyStageRequestRing();
    arena_ = std::make_unique<uint8_t[]>(kArenaBytes);
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena_.get(), kArenaBytes));
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
  }
  void TearDown() override {
    DestroyStageRequestRing();
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_) << "the ring's block went back";
    // The program heap outlives the fixture, so it is detached before arena_ frees the memory
    // under it.
    GetProgramHeap().heap.Init(nullptr, 0);
  }
  std::unique_ptr<uint8_t[]> arena_;
  uint32_t freeBefore_ = 0;
};

TEST_F(StageRequestRingTest, ANewRingIsAtRestAndKeptInItsGlobal) {
  EXPECT_EQ(GetStageRequestRing(), nullptr);
  StageRequestRing* ring = CreateStageRequestRing();
  ASSERT_NE(ring, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(ring) % 16, 0u);
  EXPECT_EQ(GetStageRequestRing(), ring);
  EXPECT_EQ(CreateStageRequestRing(), ring) << "one ring per process";
  EXPECT_EQ(ring->index, 0);
  for (const StageRequestRecord& r : ring->records) ExpectAtRest(r);
  for (const StageRequestRecord& r : ring->templates) ExpectAtRest(r);
}

TEST_F(StageRequestRingTest, RequestsTakeTheNextRecordAndComeBackAfterForty) {
  StageRequestRing* ring = CreateStageRequestRing();
  ASSERT_NE(ring, nullptr);
  ring->templates[0].trailing[1] = 77;
  ring->templates[0].sub[4].words[2] = 5;
  ring->templates[1].trailing[1] = 99;  // never a request's start
  const int32_t start = ring->index;
  for (int32_t k = 1; k <= kStageRequestRecords; ++k) {
    StageRequestRecord* r = TakeStageRequestRecord(ring);
    ASSERT_NE(r, nullptr);
    // The index moves first and the record is taken after: from 0 the first request gets record 1,
    // the 39th gets record 39 and the 40th wraps to record 0.
    const int32_t expected = (start + k) % kStageRequestRecords;
    EXPECT_EQ(ring->index, expected);
    EXPECT_EQ(r, &ring->records[expected]);
    EXPECT_EQ(r->trailing[1], 77) << "filled from the first template";
    EXPECT_EQ(r->sub[4].words[2], 5);
  }
  EXPECT_EQ(ring->index, start) << "40 requests bring the index back to where it started";
  EXPECT_EQ(TakeStageRequestRecord(ring), &ring->records[1]);
}

TEST_F(StageRequestRingTest, AResetRewindsVectorsTrailingWordsAndTheIndexOnly) {
  StageRequestRing* ring = CreateStageRequestRing();
  ASSERT_NE(ring, nullptr);
  // Seven requests move the index to 7 and fill records 1 to 7, so record 5 is a used one when it
  // is altered below.
  for (int32_t k = 0; k < 7; ++k) TakeStageRequestRecord(ring);
  StageRequestRecord& r = ring->records[5];
  r.vector[0] = 3.0f;
  r.vector[3] = 0.0f;
  r.trailing[0] = 8;
  r.sub[2].flagWord = 9;
  ResetStageRequestRing(ring);
  EXPECT_EQ(ring->index, 0);
  EXPECT_EQ(r.vector[0], 0.0f);
  EXPECT_EQ(r.vector[3], 1.0f);
  EXPECT_EQ(r.trailing[0], 0);
  EXPECT_EQ(r.sub[2].flagWord, 9) << "the sub-records stay as the last request left them";
  ResetStageRequestRing(nullptr);
  InitStageRequestRecord(nullptr);
}

TEST_F(StageRequestRingTest, ACorruptIndexTakesNothing) {
  StageRequestRing* ring = CreateStageRequestRing();
  ASSERT_NE(ring, nullptr);
  // 40 is the first value past the end. It is refused and left in place, not wrapped to 0 as a
  // step from 39 would be.
  for (int32_t bad : {40, 41, -1, 1 << 30}) {
    ring->index = bad;
    EXPECT_EQ(TakeStageRequestRecord(ring), nullptr) << bad;
    EXPECT_EQ(ring->index, bad);
  }
  EXPECT_EQ(TakeStageRequestRecord(nullptr), nullptr);
}

TEST_F(StageRequestRingTest, NoRingWhenTheHeapHasNoRoom) {
  GetProgramHeap().heap.Init(arena_.get(), 4096);
  // The smaller heap has a different free count, so the figure TearDown compares with must be
  // taken again.
  freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
  EXPECT_EQ(CreateStageRequestRing(), nullptr);
  EXPECT_EQ(GetStageRequestRing(), nullptr);
}

}  // namespace
