/*
 * Checks the snapshot block that keeps a battle for saving. InitBattleSnapshot clears the block,
 * copies the shared battle state and the battle request into it, runs a hook for each part, and
 * writes the side word and the valid flag after the hooks. The serialiser then moves the block
 * through an archive as one run of bytes. The request and the battle state are shared by the whole
 * process, so tests that change them put them back. The game state owns one such block, whose
 * creation, reset and release are checked first.
 */
#include "game/data/state/battle_snapshot_block.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_state_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/game_state_arena_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Sections: fixtures, the table in the game state, the battle request,
// InitBattleSnapshot, the serialiser.

// ------------------------------------------------------------------ fixtures

void FillPattern(void* data, uint32_t bytes, uint8_t seed) {
  auto* p = static_cast<uint8_t*>(data);
  // Neighbouring bytes differ by 31 modulo 256, and a value returns only after 256 bytes, so data
  // that was shifted or reversed does not compare equal.
  for (uint32_t i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(i * 31u + seed);
}

// The fill byte stands for old contents: a byte still equal to it after a call was not written.
std::unique_ptr<BattleSnapshotBlock> NewBlock(uint8_t fill) {
  auto block = std::make_unique<BattleSnapshotBlock>();
  std::memset(static_cast<void*>(block.get()), fill, sizeof *block);
  return block;
}

const uint8_t* SnapshotBytes(const BattleSnapshotBlock* block) {
  return reinterpret_cast<const uint8_t*>(block);
}

// True when every byte of [from, to) is `value`.
bool AllBytes(const BattleSnapshotBlock* block, size_t from, size_t to, uint8_t value) {
  // The end is exclusive, and an empty range counts as true.
  for (size_t i = from; i < to; ++i) {
    if (SnapshotBytes(block)[i] != value) return false;
  }
  return true;
}

// ------------------------------------------------- the table in the game state

using BattleSnapshotTableTest = GameStateArenaTest;

TEST_F(BattleSnapshotTableTest, GameStateCreatesResetsAndFreesTheBlock) {
  ASSERT_TRUE(InitGameState());
  BattleSnapshotBlock* block = GetBattleSnapshotBlock();
  ASSERT_NE(block, nullptr);
  const size_t side = offsetof(BattleSnapshotBlock, side);
  EXPECT_EQ(block->side, -1);
  EXPECT_TRUE(AllBytes(block, 0, side, 0));
  // Everything is zero except the four bytes of the side word, so the block is checked in two
  // ranges around it.
  EXPECT_TRUE(AllBytes(block, side + 4, sizeof *block, 0));

  InitBattleSnapshot(block);
  // Dirties a part that InitBattleSnapshot may have left zero, so that the reset has something to
  // clear.
  std::memset(block->stage, 0x77, 16);
  ASSERT_EQ(block->valid, 1);
  ResetGameState();
  // A reset clears the block in place, so pointers taken earlier stay good until ReleaseGameState.
  EXPECT_EQ(GetBattleSnapshotBlock(), block);
  EXPECT_EQ(block->valid, 0);
  EXPECT_EQ(block->side, -1);
  EXPECT_TRUE(AllBytes(block, side + 4, sizeof *block, 0));

  ReleaseGameState();
  EXPECT_EQ(GetBattleSnapshotBlock(), nullptr);
}

// --------------------------------------------------------- the battle request

TEST(BattleRequestTest, FirstUseGivesOneRecordWithNoModeSet) {
  // Expects the record at its defaults, so any test that runs earlier in the same process has to
  // restore what it changed.
  BattleRequest* request = GetBattleRequest();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(GetBattleRequest(), request);
  EXPECT_EQ(request->requestKind, kBattleRequestKindNone);
  EXPECT_EQ(request->secondPlayerHeld, 0);
  EXPECT_EQ(request->timeLimitSeconds, -1);
  EXPECT_EQ(request->playerCount, 0);
  EXPECT_EQ(request->playerOfficer[0], -1);
  EXPECT_EQ(request->playerOfficer[1], -1);
  for (int16_t id : {request->stageId, request->environmentRow, request->season, request->battleId,
                     request->battleLevel, request->influenceIndex}) {
    EXPECT_EQ(id, -1);
  }
  for (int16_t officer : request->entryOfficers) EXPECT_EQ(officer, -1);
  EXPECT_EQ(request->seed, 0);
  EXPECT_EQ(request->outcome, 0);
}

// A reset puts back every default of the laid-out fields, whatever the
// last battle left (results included), on the one process-wide record.
TEST(BattleRequestTest, ResetGivesTheDefaultsBackOnTheSameRecord) {
  BattleRequest* request = GetBattleRequest();
  // Kept by value, because the pointer leads to the shared record that the test is about to
  // overwrite.
  const BattleRequest saved = *request;
  request->requestKind = 2;
  request->secondPlayerHeld = 1;
  request->timeLimitSeconds = 300;
  request->playerCount = 2;
  request->playerOfficer[1] = 9;
  request->stageId = request->environmentRow = request->season = 3;
  request->battleId = 300;
  request->levelBasis = 20;
  request->battleLevel = 2;
  request->seed = 4321;
  request->influenceIndex = 5;
  request->entryOfficers[8] = 77;
  request->outcome = 2;
  EXPECT_EQ(ResetBattleRequest(), request);
  // A local record given its defaults by InitBattleRequest serves as the model, so the comparison
  // covers fields that are not named above.
  BattleRequest fresh;
  InitBattleRequest(&fresh);
  // The second entry list has no default: compare everything before it
  // and after it.
  EXPECT_EQ(std::memcmp(request, &fresh, offsetof(BattleRequest, entryOfficersB)), 0);
  EXPECT_EQ(std::memcmp(&request->outcome, &fresh.outcome, sizeof(BattleRequest) - offsetof(BattleRequest, outcome)),
            0);
  EXPECT_EQ(request->requestKind, kBattleRequestKindNone);
  EXPECT_EQ(request->secondPlayerHeld, 0);
  EXPECT_EQ(request->battleId, -1);
  EXPECT_EQ(request->outcome, 0);
  *request = saved;
}

// The snapshot keeps the request's bytes where the record's own layout puts
// them: a saved battle read back by a later build finds each field there.
TEST(BattleRequestTest, TheSnapshotHoldsEachFieldAtItsPlaceInTheRecord) {
  BattleRequest* request = GetBattleRequest();
  const BattleRequest saved = *request;
  request->requestKind = 2;
  // The two single-byte flags are both set, so the checks on bytes 2 and 3 fail if either is
  // missing from the snapshot.
  request->secondPlayerHeld = 1;
  request->pendingFlag = 1;
  request->timeLimitSeconds = 600;
  request->playerCount = 2;
  request->playerOfficer[0] = 12;
  request->playerOfficer[1] = 40;
  request->stageId = 7;
  request->battleId = 130;
  request->battleLevel = 3;
  request->seed = 9876;
  request->entryOfficers[8] = 321;
  request->outcome = 5;
  auto block = NewBlock(0xEE);
  InitBattleSnapshot(block.get());
  *request = saved;

  // The snapshot took its own copy, so these bytes still hold the test's values after the shared
  // record has been restored.
  const uint8_t* bytes = SnapshotBytes(block.get()) + offsetof(BattleSnapshotBlock, request);
  // Copies the bytes out instead of casting the pointer, which keeps the read valid whatever the
  // alignment.
  const auto word16 = [bytes](size_t at) {
    int16_t v = 0;
    std::memcpy(&v, bytes + at, sizeof v);
    return int32_t{v};
  };
  const auto word32 = [bytes](size_t at) {
    int32_t v = 0;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  };
  EXPECT_EQ(offsetof(BattleSnapshotBlock, request), 416u);
  EXPECT_EQ(word16(0), 2);
  EXPECT_EQ(bytes[2], 1);
  EXPECT_EQ(bytes[3], 1);
  EXPECT_EQ(word32(4), 600);
  EXPECT_EQ(word16(8), 2);
  EXPECT_EQ(word16(10), 12);
  EXPECT_EQ(word16(12), 40);
  EXPECT_EQ(word16(14), 7);
  EXPECT_EQ(word16(20), 130);
  EXPECT_EQ(word16(24), 3);
  EXPECT_EQ(word32(28), 9876);
  // The entry list starts at byte 34 with two bytes an entry, so entry 8 lies at 34 + 16 = 50
  // within the request, or 466 within the block.
  EXPECT_EQ(word16(34 + 2 * 8), 321);
  EXPECT_EQ(word32(72), 5);
}

// --------------------------------------------------------- InitBattleSnapshot

// What a part initialiser saw of the block when it ran.
struct PartCall {
  int32_t part;
  uint8_t* area;
  uint32_t bytes;
  int32_t side;
  uint8_t valid;
  bool recordsCopied;
};

// A part hook receives only its area and length, so the block it belongs to has to be reached
// through this global. It must be set before InitBattleSnapshot runs.
BattleSnapshotBlock* g_blockUnderTest = nullptr;
std::vector<PartCall> g_partCalls;

// Compares with the live records, so it holds only while neither has changed since the copy. The
// two tail bytes are the shared block's flags and spare.
bool RecordsCopied(const BattleSnapshotBlock* block) {
  const BattleStateBlock* shared = GetBattleStateBlock();
  return std::memcmp(&block->params, &shared->params, sizeof block->params) == 0 &&
         block->paramTail[0] == shared->flags && block->paramTail[1] == shared->spare &&
         std::memcmp(&block->request, GetBattleRequest(), sizeof block->request) == 0;
}

// The part number is a template argument so that each hook slot gets a plain function of its own
// that knows which part it stands for.
template <int32_t Part>
void RecordPart(uint8_t* area, uint32_t bytes) {
  const BattleSnapshotBlock* block = g_blockUnderTest;
  g_partCalls.push_back(
      {Part, area, bytes, block->side, block->valid, RecordsCopied(block)});
  // Marks the first and last byte, which shows that the whole area can be written and that later
  // steps leave it alone. For part p the marks are 0xB0 + p and 0xC0 + p.
  area[0] = static_cast<uint8_t>(0xB0 + Part);
  area[bytes - 1] = static_cast<uint8_t>(0xC0 + Part);
}

class InitBattleSnapshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_partCalls.clear();
    savedRequest_ = *GetBattleRequest();
  }
  void TearDown() override {
    *GetBattleRequest() = savedRequest_;
    // The cases fill the shared battle state with a pattern; this puts its initial contents back
    // for later tests.
    InitBattleStateBlock();
    g_blockUnderTest = nullptr;
  }
  BattleRequest savedRequest_{};
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

