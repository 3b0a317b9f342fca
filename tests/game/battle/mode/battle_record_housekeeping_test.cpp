// The records' buffer housekeeping: owned and borrowed fields, handle
// records, heap globals on a full heap, and the frame timers.

#include "game/battle/mode/battle_record_housekeeping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/scoped_engine_allocator.h"
#include "tests/support/scoped_program_heap.h"

namespace {

// Holds the pointers passed to RecordFree in call order, so a test can check which buffers were
// released and in what sequence. It is shared by the tests in this file, and SetUp empties it
// before each one.
std::vector<void*> g_housekeepingFreed;

// Logs the pointer and frees nothing, which is what lets the tests hand over addresses of stack
// variables as owned buffers. A real free function must not be given those.
void RecordFree(void* pointer) { g_housekeepingFreed.push_back(pointer); }

// gtest builds a new fixture object for each test, so every test starts with its own 64 KiB
// program heap, an empty log and a newly initialised game mode state. heap_ is constructed before
// SetUp runs and destroyed after the test body.
class BattleRecordHousekeepingTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 64 * 1024;
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a heap that
    // could not be set up.
    ASSERT_TRUE(heap_.ok());
    g_housekeepingFreed.clear();
    InitGameModeState();
  }
  ScopedProgramHeap heap_{kArenaBytes};
};

TEST_F(BattleRecordHousekeepingTest, OnlyOwnedSetFieldsAreFreedLastFirst) {
  int a = 0;
  int b = 0;
  int c = 0;
  // The four fields are owned, borrowed, owned but null, and owned with a byte of 7. The last one
  // shows that ownership is any non-zero byte, not just 1.
  OwnedBuffer fields[4] = {{&a, 1}, {&b, 0}, {nullptr, 1}, {&c, 7}};
  ReleaseEntryBuffers(fields, 4, &RecordFree);
  // The walk runs from index 3 down: &c is freed, the null at 2 and the borrowed &b at 1 are
  // skipped, then &a is freed.
  EXPECT_EQ(g_housekeepingFreed, (std::vector<void*>{&c, &a}));
  // The cleared pointer is what makes a second release harmless, because the owned byte is left
  // set and would still ask for a free.
  EXPECT_EQ(fields[0].pointer, nullptr);
  // A borrowed buffer keeps its pointer; the owned bytes stay.
  EXPECT_EQ(fields[1].pointer, &b);
  EXPECT_EQ(fields[3].owned, 7);
  // Released twice, nothing is freed twice.
  ReleaseEntryBuffers(fields, 4, &RecordFree);
  EXPECT_EQ(g_housekeepingFreed.size(), 2u);
  // A negative count, a null array and a null field must each return without calling the free
  // function, so the log stays at two entries.
  ReleaseEntryBuffers(fields, -3, &RecordFree);
  ReleaseEntryBuffers(nullptr, 4, &RecordFree);
  ReleaseSingleBuffer(nullptr, &RecordFree);
  EXPECT_EQ(g_housekeepingFreed.size(), 2u);
}

TEST_F(BattleRecordHousekeepingTest, HeapBuffersGoBackToTheProgramHeap) {
  CBlockHeap& heap = GetProgramHeap().heap;
  // Compared with the total after the releases: a block that was not returned in full would leave
  // the two numbers different.
  const uint32_t before = heap.GetFreeBytes();
  OwnedBuffer field{heap.AllocAligned(256, 16), 1};
  ASSERT_NE(field.pointer, nullptr);
  // This record carries no release function of its own, so its pointer has to go back to the
  // program heap.
  HandleRecord handle{nullptr, heap.AllocAligned(64, 16), 3, 0x5};
  ASSERT_NE(handle.pointer, nullptr);
  // A null free function also means the program heap. The free byte total below only matches if
  // both blocks went there.
  ReleaseSingleBuffer(&field, nullptr);
  ReleaseHandleRecord(&handle);
  EXPECT_EQ(heap.GetFreeBytes(), before);
  EXPECT_EQ(handle.index, -1);
  EXPECT_EQ(handle.flags, 0);
  EXPECT_EQ(handle.pointer, nullptr);
  // A pool's handle goes back to its pool; an empty one frees nothing.
  int pooled = 0;
  HandleRecord fromPool{&RecordFree, &pooled, 9, 1};
  ReleaseHandleRecord(&fromPool);
  // With a null pointer the release function is not called, yet the record is still reset: its
  // index goes from 4 to -1.
  HandleRecord empty{&RecordFree, nullptr, 4, 1};
  ReleaseHandleRecord(&empty);
  EXPECT_EQ(g_housekeepingFreed, (std::vector<void*>{&pooled}));
  EXPECT_EQ(empty.index, -1);
}

