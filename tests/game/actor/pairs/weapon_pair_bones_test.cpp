// The weapon bone passes: the chain stretched to a target in several
// directions (even links, head spacing kept, bone 14 meeting bone 15, all
// facing away from the target), the grip slid along the weapon's own axis
// only while the hand is close to it, and the refusals that move nothing.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"
#include "game/actor/pairs/weapon_pair_bones.h"

namespace {

using Bones = std::array<hxgl::S_MATRIX44, kWeaponChainBones>;

// Vectors are rows here: row 3 holds the position and rows 0 to 2 the axes, so a bone built this
// way has its x axis along +x before any pass runs.
hxgl::S_MATRIX44 At(float x, float y, float z) {
  return {{{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {x, y, z, 1.0f}}};
}

// Bones k at (k, 0, 0) except the head, 5 units from bone 15.
Bones Chain() {
  Bones bones{};
  for (int32_t k = 0; k < kWeaponChainBones; ++k) bones[k] = At(static_cast<float>(k), 0.0f, 0.0f);
  // From bone 15 at (15, 0, 0) the head lies (3, 4, 0) away, a 3-4-5 triangle. Its distance of 5
  // therefore differs from the index gap of 2, and a pass that took spacing from indices would
  // miss.
  bones[17] = At(18.0f, 4.0f, 0.0f);
  return bones;
}

void ExpectAt(const hxgl::S_MATRIX44& m, float x, float y, float z, const char* what) {
  EXPECT_NEAR(m.m[3][0], x, 1e-4f) << what;
  EXPECT_NEAR(m.m[3][1], y, 1e-4f) << what;
  EXPECT_NEAR(m.m[3][2], z, 1e-4f) << what;
  EXPECT_FLOAT_EQ(m.m[3][3], 1.0f) << what;
}

// The comparison is exact, with no tolerance, so a refused call that rewrote the bones with
// rounding would show.
bool SameBones(const Bones& a, const Bones& b) {
  for (int32_t k = 0; k < kWeaponChainBones; ++k) {
    for (int32_t r = 0; r < 4; ++r) {
      for (int32_t c = 0; c < 4; ++c) {
        if (a[k].m[r][c] != b[k].m[r][c]) return false;
      }
    }
  }
  return true;
}

TEST(WeaponChainReachTest, StretchesEvenlyTowardsTheTarget) {
  // Offsets count from the grip, bone 3 at (3, 0, 0). The first three targets are 40 away, and the
  // diagonal one is (20, -12, 9), exactly 25 away.
  const struct Case {
    const char* what;
    hxgl::S_VECTOR4 target;
  } cases[] = {
      {"straight up z", {3.0f, 0.0f, 40.0f, 1.0f}},
      {"back along -x", {-37.0f, 0.0f, 0.0f, 1.0f}},
      {"along +x, a half turn of the x axis", {43.0f, 0.0f, 0.0f, 1.0f}},
      {"diagonal", {23.0f, -12.0f, 9.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bones bones = Chain();
    const Bones before = bones;
    const float headLength = 5.0f;
    const float dx = c.target.x - 3.0f, dy = c.target.y, dz = c.target.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float ux = dx / length, uy = dy / length, uz = dz / length;
    ASSERT_TRUE(ReachWeaponChain(bones, c.target));

    ExpectAt(bones[17], c.target.x, c.target.y, c.target.z, "the head on the target");
    // For the target straight up z the length is 40, so bone 15 belongs at height 35.
    ExpectAt(bones[15], c.target.x - headLength * ux, c.target.y - headLength * uy, c.target.z - headLength * uz,
             "bone 15 a head's length short");
    for (int32_t k = 4; k <= 14; ++k) {
      // Eleven links join bone 3 to bone 14. With length 40 they share 35, so bone 4 sits 35 / 11
      // = 3.18 along and bone 14 the full 35, which is bone 15's place.
      const float along = static_cast<float>(k - 3) * (length - headLength) / 11.0f;
      ExpectAt(bones[k], 3.0f + along * ux, along * uy, along * uz, "an even link");
    }
    ExpectAt(bones[14], bones[15].m[3][0], bones[15].m[3][1], bones[15].m[3][2], "bone 14 meets bone 15");
    for (int32_t k : {4, 9, 14, 15, 17}) {
      EXPECT_NEAR(bones[k].m[0][0], -ux, 1e-5f) << "x axis turned away from the target, bone " << k;
      EXPECT_NEAR(bones[k].m[0][1], -uy, 1e-5f) << k;
      EXPECT_NEAR(bones[k].m[0][2], -uz, 1e-5f) << k;
    }
    // Bone 3 is the fixed end the chain is measured from, and bone 16 is passed over although 15
    // and 17 move. memcmp also demands that their axes stay bit for bit.
    for (int32_t k : {0, 1, 2, 3, 16}) {
      EXPECT_EQ(std::memcmp(&bones[k], &before[k], sizeof(hxgl::S_MATRIX44)), 0) << "bone " << k << " stays";
    }
  }
}

TEST(WeaponChainReachTest, RefusesShortSkeletonsAndATargetOnTheGrip) {
  Bones bones = Chain();
  const Bones before = bones;
  // Bone 17, the head, is the highest index the reach writes, so a span of 17 bones is one short.
  EXPECT_FALSE(ReachWeaponChain(std::span<hxgl::S_MATRIX44>(bones.data(), 17), {30.0f, 0.0f, 0.0f, 1.0f}));
  // The target is a millionth of a unit from bone 3, too near to give a direction to stretch
  // along.
  EXPECT_FALSE(ReachWeaponChain(bones, {3.0f, 0.0f, 1e-6f, 1.0f}));
  EXPECT_FALSE(ReachWeaponChain({}, {30.0f, 0.0f, 0.0f, 1.0f}));
  EXPECT_TRUE(SameBones(bones, before));
}

TEST(WeaponGripSlideTest, SlidesAlongTheWeaponAxisOnlyNearTheHand) {
  // Bone 0 turned a quarter about z: the weapon's axis (row 0) is +y.
  const hxgl::S_MATRIX44 turned{
      {{0.0f, 1.0f, 0.0f, 0.0f}, {-1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
  const struct Case {
    const char* what;
    bool turnedBase;
    float qx, qy, qz;  // the grip point the hand gives, from the weapon's grip (bone 3)
    bool slides;
    float sx, sy, sz;  // the shift of bones 0..14
  } cases[] = {
      {"on the axis", false, 7.0f, 0.0f, 0.0f, true, 7.0f, 0.0f, 0.0f},
      {"beside the axis, within reach", false, -4.0f, 10.0f, 10.0f, true, -4.0f, 0.0f, 0.0f},
      {"too far from the axis", false, 7.0f, 10.0f, 14.2f, false, 0.0f, 0.0f, 0.0f},
      {"along a turned axis", true, 3.0f, 6.0f, 0.0f, true, 0.0f, 6.0f, 0.0f},
      {"off a turned axis", true, 20.0f, 6.0f, 0.0f, false, 0.0f, 0.0f, 0.0f},
  };
  // The distance off the axis decides. (10, 10) is 14.14 away and slides, (10, 14.2) is 17.37 away
  // and does not. On the turned axis (3, 6, 0) is 3 off and slides by its 6 along y, while 20 off
  // is refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bones bones = Chain();
    if (c.turnedBase) bones[0] = turned;
    const Bones before = bones;
    // The hand's row 2 is +z: the grip point lies 10 units behind it.
    const hxgl::S_MATRIX44 hand = At(3.0f + c.qx, c.qy, c.qz + 10.0f);
    EXPECT_EQ(SlideWeaponGrip(bones, hand), c.slides);
    for (int32_t k = 0; k < kWeaponChainBones; ++k) {
      // A refused case expects a shift of zero, so the same checks cover both outcomes. Bones 15
      // to 17 stay even when the grip slides.
      const bool moves = c.slides && k < kWeaponGripBones;
      const float* was = before[k].m[3];
      EXPECT_NEAR(bones[k].m[3][0], was[0] + (moves ? c.sx : 0.0f), 1e-5f) << k;
      EXPECT_NEAR(bones[k].m[3][1], was[1] + (moves ? c.sy : 0.0f), 1e-5f) << k;
      EXPECT_NEAR(bones[k].m[3][2], was[2] + (moves ? c.sz : 0.0f), 1e-5f) << k;
      EXPECT_EQ(bones[k].m[3][3], was[3]) << k;
    }
  }
  Bones bones = Chain();
  // This hand puts the grip point at (7, 0, 0), right on the axis, so the refusal can come only
  // from the span, which lacks bone 14.
  EXPECT_FALSE(SlideWeaponGrip(std::span<hxgl::S_MATRIX44>(bones.data(), 14), At(7.0f, 0.0f, 10.0f)));
}

}  // namespace