TEST_F(InitBattleSnapshotTest, SideWordFollowsTheRequestModeAndTheValidFlagComesLast) {
  struct Case {
    int16_t mode;
    int32_t side;
  };
  // Only kinds 0 and 2 name a side, 0 and 1 in that order. Every other value here, the unset -1
  // included, gives -1.
  const Case cases[] = {{0, 0}, {2, 1}, {1, -1}, {4, -1}, {-1, -1}, {3, -1}};

  BattleSnapshotPartInit* parts = services_->battleSnapshotParts;
  parts[BATTLE_SNAPSHOT_PART_BATTLE_DATA] = RecordPart<BATTLE_SNAPSHOT_PART_BATTLE_DATA>;
  parts[BATTLE_SNAPSHOT_PART_BATTLE_SECOND] = RecordPart<BATTLE_SNAPSHOT_PART_BATTLE_SECOND>;
  parts[BATTLE_SNAPSHOT_PART_ACTOR] = RecordPart<BATTLE_SNAPSHOT_PART_ACTOR>;
  parts[BATTLE_SNAPSHOT_PART_STAGE] = RecordPart<BATTLE_SNAPSHOT_PART_STAGE>;

  BattleStateBlock* shared = GetBattleStateBlock();
  // Patterned and not zero, so that a forgotten copy cannot pass for the cleared block.
  FillPattern(&shared->params, sizeof shared->params, 9);
  shared->flags = 0x5A;
  shared->spare = 0xA5;
  BattleRequest* request = GetBattleRequest();
  // The result fields and the reserved bytes after them, as one span.
  constexpr uint32_t kResultsFrom = offsetof(BattleRequest, playerResultValue);
  // Ends where currentPad begins, so nothing from that field on is touched. requestKind lies
  // outside the span and is set per case.
  FillPattern(reinterpret_cast<uint8_t*>(request) + kResultsFrom, offsetof(BattleRequest, currentPad) - kResultsFrom,
              3);

  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_partCalls.clear();
    request->requestKind = c.mode;
    auto block = NewBlock(0xEE);
    g_blockUnderTest = block.get();
    InitBattleSnapshot(block.get());

    // Fatal on purpose: the loop below indexes the call list and would run past its end if a hook
    // had not been called.
    ASSERT_EQ(g_partCalls.size(), 4u);
    for (int32_t part = 0; part < BATTLE_SNAPSHOT_PART_COUNT; ++part) {
      const PartCall& call = g_partCalls[part];
      // The position in the log is the part number, so the hooks have to run in ascending order of
      // parts.
      EXPECT_EQ(call.part, part);
      EXPECT_EQ(call.area, GetBattleSnapshotPart(block.get(), part));
      EXPECT_EQ(call.bytes, GetBattleSnapshotPartBytes(part));
      // The parts run on a cleared block of no side that is not valid yet,
      // with both records already in it.
      EXPECT_EQ(call.side, -1);
      EXPECT_EQ(call.valid, 0);
      EXPECT_TRUE(call.recordsCopied);
    }
    EXPECT_EQ(block->side, c.side);
    EXPECT_EQ(block->valid, 1);
    EXPECT_EQ(block->spare, 0);
    // Checked again after the hooks, since a part that wrote outside its area could have damaged
    // the copied records.
    EXPECT_TRUE(RecordsCopied(block.get()));
    EXPECT_EQ(block->stage[0], 0xB0 + BATTLE_SNAPSHOT_PART_STAGE);
    EXPECT_EQ(block->stage[kBattleSnapshotStageBytes - 1], 0xC0 + BATTLE_SNAPSHOT_PART_STAGE);
    // The progress copy waits for the battle's own writer.
    EXPECT_TRUE(AllBytes(block.get(), offsetof(BattleSnapshotBlock, progress),
                         offsetof(BattleSnapshotBlock, battleData), 0));
  }
}

