/*
 * Checks the life of the blocks kept under singleton ids, reading them as raw bytes at fixed
 * offsets. Create makes a block on the fixture's heap, sets its starting values and leaves a
 * pointer for the get call; reset writes those values again in place, and release gives the memory
 * back and makes the pointer null. Registered initialisers outlast a single test, so teardown has
 * to restore them. Free-byte counts and Verify show whether the heap comes out whole.
 */
#include "game/data/state/game_singletons.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/data/state/realm_player_record.h"
#include "tests/game/data/state/singleton_heap_fixture.h"

namespace {

class GameSingletonsTest : public SingletonHeapTest {
 protected:
  void TearDown() override {
    for (int32_t id = 0; id < GAME_SINGLETON_COUNT; ++id) ReleaseGameSingleton(id);
    // A test below swaps in MarkFirstWord for this id. Without putting the usual initialiser back,
    // a later test in the same process could build the record with the wrong contents.
    SetGameSingletonInitialiser(GAME_SINGLETON_REALM_PLAYER_RECORD, InitRealmPlayerRecordBlock);
  }
  // Takes a byte offset, not a word index, so callers multiply by two. Copying through memcpy
  // avoids reading an int16_t through a pointer of another type or at an odd address.
  static int16_t Word16(const void* block, uint32_t offset) {
    int16_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + offset, sizeof value);
    return value;
  }
  static uint8_t Byte(const void* block, uint32_t offset) {
    return static_cast<const uint8_t*>(block)[offset];
  }
};

struct SizeCase {
  int32_t id;
  uint32_t size;
};

// Expected sizes in bytes, which agree with the record layouts walked further down: 24 records of
// 8 give 192 for the land table, 40 of 44 give 1760 for the force slots.
const SizeCase kSizes[] = {
    {GAME_SINGLETON_REALM_PLAYER_RECORD, 10500}, {GAME_SINGLETON_INFLUENCE_TABLE, 9120},
    {GAME_SINGLETON_INFLUENCE_NAMES, 640},       {GAME_SINGLETON_FORCE_SLOTS, 1760},
    {GAME_SINGLETON_LAND_TABLE, 192},            {GAME_SINGLETON_REALM_OFFICER_SLOTS, 80},
    {GAME_SINGLETON_REALM_CALENDAR, 4500},       {GAME_SINGLETON_EDIT_SCENARIO, 43220},
    {GAME_SINGLETON_WORK_RECORD28_TABLE, 7168},          {GAME_SINGLETON_WORK_RECORD220_TABLE, 22000},
    {GAME_SINGLETON_REALM_TABLE2, 864},            {GAME_SINGLETON_REALM_TABLE6, 5120},
    {GAME_SINGLETON_REALM_TABLE0, 8000},        {GAME_SINGLETON_WORK_576X68, 39168},
    {GAME_SINGLETON_REALM_TABLE7, 192},            {GAME_SINGLETON_WORK_VALUE_TABLE, 112},
    {GAME_SINGLETON_REALM_TABLE5, 208},             {GAME_SINGLETON_WEAPON_KIND_TABLE, 324},
    {GAME_SINGLETON_WORK_RECORD24_TABLE, 768},             {GAME_SINGLETON_REALM_TABLE13, 480},
    {GAME_SINGLETON_WORK_RECORD8_TABLE, 800},             {GAME_SINGLETON_REALM_TABLE9, 2048},
    {GAME_SINGLETON_REALM_TABLE14, 2304},           {GAME_SINGLETON_REALM_TABLE10, 4800},
    {GAME_SINGLETON_REALM_TABLE8, 20480},         {GAME_SINGLETON_WORK_RECORD96_TABLE, 24576},
    {GAME_SINGLETON_REALM_TABLE19, 120},             {GAME_SINGLETON_EVENT_RUN_TABLE, 5120},
    {GAME_SINGLETON_BATTLE_SETUP, 1628},         {GAME_SINGLETON_REALM_TABLE1, 108},
};

TEST_F(GameSingletonsTest, EveryBlockIsMadeOnceAlignedAndFreedBackWhole) {
  const uint32_t freeBefore = Heap().GetFreeBytes();
  for (const SizeCase& c : kSizes) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(GetGameSingletonSize(c.id), c.size);
    ASSERT_TRUE(CreateGameSingleton(c.id));
    void* block = GetGameSingleton(c.id);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    std::memset(block, 0x5A, c.size);  // the whole size is usable
    // The block is full of 0x5A by now, so a create that ran the initialiser again could show as a
    // changed first byte.
    ASSERT_TRUE(CreateGameSingleton(c.id));
    EXPECT_EQ(GetGameSingleton(c.id), block);
    EXPECT_EQ(Byte(block, 0), 0x5A);  // a second create changes nothing
  }
  for (const SizeCase& c : kSizes) {
    ReleaseGameSingleton(c.id);
    EXPECT_EQ(GetGameSingleton(c.id), nullptr);
    ReleaseGameSingleton(c.id);  // releasing an absent block does nothing
  }
  EXPECT_EQ(Heap().GetFreeBytes(), freeBefore);
  EXPECT_TRUE(Heap().Verify());
}

