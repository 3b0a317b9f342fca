// The random spread of the free lands over a ring of 24 lands (land n
// borders n - 1 and n + 1): the edge cases without draws, a seeded world
// whose outcome follows from the documented order of draws, the land
// lists it is built on, and the invariants of many seeded spreads.

#include "game/realm/land_distribution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/edit_army_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_officer_slots.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_land_lists.h"
#include "tests/game/realm/edit_army_fixture.h"
#include "tests/game/realm/realm_world.h"

namespace {
namespace land_distribution {

constexpr int32_t kLands = 24;
// The scenario's own influence: officer 500 rules influence 35.
constexpr int32_t kOldRuler = 500;
constexpr int32_t kOldInfluence = 35;

// The generator's drawn values from `seed` on, as the rules take them.
std::vector<uint32_t> Draws(uint32_t seed, int32_t count) {
  std::vector<uint32_t> draws;
  for (int32_t n = 0; n < count; ++n) {
    seed = seed * 1103515245u + 12345u;
    draws.push_back(seed >> 16);
  }
  return draws;
}

uint32_t SeedAfter(uint32_t seed, int32_t steps) {
  for (int32_t n = 0; n < steps; ++n) seed = seed * 1103515245u + 12345u;
  return seed;
}

class LandDistributionTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    for (int32_t land = 0; land < kLands; ++land) {
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      for (int8_t& neighbour : side->five) neighbour = -1;
      side->five[0] = static_cast<int8_t>((land + kLands - 1) % kLands);
      side->five[1] = static_cast<int8_t>((land + 1) % kLands);
    }
    ClearRealmOfficerSlots(GetRealmOfficerSlotTable());
    Serve(kOldRuler, kOldInfluence);
    SetOfficerPosition(kOldRuler, 1);
    SetOfficerLand(kOldRuler, 12);
    InfluenceRecord* old = Influence(kOldInfluence);
    old->leader = kOldRuler;
    old->homeLand = 0;
  }
  static InfluenceRecord* Influence(int32_t n) { return GetInfluenceRecord(GetInfluenceTable(), n); }
  // Every land held by the old ruler but those listed.
  static void HoldAllBut(std::initializer_list<int32_t> free) {
    for (int32_t land = 0; land < kLands; ++land) SetLandHolder(land, kOldRuler);
    for (int32_t land : free) GetLandRecord(land)->rulingOfficer = -1;
  }
  // An officer in play without a land.
  static void Landless(int32_t officer) {
    Serve(officer, -1);
    GetRealmOfficer(officer)->live.extra = -1;
    SetOfficerPosition(officer, 9);
  }
};

TEST_F(LandDistributionTest, TheLandListsFollowTheMap) {
  HoldAllBut({0, 1, 5});
  int32_t list[kRealmLandListRoom];
  ASSERT_EQ(ListFreeLands(list), 3);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[2], 5);
  EXPECT_EQ(list[3], -1);
  ASSERT_EQ(ListNeighbourLands(list, 0), 2);
  EXPECT_EQ(list[0], 23);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(ListNeighbourLands(list, 24), 0);
  const int32_t candidates[] = {5, 1, 7};
  ASSERT_EQ(FindAdjacentLand(list, 0, candidates, 3), 1);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(FindAdjacentLand(list, 0, candidates, 1), 0) << "only the first candidates count";
  // Influence 35 holds 2..4 and 6..23: its foreign neighbours are the
  // free lands 5, 1 and 0 in order of discovery (from land 2, 4, 6, 23).
  ASSERT_EQ(ListAdjacentForeignLands(list, kOldInfluence), 3);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 5);
  EXPECT_EQ(list[2], 0);
  int32_t count = 3;
  RemoveFromLandList(list, &count, 5);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(list[1], 0);
  RemoveFromLandList(list, &count, 9);
  EXPECT_EQ(count, 2) << "a value not listed changes nothing";
  int32_t room[kRealmLandListRoom];
  for (int32_t i = 0; i < kRealmLandListRoom; ++i) room[i] = i;
  count = 1000;
  RemoveFromLandList(room, &count, 3);
  EXPECT_EQ(count, kRealmLandListRoom - 1) << "a count beyond the room reads as the room";
  EXPECT_EQ(room[3], 4);
  EXPECT_EQ(room[kRealmLandListRoom - 1], -1);
}