TEST_F(InitBattleSnapshotTest, PartsWithoutAnInitialiserAreCleared) {
  // Only the actor part gets a hook; the others must be cleared by InitBattleSnapshot itself, over
  // the 0xEE fill.
  services_->battleSnapshotParts[BATTLE_SNAPSHOT_PART_ACTOR] = RecordPart<BATTLE_SNAPSHOT_PART_ACTOR>;
  auto block = NewBlock(0xEE);
  g_blockUnderTest = block.get();
  InitBattleSnapshot(block.get());

  ASSERT_EQ(g_partCalls.size(), 1u);
  EXPECT_EQ(g_partCalls[0].part, BATTLE_SNAPSHOT_PART_ACTOR);
  EXPECT_TRUE(AllBytes(block.get(), offsetof(BattleSnapshotBlock, battleData),
                       offsetof(BattleSnapshotBlock, actor), 0));
  EXPECT_TRUE(AllBytes(block.get(), offsetof(BattleSnapshotBlock, stage), sizeof *block, 0));

  EXPECT_EQ(GetBattleSnapshotPart(block.get(), BATTLE_SNAPSHOT_PART_COUNT), nullptr);
  EXPECT_EQ(GetBattleSnapshotPart(nullptr, BATTLE_SNAPSHOT_PART_ACTOR), nullptr);
  EXPECT_EQ(GetBattleSnapshotPartBytes(-1), 0u);
  // Nothing is checked afterwards: the call only has to return when it is given no block.
  InitBattleSnapshot(nullptr);
}

