// Land request assignment over a small realm: the place among the allowed
// lands, the reward nobody owns or offers yet, the three options, and the
// draws on the shared generator.

#include "game/realm/land_request_assignment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "engine/core/shared_random.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/weapon_record.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Goes into a slot's byte 3, the request kind. The last test shows that 64 there counts as empty
// too.
constexpr uint8_t kEmpty = 0xFF;
// A bit of the definition's byte 20. With both bits set, the item is tried first and a weapon
// comes up once no item is left.
constexpr uint8_t kOffersWeapon = 0x01;
constexpr uint8_t kOffersItem = 0x04;

// Each test starts with empty slots, lands without neighbours and a fixed seed, so a result
// depends on the definitions, neighbours and rewards that the test itself sets up.
class LandRequestAssignment : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    for (auto& land : Calendar()->slots) {
      for (RealmCalendarSlot& slot : land) slot.bytes[3] = kEmpty;
    }
    for (int32_t land = 0; land < 24; ++land) {
      std::fill(std::begin(Side(land)->five), std::end(Side(land)->five), int8_t{-1});
    }
    SetRandomSeed(12345);
  }
  void TearDown() override {
    // The generator is shared by the whole program, so the seed is put back for whatever runs
    // next.
    SetRandomSeed(0);
    RealmWorld::TearDown();
  }

  // Request kind `kind`'s definition: grade byte 9, place mask at 16,
  // reward flags byte 20, maximum weapon rank byte 78.
  static void Define(int32_t kind, uint8_t grade, uint32_t mask, uint8_t rewards, int8_t maxRank = 7) {
    StrategyEventRecord* record = GetStrategyEventRecord(GetRealmTable6(), kind);
    // A failed ASSERT returns from this helper only; the calling test goes on.
    ASSERT_NE(record, nullptr);
    // The whole record is overwritten, so bytes not set below become zero and nothing of an
    // earlier definition of the same kind shows through.
    uint8_t bytes[sizeof(StrategyEventRecord)] = {};
    bytes[9] = grade;
    // Bit n allows place n: 1u << 9 allows land 9, while bits 28 and 29 allow the special places.
    std::memcpy(bytes + 16, &mask, sizeof mask);
    bytes[20] = rewards;
    bytes[78] = static_cast<uint8_t>(maxRank);
    std::memcpy(record, bytes, sizeof bytes);
  }
  static RealmTable2Record* Side(int32_t land) { return GetRealmTable2Record(GetRealmTable2(), land); }
  // Fills from the first entry; entries beyond the list keep what they had, which is -1 after
  // SetUp.
  static void Neighbours(int32_t land, std::initializer_list<int8_t> lands) {
    std::copy(lands.begin(), lands.end(), Side(land)->five);
  }
  static void RewardItem(int32_t item) { SetEquipItemFlag(GetTable128Entry(GetEquipItemTable(), item), 1, true); }
  static void RewardWeapon(int32_t id, int8_t rank) {
    WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), id);
    weapon->flags = 0x08;
    weapon->grade = rank;
  }
  static RealmCalendarSlot* Slot(int32_t land, int32_t slot) { return &Calendar()->slots[land][slot]; }
  // An open request elsewhere offering a reward.
  static void Offer(int32_t land, int32_t slot, uint8_t kind, int32_t id) {
    // A set kind is what makes the offer count; the reward in an empty slot is ignored.
    Slot(land, slot)->bytes[3] = 5;
    // Kind 0 is a weapon and 2 an item, so the same id under the two kinds names two different
    // rewards.
    Slot(land, slot)->bytes[2] = kind;
    Slot(land, slot)->words[3] = static_cast<uint16_t>(id);
  }
  // Uses slot 2 of the land each time, so a field the assignment leaves alone still shows the
  // value from before the call.
  static LandRequestFields Assign(int32_t kind, int32_t land, int32_t requester = 40) {
    RealmCalendarSlot* slot = Slot(land, 2);
    AssignLandRequest(slot, {requester, kind}, land);
    return ReadLandRequest(slot);
  }
};

