// The mounts' step: the occupancy bitmap's rectangles and the mount cells,
// the decision cadence of the step, the pad's hand-over, the release of
// mounts, the per-frame sync, the state choice, the move out of a closed
// area and the product phase stepping a mount.

#include "game/battle/behaviour/mount_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math/math_constants.h"
#include "game/battle/behaviour/simulation_step.h"
#include "tests/support/battle_mount_fixture.h"

namespace {

// ------------------------------------------------------------------ the bitmap

struct OccupancyRectCase {
  const char* name;
  int32_t x0, z0, x1, z1;
  // The cells that must be set afterwards, and one that must stay clear.
  std::vector<std::pair<int32_t, int32_t>> set;
  // Holds a cell that borders the marked area, so a rectangle drawn one cell too wide fails. In
  // the inverted case it is the start corner itself.
  std::pair<int32_t, int32_t> clear;
  int32_t count;  // bits set in the whole bitmap
};

// Counts over the full 512 x 512 lattice, 32,768 bytes, so a bit set anywhere outside the expected
// cells shows up in the total even when no single-cell check looks there.
int32_t CountOccupancyBits(const uint8_t* work) {
  int32_t n = 0;
  for (int32_t i = 0; i < kSimOccupancyBytes; ++i) n += __builtin_popcount(work[i]);
  return n;
}

// Each corner is clamped to 0..511 before the fill. The corners (-5, -5) and (1, 0) become (0, 0)
// and (1, 0), which gives two cells, while a rectangle wholly past the edge collapses onto (511,
// 511) instead of vanishing. Corners in the wrong order are not swapped: 5 to 4 stays an empty
// range.
TEST(MountOccupancyTest, RectanglesAreClampedIntoTheLattice) {
  const OccupancyRectCase cases[] = {
      {"one cell", 9, 2, 9, 2, {{9, 2}}, {8, 2}, 1},
      {"origin corner", 0, 0, 0, 0, {{0, 0}}, {1, 0}, 1},
      {"far corner", 511, 511, 511, 511, {{511, 511}}, {510, 511}, 1},
      {"below the lattice clamps to 0", -5, -5, 1, 0, {{0, 0}, {1, 0}}, {0, 1}, 2},
      {"past the lattice clamps to 511", 600, 700, 900, 800, {{511, 511}}, {510, 511}, 1},
      {"a block", 7, 3, 8, 4, {{7, 3}, {8, 3}, {7, 4}, {8, 4}}, {9, 3}, 4},
      {"inverted corners mark nothing", 5, 5, 4, 4, {}, {5, 5}, 0},
  };
  for (const OccupancyRectCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> work(kSimOccupancyBytes, 0);
    MarkOccupancyRect(work.data(), c.x0, c.z0, c.x1, c.z1);
    for (const auto& [x, z] : c.set) EXPECT_TRUE(TestOccupancyBit(work.data(), x, z)) << x << "," << z;
    EXPECT_FALSE(TestOccupancyBit(work.data(), c.clear.first, c.clear.second));
    EXPECT_EQ(CountOccupancyBits(work.data()), c.count);
    // Clearing gets the same unclamped corners as marking. Both must clamp alike, or a rectangle
    // that reaches over the edge would leave bits behind.
    ClearOccupancyRect(work.data(), c.x0, c.z0, c.x1, c.z1);
    EXPECT_EQ(CountOccupancyBits(work.data()), 0);
  }
}

TEST(MountOccupancyTest, BitLayoutAndOutOfRangeTests) {
  std::vector<uint8_t> work(kSimOccupancyBytes, 0);
  // Column 9 of row 2 falls in byte 2 * 64 + 9 / 8 = 129, at bit 9 mod 8 = 1, hence the mask 0x02
  // below.
  MarkOccupancyRect(work.data(), 9, 2, 9, 2);
  // Cell (c, r) is bit c mod 8 of byte r * 64 + c / 8.
  EXPECT_EQ(work[2 * 64 + 1], 0x02);
  // The range has to be tested before the byte is computed. By the layout formula, column 512 of
  // row 2 would give byte 2 * 64 + 64 = 192, which is column 0 of row 3, and row 512 would lie
  // past the bitmap's end.
  EXPECT_FALSE(TestOccupancyBit(work.data(), -1, 2));
  EXPECT_FALSE(TestOccupancyBit(work.data(), 512, 2));
  EXPECT_FALSE(TestOccupancyBit(work.data(), 9, 512));
  // With every bit set, clearing the whole lattice must bring the count to 0, which also shows
  // that the bitmap holds no bytes beyond the 512 rows of 64.
  std::memset(work.data(), 0xFF, work.size());
  ClearOccupancyRect(work.data(), 0, 0, 511, 511);
  EXPECT_EQ(CountOccupancyBits(work.data()), 0);
  MarkOccupancyRect(nullptr, 0, 0, 1, 1);  // nothing, no fault
}

TEST(MountOccupancyTest, OneBitClearsAndOutOfRangeClearsNothing) {
  std::vector<uint8_t> work(kSimOccupancyBytes, 0xFF);
  // The single-bit calls take the row first and the column second, the reverse of TestOccupancyBit
  // and the rectangle calls, which take x and then z. Byte 129 loses bit 1, so 0xFF becomes 0xFD.
  ClearOccupancyBit(work.data(), 2, 9);  // row 2 (z), column 9 (x)
  EXPECT_EQ(work[2 * 64 + 1], 0xFD);
  EXPECT_FALSE(TestOccupancyBit(work.data(), 9, 2));
  ClearOccupancyBit(work.data(), 511, 511);
  EXPECT_EQ(work[kSimOccupancyBytes - 1], 0x7F);
  // Past the bitmap (the cell planes follow it in the block) nothing is
  // touched.
  for (const auto& [r, c] : {std::pair{512, 0}, {0, 512}, {-1, 3}, {3, -1}}) ClearOccupancyBit(work.data(), r, c);
  // The two valid clears are the only ones that count: 262,144 bits minus 2. A column of 512 in
  // row 0 would otherwise wrap to byte 64 and clear the first cell of row 1.
  EXPECT_EQ(CountOccupancyBits(work.data()), kSimOccupancyBytes * 8 - 2);
  ClearOccupancyBit(nullptr, 0, 0);
}

TEST(MountOccupancyTest, OneBitSetsAndOutOfRangeSetsNothing) {
  std::vector<uint8_t> work(kSimOccupancyBytes, 0);
  // Row before column again. The cell set here is read back below as (9, 2), so swapped arguments
  // in either call would fail the test.
  SetOccupancyBit(work.data(), 2, 9);  // row 2 (z), column 9 (x)
  EXPECT_EQ(work[2 * 64 + 1], 0x02);
  EXPECT_TRUE(TestOccupancyBit(work.data(), 9, 2));
  SetOccupancyBit(work.data(), 511, 511);
  EXPECT_EQ(work[kSimOccupancyBytes - 1], 0x80);
  // The same four out-of-range pairs as in the clearing test. The total of 2 below shows that none
  // of them wraps into a neighbouring row.
  for (const auto& [r, c] : {std::pair{512, 0}, {0, 512}, {-1, 3}, {3, -1}}) SetOccupancyBit(work.data(), r, c);
  EXPECT_EQ(CountOccupancyBits(work.data()), 2);
  SetOccupancyBit(nullptr, 0, 0);
}

// A coarse cell's aligned 4 x 4 block marks its grid cell in the second
// cell plane once more than 12 of its bits are set.
TEST(MountOccupancyTest, AMostlyTakenBlockMarksItsGridCell) {
  // The cell asked is rounded down to its aligned block: columns 40 to 43 and rows 20 to 23 all
  // lead to grid cell (10, 5), since 40 / 4 = 10 and 20 / 4 = 5. Column 44 belongs to grid cell
  // 11, whose block is empty here, so nothing is marked.
  struct Case {
    const char* name;
    int32_t setBits;  // of the block of coarse cells (40..43, 20..23)
    int32_t c, r;     // the cell asked
    bool marked;
  };
  const Case cases[] = {
      {"12 of 16 set: nothing", 12, 41, 22, false},
      {"13 of 16 set", 13, 41, 22, true},
      {"all 16, asked at the block's corner", 16, 40, 20, true},
      {"all 16, asked at the far corner", 16, 43, 23, true},
      {"all set, but a cell of the next block asked", 16, 44, 22, false},
      {"out of the bitmap", 16, 512, 22, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto block = std::make_unique<BattleSimBlock>();
    std::memset(block->workArea, 0, sizeof(block->workArea));
    std::memset(block->cellSets, 0, sizeof(block->cellSets));
    // Fills the block row by row. Twelve bits are rows 20 to 22 complete, and the thirteenth is
    // cell (40, 23), the one that passes the limit.
    for (int32_t i = 0; i < c.setBits; ++i) MarkOccupancyRect(block->workArea, 40 + i % 4, 20 + i / 4, 40 + i % 4, 20 + i / 4);
    ThinOccupancyBlock(block.get(), c.c, c.r);
    // Grid cell (x 10, z 5): bit 5 * 128 + 10 of the second plane.
    const int32_t n = 5 * 128 + 10;
    EXPECT_EQ((block->cellSets[1][n / 8] >> (n % 8) & 1) != 0, c.marked);
    int32_t planeBits = 0;
    for (const auto& plane : block->cellSets) {
      for (uint8_t byte : plane) planeBits += __builtin_popcount(byte);
    }
    EXPECT_EQ(planeBits, c.marked ? 1 : 0) << "only that bit, only in the second plane";
    EXPECT_EQ(CountOccupancyBits(block->workArea), c.setBits) << "the bitmap itself is left";
  }
  ThinOccupancyBlock(nullptr, 0, 0);
}

// Adds nothing to the shared fixture; it gives these tests their own suite name. The block, the
// world data and helpers such as Mount and MountActor come from the base class.
class MountRecordsTest : public BattleMountTest {};

// Occupancy cells are 250 units wide: 500 / 250 is row 2, and 128500 / 250 = 514 is clamped to
// column 511. Marking and clearing both walk the mount list, so a record that is not listed has no
// cell in the bitmap.
TEST_F(MountRecordsTest, MountCellsAreClearedAndMarkedAtTheEdges) {
  Mount(0, -10.0f, 500.0f);      // column 0 (truncation, then clamping), row 2
  Mount(1, 128500.0f, 127999.0f);  // column 511, row 511
  MarkMountCells(block_);
  EXPECT_TRUE(TestOccupancyBit(block_->workArea, 0, 2));
  EXPECT_TRUE(TestOccupancyBit(block_->workArea, 511, 511));
  EXPECT_EQ(CountOccupancyBits(block_->workArea), 2);
  ClearMountCells(block_);
  EXPECT_EQ(CountOccupancyBits(block_->workArea), 0);
  // An index past the records in the list is passed over.
  PushSimList(&block_->mountList, 400);
  MarkMountCells(block_);
  EXPECT_EQ(CountOccupancyBits(block_->workArea), 2);
}

// ------------------------------------------------------------------- the step

TEST_F(MountRecordsTest, DecisionsComeOnTheCountdownThenEverySixFrames) {
  // These three start with countdowns 0, 1 and 2, so the decisions of neighbouring mounts fall on
  // different frames. A step lowers a countdown above 0, decides when it stands at 0 and then sets
  // it to 6.
  for (int32_t m : {6, 7, 8}) Mount(m);
  const MountStepOps ops{};
  StepMountRecords(block_, ops);
  EXPECT_EQ(block_->mounts[6].decisionCountdown, 6) << "countdown 0 decides on the first step";
  EXPECT_EQ(block_->mounts[7].decisionCountdown, 6) << "countdown 1 falls to 0 and decides on the same step";
  EXPECT_EQ(block_->mounts[8].decisionCountdown, 1);
  StepMountRecords(block_, ops);
  EXPECT_EQ(block_->mounts[8].decisionCountdown, 6) << "countdown 2 decides on the second step";
  // Mount 6 stood at 6 after the first step and at 5 after the second. The four steps here take it
  // from 4 down to 1, and the seventh step reaches 0 and decides again.
  for (int32_t frame = 0; frame < 4; ++frame) {
    StepMountRecords(block_, ops);
    EXPECT_LT(block_->mounts[6].decisionCountdown, 6) << "frame " << frame;
  }
  StepMountRecords(block_, ops);
  EXPECT_EQ(block_->mounts[6].decisionCountdown, 6) << "the next decision 6 frames later";
}

TEST_F(MountRecordsTest, BetweenDecisionsTheRequestIsResetUnlessKept) {
  MountRecord& kept = Mount(2);
  MountRecord& plain = Mount(3);
  // A countdown of 4 falls to 3, so no decision runs in this step and the result shows the reset
  // alone.
  kept.decisionCountdown = plain.decisionCountdown = 4;
  kept.flags |= kMountKeepTurnTarget | kMountKeepPadBits;
  kept.turnTarget = plain.turnTarget = 1.0f;
  kept.padWords[0] = plain.padWords[0] = 0xFFFFFFFFu;
  kept.padWords[1] = plain.padWords[1] = 0xFFFFFFFFu;
  StepMountRecords(block_, MountStepOps{});
  EXPECT_FLOAT_EQ(kept.turnTarget, 1.0f);
  EXPECT_EQ(kept.padWords[0], 0xFF800000u) << "bits 23..31 of the first word are kept";
  EXPECT_EQ(kept.padWords[1], 0x3FFu) << "bits 0..9 of the second word are kept";
  // A turn target of two pi stands for no turn requested. The state choice reads it the same way,
  // so the value must not be mistaken for a heading.
  EXPECT_FLOAT_EQ(plain.turnTarget, hxgl::kTwoPi);
  EXPECT_EQ(plain.padWords[0], 0u);
  EXPECT_EQ(plain.padWords[1], 0u);
}

TEST_F(MountRecordsTest, ThePadGoesToTheActorAndTheCellIsMarkedAgain) {
  MountRecord& mount = Mount(4, 1000.0f, 2000.0f);
  // The countdown keeps the decision out of this step, and the two keep flags below stop the reset
  // between decisions. Without them the turn target and the pad words set here would be gone
  // before the hand-over.
  mount.decisionCountdown = 3;
  mount.flags |= kMountKeepTurnTarget | kMountKeepPadBits;
  mount.turnTarget = 0.5f;
  // Bits 23 and 24 here and bit 1 of the second word lie inside the ranges that survive the reset,
  // so the words arrive unchanged.
  mount.padWords[0] = 0x01800000u;
  mount.padWords[1] = 0x2u;
  StepMountRecords(block_, MountStepOps{});
  const BehaviourTestInput& input = MountInput(4);
  ASSERT_EQ(input.calls.size(), 2u);
  EXPECT_EQ(input.calls[0], "direction");
  EXPECT_EQ(input.calls[1], "word");
  EXPECT_FLOAT_EQ(input.direction, 0.5f);
  EXPECT_EQ(input.count, 14400u);
  // The two pad words travel as one 64-bit value, the first in the low half and the second in the
  // high half: 0x0000000201800000.
  EXPECT_EQ(input.word, 0x01800000ull | (uint64_t{2} << 32));
  EXPECT_TRUE(TestOccupancyBit(block_->workArea, 4, 8));
  EXPECT_EQ(block_->mountContext, &mount);

  // With the Status flag bit 8 (no input) nothing is handed over.
  MountActor(4)->GetStatus()->flags.fetch_or(uint64_t{1} << 8);
  // The recorded calls pile up over the steps, so a total that stays at 2 means this step handed
  // over neither the direction nor the word.
  StepMountRecords(block_, MountStepOps{});
  EXPECT_EQ(MountInput(4).calls.size(), 2u);
}

TEST_F(MountRecordsTest, AMountWithoutItsActorIsReleasedOnTheSameFrame) {
  Mount(5, 5000.0f, 5000.0f);
  // Built by hand because Mount would also place an actor. The record is valid and listed, but its
  // actor slot is empty, which is what makes the step release it.
  MountRecord& gone = block_->mounts[9];
  InitMountRecord(9, &gone);
  gone.position = hxgl::S_VECTOR4{9000.0f, 0.0f, 9000.0f, 1.0f};
  gone.ownerUnit = 12;
  PushSimList(&block_->mountList, 9);
  // Marks both cells beforehand, so the bit at (36, 36), from 9000 / 250, really exists and the
  // step has to remove it. The step must drop the old cells before it releases or moves a mount,
  // since a reset record no longer knows where it stood.
  MarkMountCells(block_);
  StepMountRecords(block_, MountStepOps{});
  EXPECT_EQ(block_->mountList.Size(), 1);
  EXPECT_EQ(block_->mountList.elements[0], 5);
  // 150 is the value for no owner unit. The old owner 12 being gone shows that the record was
  // reset and not merely taken off the list.
  EXPECT_EQ(gone.ownerUnit, 150) << "initialised afresh";
  EXPECT_EQ(gone.flags, 0u);
  EXPECT_FALSE(TestOccupancyBit(block_->workArea, 36, 36)) << "its cell is left clear";
  EXPECT_TRUE(TestOccupancyBit(block_->workArea, 20, 20));
}

TEST_F(MountRecordsTest, ReleaseReturnsTheActorAndTakesOneListEntry) {
  MountRecord& mount = Mount(10);
  PushSimList(&block_->mountList, 10);  // listed twice
  // The first step acts on this flag. The reset then clears it, so the second release comes from
  // the missing actor alone: a leftover list entry is removed one frame later.
  mount.flags |= kMountRelease;
  StepMountRecords(block_, MountStepOps{});
  EXPECT_EQ(MountActor(10), nullptr) << "the actor's slot is returned";
  ASSERT_EQ(block_->mountList.Size(), 1) << "a mount listed twice is removed once per release";
  // The second entry now names a mount without an actor: released again.
  StepMountRecords(block_, MountStepOps{});
  EXPECT_EQ(block_->mountList.Size(), 0) << "releasing the last listed mount leaves an empty list";
}

TEST_F(MountRecordsTest, AKeptActorStaysWithItsReleasedRecord) {
  MountRecord& mount = Mount(11);
  // The keep flag holds the release back entirely: actor, list entry and the release flag itself
  // all stay, so the request is still pending after the step.
  mount.flags |= kMountRelease | kMountKeepActor;
  StepMountRecords(block_, MountStepOps{});
  EXPECT_NE(MountActor(11), nullptr);
  EXPECT_EQ(block_->mountList.Size(), 1);
  EXPECT_NE(mount.flags & kMountRelease, 0u);
}

TEST_F(MountRecordsTest, APendingMoveSetsTheActorOnTheGroundPoint) {
  MountRecord& mount = Mount(12);
  // No decision on this step, so neither the facing nor the target point is replaced before the
  // move is carried out.
  mount.decisionCountdown = 3;
  mount.facing = 1.25f;
  mount.targetPoint = hxgl::S_VECTOR4{31000.0f, 777.0f, 42000.0f, 1.0f};
  mount.flags |= kMountMovePending;
  StepMountRecords(block_, MountStepOps{});
  // The flag is cleared once the move is made. Left set, it would put the actor back on the same
  // point on each following step.
  EXPECT_EQ(mount.flags & kMountMovePending, 0u);
  const hxgl::S_VECTOR4& at = MountActor(12)->GetPosition()->Position;
  EXPECT_FLOAT_EQ(at.x, 31000.0f);
  EXPECT_FLOAT_EQ(at.z, 42000.0f);
  // The height of the request, 777, is thrown away and looked up again from the ground. Callers
  // therefore need to supply only x and z.
  EXPECT_FLOAT_EQ(mount.targetPoint.y, 0.0f) << "the height under the point (no ground installed)";
  EXPECT_FLOAT_EQ(MountActor(12)->GetPosition()->Rotation.y, 1.25f);
}

// -------------------------------------------------------------------- the sync

TEST_F(MountRecordsTest, SyncTakesTheActorsPlaceClamped) {
  Mount(13);
  MountActor(13)->GetPosition()->Position = hxgl::S_VECTOR4{-50.0f, 140000.0f, 64000.0f, 7.0f};
  MountActor(13)->GetPosition()->Rotation.y = -2.0f;
  // Tick 1 is a multiple of neither 30 nor 60, so only the copy of the actor's place runs, without
  // the strain and alignment parts of the sync.
  block_->tick = 1;
  SyncMountRecord(block_, 13);
  const MountRecord& mount = block_->mounts[13];
  EXPECT_FLOAT_EQ(mount.position.x, 0.0f);
  // All three coordinates share the bounds 0 to 127999, the height included, and w is forced to 1
  // whatever the actor holds.
  EXPECT_FLOAT_EQ(mount.position.y, 127999.0f);
  EXPECT_FLOAT_EQ(mount.position.z, 64000.0f);
  EXPECT_FLOAT_EQ(mount.position.w, 1.0f);
  EXPECT_FLOAT_EQ(mount.facing, -2.0f);
  // Out of range or without an actor.
  SyncMountRecord(block_, 150);
  SyncMountRecord(block_, 14);
  // The sync only flags a record without an actor; the release itself is left to StepMountRecords.
  // Index 150 is one past the last record and is ignored.
  EXPECT_NE(block_->mounts[14].flags & kMountRelease, 0u);
}

TEST_F(MountRecordsTest, StrainRisesNearThePlayerEverySixtyTicks) {
  Group(1, 1);
  Unit(20, 1, 1, 20700.0f, 20500.0f);
  SetPlayers(20);
  MountRecord& mount = Mount(15);  // 200 from the player
  // The strain test runs on multiples of 60 only, so ticks 60 and 120 add one each and bring the
  // counter from 0 to 2.
  block_->tick = 59;
  SyncMountRecord(block_, 15);
  EXPECT_EQ(mount.strain, 0) << "only on a multiple of 60";
  block_->tick = 60;
  SyncMountRecord(block_, 15);
  block_->tick = 120;
  SyncMountRecord(block_, 15);
  EXPECT_EQ(mount.strain, 2);
  // The tick still stands at 120, so this sync counts again. The counter is one byte and must stop
  // at 255: one more would wrap to 0 and a strained mount would look calm.
  mount.strain = 255;
  SyncMountRecord(block_, 15);
  EXPECT_EQ(mount.strain, 255) << "stops at 255";

  // A long-lasting type holding event 43 is not strained.
  ASSERT_TRUE(AllocateAnimalTable());
  GetAnimalRecord(GetAnimalTable(), 7)->flags = 0x40;
  mount.mountType = 7;
  // Both conditions are needed, the type's flag 0x40 and the actor taking event 43. Together they
  // set the counter to 0 at once, here from 255, and do not just stop it from rising.
  MountAccepts(15, 43);
  SyncMountRecord(block_, 15);
  EXPECT_EQ(mount.strain, 0);
  // The animal table outlives the fixture's records, so the test that allocates it also gives it
  // back; otherwise the types set here would reach later tests.
  ReleaseAnimalTable();

  // Far from the player the counter falls to 0.
  mount.mountType = kMountNoType;
  mount.strain = 2;
  // The actor is moved and not the record, because the sync first copies the actor's place over
  // the record. The new place is about 13,300 from the player.
  MountActor(15)->GetPosition()->Position = hxgl::S_VECTOR4{30000.0f, 0.0f, 30000.0f, 1.0f};
  SyncMountRecord(block_, 15);
  EXPECT_EQ(mount.strain, 0);
}

TEST_F(MountRecordsTest, AlignmentIsRenewedEveryThirtyTicks) {
  MountRecord& mount = Mount(16);
  // Differs from the turn target of 0.2 set below, so the check after the sync can tell a renewed
  // value from an untouched one.
  mount.settledTurnTarget = 0.3f;
  mount.lastPosition = hxgl::S_VECTOR4{20500.0f, 0.0f, 20400.0f, 1.0f};  // moved 100
  mount.turnTarget = 0.2f;
  MountActor(16)->GetPosition()->Rotation.y = 0.0f;
  MountAccepts(16, 6);
  block_->tick = 30;
  SyncMountRecord(block_, 16);
  EXPECT_NE(mount.flags & kMountAligned, 0u);
  EXPECT_FLOAT_EQ(mount.settledTurnTarget, 0.2f) << "a still pad and a near turn target settle";
  EXPECT_FLOAT_EQ(mount.lastPosition.z, 20500.0f);

  // Moving 100 while the actor holds event 0 is too much (limit 10).
  MountAccepts(16, 0);
  // The previous renewal stored the current place here, so the old one is put back to make the
  // mount appear to have moved 100 again. Only the accepted event differs from the first pass.
  mount.lastPosition = hxgl::S_VECTOR4{20500.0f, 0.0f, 20400.0f, 1.0f};
  block_->tick = 60;
  SyncMountRecord(block_, 16);
  EXPECT_EQ(mount.flags & kMountAligned, 0u);

  // A turn target far from the facing does not settle.
  mount.turnTarget = 2.0f;
  // With the facing at 0, a turn target of 2.0 is too far off, and the settled value becomes two
  // pi, the mark for none.
  block_->tick = 90;
  SyncMountRecord(block_, 16);
  EXPECT_FLOAT_EQ(mount.settledTurnTarget, hxgl::kTwoPi);
}

// ------------------------------------------------------------- the state choice

TEST_F(MountRecordsTest, ChooseMountStateTakesTheFirstRuleThatHolds) {
  // The rows vary the inputs around a quiet record so that each rule can be seen on its own. Order
  // matters: with requests 2 and 3 both set the answer is 2, and a mount in state 3 keeps it even
  // though request 2 is waiting.
  struct Case {
    const char* name;
    int32_t state;
    uint32_t flags;
    uint8_t strain;
    int32_t ownerArmy;
    float turnTarget;
    // The state to enter, or kMountKeepState when the running state goes on and its idle handler
    // is to decide.
    int32_t expected;
  };
  const Case cases[] = {
      {"state 13 keeps", 13, kMountRequestState13, 0, 1, hxgl::kTwoPi, kMountKeepState},
      {"aligned by request", 0, kMountRequestState13, 0, 1, hxgl::kTwoPi, 13},
      {"aligned by flag and turn", 0, kMountAligned, 0, 1, 1.0f, 13},
      {"aligned flag without a turn", 0, kMountAligned, 0, 1, hxgl::kTwoPi, kMountKeepState},
      {"fleeing keeps", 11, 0, 5, 1, hxgl::kTwoPi, kMountKeepState},
      {"strained", 0, 0, 3, 1, hxgl::kTwoPi, 11},
      {"request 2", 0, kMountRequestState2 | kMountRequestState3, 0, 1, hxgl::kTwoPi, 2},
      {"request 3", 0, kMountRequestState3, 0, 1, hxgl::kTwoPi, 3},
      {"state 3 keeps before requests", 3, kMountRequestState2, 0, 1, hxgl::kTwoPi, kMountKeepState},
      {"no owner army", 0, 0, 0, 250, hxgl::kTwoPi, 8},
      {"request 8", 1, kMountRequestState8, 0, 1, hxgl::kTwoPi, 8},
      {"state 8 keeps", 8, 0, 0, 250, hxgl::kTwoPi, kMountKeepState},
      {"state 5 keeps", 5, 0, 0, 1, hxgl::kTwoPi, kMountKeepState},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MountRecord& mount = Mount(17);
    mount.state = c.state;
    // Assigned and not or-ed in, so each row runs with exactly its own flags and none left by the
    // row before.
    mount.flags = c.flags;
    mount.strain = c.strain;
    mount.ownerArmy = c.ownerArmy;
    mount.turnTarget = c.turnTarget;
    EXPECT_EQ(ChooseMountState(&mount, MountStepOps{}), c.expected);
  }
}

TEST_F(MountRecordsTest, ClosedAreasRestlessnessAndBlockedCells) {
  MountRecord& mount = Mount(18);
  data_->routeNodes[kArea].state = 5;
  EXPECT_EQ(ChooseMountState(&mount, MountStepOps{}), 6) << "standing in a closed area";
  data_->routeNodes[kArea].state = 0;

  // Restless: in state 0 for 600 ticks while the actor holds event 0.
  MountAccepts(18, 0);
  // The limit is inclusive: 599 ticks in state 0 keep it, 600 lead to state 5.
  block_->tick = mount.stateEnteredAt + 599;
  EXPECT_EQ(ChooseMountState(&mount, MountStepOps{}), kMountKeepState);
  block_->tick = mount.stateEnteredAt + 600;
  EXPECT_EQ(ChooseMountState(&mount, MountStepOps{}), 5);

  // A cell of a closed area counts only while stage surfaces are in use.
  MountStepOps ops{};
  ops.isCellInState5Area = [](int32_t, int32_t) { return true; };
  // The restlessness from above still holds, so 5 is the answer while the mode flag is off. Once
  // it is on, 10 wins, which shows that the blocked-cell rule stands before the restlessness rule.
  EXPECT_EQ(ChooseMountState(&mount, ops), 5);
  SetModeFlags(0x4000u, 0);
  EXPECT_EQ(ChooseMountState(&mount, ops), 10);
}

TEST_F(MountRecordsTest, TheProductServicesFindACellOfAClosedArea) {
  // The mount's cell (20, 20) is of area 3, whose reference point stands in
  // cell (40, 40) of the closed area 9: a cell of a closed area.
  MountRecord& mount = Mount(17);
  data_->routeNodes[kArea].position[0] = 40500.0f;
  data_->routeNodes[kArea].position[2] = 40500.0f;
  // Grid cells are 1,000 units wide and stored row by row, so x and z of 40500 give index 40 * 128
  // + 40. A cell names two areas, one for each part of a split cell, and both are set so that
  // either part reads as area 9.
  data_->grid[40 * 128 + 40].routeNodes[0] = 9;
  data_->grid[40 * 128 + 40].routeNodes[1] = 9;
  data_->routeNodes[9].state = 5;
  SetModeFlags(0x4000u, 0);
  EXPECT_TRUE(IsMountInBlockedCell(mount, GetMountStepOps()));
  EXPECT_EQ(ChooseMountState(&mount, GetMountStepOps()), 10);
  // Away from it the cell is an ordinary one.
  data_->routeNodes[9].state = 0;
  // Only the state of area 9 has changed; the mount and the reference point are where they were.
  // The answer is therefore worked out from the current area states on each call.
  EXPECT_FALSE(IsMountInBlockedCell(mount, GetMountStepOps()));
  EXPECT_NE(ChooseMountState(&mount, GetMountStepOps()), 10);
}

TEST_F(MountRecordsTest, AStepRunsTheChosenStatesEntryHandler) {
  Group(1, 1);
  Unit(21, 1, 1, 20600.0f, 20500.0f);
  SetPlayers(21);
  MountRecord& mount = Mount(0);
  // Mount 0 starts with countdown 0, so the decision falls on this first step. A strain of 3 makes
  // the choice 11, and the entry handler of that state runs within the same step.
  mount.strain = 3;
  mount.turnTarget = 0.0f;
  StepMountRecords(block_, MountStepOps{});
  EXPECT_EQ(mount.state, 11);
  EXPECT_NE(mount.flags & kMountStateBit, 0u) << "the flight chose its direction";
  EXPECT_EQ(mount.stateEnteredAt, block_->tick);
  // The idle handler answers when the choice keeps the state.
  mount.state = 4;
  mount.strain = 0;
  mount.flags = kMountStateDone;
  // The first step left the countdown at 6. Without this reset the second step would only count
  // down and no handler would run.
  mount.decisionCountdown = 0;
  StepMountRecords(block_, MountStepOps{});
  EXPECT_EQ(mount.state, 0) << "a finished state 4 returns to 0";
}

// ------------------------------------------------------- upkeep and the way out

TEST_F(MountRecordsTest, UpkeepForgetsALostOwnerAndRenewsFlags) {
  MountRecord& mount = Mount(19, 20500.0f, 20500.0f);
  mount.ownerUnit = 40;  // inactive runtime record
  mount.flags |= kMountFineDestination | kMountOnSurface;
  // A fine destination is given in grid cells of 1,000 units: 20500 / 1000 = 20, so the mount
  // already stands in it. The coarse destination further down uses the same two fields in cells of
  // 250 units, four to a grid cell.
  mount.destinationCell[0] = 20;
  mount.destinationCell[1] = 20;
  UpkeepMountRecord(&mount, MountStepOps{});
  EXPECT_EQ(mount.ownerUnit, 150);
  EXPECT_EQ(mount.flags & kMountFineDestination, 0u) << "the destination cell is reached";
  EXPECT_EQ(mount.flags & kMountOnSurface, 0u) << "no surface under it";

  MountStepOps ops{};
  ops.findSurfaceUnder = [](const hxgl::S_VECTOR4&) { return 4; };
  mount.flags |= kMountCoarseDestination;
  mount.destinationCell[0] = 90;  // grid cell 22, still area 3
  mount.destinationCell[1] = 82;
  UpkeepMountRecord(&mount, ops);
  EXPECT_NE(mount.flags & kMountOnSurface, 0u);
  EXPECT_NE(mount.flags & kMountCoarseDestination, 0u) << "a coarse destination in the mount's area is kept";
  // Both parts of the grid cell must leave the area before the destination is dropped, since one
  // matching part is enough to touch it.
  data_->grid[20 * 128 + 22].routeNodes[0] = 9;
  data_->grid[20 * 128 + 22].routeNodes[1] = 9;
  UpkeepMountRecord(&mount, ops);
  EXPECT_EQ(mount.flags & kMountCoarseDestination, 0u) << "its grid cell no longer touches the area";
}

TEST_F(MountRecordsTest, AMountWithNoWayOutGoesToAnOwnerOnTheField) {
  Group(1, 1, 1);
  Unit(22, 1, 1, 40000.0f, 41000.0f);
  data_->units[22].flags = kUnitFlagFixed;
  MountRecord& mount = Mount(20);
  mount.ownerUnit = 22;
  // The function only stores the target point and raises the flag; StepMountRecords moves the
  // actor later. With no linked area to go to, the point is the owner's own position.
  MoveMountToNextArea(&mount, kArea, MountStepOps{});
  EXPECT_NE(mount.flags & kMountMovePending, 0u);
  EXPECT_FLOAT_EQ(mount.targetPoint.x, 40000.0f);
  EXPECT_FLOAT_EQ(mount.targetPoint.z, 41000.0f);
  EXPECT_EQ(mount.flags & kMountRelease, 0u);

  // Without unit flag 8 the owner loses its mount and the mount is released.
  data_->units[22].flags = 0;
  block_->units[22].mount = 20;
  // Clears the pending move of the first call, so the flags below come from the second one alone.
  mount.flags = 0;
  MoveMountToNextArea(&mount, kArea, MountStepOps{});
  EXPECT_NE(mount.flags & kMountRelease, 0u);
  EXPECT_EQ(mount.ownerUnit, 150);
  // Owner and mount point at each other, and both sides have to be cut. A unit that kept index 20
  // would refer to a record about to be reset.
  EXPECT_EQ(block_->units[22].mount, kUnitNoMount);
}

TEST_F(MountRecordsTest, TheNearestFreeCellOfALinkedAreaIsTheTarget) {
  MountRecord& mount = Mount(21, 20500.0f, 20500.0f);
  BattleRouteNodeRecord& node = data_->routeNodes[kArea];
  const uint8_t links[4] = {0, 5, 6, 200};  // area 0 and 200 are skipped
  // The value 128 marks a link slot as empty, so only the first four slots name areas.
  for (int32_t s = 0; s < 8; ++s) node.links[s][0] = s < 4 ? links[s] : 128;
  MountStepOps ops{};
  // Stands in for the cell search and answers only when asked from the mount's own area. Area 5
  // comes first in the links but lies farther away, so the test can tell the nearest cell from the
  // first one found.
  ops.findAreaCellNear = [](const uint8_t*, int32_t* x, int32_t* z, int32_t area, int32_t from, int32_t, int32_t) {
    if (from != kArea) return false;
    // Area 5 gives a cell 3 away, area 6 one 2 away.
    *x = area == 5 ? 23 : 22;
    *z = 20;
    return true;
  };
  MoveMountToNextArea(&mount, kArea, ops);
  EXPECT_NE(mount.flags & kMountMovePending, 0u);
  // The target is the centre of the found grid cell: 22 * 1000 + 500.
  EXPECT_FLOAT_EQ(mount.targetPoint.x, 22500.0f);
  EXPECT_FLOAT_EQ(mount.targetPoint.z, 20500.0f);
  EXPECT_FLOAT_EQ(mount.targetPoint.w, 1.0f);
}

TEST_F(MountRecordsTest, ARiddenMountInAClosedAreaMovesOut) {
  Group(1, 1, 1);
  Unit(23, 1, 1, 40000.0f, 41000.0f);
  data_->units[23].flags = kUnitFlagFixed;
  ASSERT_NE(PlaceTestActor(manager_, 46, 150 + 22), nullptr);  // a vehicle kind reports its rider
  MountRecord& mount = Mount(22);
  mount.decisionCountdown = 0;
  mount.ownerUnit = 23;
  static_cast<FakeStatus*>(MountActor(22)->GetStatus())->rider = UnitActor(23);
  data_->routeNodes[kArea].state = 5;
  SetModeFlags(0x2000u, 0);
  int32_t rider = -1;
  // Confirms the setup before the step: mount actors sit at index 150 plus the mount number, and
  // this one must report a rider for the mount to count as ridden.
  ASSERT_TRUE(GetActorLinkedIndex(150 + 22, &rider));
  StepMountRecords(block_, MountStepOps{});
  EXPECT_EQ(mount.decisionCountdown, 6);
  EXPECT_EQ(mount.state, 0) << "no state is chosen";
  // The decision stores the pending move and the same step carries it out, so the actor already
  // stands at its owner's x when the step returns.
  EXPECT_FLOAT_EQ(MountActor(22)->GetPosition()->Position.x, 40000.0f) << "moved to its owner the same frame";
}

// ------------------------------------------------------------ the product phase

TEST_F(MountRecordsTest, TheSimulationPhaseSyncsMarksAndStepsAMount) {
  Mount(23, 1000.0f, 1000.0f);
  MountActor(23)->GetPosition()->Position = hxgl::S_VECTOR4{3100.0f, 0.0f, 2600.0f, 1.0f};
  // At 2 the countdown drops to 1 without a decision, so a second step in the same call would show
  // as a 6.
  block_->mounts[23].decisionCountdown = 2;
  block_->tick = 5;
  UpdateSimulationMainThread(block_, 1, GetSimulationStepOps());
  const MountRecord& mount = block_->mounts[23];
  EXPECT_FLOAT_EQ(mount.position.x, 3100.0f) << "synchronised with its actor in the records' step";
  EXPECT_TRUE(TestOccupancyBit(block_->workArea, 12, 10)) << "its new cell is marked";
  // Cell (4, 4) is where the record stood before the call, from 1000 / 250. The sync has to come
  // before the marking, or this stale cell would be taken in place of (12, 10), from 3100 and
  // 2600.
  EXPECT_FALSE(TestOccupancyBit(block_->workArea, 4, 4));
  EXPECT_EQ(mount.decisionCountdown, 1) << "stepped once";
  EXPECT_EQ(MountInput(23).calls.size(), 2u) << "its pad handed to its actor";

  // While the phase is off nothing moves.
  SetModeFlags(0, 0x800u);
  UpdateSimulationMainThread(block_, 1, GetSimulationStepOps());
  EXPECT_EQ(mount.decisionCountdown, 1);
}

}  // namespace