// ------------------------------------------------------------- the serialiser

TEST(BattleSnapshotSerialiseTest, MovesTheWholeBlockAsOneRunInEveryMode) {
  struct Case {
    int32_t writeMode;
    int32_t readMode;
    bool reversed;
  };
  // The swapped modes reverse the block as a whole and not field by field, so byte 0 ends up last
  // in the buffer and the byte at 416 lands at last - 416. Reading in the matching mode turns it
  // back.
  const Case cases[] = {
      {ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ, false},
      {ARCHIVE_MODE_WRITE_SWAPPED, ARCHIVE_MODE_READ_SWAPPED, true},
  };
  const auto source = NewBlock(0);
  FillPattern(source.get(), sizeof *source, 1);
  std::vector<uint8_t> buffer(kBattleSnapshotBytes);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.writeMode);
    CArchive writer;
    ASSERT_TRUE(writer.Open(buffer.data(), kBattleSnapshotBytes, c.writeMode));
    ASSERT_TRUE(SerializeBattleSnapshot(&writer, source.get()));
    EXPECT_EQ(writer.GetPosition(), kBattleSnapshotBytes);
    const size_t last = kBattleSnapshotBytes - 1;
    // Samples the start, the request's offset 416, a later place and the final byte. The round
    // trip below compares every byte.
    for (size_t i : {size_t{0}, size_t{4}, size_t{416}, size_t{41256}, last}) {
      EXPECT_EQ(buffer[c.reversed ? last - i : i], SnapshotBytes(source.get())[i]) << i;
    }

    auto target = NewBlock(0xEE);
    CArchive reader;
    ASSERT_TRUE(reader.Open(buffer.data(), kBattleSnapshotBytes, c.readMode));
    ASSERT_TRUE(SerializeBattleSnapshot(&reader, target.get()));
    EXPECT_EQ(reader.GetPosition(), kBattleSnapshotBytes);
    EXPECT_EQ(std::memcmp(target.get(), source.get(), sizeof *source), 0);
  }
}

