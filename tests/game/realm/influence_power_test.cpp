// The influence power table: need per land held, within 1..6,000.

#include "game/realm/influence_power.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/weapon_index.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::OfficerAt;
using realm_world::RuleFrom;
using realm_world::Serve;

// Checks how ComputeInfluencePower turns officers' needs and lands held into one power per
// influence. A test hands out lands, services and needs in a fresh world, runs the computation on
// the weapon index, which stores the powers, and reads them back. The expected power is the summed
// need divided by the lands, then by 10, kept within 1..6,000.
class InfluencePower : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // With -1 no officer holds a land, so the divisor counts just the lands a test hands out.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    CreateWeaponIndex();
    ASSERT_NE(GetWeaponIndex(), nullptr);
  }
  void TearDown() override {
    DestroyWeaponIndex();
    RealmWorld::TearDown();
  }
  static void Need(int32_t officer, uint16_t need) { OfficerAt(officer)->live.statW4 = need; }
};

TEST_F(InfluencePower, TheNeedOfTheOfficersWithAPersonIsSharedOverTheLandsHeld) {
  RuleFrom(3, 10, 0);
  GetLandRecord(1)->rulingOfficer = 10;
  Need(10, 500);
  Serve(11, 3, 2);  // out of play still counts: it has a person
  Need(11, 333);
  Need(12, 999);  // no person: left out
  OfficerAt(12)->live.influence = 3;
  Serve(13, 4);  // another influence's need stays there
  Need(13, 700);
  ComputeInfluencePower(GetWeaponIndex());
  // Lands 0 and 1 make the divisor 2: 833 / 2 = 416, then 416 / 10 = 41, each division dropping
  // its remainder.
  EXPECT_EQ(GetInfluencePower(3), (500 + 333) / 2 / 10);
}

TEST_F(InfluencePower, ThePowerStaysWithinItsBoundsAndIsOneWithoutLands) {
  struct Case {
    uint16_t need;
    int32_t lands;
    int32_t power;
  };
  const Case cases[] = {
      {5, 1, 1},         // below ten per land rounds to 0, kept at 1
      {60000, 1, 6000},  // 6,000 exactly
      {65535, 1, 6000},  // above the bound
      {65535, 0, 1},     // need without a land
      {0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.need);
    // Frees the previous case's land, or the cases with 0 lands would still find land 0 held.
    for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
    Serve(20, 5);
    Need(20, c.need);
    for (int32_t land = 0; land < c.lands; ++land) GetLandRecord(land)->rulingOfficer = 20;
    ComputeInfluencePower(GetWeaponIndex());
    EXPECT_EQ(GetInfluencePower(5), c.power);
  }
}

TEST_F(InfluencePower, ManyOfficersSumPastSixteenBitsBeforeTheDivision) {
  RuleFrom(7, 30, 2);
  for (int32_t land = 3; land < 13; ++land) GetLandRecord(land)->rulingOfficer = 30;
  for (int32_t officer = 30; officer < 50; ++officer) {
    if (officer != 30) Serve(officer, 7);
    Need(officer, 30000);
  }
  ComputeInfluencePower(GetWeaponIndex());
  // Lands 2..12 are 11: 600,000 / 11 = 54,545, then 5,454. A sum cut to 16 bits would be 10,176
  // and end at 92.
  EXPECT_EQ(GetInfluencePower(7), 20 * 30000 / 11 / 10);
}

TEST_F(InfluencePower, EveryInfluenceIsWrittenAndAMissingBlockIsLeftAlone) {
  // With no lands held the power must be 1, so an entry that was skipped would still show 77.
  for (int32_t& power : GetWeaponIndex()->influencePower) power = 77;
  ComputeInfluencePower(GetWeaponIndex());
  for (int32_t influence = 0; influence < kWeaponIndexInfluences; ++influence) {
    EXPECT_EQ(GetInfluencePower(influence), 1) << influence;
  }
  ComputeInfluencePower(nullptr);
}

}  // namespace