TEST_F(LandRequestAssignment, PlaceIsTheLandItsNeighbourOrASpecialPlace) {
  // Only 4, 23 and 9 can be used: -1 is a blank entry and 24 lies past the last land, 23. The last
  // case allows bit 24 and still gets no place.
  Neighbours(3, {-1, 4, 23, 9, 24});
  struct Case {
    const char* what;
    uint32_t mask;
    int32_t place;
  };
  // The order is own land, then neighbours, then 28, then 29. Case one allows 3 and 4 and gives 3;
  // case three also allows land 2, which does not border land 3 and so is passed over.
  const Case cases[] = {
      {"the land itself", 1u << 3 | 1u << 4, 3},
      {"the one allowed neighbour", 1u << 9 | 1u << 28, 9},
      {"no neighbour: place 28 first", 1u << 28 | 1u << 29 | 1u << 2, 28},
      {"place 29", 1u << 29, 29},
      {"nothing allowed: the place stays", 1u << 2 | 1u << 24, 77},
  };
  for (const Case& c : cases) {
    Define(6, 2, c.mask, 0);
    // A marker that no case can produce, so finding 77 afterwards proves the place was not
    // written.
    Slot(3, 2)->words[2] = 77;
    EXPECT_EQ(Assign(6, 3).place, c.place) << c.what;
  }
  // Several allowed neighbours: each can be drawn.
  Define(6, 2, 1u << 4 | 1u << 23 | 1u << 9, 0);
  std::set<int32_t> seen;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SetRandomSeed(seed);
    seen.insert(Assign(6, 3).place);
  }
  EXPECT_EQ(seen, (std::set<int32_t>{4, 9, 23}));
}

TEST_F(LandRequestAssignment, ASingleCandidateTakesNoDraw) {
  // One neighbour and one reward item: only the option shuffle steps the
  // generator, once for each of 5, 4, 3, 2 values.
  Neighbours(0, {7});
  Define(1, 0, 1u << 7, kOffersItem);
  RewardItem(90);
  // The same seed is used three times: to look at the fields, to step the generator by hand, and
  // to compare the seed after a second assignment. A draw for the place or the reward would leave
  // it a step further on.
  SetRandomSeed(99);
  const LandRequestFields fields = Assign(1, 0);
  EXPECT_EQ(fields.place, 7);
  EXPECT_EQ(fields.rewardId, 90);
  SetRandomSeed(99);
  for (int i = 0; i < 4; ++i) NextRandom();
  const uint32_t expected = GetRandomSeed();
  SetRandomSeed(99);
  Assign(1, 0);
  EXPECT_EQ(GetRandomSeed(), expected);
}

TEST_F(LandRequestAssignment, RewardIsNeitherOwnedNorOfferedElsewhere) {
  Define(2, 4, 1u << 5, kOffersItem | kOffersWeapon, 2);
  for (int32_t item : {10, 11, 12}) RewardItem(item);
  SetEquipmentItemFlag(10, Player(), true);
  Offer(7, 0, 2, 12);
  Offer(8, 0, 0, 11);  // a weapon offer does not hide item 11
  LandRequestFields fields = Assign(2, 5);
  EXPECT_EQ(fields.rewardKind, 2);
  EXPECT_EQ(fields.rewardId, 11);
  EXPECT_EQ(fields.grade, 4);
  EXPECT_EQ(fields.requester, 40);
  EXPECT_EQ(fields.requestKind, 2);

  // Items used up: a weapon of rank at most 2.
  SetEquipmentItemFlag(11, Player(), true);
  RewardWeapon(100, 3);  // rank too high
  RewardWeapon(101, 2);
  RewardWeapon(102, 1);  // owned
  SetWeaponFlag(102, Player(), true);
  fields = Assign(2, 5);
  EXPECT_EQ(fields.rewardKind, 0);
  EXPECT_EQ(fields.rewardId, 101);

  // Every eligible weapon owned or offered: no reward, the id stays.
  Offer(9, 1, 0, 101);
  // With nothing to give, the kind becomes 255 but the id keeps its old value, so the id means
  // something only after the kind has been checked.
  Slot(5, 2)->words[3] = 4000;
  fields = Assign(2, 5);
  EXPECT_EQ(fields.rewardKind, 255);
  EXPECT_EQ(fields.rewardId, 4000);
}