// The size is checked before any byte moves, so a stream that is too short never leaves a
// half-read block.
TEST(BattleSnapshotSerialiseTest, AShortStreamFailsAndLeavesTheBlockAlone) {
  std::vector<uint8_t> buffer(kBattleSnapshotBytes, 0x11);
  const auto untouched = NewBlock(0xEE);
  for (int32_t mode : {ARCHIVE_MODE_READ, ARCHIVE_MODE_READ_SWAPPED, ARCHIVE_MODE_WRITE}) {
    SCOPED_TRACE(mode);
    auto block = NewBlock(0xEE);
    CArchive archive;
    // One byte less than the block needs is the closest case that must fail, in reading and in
    // writing.
    ASSERT_TRUE(archive.Open(buffer.data(), kBattleSnapshotBytes - 1, mode));
    EXPECT_FALSE(SerializeBattleSnapshot(&archive, block.get()));
    EXPECT_EQ(std::memcmp(block.get(), untouched.get(), sizeof *block), 0);
  }
  // After a first field, the room left counts, not the buffer's size.
  CArchive archive;
  ASSERT_TRUE(archive.Open(buffer.data(), kBattleSnapshotBytes, ARCHIVE_MODE_READ));
  uint8_t first = 0;
  // Uses up one byte, which leaves kBattleSnapshotBytes - 1 in a buffer that was large enough at
  // the start.
  archive.SerializeByte(&first);
  auto block = NewBlock(0xEE);
  EXPECT_FALSE(SerializeBattleSnapshot(&archive, block.get()));
  EXPECT_EQ(std::memcmp(block.get(), untouched.get(), sizeof *block), 0);
  EXPECT_FALSE(SerializeBattleSnapshot(&archive, nullptr));
  EXPECT_FALSE(SerializeBattleSnapshot(nullptr, block.get()));
}

}  // namespace