TEST_F(GameSingletonsTest, RealmTablesStartWithTheirDefaultsAndResetToThem) {
  const int32_t ids[] = {GAME_SINGLETON_LAND_TABLE, GAME_SINGLETON_FORCE_SLOTS,
                         GAME_SINGLETON_REALM_OFFICER_SLOTS, GAME_SINGLETON_INFLUENCE_NAMES,
                         GAME_SINGLETON_REALM_CALENDAR};
  for (int32_t id : ids) ASSERT_TRUE(CreateGameSingleton(id));
  // Pass 0 sees the blocks as create left them; pass 1 sees them after the 0x33 fill and the reset
  // at the end of pass 0, so one set of checks covers both.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    const void* lands = GetGameSingleton(GAME_SINGLETON_LAND_TABLE);
    for (uint32_t i = 0; i < 24; ++i) {
      EXPECT_EQ(Word16(lands, i * 8), -1);
      EXPECT_EQ(Byte(lands, i * 8 + 2), 255);
      EXPECT_EQ(Byte(lands, i * 8 + 3), 255);
      for (uint32_t b = 4; b < 8; ++b) EXPECT_EQ(Byte(lands, i * 8 + b), 0);
    }
    const void* forces = GetGameSingleton(GAME_SINGLETON_FORCE_SLOTS);
    for (uint32_t i = 0; i < 40; ++i) {
      for (uint32_t w = 0; w < 19; ++w) EXPECT_EQ(Word16(forces, i * 44 + w * 2), -1);
      for (uint32_t b = 38; b < 44; ++b) EXPECT_EQ(Byte(forces, i * 44 + b), 0);
    }
    const void* slots = GetGameSingleton(GAME_SINGLETON_REALM_OFFICER_SLOTS);
    for (uint32_t i = 0; i < 20; ++i) {
      EXPECT_EQ(Word16(slots, i * 4), -1);
      EXPECT_EQ(Byte(slots, i * 4 + 2), 0);
      EXPECT_EQ(Byte(slots, i * 4 + 3), 0);
    }
    const void* names = GetGameSingleton(GAME_SINGLETON_INFLUENCE_NAMES);
    for (uint32_t i = 0; i < 640; ++i) EXPECT_EQ(Byte(names, i), 0);
    // The calendar's 192 land-request slots are free (status 255), not all
    // holding request row 0 as a zeroed block would claim.
    const void* calendar = GetGameSingleton(GAME_SINGLETON_REALM_CALENDAR);
    // A slot is 20 bytes: seven words fill offsets 0 to 13 and six bytes fill 14 to 19, so the two
    // 255 values sit at 16 and 17. The 192 slots end at byte 3840, before the fields checked after
    // the loop.
    constexpr int16_t kSlotWords[7] = {-1, 0, -1, 0, -1, -1, -1};
    constexpr uint8_t kSlotBytes[6] = {0, 0, 255, 255, 0, 0};
    for (uint32_t i = 0; i < 192; ++i) {
      for (uint32_t w = 0; w < 7; ++w) EXPECT_EQ(Word16(calendar, i * 20 + w * 2), kSlotWords[w]) << i;
      for (uint32_t b = 0; b < 6; ++b) EXPECT_EQ(Byte(calendar, i * 20 + 14 + b), kSlotBytes[b]) << i;
    }
    EXPECT_EQ(Word16(calendar, 3866), 0);    // month counter
    EXPECT_EQ(Word16(calendar, 3868), -1);   // scenario
    EXPECT_EQ(Byte(calendar, 3870), 255);    // turn-length class
    for (uint32_t b = 3871; b < 3874; ++b) EXPECT_EQ(Byte(calendar, b), 255);  // choice bytes
    EXPECT_EQ(Byte(calendar, 3874), 0);
    EXPECT_EQ(Byte(calendar, 3948), 0);      // flags word
    // Disturb every table, then reset.
    for (int32_t id : ids) std::memset(GetGameSingleton(id), 0x33, GetGameSingletonSize(id));
    for (int32_t id : ids) ResetGameSingleton(id);
  }
}

TEST_F(GameSingletonsTest, AHeapTooSmallLeavesThePointerNull) {
  // The record needs 10500 bytes and this heap has 8192, so create must fail. Reset and release
  // then run with no block present and have to cope with that, while the 192-byte land table still
  // fits.
  ShrinkHeap(8 * 1024);
  EXPECT_FALSE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  EXPECT_EQ(GetGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD), nullptr);
  ResetGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  // What fits is still made from the same heap.
  EXPECT_TRUE(CreateGameSingleton(GAME_SINGLETON_LAND_TABLE));
  EXPECT_TRUE(Heap().Verify());
}

TEST_F(GameSingletonsTest, BadIdsFailCleanly) {
  for (int32_t id : {-1, static_cast<int32_t>(GAME_SINGLETON_COUNT)}) {
    EXPECT_FALSE(CreateGameSingleton(id));
    EXPECT_EQ(GetGameSingleton(id), nullptr);
    EXPECT_EQ(GetGameSingletonSize(id), 0u);
    ResetGameSingleton(id);
    ReleaseGameSingleton(id);
  }
}

int g_initCalls = 0;
// Writes only the first two bytes, so whatever the rest of the block holds comes from the create
// or reset call itself. The counter is global because a plain function pointer carries no state.
void MarkFirstWord(void* block) {
  ++g_initCalls;
  const int16_t mark = 0x1234;
  std::memcpy(block, &mark, sizeof mark);
}

TEST_F(GameSingletonsTest, ASuppliedInitialiserRunsOnCreateAndReset) {
  g_initCalls = 0;
  SetGameSingletonInitialiser(GAME_SINGLETON_REALM_PLAYER_RECORD, MarkFirstWord);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  void* block = GetGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_EQ(Word16(block, 0), 0x1234);
  // Offset 10499 is the last of the 10500 bytes. MarkFirstWord does not touch it, so its zero,
  // also after the 0x77 fill, shows the block being cleared before the initialiser runs; clearing
  // afterwards would wipe the mark.
  EXPECT_EQ(Byte(block, 10499), 0);
  std::memset(block, 0x77, 10500);
  ResetGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  EXPECT_EQ(Word16(block, 0), 0x1234);
  EXPECT_EQ(Byte(block, 10499), 0);
  EXPECT_EQ(g_initCalls, 2);
}

}  // namespace