TEST_F(BattleRecordHousekeepingTest, HeapGlobalIsMadeOnceAndNotWhenTheHeapIsTooFull) {
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t before = heap.GetFreeBytes();
  void* global = nullptr;
  ASSERT_TRUE(CreateHeapGlobal(&global, 432));
  void* first = global;
  // A second call on a set global must report success and keep the pointer. Allocating again would
  // lose the first block, and the free byte comparison after the release would fail.
  EXPECT_TRUE(CreateHeapGlobal(&global, 432));
  EXPECT_EQ(global, first);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(global) % 16, 0u);
  ReleaseHeapGlobal(&global);
  EXPECT_EQ(global, nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), before);
  ReleaseHeapGlobal(&global);
  // Less free than asked: the global stays null and the heap untouched.
  void* filler = heap.AllocAligned(heap.GetFreeBytes() - 512, 16);
  // The filler takes all but about 512 bytes, so the 1024-byte request further down cannot fit.
  ASSERT_NE(filler, nullptr);
  // Measured instead of assumed to be 512, because alignment and the heap's own bookkeeping can
  // take a share. The refused request must leave exactly this total.
  const uint32_t tight = heap.GetFreeBytes();
  ASSERT_LT(tight, 1024u);
  EXPECT_FALSE(CreateHeapGlobal(&global, 1024));
  EXPECT_EQ(global, nullptr);
  EXPECT_EQ(heap.GetFreeBytes(), tight);
  EXPECT_FALSE(CreateHeapGlobal(&global, 0));
  EXPECT_FALSE(CreateHeapGlobal(nullptr, 32));
  heap.Free(filler);
}

TEST_F(BattleRecordHousekeepingTest, WorkBuffersComeFromTheEngineAllocatorOnceAndGoBackOnce) {
  // Takes the engine allocator's place for this test. It counts live blocks, records the tag of
  // each allocation and can be told to refuse one.
  ScopedEngineAllocator engine;
  OwnedBuffer field;
  ASSERT_TRUE(CreateRecordWorkBuffer(&field));
  void* first = field.pointer;
  EXPECT_EQ(field.owned, 1);
  EXPECT_TRUE(CreateRecordWorkBuffer(&field));
  EXPECT_EQ(field.pointer, first);
  auto block = std::make_unique<BattleDataBlock>();
  // The pointer must be null before the first create call, since a set pointer counts as a buffer
  // that already exists.
  block->engineWork = nullptr;
  ASSERT_TRUE(CreateBattleWorkBuffer(block.get()));
  ASSERT_TRUE(CreateBattleWorkBuffer(block.get()));
  // Four create calls have been made, but each holder keeps its first buffer, so there are two
  // live blocks. The two tags show that the repeated calls never reached the allocator.
  EXPECT_EQ(engine->LiveBlocks(), 2);
  ASSERT_EQ(engine->Tags().size(), 2u);
  EXPECT_EQ(engine->Tags()[0].kind, uint32_t{ALLOC_KIND_GAME_WORK});
  EXPECT_EQ(engine->GetUsedSize(), 2 * kRecordWorkBufferBytes);
  for (int pass = 0; pass < 2; ++pass) {
    // The buffer came from the engine allocator, so its free function has to be named here.
    // Passing null would hand the block to the program heap instead.
    ReleaseSingleBuffer(&field, &FreeOnEngineAllocator);
    ReleaseBattleWorkBuffer(block.get());
  }
  EXPECT_EQ(engine->LiveBlocks(), 0);
  EXPECT_EQ(field.pointer, nullptr);
  EXPECT_EQ(block->engineWork, nullptr);
  // An allocator that refuses leaves the field empty and unowned.
  engine->RefuseAllocation(1);
  EXPECT_FALSE(CreateRecordWorkBuffer(&field));
  EXPECT_EQ(field.owned, 0);
  EXPECT_FALSE(CreateRecordWorkBuffer(nullptr));
  EXPECT_FALSE(CreateBattleWorkBuffer(nullptr));
  ReleaseBattleWorkBuffer(nullptr);
}