TEST_F(LandDistributionTest, TheBorderingInfluencesComeInOrderOfDiscoveryOnce) {
  // Influence 35 holds 2..4 and 10; 37 holds 1 and 9, 36 holds 5 and 11;
  // land 3's neighbours are its own, land 6 is held by an officer without
  // a person.
  for (int32_t land : {2, 3, 4, 10}) SetLandHolder(land, kOldRuler);
  const int32_t rulers[][2] = {{36, 501}, {37, 502}};
  for (const auto& [influence, ruler] : rulers) {
    Serve(ruler, influence);
    Influence(influence)->leader = static_cast<int16_t>(ruler);
  }
  for (int32_t land : {1, 9}) SetLandHolder(land, 502);
  for (int32_t land : {5, 11}) SetLandHolder(land, 501);
  GetLandRecord(6)->rulingOfficer = 600;
  int32_t list[kRealmInfluenceCount];
  ASSERT_EQ(ListAdjacentInfluences(list, kOldInfluence), 2);
  EXPECT_EQ(list[0], 37) << "land 2 meets land 1 first";
  EXPECT_EQ(list[1], 36);
  EXPECT_EQ(list[2], -1);
  ASSERT_EQ(ListAdjacentInfluences(list, 36), 1);
  EXPECT_EQ(list[0], kOldInfluence);
  for (const int32_t none : {-1, 40}) {
    list[0] = 7;
    EXPECT_EQ(ListAdjacentInfluences(list, none), 0);
    EXPECT_EQ(list[0], -1);
  }
}

TEST_F(LandDistributionTest, PoolDrawsFallBackAndRemoveTheDrawn) {
  int32_t a[kOfficerCount] = {7};
  int32_t countA = 1;
  int32_t b[kOfficerCount] = {};
  int32_t countB = 0;
  SetRandomSeed(99);
  EXPECT_EQ(PickRandomFromEitherPool(a, &countA, true, b, &countB), 7) << "an empty B gives way to A";
  EXPECT_EQ(GetRandomSeed(), 99u) << "a pool of one draws nothing";
  EXPECT_EQ(countA, 0);
  EXPECT_EQ(PickRandomFromEitherPool(a, &countA, false, b, &countB), -1);
  EXPECT_EQ(PickRandomFromEitherPool(nullptr, nullptr, false, nullptr, &countB), -1) << "missing pools are empty";
  b[0] = 3;
  b[1] = 4;
  countB = 2;
  const int32_t drawn = PickRandomFromEitherPool(a, &countA, false, b, &countB);
  EXPECT_EQ(drawn, Draws(99, 1)[0] % 2 == 0 ? 3 : 4);
  EXPECT_EQ(countB, 1);
  EXPECT_EQ(b[0], drawn == 3 ? 4 : 3);
}

TEST_F(LandDistributionTest, NoFreeLandChangesNothingAndDrawsNothing) {
  HoldAllBut({});
  Landless(10);
  Landless(11);
  SetRandomSeed(4242);
  EXPECT_TRUE(DistributeLandsRandomly());
  EXPECT_EQ(GetRandomSeed(), 4242u);
  EXPECT_EQ(GetOfficerInfluence(10), -1);
  EXPECT_EQ(Influence(0)->leader, -1);
}

TEST_F(LandDistributionTest, ALandWithoutOfficersGoesToANeighbour) {
  // No officer without a land: one territory and no influence; the final
  // fill hands the land to the influence next to it. Draws: the ruler roll
  // of the one territory, then the shuffle of the land's two neighbours.
  HoldAllBut({7});
  SetRandomSeed(77);
  EXPECT_TRUE(DistributeLandsRandomly());
  EXPECT_EQ(GetLandHolder(7), kOldRuler);
  EXPECT_EQ(GetRandomSeed(), SeedAfter(77, 2));
  for (int32_t n = 0; n < 30; ++n) EXPECT_EQ(Influence(n)->leader, -1) << n;
}

TEST_F(LandDistributionTest, WithEveryLowerSlotTakenTheNeighboursTakeTheLands) {
  HoldAllBut({3, 4});
  for (int32_t n = 0; n < 30; ++n) Influence(n)->leader = static_cast<int16_t>(600 + n);
  Landless(10);
  Landless(11);
  Landless(12);
  EXPECT_TRUE(DistributeLandsRandomly());
  EXPECT_EQ(GetLandHolder(3), kOldRuler);
  EXPECT_EQ(GetLandHolder(4), kOldRuler);
  EXPECT_EQ(GetOfficerInfluence(10), -1) << "nobody is placed";
  EXPECT_EQ(GetOfficerLand(11), -1);
}

