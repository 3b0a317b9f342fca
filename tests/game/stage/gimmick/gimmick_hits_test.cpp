/*
 * Drives the gimmick hit functions against a fake world held by the fixture: each test sets up one
 * attack and a definition, makes the call, then reads the gimmick's durability, the impulse and
 * the shakes, sounds, effects, links and attacks the world recorded. Damage comes off the
 * durability and, within limits, sets the length of the impulse. A refused hit has to leave all of
 * that untouched. Durability is loaded by Attach, so a test that changes the durability class
 * attaches the gimmick again before it hits.
 */
#include "game/stage/gimmick/gimmick_hits.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/physics/rigid/phys_entity.h"
#include "game/actor/collision/physics_body_table.h"
#include "tests/support/gimmick_fixture.h"

namespace {

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

float Length3(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class GimmickHitsTest : public GimmickFixture {
 protected:
  void SetUp() override {
    GimmickFixture::SetUp();
    definition_.durabilityClass = 2;  // 50
    gimmick_.Attach(&owner_);
    gimmick_.kind = 19;
    // The direction has length 5, so its unit vector is (0.6, 0, 0.8). It is deliberately not
    // normalised: an impulse built from the raw vector would come out five times too long.
    W().attack.direction = S_VECTOR4{3.0f, 0.0f, 4.0f, 0.0f};
    W().attack.position = S_VECTOR4{10.0f, 20.0f, 30.0f, 1.0f};
  }
  CGimmickBasic gimmick_;
};

TEST_F(GimmickHitsTest, HeavyHitBreaksAndClampsTheImpulse) {
  W().attack.damage = 200;
  S_VECTOR4 impulse{};
  ASSERT_TRUE(ApplyGimmickHit(&gimmick_, 0, 1, -1, &impulse));
  EXPECT_EQ(gimmick_.durability, 0.0f);
  EXPECT_EQ(gimmick_.previousDurability, 50.0f);
  EXPECT_TRUE(gimmick_.IsBroken());
  // 200 damage gives an impulse of length 50, and 50 * 0.6 is the 30 expected for x.
  EXPECT_NEAR(Length3(impulse), 50.0f, 1e-4f);
  EXPECT_NEAR(impulse.x, 30.0f, 1e-4f);
  ASSERT_EQ(W().shakes.size(), 1u);
  EXPECT_EQ(W().shakes[0].kind, kGimmickShakeImpact);
  EXPECT_EQ(W().shakes[0].frames, 0);
}

TEST_F(GimmickHitsTest, LightHitHasTheMinimumImpulseAndBreaksADurabilityOneGimmick) {
  definition_.durabilityClass = 4;
  // SetUp attached with class 2; attaching again loads the durability of class 4.
  gimmick_.Attach(&owner_);
  W().attack.damage = 1;
  S_VECTOR4 impulse{};
  ASSERT_TRUE(ApplyGimmickHit(&gimmick_, 0, 1, -1, &impulse));
  // One point of damage would push with length 1, but the impulse is raised to 5 while the
  // durability still loses just the 1.
  EXPECT_NEAR(Length3(impulse), 5.0f, 1e-5f);
  EXPECT_EQ(gimmick_.durability, 0.0f);
  EXPECT_TRUE(gimmick_.IsBroken());
}

TEST_F(GimmickHitsTest, DirectionlessHitPushesStraightUp) {
  // A zero vector cannot be normalised, so the hit falls back to +y, with the damage of 20 as its
  // length.
  W().attack.direction = S_VECTOR4{};
  W().attack.damage = 20;
  S_VECTOR4 impulse{};
  ASSERT_TRUE(ApplyGimmickHit(&gimmick_, 0, 1, -1, &impulse));
  EXPECT_EQ(impulse.x, 0.0f);
  EXPECT_FLOAT_EQ(impulse.y, 20.0f);
  EXPECT_EQ(impulse.z, 0.0f);
  // Copied into a breaking part, it throws the debris upwards.
  partDefinitions_[0].debrisFlags = 1;
  parts_[0].impulse = impulse;
  ASSERT_EQ(SpawnPartDebris(&parts_[0]), 0);
  const hxgl::CPhysEntity* body = GetPhysicsBody(GetGimmickDebrisTable().records[0].bodies[0].body);
  ASSERT_NE(body, nullptr);
  EXPECT_EQ(body->motion->force.x, 0.0f);
  EXPECT_EQ(body->motion->force.z, 0.0f);
  EXPECT_GT(body->motion->force.y, 0.0f);
}

// Filters 1, 2 and 4 each want their own bit in the first flags, and 3 wants bit 0x4 in the second
// flags. Filter 5 wants an owner value that differs from the caller's: 2 against 0 passes, 2
// against 2 does not. Filter 6 refuses even with every flag set. Under filter 0, kinds 10 and 45
// still need bit 0x1 of the second flags.
TEST_F(GimmickHitsTest, FilterBytesAndCrateKinds) {
  struct Case {
    uint8_t filter;
    GimmickKind kind;
    uint8_t first;
    uint8_t second;
    int32_t ownerValue;
    int32_t callerValue;
    bool passes;
  };
  const Case cases[] = {
      {0, 19, 0, 0, 0, 0, true},     {1, 19, 0x1, 0, 0, 0, true},   {1, 19, 0x6, 0, 0, 0, false},
      {2, 19, 0x2, 0, 0, 0, true},   {2, 19, 0x5, 0, 0, 0, false},  {4, 19, 0x4, 0, 0, 0, true},
      {4, 19, 0x3, 0, 0, 0, false},  {3, 19, 0x0, 0x4, 0, 0, true}, {3, 19, 0x4, 0x0, 0, 0, false},
      {5, 19, 0, 0, 2, 0, true},     {5, 19, 0, 0, 0, 0, false},    {5, 55, 0, 0, 2, 2, false},
      {6, 19, 0xFF, 0xFF, 1, 0, false},
      {0, 10, 0, 0, 0, 0, false},    {0, 10, 0, 0x1, 0, 0, true},   {0, 40, 0, 0, 0, 0, false},
      {0, 45, 0, 0, 0, 0, false},    {0, 45, 0, 0x1, 0, 0, true},   {0, 18, 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    W().attack.firstFlags = c.first;
    W().attack.secondFlags = c.second;
    W().attack.ownerValue = c.ownerValue;
    W().attack.damage = 1;
    definition_.hitFilter = c.filter;
    definition_.durabilityClass = 3;
    // Refills the durability to 200 for each case, so a hit that passes leaves exactly 199.
    gimmick_.Attach(&owner_);
    gimmick_.kind = c.kind;
    // The nines are a marker: they survive if the call returns before it writes the impulse.
    S_VECTOR4 impulse{9.0f, 9.0f, 9.0f, 9.0f};
    EXPECT_EQ(ApplyGimmickHit(&gimmick_, c.callerValue, 1, -1, &impulse), c.passes)
        << "filter " << int(c.filter) << " kind " << c.kind;
    EXPECT_EQ(gimmick_.durability, c.passes ? 199.0f : 200.0f);
    if (!c.passes) {
      EXPECT_EQ(impulse.x, 9.0f) << "a refused hit writes nothing";
    }
  }
}

// The impulse pointer may be null, here and on accepted hits further down.
TEST_F(GimmickHitsTest, NoAttackOrNoOwnerIsRefused) {
  W().attackExists = false;
  EXPECT_FALSE(ApplyGimmickHit(&gimmick_, 0, 1, 0, nullptr));
  W().attackExists = true;
  CGimmickBasic ownerless;
  EXPECT_FALSE(ApplyGimmickHit(&ownerless, 0, 1, 0, nullptr));
  EXPECT_TRUE(W().shakes.empty());
}

TEST_F(GimmickHitsTest, PlayerLinkOnlyForPlayerSidesAndBattleObjects) {
  struct Case {
    int32_t side;
    int32_t battleWord;
    bool links;
  };
  // A link needs side 0 or 1 together with a battle word from 0 to 99; the last four rows each
  // break one of the two conditions.
  const Case cases[] = {{0, 0, true}, {1, 99, true}, {2, 5, false}, {-1, 5, false}, {0, 100, false}, {1, -1, false}};
  for (const Case& c : cases) {
    W().playerLinks.clear();
    W().attack.attackerSide = c.side;
    W().attack.damage = 1;
    owner_.battleWord = c.battleWord;
    ASSERT_TRUE(ApplyGimmickHit(&gimmick_, 0, 1, -1, nullptr));
    if (c.links) {
      ASSERT_EQ(W().playerLinks.size(), 1u);
      EXPECT_EQ(W().playerLinks[0].first, c.side);
      EXPECT_EQ(W().playerLinks[0].second, 7);
    } else {
      EXPECT_TRUE(W().playerLinks.empty()) << c.side << " " << c.battleWord;
    }
  }
}

TEST_F(GimmickHitsTest, HitFeedbackByThePartsMaterial) {
  struct Case {
    uint8_t material;
    int32_t sound;
    int32_t effect;
  };
  // Sound and effect are looked up separately: material 10 has an effect but no sound. Materials 0
  // and 200 have neither, and the hit is still accepted.
  const Case cases[] = {{0, -1, -1}, {4, 636, 1461}, {10, -1, 1463}, {14, 67, 1464}, {200, -1, -1}};
  for (const Case& c : cases) {
    W().sounds.clear();
    W().hitEffects.clear();
    partDefinitions_[2].material = c.material;
    W().attack.damage = 1;
    ASSERT_TRUE(ApplyGimmickHit(&gimmick_, 0, 1, 2, nullptr));
    if (c.sound < 0) {
      EXPECT_TRUE(W().sounds.empty());
    } else {
      ASSERT_EQ(W().sounds.size(), 1u);
      EXPECT_EQ(W().sounds[0].first, c.sound);
      // 30 is the z of the attack's position, so the sound plays where the attack is and not at
      // the gimmick.
      EXPECT_EQ(W().sounds[0].second.z, 30.0f);
    }
    EXPECT_EQ(W().hitEffects.size(), c.effect < 0 ? 0u : 1u);
    if (c.effect >= 0) {
      EXPECT_EQ(W().hitEffects[0], c.effect);
    }
  }
  // No part: no feedback.
  W().sounds.clear();
  // Material 4 gave a sound in the loop above, so the silence here comes from part index -1 alone.
  partDefinitions_[2].material = 4;
  ASSERT_TRUE(ApplyGimmickHit(&gimmick_, 0, 1, -1, nullptr));
  EXPECT_TRUE(W().sounds.empty());
}

TEST_F(GimmickHitsTest, InflictDamageNeedsTargetSideAndAttack) {
  S_MATRIX44 at{};
  S_VECTOR4 position{};
  int32_t handle = -1;
  definition_.targetSide = -1;
  EXPECT_FALSE(InflictGimmickDamage(&gimmick_, 5, &handle, &at, &position));
  definition_.targetSide = 2;
  EXPECT_FALSE(InflictGimmickDamage(&gimmick_, -1, &handle, &at, &position));
  EXPECT_TRUE(InflictGimmickDamage(&gimmick_, 5, &handle, &at, &position));
  EXPECT_EQ(handle, 0x01000005);
  ASSERT_EQ(W().attacks.size(), 1u);
  EXPECT_EQ(W().attacks[0].side, 2);
  definition_.targetSide = 4;
  EXPECT_FALSE(InflictGimmickDamage(&gimmick_, 5, nullptr, &at, &position));
  EXPECT_FALSE(SpawnGimmickAttack(&position, &at, nullptr, 5, -2));
  EXPECT_TRUE(SpawnGimmickAttack(&position, &at, nullptr, 5, 3));
  // Without a definition there is no target side to read, so the call must fail before it spawns
  // anything.
  owner_.definition = nullptr;
  EXPECT_FALSE(InflictGimmickDamage(&gimmick_, 5, nullptr, &at, &position));
  // One attack came from the accepted gimmick call and one from the direct spawn with side 3; the
  // refused calls added none.
  EXPECT_EQ(W().attacks.size(), 2u);
}

TEST_F(GimmickHitsTest, LocatorsWithinBothTables) {
  StagePartLocator locators[3];
  locators[0].attackId = 11;
  locators[1].attackId = -1;
  locators[2].attackId = 13;
  for (StagePartLocator& l : locators) {
    l.placement = S_MATRIX44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 5, 0, 1}}};
  }
  partDefinitions_[1].locators = locators;
  partDefinitions_[1].locatorCount = 3;
  // Indices count from here, so index 0 is table entry 1 (id -1), index 1 is entry 2 (id 13) and
  // index 2 is entry 3, past the definition's three.
  effects_.firstLocator = 1;
  effects_.locatorCount = 3;  // one more than the part definition holds from 1
  int32_t id = 0;
  S_MATRIX44 m{};
  S_VECTOR4 p{};
  EXPECT_FALSE(GetPartLocator(&parts_[1], 0, &id, &m, &p)) << "attack id -1";
  ASSERT_TRUE(GetPartLocator(&parts_[1], 1, &id, &m, &p));
  EXPECT_EQ(id, 13);
  // The locator's own offset is (0, 5, 0), so the 100 in x comes from the part's placement.
  EXPECT_FLOAT_EQ(p.x, 100.0f);
  EXPECT_FLOAT_EQ(p.y, 5.0f);
  EXPECT_FALSE(GetPartLocator(&parts_[1], 2, &id, &m, &p)) << "beyond the part definition's table";
  EXPECT_FALSE(GetPartLocator(&parts_[1], 3, &id, &m, &p));
  EXPECT_FALSE(GetPartLocator(&parts_[1], -1, &id, &m, &p));
  // Index 1 now lands on entry -4, which must be refused although the index itself is in range.
  effects_.firstLocator = -5;
  EXPECT_FALSE(GetPartLocator(&parts_[1], 1, &id, &m, &p));
}

}  // namespace