TEST_F(BattleRecordHousekeepingTest, ClocksTickUnlessTheBattleStandsStill) {
  struct Case {
    uint32_t flagsA;
    uint32_t flagsB;
    uint32_t clock;
    uint32_t step;
    uint32_t expected;
  };
  // The clock saturates: 0xFFFFFFFE plus 2 would wrap to 0 in 32 bits and must stop at 0xFFFFFFFF.
  // Bit 0x80000 in flagsA or 0x1000 in flagsB halts it, while 0x40 and 0x400 do not.
  const Case cases[] = {
      {0, 0, 10, 1, 11},       {0, 0, 10, 2, 12},       {0, 0, 0xFFFFFFFEu, 2, 0xFFFFFFFFu},
      {0, 0, 0xFFFFFFFFu, 1, 0xFFFFFFFFu},              {0x80000, 0, 10, 1, 10},
      {0, 0x1000, 10, 2, 10},  {0x40, 0x400, 10, 2, 12},
  };
  GameModeState* s = GetGameModeState();
  for (const Case& c : cases) {
    s->flagsA.store(c.flagsA);
    s->flagsB.store(c.flagsB);
    uint32_t clock = c.clock;
    TickRecordClock(&clock, c.step);
    EXPECT_EQ(clock, c.expected) << c.flagsA << " " << c.flagsB << " " << c.clock << " " << c.step;
  }
  TickRecordClock(nullptr, 1);
  s->flagsA.store(0);
  s->flagsB.store(0);
}

TEST_F(BattleRecordHousekeepingTest, ContainerHeadersAreZeroed) {
  int data = 0;
  // Both headers point at a stack variable, one marked owned and one not. Clearing must therefore
  // only drop the pointers and never release them.
  ContainerHeader headers[2] = {{&data, 8, 99, 1}, {&data, 2, 3, 0}};
  ClearContainerHeaders(headers, 2);
  for (const ContainerHeader& h : headers) {
    EXPECT_EQ(h.pointer, nullptr);
    EXPECT_EQ(h.capacity, 0u);
    EXPECT_EQ(h.count, 0u);
    EXPECT_EQ(h.owned, 0);
  }
  ClearContainerHeaders(nullptr, 2);
}

TEST_F(BattleRecordHousekeepingTest, TimersFallByTheStepUnlessTheBattleStandsStill) {
  struct Case {
    uint32_t flagsA;
    uint32_t flagsB;
    int32_t timer;
    uint32_t step;
    int32_t expected;
  };
  // Timers stop at zero: 1 less 2 gives 0, and a timer already at -5 is raised to 0. The step is
  // unsigned, so 0xFFFFFFFF is a huge step that ends the timer; read as -1 it would turn 5 into 6.
  // Bit 0x100000 in flagsA halts timers as well.
  const Case cases[] = {
      {0, 0, 10, 1, 9},         {0, 0, 10, 2, 8},         {0, 0, 1, 2, 0},
      {0, 0, 0, 1, 0},          {0, 0, -5, 1, 0},         {0, 0, 5, 0xFFFFFFFFu, 0},
      {0x80000, 0, 10, 1, 10},  {0x100000, 0, 10, 1, 10}, {0, 0x1000, 10, 2, 10},
      {0x40, 0x400, 10, 2, 8},
  };
  GameModeState* s = GetGameModeState();
  for (const Case& c : cases) {
    s->flagsA.store(c.flagsA);
    s->flagsB.store(c.flagsB);
    int32_t timer = c.timer;
    StepSceneTimer(&timer, c.step);
    EXPECT_EQ(timer, c.expected) << c.flagsA << " " << c.flagsB << " " << c.timer << " " << c.step;
  }
  StepSceneTimer(nullptr, 1);
  s->flagsA.store(0x2);
  s->flagsB.store(0x400);
  EXPECT_TRUE(IsGameModeFlag2());
  EXPECT_TRUE(IsGameModeFlag1024B());
  // Each question reads its own word: the same bits in the other word
  // answer nothing.
  s->flagsA.store(0x800400);
  s->flagsB.store(0x2);
  EXPECT_FALSE(IsGameModeFlag2());
  EXPECT_FALSE(IsGameModeFlag1024B());
  s->flagsA.store(0);
  s->flagsB.store(0);
  EXPECT_FALSE(IsGameModeFlag2());
  EXPECT_FALSE(IsGameModeFlag1024B());
}