TEST_F(LandDistributionTest, ASeededSpreadFollowsTheOrderOfDraws) {
  // One free land, officers 10 and 11 without a land (pool B, pool A
  // empty). Draws: the ruler roll, the ruler among two, the two follower
  // count steps (capped at the one officer left), the follower roll (a
  // pool of one draws nothing), then the size class rolls.
  HoldAllBut({5});
  Landless(10);
  Landless(11);
  constexpr uint32_t kSeed = 20261219;
  SetRandomSeed(kSeed);
  ASSERT_TRUE(DistributeLandsRandomly());
  const std::vector<uint32_t> d = Draws(kSeed, 8);
  const int32_t ruler = d[1] % 2 == 0 ? 10 : 11;
  const int32_t follower = ruler == 10 ? 11 : 10;
  int16_t size = 1;
  int32_t steps = 6;
  if (d[5] % 100 < 1) {
    size = 3;
  } else if (++steps, d[6] % 100 < 15) {
    size = 2;
  } else if (++steps, d[7] % 100 < 30) {
    size = 0;
  }
  EXPECT_EQ(GetRandomSeed(), SeedAfter(kSeed, steps));
  const InfluenceRecord* founded = Influence(0);
  EXPECT_EQ(founded->leader, ruler);
  EXPECT_EQ(founded->scenarioValue, size);
  EXPECT_EQ(founded->homeLand, 1) << "colour 0 is influence 35's";
  EXPECT_EQ(founded->colour, GetHomeLandColour(1));
  EXPECT_EQ(founded->nameId, -1);
  EXPECT_EQ(GetLandHolder(5), ruler);
  EXPECT_EQ(GetOfficerPosition(ruler), 1);
  EXPECT_EQ(GetOfficerLand(ruler), 5);
  EXPECT_EQ(GetOfficerLinkedOfficer(ruler), -1);
  EXPECT_EQ(GetOfficerPosition(follower), 5);
  EXPECT_EQ(GetOfficerInfluence(follower), 0);
  EXPECT_EQ(GetOfficerLand(follower), 5);
  EXPECT_EQ(GetOfficerLinkedOfficer(follower), ruler);
}

TEST_F(LandDistributionTest, ARulerWithoutFollowersFoundsNothing) {
  HoldAllBut({5});
  Landless(10);
  EXPECT_TRUE(DistributeLandsRandomly());
  EXPECT_EQ(Influence(0)->leader, -1);
  EXPECT_EQ(GetOfficerInfluence(10), -1);
  EXPECT_EQ(GetLandHolder(5), kOldRuler) << "the final fill still gives the land away";
}

TEST_F(LandDistributionTest, AnArmyAlreadyPlacedLeavesTheTerritoryToThePools) {
  // Edit army 3 (officers 851 and 852) already serves the old influence,
  // as the hero's own army does; officers 10 and 11 are without a land.
  // One free land: no draw before the army roll (one army, one land), so
  // a seed is taken whose first draw takes the army.
  HoldAllBut({5});
  realm_world::MakeRealmArmy(3, {1, 2});
  for (int32_t officer : {851, 852}) {
    Serve(officer, kOldInfluence);
    SetOfficerLand(officer, 12);
  }
  Landless(10);
  Landless(11);
  uint32_t seed = 1;
  while (Draws(seed, 1)[0] % 100 >= 10) ++seed;
  SetRandomSeed(seed);
  ASSERT_TRUE(DistributeLandsRandomly());
  const int32_t ruler = Influence(0)->leader;
  EXPECT_TRUE(ruler == 10 || ruler == 11) << "the territory founds an influence from the pools, got " << ruler;
  EXPECT_EQ(GetLandHolder(5), ruler);
  for (int32_t officer : {851, 852}) {
    EXPECT_EQ(GetOfficerInfluence(officer), kOldInfluence) << officer;
    EXPECT_EQ(GetOfficerLand(officer), 12) << officer;
  }

  // An army that names a single officer still ends the creation: it has
  // no follower to give.
  ResetForceTable(GetInfluenceTable());
  Influence(kOldInfluence)->leader = kOldRuler;
  HoldAllBut({5});
  realm_world::MakeRealmArmy(3, {1});
  Landless(851);
  Landless(10);
  Landless(11);
  SetRandomSeed(seed);
  ASSERT_TRUE(DistributeLandsRandomly());
  EXPECT_EQ(Influence(0)->leader, -1);
  EXPECT_EQ(GetOfficerLand(851), -1);
  EXPECT_EQ(GetLandHolder(5), kOldRuler);
}

