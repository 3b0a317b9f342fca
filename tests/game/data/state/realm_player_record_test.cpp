/*
 * Tests the realm player's record both through its accessors and as raw memory at fixed offsets.
 * Most tests work on a record owned by the fixture, which is set to its initial state first and
 * whose achievement events are collected in a global list; the singleton tests use the live record
 * instead. Setters are checked by reading back through the matching getter, where a refused value
 * leaves the earlier one in place. The last tests fill a record with a byte pattern and send it
 * through an archive in both byte orders.
 */
#include "game/data/state/realm_player_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/state_services.h"
#include "game/data/tables/serial_stream.h"
#include "tests/game/data/state/singleton_heap_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// The hook is a free function without access to the fixture, so the events go to a global list. It
// outlives each test and must be cleared before use.
std::vector<int32_t> g_realmPlayerEvents;
void RecordEvent(int32_t event) { g_realmPlayerEvents.push_back(event); }

class RealmPlayerRecordTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test starts with no events, its own hook in place and a record
  // holding the defaults.
  void SetUp() override {
    g_realmPlayerEvents.clear();
    services_->achievement = RecordEvent;
    InitRealmPlayerRecord(record_.get());
  }

  RealmPlayerRecord* R() { return record_.get(); }

  // The record takes more than 10,000 bytes, so it is kept on the heap and not inside the fixture.
  std::unique_ptr<RealmPlayerRecord> record_ = std::make_unique<RealmPlayerRecord>();
  ScopedServices<&GetStateServices, &InstallStateServices> services_;
};

// Copies the two bytes out instead of casting the pointer, so the offset needs no alignment. The
// result is sign-extended: bytes FF FF give -1.
int32_t Signed16At(const void* base, uint32_t offset) {
  int16_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(base) + offset, sizeof v);
  return v;
}

// ------------------------------------------------------------ initial state

TEST_F(RealmPlayerRecordTest, InitialStateHasEveryDefault) {
  // The offsets are part of what is tested, so moving a field in the record breaks these cases
  // even when the accessors still agree with each other.
  struct Case {
    const char* what;
    uint32_t offset;
    // Two neighbouring bytes are checked as one little-endian word. 0x00FF means a first byte of
    // 255 and a second of 0; 0xFF00 at 9530 means 0 at 9530 and 255 at 9531.
    int32_t value;  // as a signed 16-bit word at the offset
  };
  // Each -1 / 255 default, and a zero beside it that a stray fill would hit.
  const Case cases[] = {
      {"player block officers", 3600, -1},      {"player block list A first", 0, 0},
      {"player block last word", 8494, -1},     {"resource choices", 8496 + 42, -1},
      {"resource choice 2 / byte D", 8496 + 44, 0x00FF},
      {"value byte", 8564, 0x00FF},             {"statistics", 8568, 0},
      {"small block", 8844, 0},                 {"player officer", 8856, -1},
      {"second officer", 8858, -1},             {"officer pair", 8860, -1},
      {"officer pair 1", 8862, -1},             {"owned weapons", 8864, 0},
      {"officer list", 9512, -1},               {"officer list 7", 9526, -1},
      {"word", 9528, 0},                        {"two bytes", 9530, 0xFF00},
      {"byte list", 9532, -1},                  {"byte list 4..5", 9536, -1},
      {"byte area", 9538, 0},                   {"six bytes 0..1", 9782, 0x00FF},
      {"six bytes 2..3", 9784, 0x00FF},         {"six bytes 4..5", 9786, 0},
      {"last word", 9788, 0},                   {"tail", 10498, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cast brings values written as unsigned hex to the signed form of the word read: 0xFF00
    // becomes -256.
    EXPECT_EQ(Signed16At(R(), c.offset), static_cast<int16_t>(c.value));
  }
  EXPECT_TRUE(IsInByteList(255, R()));
  // An empty place holds the byte 255, and -1 finds it as well because both have the same low
  // eight bits.
  EXPECT_TRUE(IsInByteList(-1, R()));
  EXPECT_FALSE(IsInByteList(0, R()));
  EXPECT_EQ(FindFreePairEntry(R()), 0);
}

class RealmPlayerSingletonTest : public SingletonHeapTest {
 protected:
  void TearDown() override { ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD); }
};