TEST_F(BattleRecordHousekeepingTest, EditBattleTestNeedsASetUpOfKind12) {
  // Dropped first because the next check needs the answer given when no set-up exists.
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
  EXPECT_FALSE(IsBattleType12(false));
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 12;
  EXPECT_TRUE(IsBattleType12(false));
  EXPECT_TRUE(IsBattleType12(true));
  // Passing true adds a condition: bit 0x400 of flagsB must be clear. Passing false ignores that
  // word and looks at the battle type alone.
  GetGameModeState()->flagsB.store(0x400);
  EXPECT_FALSE(IsBattleType12(true));
  EXPECT_TRUE(IsBattleType12(false));
  GetBattleSetup()->params.battleType = 11;
  EXPECT_FALSE(IsBattleType12(false));
  GetGameModeState()->flagsB.store(0);
  ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
}

TEST_F(BattleRecordHousekeepingTest, TheFlagWordQuestionsReadTheirOwnBits) {
  struct Case {
    uint32_t flagsA;
    uint32_t flagsB;
    bool flag800000;
  };
  // 0xFFFFFFFF shows that other set bits do not disturb the answer, 0x7FFFFF sets every bit below
  // the tested one, and the same bit in flagsB must not count.
  const Case cases[] = {
      {0x800000, 0, true}, {0xFFFFFFFF, 0, true}, {0x7FFFFF, 0, false}, {0, 0x800000, false}, {0, 0, false},
  };
  GameModeState* s = GetGameModeState();
  for (const Case& c : cases) {
    s->flagsA.store(c.flagsA);
    s->flagsB.store(c.flagsB);
    EXPECT_EQ(IsGameModeFlag0x800000(), c.flag800000) << c.flagsA << " " << c.flagsB;
  }
  s->flagsA.store(0);
  s->flagsB.store(0);
  EXPECT_TRUE(IsSameWord(7, 7));
  EXPECT_FALSE(IsSameWord(7, -7));
  EXPECT_EQ(ReturnMinusOne(), -1);
  NoOperation();
}

TEST_F(BattleRecordHousekeepingTest, EveryEntryOfTheTableIsReset) {
  // The extra entry is a guard behind the table. The fill pattern exposes both a field that the
  // reset forgets and a write past the end.
  EntryTableEntry entries[kEntryTableEntries + 1];
  std::memset(entries, 0x5A, sizeof(entries));
  InitEntryTable(entries);
  for (int32_t i = 0; i < kEntryTableEntries; ++i) {
    const EntryTableEntry& e = entries[i];
    EXPECT_EQ(e.nodes[0], 128) << i;
    EXPECT_EQ(e.nodes[1], 128) << i;
    EXPECT_EQ(e.spare[0] | e.spare[1], 0) << i;
    EXPECT_EQ(e.link, -1) << i;
    EXPECT_EQ(e.kind, 2) << i;
    EXPECT_EQ(e.words[0] | e.words[1], 0) << i;
    EXPECT_EQ(e.scale, 1.0f) << i;
    EXPECT_EQ(e.index, -1) << i;
  }
  // The table is 64 entries: the one after it is not written.
  EXPECT_EQ(entries[kEntryTableEntries].link, 0x5A5A5A5A);
  InitEntryTable(nullptr);
}