// Many seeds over a realm with one held land and sixty officers without a
// land (thirty in each pool) and an edit army.
TEST_F(LandDistributionTest, EverySpreadKeepsTheRealmConsistent) {
  std::vector<int32_t> pool;
  for (int32_t n = 0; n < 30; ++n) pool.push_back(n);
  for (int32_t n = 100; n < 130; ++n) pool.push_back(n);
  realm_world::MakeRealmArmy(4, {1, 2, 3});
  for (int32_t slot : {1, 2, 3}) pool.push_back(kEditOfficerEntryPerson + slot);
  int32_t vassals = 0;
  int32_t armies = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    ResetForceTable(GetInfluenceTable());
    InfluenceRecord* old = Influence(kOldInfluence);
    old->leader = kOldRuler;
    old->homeLand = 0;
    ClearRealmOfficerSlots(GetRealmOfficerSlotTable());
    HoldAllBut({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
    for (int32_t officer : pool) {
      Landless(officer);
      SetOfficerLink(&GetRealmOfficer(officer)->live, -1);
    }
    SetRandomSeed(seed);
    ASSERT_TRUE(DistributeLandsRandomly());
    for (int32_t land = 0; land < kLands; ++land) {
      const int32_t holder = GetLandHolder(land);
      const int32_t influence = GetOfficerInfluence(holder);
      ASSERT_GE(influence, 0) << land;
      // A vassal keeps the lands it founded on.
      EXPECT_TRUE(GetInfluenceRuler(influence) == holder || GetOfficerPosition(holder) == 4)
          << "land " << land << " is held by a ruler or a vassal";
    }
    for (int32_t n = 30; n < 40; ++n) {
      if (n != kOldInfluence) {
        EXPECT_EQ(Influence(n)->leader, -1) << "only slots 0..29 are founded";
      }
    }
    std::vector<int32_t> rulers;
    for (int32_t officer : pool) {
      const int32_t influence = GetOfficerInfluence(officer);
      if (influence < 0) {
        EXPECT_EQ(GetOfficerLand(officer), -1);
        continue;
      }
      ASSERT_LT(influence, 30);
      const int32_t ruler = GetInfluenceRuler(influence);
      ASSERT_GE(ruler, 0);
      const int32_t land = GetOfficerLand(officer);
      ASSERT_GE(land, 0);
      EXPECT_EQ(GetLandHolderInfluence(land), influence) << officer << " stands in its influence's land";
      const int32_t position = GetOfficerPosition(officer);
      if (officer == ruler) {
        EXPECT_EQ(position, 1);
        rulers.push_back(officer);
      } else if (position == 4) {
        ++vassals;
        EXPECT_EQ(GetOfficerLinkedOfficer(officer), ruler);
        bool posted = false;
        for (int32_t p = 0; p < kRealmOfficerSlotCount; ++p) {
          posted |= GetSlotOfficer(GetRealmOfficerSlot(GetRealmOfficerSlotTable(), p)) == officer;
        }
        EXPECT_TRUE(posted) << officer << " holds a follower post";
      } else {
        EXPECT_EQ(position, 5) << officer;
        EXPECT_EQ(GetOfficerInfluence(GetOfficerLinkedOfficer(officer)), influence) << officer;
      }
      if (officer == kEditOfficerEntryPerson + 1 && officer == ruler) ++armies;
    }
    for (int32_t influence = 0; influence < 30; ++influence) {
      EXPECT_LT(CountInfluencePosition4Officers(influence), 5) << influence;
    }
  }
  EXPECT_GT(vassals, 0) << "some seed makes a vassal";
  EXPECT_GT(armies, 0) << "some seed founds the edit army's influence";
}

TEST_F(LandDistributionTest, TheSameSeedGivesTheSameRealm) {
  HoldAllBut({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
  for (int32_t n = 0; n < 20; ++n) Landless(n);
  const LandTable lands = *GetLandTable();
  const InfluenceTable influences = *GetInfluenceTable();
  std::vector<OfficerStateBlock> officers;
  for (int32_t n = 0; n < 20; ++n) officers.push_back(GetRealmOfficer(n)->live);
  SetRandomSeed(5);
  ASSERT_TRUE(DistributeLandsRandomly());
  const LandTable firstLands = *GetLandTable();
  const InfluenceTable firstInfluences = *GetInfluenceTable();
  *GetLandTable() = lands;
  *GetInfluenceTable() = influences;
  for (int32_t n = 0; n < 20; ++n) GetRealmOfficer(n)->live = officers[static_cast<size_t>(n)];
  SetRandomSeed(5);
  ASSERT_TRUE(DistributeLandsRandomly());
  EXPECT_EQ(std::memcmp(&firstLands, GetLandTable(), sizeof(LandTable)), 0);
  EXPECT_EQ(std::memcmp(&firstInfluences, GetInfluenceTable(), sizeof(InfluenceTable)), 0);
}

}  // namespace land_distribution
}  // namespace