// The creator, the reset and InitRealmPlayerRecord must all leave the same bytes. Without a live
// record the officer index reads as -1.
TEST_F(RealmPlayerSingletonTest, CreatorAndResetGiveTheInitialRecord) {
  EXPECT_EQ(GetRealmPlayerRecord(), nullptr);
  EXPECT_EQ(GetPlayerOfficerIndex(), -1);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  RealmPlayerRecord* live = GetRealmPlayerRecord();
  ASSERT_NE(live, nullptr);
  auto expected = std::make_unique<RealmPlayerRecord>();
  // A byte that the initialisation failed to set would keep 0x5A here and could show up as a
  // difference from the live record.
  std::memset(expected.get(), 0x5A, sizeof *expected);
  InitRealmPlayerRecord(expected.get());
  EXPECT_EQ(std::memcmp(live, expected.get(), sizeof *live), 0);

  // Changes the record so that the reset below has something to undo.
  SetRealmPlayerOfficer(live, 77);
  EXPECT_EQ(GetPlayerOfficerIndex(), 77);
  ResetGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  // The pointer taken before the reset is used again, so the reset has to work in place and not
  // move the record.
  EXPECT_EQ(std::memcmp(live, expected.get(), sizeof *live), 0);
  EXPECT_EQ(GetPlayerOfficerIndex(), -1);
}