TEST_F(LandRequestAssignment, RankOutsideZeroToSevenCountsAsMinusOne) {
  // The highest rank allowed is -1. Rank 8 is outside 0 to 7, counts as -1 and passes; rank 0 does
  // not.
  Define(3, 0, 1u << 1, kOffersWeapon, -1);
  RewardWeapon(200, 0);  // rank 0 is above -1
  RewardWeapon(201, 8);
  EXPECT_EQ(Assign(3, 1).rewardId, 201);
  Define(3, 0, 1u << 1, kOffersItem, -1);  // items only, none to give
  EXPECT_EQ(Assign(3, 1).rewardKind, 255);
}

TEST_F(LandRequestAssignment, OptionsAreThreeDistinctValues) {
  Define(4, 0, 1u << 0, 0);
  for (uint32_t seed = 0; seed < 50; ++seed) {
    SetRandomSeed(seed);
    const LandRequestFields fields = Assign(4, 0);
    // A set drops repeats, so size 3 means three different options. It is also sorted, so its
    // first and last values bound them all to 0..4.
    std::set<int32_t> values(std::begin(fields.options), std::end(fields.options));
    EXPECT_EQ(values.size(), 3u) << "seed " << seed;
    EXPECT_GE(*values.begin(), 0);
    EXPECT_LE(*values.rbegin(), 4);
  }
}

TEST_F(LandRequestAssignment, BadCandidatesAndSlots) {
  Define(5, 3, 1u << 2, 0);
  RealmCalendarSlot* slot = Slot(2, 2);
  slot->words[0] = 9;
  slot->words[1] = 8;
  // 2103 is the first number past the officers. Only the requester is refused; the grade still
  // comes from kind 5's definition.
  AssignLandRequest(slot, {2103, 5}, 2);
  LandRequestFields fields = ReadLandRequest(slot);
  EXPECT_EQ(fields.requester, 9) << "an officer outside 0..2102 is not stored";
  EXPECT_EQ(fields.grade, 3);

  slot->words[1] = 8;
  // Here the requester is the valid part: -1 means nobody and is stored, while the grade and the
  // kind stay as they were.
  AssignLandRequest(slot, {-1, 64}, 2);
  fields = ReadLandRequest(slot);
  EXPECT_EQ(fields.requester, -1);
  EXPECT_EQ(fields.grade, 8) << "kind 64 has no definition";
  EXPECT_EQ(fields.requestKind, 5);
  AssignLandRequest(nullptr, {1, 5}, 2);
  EXPECT_EQ(ReadLandRequest(nullptr).requester, -1);
}

TEST_F(LandRequestAssignment, OnlyOpenRequestsOffer) {
  // The last slot of the last land and the first slot of the first, so a search that stops short
  // at either end fails.
  Offer(23, 7, 0, 4943);
  Offer(0, 0, 2, 127);
  EXPECT_TRUE(IsWeaponOfferedByRequest(4943));
  EXPECT_FALSE(IsItemOfferedByRequest(4943));
  EXPECT_TRUE(IsItemOfferedByRequest(127));
  EXPECT_FALSE(IsWeaponOfferedByRequest(127));
  Slot(23, 7)->bytes[3] = 64;  // an empty slot keeps its old reward
  EXPECT_FALSE(IsWeaponOfferedByRequest(4943));
  EXPECT_TRUE(IsLandRequestSet(Slot(0, 0)));
  EXPECT_FALSE(IsLandRequestSet(Slot(23, 7)));
}

}  // namespace