TEST_F(BattleRecordHousekeepingTest, AListIsSetUpWithEveryEntryFreeAndItsRingsGoBack) {
  ScopedEngineAllocator engine;
  CBlockHeap& heap = GetProgramHeap().heap;
  const uint32_t before = heap.GetFreeBytes();
  auto list = std::make_unique<RecordList>();
  *list = RecordList{};
  SetRandomSeed(1234);
  // The generator's step worked out by hand, wrapping at 32 bits: seed 1234 becomes 233191843. Its
  // upper half is 3558, and 3558 % 60 gives a start word of 18.
  const uint32_t seed = 1234u * 1103515245u + 12345u;
  ASSERT_TRUE(InitRecordList(list.get(), 6));
  EXPECT_EQ(list->index, 6);
  EXPECT_EQ(list->startWord, static_cast<int32_t>((seed >> 16) % 60u));
  EXPECT_EQ(GetRandomSeed(), seed) << "one draw";
  // Fatal on mismatch, because the loop below reads this many slots from the ring's buffer.
  ASSERT_EQ(list->freeRing.count, kRecordListEntries);
  EXPECT_EQ(list->usedRing.count, 0);
  const auto* freeSlots = static_cast<const int32_t*>(list->freeRing.slots.pointer);
  for (int32_t i = 0; i < kRecordListEntries; ++i) {
    EXPECT_EQ(freeSlots[i], i);
    const RecordListEntry& e = list->entries[i];
    EXPECT_EQ(e.state, 0);
    // The third word is above the int32_t maximum, so it needs the cast: brace initialisation
    // rejects a narrowing constant.
    const int32_t words[8] = {0, 255, static_cast<int32_t>(0x8014FAFFu), 40, -1, 0, 0, 0};
    for (int32_t w = 0; w < 8; ++w) EXPECT_EQ(e.words[w], words[w]) << i << " " << w;
    EXPECT_EQ(e.scale, 1.0f);
  }
  EXPECT_EQ(reinterpret_cast<uintptr_t>(list->freeRing.slots.pointer) % 16, 0u);
  EXPECT_LT(heap.GetFreeBytes(), before) << "the free ring is the program heap's";
  EXPECT_EQ(engine->LiveBlocks(), 1) << "the ring in use is the engine allocator's";
  // Set up again, the rings are reused, not made twice.
  void* freeRing = list->freeRing.slots.pointer;
  ASSERT_TRUE(InitRecordList(list.get(), 7));
  EXPECT_EQ(list->freeRing.slots.pointer, freeRing);
  EXPECT_EQ(engine->LiveBlocks(), 1);
  // The count is the full number again, not double, so a second set-up restarts the ring and does
  // not append to it.
  EXPECT_EQ(list->freeRing.count, kRecordListEntries);
  for (int pass = 0; pass < 2; ++pass) ReleaseRecordList(list.get());
  EXPECT_EQ(heap.GetFreeBytes(), before);
  EXPECT_EQ(engine->LiveBlocks(), 0);
  EXPECT_EQ(list->freeRing.slots.pointer, nullptr);
  EXPECT_EQ(list->freeRing.count, 0);

  // One ring that cannot be made: no ring is kept and nothing leaks.
  engine->RefuseAllocation(1);
  // The engine allocator refuses its ring, so the program heap must also end up with all its bytes
  // back and both ring pointers must be null.
  EXPECT_FALSE(InitRecordList(list.get(), 8));
  EXPECT_EQ(list->freeRing.slots.pointer, nullptr);
  EXPECT_EQ(list->usedRing.slots.pointer, nullptr);
  EXPECT_EQ(list->freeRing.count, 0);
  EXPECT_EQ(heap.GetFreeBytes(), before);
  EXPECT_FALSE(InitRecordList(nullptr, 1));
  ReleaseRecordList(nullptr);
}

}  // namespace