TEST_F(RealmPlayerSingletonTest, EquipmentWritersTakeOnlyItemIdsOrEmptyAndNeedTheRecord) {
  // Without the record nothing is written and nothing breaks.
  SetPlayerSupportAnimalItem(5);
  // No singleton exists yet, so both writers have to notice that and return.
  SetPlayerEquipItem(5, 0);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  RealmPlayerRecord* live = GetRealmPlayerRecord();
  struct Case {
    int32_t value;
    int32_t place;
    int32_t animalAfter;
    int32_t placeAfter;  // of place 3
  };
  SetPlayerSupportAnimalItem(40);
  SetPlayerEquipItem(9, 3);
  // Accepted are 0 to 127, and -1 for empty. The byte 255 is refused as an argument although an
  // emptied place stores it, and 0x10000 + 7 must be refused before it is narrowed, since its low
  // byte alone would pass as item 7.
  const Case cases[] = {
      {127, 3, 127, 127}, {-1, 3, -1, -1},     {128, 3, 40, 9},  {-2, 3, 40, 9},
      {255, 3, 40, 9},    {0x10000 + 7, 3, 40, 9}, {0, 3, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // Both fields go back to 40 and 9 before each case, so a refused value shows as exactly these
    // two and not as a leftover of the previous case.
    SetPlayerSupportAnimalItem(40);
    SetPlayerEquipItem(9, 3);
    SetPlayerSupportAnimalItem(c.value);
    SetPlayerEquipItem(c.value, c.place);
    EXPECT_EQ(GetIdByte(live), c.animalAfter);
    EXPECT_EQ(GetByteListEntry(live, 3), c.placeAfter);
  }
  // Places outside 0..5 leave all six alone; an emptied place stores 255.
  for (int32_t place = 0; place < 6; ++place) SetPlayerEquipItem(place, place);
  SetPlayerEquipItem(20, -1);
  SetPlayerEquipItem(20, 6);
  for (int32_t place = 0; place < 6; ++place) EXPECT_EQ(GetByteListEntry(live, place), place);
  SetPlayerEquipItem(-1, 5);
  EXPECT_EQ(static_cast<uint8_t>(live->byteList[5]), 255);
}

// --------------------------------------------------------------- owned bits

struct BitCase {
  const char* what;
  std::function<void(RealmPlayerRecord*)> change;
  std::function<bool(const RealmPlayerRecord*)> test;
  // Zero can serve as the marker because no accepted case changes the word at offset 0.
  uint32_t wordOffset;  // of the 32-bit word that should change; 0: none
  uint32_t mask;
  std::vector<int32_t> events;
};

// A bit's word is its number divided by 32, and the remainder is its position. Weapon 4943 is 154
// * 32 + 15, so it sits in word 154 under mask 1 << 15. Weapon 4944 would still fit into that
// word, yet it is refused, so the limit is the count of weapons and not the storage.
TEST_F(RealmPlayerRecordTest, OwnedBitsChangeOnlyInRangeAndReportOnSet) {
  const BitCase cases[] = {
      {"weapon 4,943", [](auto* r) { SetWeaponFlag(4943, r, true); },
       [](auto* r) { return TestOwnedWeapon(r, 4943); }, 8864 + 154 * 4, 1u << 15, {10}},
      {"weapon 4,944", [](auto* r) { SetWeaponFlag(4944, r, true); },
       [](auto* r) { return TestOwnedWeapon(r, 4944); }, 0, 0, {}},
      {"weapon -1", [](auto* r) { SetWeaponFlag(-1, r, true); },
       [](auto* r) { return TestOwnedWeapon(r, -1); }, 0, 0, {}},
      {"weapon 0", [](auto* r) { SetWeaponFlag(0, r, true); },
       [](auto* r) { return TestOwnedWeapon(r, 0); }, 8864, 1u, {10}},
      {"item 127", [](auto* r) { SetEquipmentItemFlag(127, r, true); },
       [](auto* r) { return TestOwnedEquipItem(r, 127); }, 9496 + 12, 1u << 31, {11}},
      {"item 128", [](auto* r) { SetEquipmentItemFlag(128, r, true); },
       [](auto* r) { return TestOwnedEquipItem(r, 128); }, 0, 0, {}},
      {"value bit 99", [](auto* r) { SetValueBlockFlag(r, 99, true); },
       [](auto* r) { return TestValueBlockFlag(r, 99); }, 8548 + 12, 1u << 3, {8}},
      {"value bit 100", [](auto* r) { SetValueBlockFlag(r, 100, true); },
       [](auto* r) { return TestValueBlockFlag(r, 100); }, 0, 0, {}},
      {"statistics bit 255", [](auto* r) { SetStatisticsFlag(r, 255); },
       [](auto* r) { return TestPlayerFlag256(r, 255); }, 8568 + 200 + 28, 1u << 31, {9}},
      {"statistics bit 256", [](auto* r) { SetStatisticsFlag(r, 256); },
       [](auto* r) { return TestPlayerFlag256(r, 256); }, 0, 0, {}},
      {"81-bit set 80", [](auto* r) { SetBit81(r, 80); },
       [](auto* r) { return TestBit81(r, 80); }, 9484 + 8, 1u << 16, {}},
      {"81-bit set 81", [](auto* r) { SetBit81(r, 81); },
       [](auto* r) { return TestBit81(r, 81); }, 0, 0, {}},
  };
  for (const BitCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the initial record, where the owned bits are clear. This is what
    // allows the whole word to be compared with a single mask later.
    InitRealmPlayerRecord(R());
    g_realmPlayerEvents.clear();
    // A full copy from before the change, needed to show that no other part of the record moved.
    auto before = std::make_unique<RealmPlayerRecord>(*R());
    c.change(R());
    EXPECT_EQ(g_realmPlayerEvents, c.events);
    auto* now = reinterpret_cast<const uint8_t*>(R());
    auto* was = reinterpret_cast<const uint8_t*>(before.get());
    if (c.wordOffset == 0) {
      // A refused index must leave the whole record as it was, and testing the same index must
      // give false instead of reading a neighbouring field.
      EXPECT_EQ(std::memcmp(now, was, sizeof *R()), 0);
      EXPECT_FALSE(c.test(R()));
      continue;
    }
    uint32_t word;
    std::memcpy(&word, now + c.wordOffset, 4);
    EXPECT_EQ(word, c.mask);
    EXPECT_TRUE(c.test(R()));
    // Only that word changed.
    EXPECT_EQ(std::memcmp(now, was, c.wordOffset), 0);
    // Together with the comparison before it, this covers all bytes of the record except the four
    // of the changed word.
    EXPECT_EQ(std::memcmp(now + c.wordOffset + 4, was + c.wordOffset + 4,
                          sizeof *R() - c.wordOffset - 4), 0);
  }
}

TEST_F(RealmPlayerRecordTest, ClearingAnOwnedBitReportsNothing) {
  SetWeaponFlag(31, R(), true);
  SetEquipmentItemFlag(5, R(), true);
  SetValueBlockFlag(R(), 3, true);
  // Setting the three bits has already reported events. They are dropped here so that the list
  // shows what clearing alone reports.
  g_realmPlayerEvents.clear();
  SetWeaponFlag(31, R(), false);
  SetEquipmentItemFlag(5, R(), false);
  SetValueBlockFlag(R(), 3, false);
  EXPECT_TRUE(g_realmPlayerEvents.empty());
  EXPECT_FALSE(TestOwnedWeapon(R(), 31));
  EXPECT_FALSE(TestOwnedEquipItem(R(), 5));
  EXPECT_FALSE(TestValueBlockFlag(R(), 3));
}

// ----------------------------------------------------------------- officers

TEST_F(RealmPlayerRecordTest, RemoveFromOfficerListClosesTheGaps) {
  struct Case {
    int16_t list[8];
    int32_t officer;
    int16_t expected[8];
  };
  // Removal takes out each occurrence and moves the rest forward in order: 5, 7, 5, -1, 9 without
  // 5 becomes 7, 9. In the second case officer 4 is not in the list, but the id is valid, so the
  // gaps are closed all the same and the 3 moves from the last place to the first.
  const Case cases[] = {
      {{5, 7, 5, -1, 9, -1, -1, -1}, 5, {7, 9, -1, -1, -1, -1, -1, -1}},
      {{-1, -1, -1, -1, -1, -1, -1, 3}, 4, {3, -1, -1, -1, -1, -1, -1, -1}},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 8, {1, 2, 3, 4, 5, 6, 7, -1}},
      // Not an officer id: the list is left alone, gaps and all.
      {{-1, 2, -1, 4, -1, -1, -1, -1}, 2103, {-1, 2, -1, 4, -1, -1, -1, -1}},
      {{-1, 2, -1, 4, -1, -1, -1, -1}, -1, {-1, 2, -1, 4, -1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.officer);
    for (int32_t i = 0; i < 8; ++i) SetOfficerListEntry(R(), i, c.list[i]);
    RemoveFromOfficerList(c.officer, R());
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(GetOfficerListEntry(R(), i), c.expected[i]) << i;
  }
  // An index outside 0 to 7 reads as -1, the same as an empty place.
  EXPECT_EQ(GetOfficerListEntry(R(), 8), -1);
  EXPECT_EQ(GetOfficerListEntry(R(), -1), -1);
}

TEST_F(RealmPlayerRecordTest, OfficerPairTakesOfficersAndReportsEachStore) {
  SetOfficerPairEntry(2102, 0, R());
  SetOfficerPairEntry(2103, 1, R());  // not an officer
  SetOfficerPairEntry(7, 2, R());     // no such entry
  // Three calls give one event, because the refused officer and the entry that does not exist
  // report nothing.
  EXPECT_EQ(g_realmPlayerEvents, std::vector<int32_t>{27});
  EXPECT_EQ(GetOfficerPairEntry(R(), 0), 2102);
  EXPECT_EQ(GetOfficerPairEntry(R(), 1), -1);
  EXPECT_EQ(GetOfficerPairEntry(R(), 2), -1);
  EXPECT_EQ(FindFreePairEntry(R()), 1);
  SetOfficerPairEntry(0, 1, R());
  // Officer 0 is a real officer and fills the entry. With both entries taken the search returns 2,
  // one past the last index, so callers must compare the result before using it as an index.
  EXPECT_EQ(FindFreePairEntry(R()), 2);
  // Storing -1 empties an entry, which makes it the first free one again.
  SetOfficerPairEntry(-1, 0, R());
  EXPECT_EQ(FindFreePairEntry(R()), 0);
}

// --------------------------------------------------- bounded setters

TEST_F(RealmPlayerRecordTest, SettersKeepOnlyAcceptedValues) {
  struct Case {
    const char* what;
    // The setter and getter are wrapped so that those with an extra index argument fit the same
    // table; the lambdas fix that index.
    std::function<void(RealmPlayerRecord*, int32_t)> set;
    std::function<int32_t(const RealmPlayerRecord*)> get;
    int32_t value;
    int32_t expected;  // what the getter gives afterwards
  };
  // The cases sit on both sides of a limit where they can. For a refused value the expected result
  // is the field's initial value, which is 0 for some fields and -1 for others. Six byte 0 takes
  // 99 and -5 but neither 100 nor -129, the latter being outside a signed byte.
  const Case cases[] = {
      {"player officer 2102", SetRealmPlayerOfficer, GetRealmPlayerOfficer, 2102, 2102},
      {"player officer -1", SetRealmPlayerOfficer, GetRealmPlayerOfficer, -1, -1},
      {"player officer 2103", SetRealmPlayerOfficer, GetRealmPlayerOfficer, 2103, -1},
      {"resource count 999", SetResourceCount, GetResourceCount, 999, 999},
      {"resource count 1000", SetResourceCount, GetResourceCount, 1000, 0},
      {"resource count -1", SetResourceCount, GetResourceCount, -1, 0},
      {"choice 31", [](auto* r, int32_t v) { SetResourceChoice(r, 2, v); },
       [](auto* r) { return GetResourceChoice(r, 2); }, 31, 31},
      {"choice 32", [](auto* r, int32_t v) { SetResourceChoice(r, 2, v); },
       [](auto* r) { return GetResourceChoice(r, 2); }, 32, -1},
      {"score 9,999", [](auto* r, int32_t v) { SetStatisticsScore(r, 1, v); },
       [](auto* r) { return GetStatisticsScore(r, 1); }, 9999, 9999},
      {"score -9,999", [](auto* r, int32_t v) { SetStatisticsScore(r, 1, v); },
       [](auto* r) { return GetStatisticsScore(r, 1); }, -9999, -9999},
      {"score 10,000", [](auto* r, int32_t v) { SetStatisticsScore(r, 1, v); },
       [](auto* r) { return GetStatisticsScore(r, 1); }, 10000, 0},
      {"stage 24", SetStatisticsStage, GetStatisticsStage, 24, 24},
      {"stage 25", SetStatisticsStage, GetStatisticsStage, 25, 0},
      {"small value 999", [](auto* r, int32_t v) { SetSmallValue(r, 4, v); },
       [](auto* r) { return GetSmallValue(r, 4); }, 999, 999},
      {"small value -1", [](auto* r, int32_t v) { SetSmallValue(r, 4, v); },
       [](auto* r) { return GetSmallValue(r, 4); }, -1, 0},
      {"six range 6", SetSixRange, GetSixRange, 6, 6},
      {"six range 7", SetSixRange, GetSixRange, 7, 0},
      {"id byte 127", SetIdByte, GetIdByte, 127, 127},
      {"id byte 128", SetIdByte, GetIdByte, 128, -1},
      {"byte list 127", [](auto* r, int32_t v) { SetByteListEntry(r, 5, v); },
       [](auto* r) { return GetByteListEntry(r, 5); }, 127, 127},
      {"byte list 128", [](auto* r, int32_t v) { SetByteListEntry(r, 5, v); },
       [](auto* r) { return GetByteListEntry(r, 5); }, 128, -1},
      {"byte list entry 6", [](auto* r, int32_t v) { SetByteListEntry(r, 6, v); },
       [](auto* r) { return GetByteListEntry(r, 6); }, 1, -1},
      {"counter 128 value 255", [](auto* r, int32_t v) { SetCounter128(r, 127, v); },
       [](auto* r) { return GetCounter128(r, 127); }, 255, 255},
      {"counter 128 value 256", [](auto* r, int32_t v) { SetCounter128(r, 127, v); },
       [](auto* r) { return GetCounter128(r, 127); }, 256, 0},
      {"counter 16 index 16", [](auto* r, int32_t v) { SetCounter16(r, 16, v); },
       [](auto* r) { return GetCounter16(r, 16); }, 1, 0},
      {"six byte 0: 99", SetSixByteFirst, [](auto* r) { return GetSixByte(r, 0); }, 99, 99},
      {"six byte 0: 100", SetSixByteFirst, [](auto* r) { return GetSixByte(r, 0); }, 100, -1},
      {"six byte 0: -5", SetSixByteFirst, [](auto* r) { return GetSixByte(r, 0); }, -5, -5},
      {"six byte 0: -129", SetSixByteFirst, [](auto* r) { return GetSixByte(r, 0); }, -129, -1},
      {"six byte 2: 20", SetSixByteThird, [](auto* r) { return GetSixByte(r, 2); }, 20, -1},
      {"six byte 2: 19", SetSixByteThird, [](auto* r) { return GetSixByte(r, 2); }, 19, 19},
      {"last word 849", SetLastWord, GetLastWord, 849, 849},
      {"last word 850", SetLastWord, GetLastWord, 850, 0},
      {"last word -1", SetLastWord, GetLastWord, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a fresh record a refused value would show what the previous case stored, not the
    // default.
    InitRealmPlayerRecord(R());
    c.set(R(), c.value);
    EXPECT_EQ(c.get(R()), c.expected);
  }
}

// ------------------------------------------------------- counters and lists

TEST_F(RealmPlayerRecordTest, CountersStopAtTheirCaps) {
  // The cap is 999, so the last six of the 1005 steps must change nothing.
  for (int32_t n = 0; n < 1005; ++n) {
    IncrementStatisticsCounter(R(), 99);
    IncrementStatisticsPair(R(), 0);
  }
  EXPECT_EQ(GetStatisticsCounter(R(), 99), 999);
  IncrementStatisticsPair(R(), 1);
  IncrementStatisticsPair(R(), 2);  // no third entry
  // Read from the field itself, because the getter gives 0 for entry 0 whatever it holds.
  EXPECT_EQ(R()->statistics.pairCounters[0], 999);
  // Only entry 1 reads back; every other index, entry 0 included, gives 0.
  struct PairRead {
    int32_t index;
    int32_t expected;
  };
  for (const PairRead& c : {PairRead{0, 0}, PairRead{1, 1}, PairRead{2, 0}, PairRead{-1, 0}}) {
    EXPECT_EQ(GetStatisticsPair(R(), c.index), c.expected) << c.index;
  }
  EXPECT_EQ(GetStatisticsPair(nullptr, 1), 0);
  IncrementStatisticsCounter(R(), 100);
  EXPECT_EQ(GetStatisticsCounter(R(), 100), 0);

  // The sum is held between 0 and 999 and the new sum is returned: 0 + 990 = 990, then 990 + 20 =
  // 1010 is cut to 999, then 999 - 2000 is raised to 0. Index 6 does not exist and gives 0.
  EXPECT_EQ(AddStatisticsSum(R(), 5, 990), 990);
  EXPECT_EQ(AddStatisticsSum(R(), 5, 20), 999);
  EXPECT_EQ(AddStatisticsSum(R(), 5, -2000), 0);
  EXPECT_EQ(AddStatisticsSum(R(), 6, 1), 0);
  EXPECT_EQ(AddStatisticsTally(R(), 1, 5000), 999);
  // This group has a lower cap than the sums and tallies, so 700 is cut to 600.
  EXPECT_EQ(AddStatisticsLimited(R(), 2, 700), 600);
  ResetStatisticsLimited(R(), 2);
  EXPECT_EQ(GetStatisticsLimited(R(), 2), 0);

  // The counter must stop at 255. If its byte wrapped around, 300 steps would leave 300 - 256 =
  // 44.
  for (int32_t n = 0; n < 300; ++n) IncrementCounter16(R(), 15);
  EXPECT_EQ(GetCounter16(R(), 15), 255);
  EXPECT_EQ(IncrementCounter128(R(), 128), 0);
  EXPECT_EQ(IncrementCounter128(R(), 0), 1);

  SetResourceCount(R(), 1);
  DecrementResourceCount(R());
  // The second step meets a count of 0 and must leave it there instead of going to -1.
  DecrementResourceCount(R());
  EXPECT_EQ(GetResourceCount(R()), 0);
  SetResourceByteD(R(), 0, 2);
  SetResourceByteE(R(), 1, -7);
  DecrementResourceByteD(R(), 0);
  DecrementResourceByteE(R(), 1);
  EXPECT_EQ(GetResourceByteD(R(), 0), 1);
  // The value ends at 0 and not at -8, although -7 was passed to the setter before the decrement.
  EXPECT_EQ(GetResourceByteE(R(), 1), 0);
}

TEST_F(RealmPlayerRecordTest, TopFiveReplacesTheFirstSmallestEntry) {
  const uint16_t values[] = {5, 3, 9, 3, 7};
  // The entries are written directly to get a known, unsorted order with the smallest value in it
  // twice.
  for (int32_t i = 0; i < 5; ++i) R()->statistics.bestFive[i] = values[i];
  // The smallest value, 3, is at places 1 and 3, and the first of them is replaced. The list is
  // not sorted afterwards, so the result is 5, 4, 9, 3, 7.
  RecordTopFive(R(), 4);  // replaces the first 3
  RecordTopFive(R(), 3);  // not above the smallest: nothing
  const int32_t expected[] = {5, 4, 9, 3, 7};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(GetTopFive(R(), i), expected[i]) << i;
  EXPECT_EQ(GetTopFive(R(), 5), 0);
}

TEST_F(RealmPlayerRecordTest, ByteAreaRatioIsTenths) {
  // Uses the last valid index, 99. The stored byte counts tenths, so 25 reads as 2.5, and index
  // 100 reads as 0.
  SetByteAreaByte(R(), 99, 25);
  EXPECT_FLOAT_EQ(GetByteAreaRatio(R(), 99), 2.5f);
  EXPECT_EQ(GetByteAreaRatio(R(), 100), 0.0f);
  EXPECT_EQ(GetByteAreaRatio(nullptr, 0), 0.0f);
}

TEST_F(RealmPlayerRecordTest, NullRecordReadsDefaultsAndIgnoresWrites) {
  SetWeaponFlag(1, nullptr, true);
  SetOfficerPairEntry(1, 0, nullptr);
  RemoveFromOfficerList(1, nullptr);
  RecordTopFive(nullptr, 1);
  EXPECT_TRUE(g_realmPlayerEvents.empty());
  EXPECT_FALSE(TestOwnedWeapon(nullptr, 1));
  // On an initial record the same call gives true, as its empty places hold 255. Without a record
  // there are no places to match.
  EXPECT_FALSE(IsInByteList(255, nullptr));
  EXPECT_EQ(GetRealmPlayerOfficer(nullptr), -1);
  EXPECT_EQ(GetRealmPlayerCounters(nullptr), nullptr);
}

// ------------------------------------------------------------ serialisation

void Fill(RealmPlayerRecord* record) {
  auto* bytes = reinterpret_cast<uint8_t*>(record);
  // Multiplying by the odd number 7 gives 256 different bytes before the pattern repeats, starting
  // 3, 10, 17, so swapped or shifted fields show up. Many fields get values their setters would
  // refuse, so the round trips also show that serialisation copies them without range checks.
  for (uint32_t i = 0; i < sizeof *record; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
}

TEST_F(RealmPlayerRecordTest, RoundTripsInEveryModePair) {
  struct Case {
    int32_t write;
    int32_t read;
  };
  const Case cases[] = {{ARCHIVE_MODE_WRITE, ARCHIVE_MODE_READ},
                        {ARCHIVE_MODE_WRITE_SWAPPED, ARCHIVE_MODE_READ_SWAPPED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    auto source = std::make_unique<RealmPlayerRecord>();
    Fill(source.get());
    // The stream has 16 bytes to spare, so the position after writing shows the record's own
    // length and not merely the end of the buffer.
    std::vector<uint8_t> stream(kRealmPlayerStreamBytes + 16);
    CArchive out;
    ASSERT_TRUE(out.Open(stream.data(), static_cast<uint32_t>(stream.size()), c.write));
    ASSERT_TRUE(SerializeRealmPlayerRecord(&out, source.get()));
    EXPECT_EQ(out.GetPosition(), kRealmPlayerStreamBytes);

    // The player officer follows the player block, resources, value block
    // and statistics; a swapped stream holds it big-endian.
    const uint32_t at = 8496 + 52 + 20 + 276;
    // In the stream the officer starts at 8496 + 52 + 20 + 276 = 8844, but in the record it sits
    // at 8856. The 12-byte small block lies before it in memory and travels later, so record
    // offsets cannot be used for the stream from here on.
    const uint8_t* officer = reinterpret_cast<const uint8_t*>(&source->playerOfficer);
    const bool swapped = c.write == ARCHIVE_MODE_WRITE_SWAPPED;
    EXPECT_EQ(stream[at], officer[swapped ? 1 : 0]);
    EXPECT_EQ(stream[at + 1], officer[swapped ? 0 : 1]);
    // The small block travels after the counters of 16.
    const uint32_t small = at + 8 + 620 + 12 + 16 + 16 + 2 + 2 + 6 + 100 + 128 + 16;
    // The small block starts at stream offset 8844 + 926 = 9770, and its first single byte follows
    // ten bytes later, at 9780.
    EXPECT_EQ(stream[small + 10], source->smallBytes[0]);

    auto back = std::make_unique<RealmPlayerRecord>();
    // The target starts from the defaults and not from the pattern, so a byte the stream failed to
    // carry would differ from the source in most places.
    InitRealmPlayerRecord(back.get());
    CArchive in;
    ASSERT_TRUE(in.Open(stream.data(), static_cast<uint32_t>(stream.size()), c.read));
    ASSERT_TRUE(SerializeRealmPlayerRecord(&in, back.get()));
    EXPECT_EQ(std::memcmp(back.get(), source.get(), sizeof *back), 0);
  }
}

// The length has to be checked before the first field is moved. Otherwise a stream that ends early
// would leave a record that is partly new and partly old.
TEST_F(RealmPlayerRecordTest, AShortStreamLeavesTheRecordUntouched) {
  auto source = std::make_unique<RealmPlayerRecord>();
  Fill(source.get());
  std::vector<uint8_t> stream(kRealmPlayerStreamBytes);
  CArchive out;
  ASSERT_TRUE(out.Open(stream.data(), kRealmPlayerStreamBytes, ARCHIVE_MODE_WRITE));
  ASSERT_TRUE(SerializeRealmPlayerRecord(&out, source.get()));

  // The cut at 8496 falls exactly at the end of the player block. Even a block that is complete by
  // itself must not be taken over when the rest is missing.
  for (uint32_t cut : {0u, 100u, 8496u, kRealmPlayerStreamBytes - 1}) {
    SCOPED_TRACE(cut);
    auto before = std::make_unique<RealmPlayerRecord>(*R());
    CArchive in;
    // The case of 0 is opened with one byte, so the shortest stream tried is one byte long.
    ASSERT_TRUE(in.Open(stream.data(), cut == 0 ? 1 : cut, ARCHIVE_MODE_READ));
    EXPECT_FALSE(SerializeRealmPlayerRecord(&in, R()));
    EXPECT_EQ(std::memcmp(R(), before.get(), sizeof *R()), 0);
  }
  CArchive none;
  // An archive that has not been opened is refused in the same way as a null one.
  EXPECT_FALSE(SerializeRealmPlayerRecord(&none, R()));
  EXPECT_FALSE(SerializeRealmPlayerRecord(nullptr, R()));
}

TEST_F(RealmPlayerRecordTest, PlayerBlockTextsKeepTheirOrderWhenSwapped) {
  PlayerBlock block;
  InitPlayerBlock(&block);
  // Four bytes include the terminating zero, which the comparison in the stream covers as well.
  std::memcpy(block.nameA, "ABC", 4);
  // The two bytes differ, so their order in the stream can be seen: swapped, the value is written
  // as 01 02, while the text must keep its order A, B, C.
  block.valueA = 0x0102;
  std::vector<uint8_t> stream(kPlayerBlockBytes);
  CArchive out;
  ASSERT_TRUE(out.Open(stream.data(), kPlayerBlockBytes, ARCHIVE_MODE_WRITE_SWAPPED));
  ASSERT_TRUE(SerializePlayerBlock(&out, &block));
  EXPECT_EQ(out.GetPosition(), kPlayerBlockBytes);
  EXPECT_EQ(std::memcmp(stream.data() + 4240, "ABC", 4), 0);
  EXPECT_EQ(stream[4236], 0x01);
  EXPECT_EQ(stream[4237], 0x02);
  EXPECT_EQ(stream[3600], 0xFF);  // list A officers: -1
}

}  // namespace
