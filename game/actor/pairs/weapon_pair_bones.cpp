/*
 * Moves the bone matrices of a held weapon in place, either stretching its chain from the grip to
 * a target or sliding the weapon along its own axis to a hand. Positions are in row 3 of each
 * matrix and axes in rows 0 to 2, with the bones, target and hand all in one space. Both
 * operations do their checks before the first write, so a false result leaves every bone as it
 * was.
 */
#include "game/actor/pairs/weapon_pair_bones.h"

#include <cmath>
#include <cstdint>

#include "engine/core/math/quaternion.h"

namespace {

constexpr int32_t kGripBone = 3;
constexpr int32_t kFirstLink = 4;
constexpr int32_t kLastLink = 14;
constexpr int32_t kNeckBone = 15;
constexpr int32_t kHeadBone = 17;
constexpr float kLinkSpans = 11.0f;  // bones 4..14 divide the free length in eleven
constexpr float kShortestReach = 1.1920929e-05f;
constexpr float kGripBack = -10.0f;

hxgl::S_VECTOR4 Row(const hxgl::S_MATRIX44& m, int32_t r) { return {m.m[r][0], m.m[r][1], m.m[r][2], m.m[r][3]}; }

void SetTranslation(hxgl::S_MATRIX44* m, const hxgl::S_VECTOR4& t) {
  m->m[3][0] = t.x;
  m->m[3][1] = t.y;
  m->m[3][2] = t.z;
  m->m[3][3] = t.w;
}

// Copies only the three axis rows, so the bone's position in row 3 survives.
void SetRotation(hxgl::S_MATRIX44* m, const hxgl::S_MATRIX44& r) {
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t c = 0; c < 4; ++c) m->m[row][c] = r.m[row][c];
  }
}

float Dot3(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

}  // namespace

// Lays bones 4 to 14, the neck and the head on the straight line from the grip to the target, all
// with one shared rotation. Bones 0 to 3 and 16 keep their matrices.
bool ReachWeaponChain(std::span<hxgl::S_MATRIX44> bones, const hxgl::S_VECTOR4& target) {
  if (bones.size() < static_cast<size_t>(kWeaponChainBones)) return false;
  const hxgl::S_VECTOR4 grip = Row(bones[kGripBone], 3);
  hxgl::S_VECTOR4 d{target.x - grip.x, target.y - grip.y, target.z - grip.z, target.w - grip.w};
  const float length = std::sqrt(Dot3(d, d));
  // A target on the grip gives no direction, and the division below would be by almost zero.
  if (std::fabs(length) <= kShortestReach) return false;
  d = {d.x / length, d.y / length, d.z / length, d.w / length};

  const hxgl::S_VECTOR4 xAxis{1.0f, 0.0f, 0.0f, 0.0f};
  const hxgl::S_VECTOR4 away{-d.x, -d.y, -d.z, 0.0f};
  hxgl::S_VECTOR4 q{};
  hxgl::QuatFromTwoVectors(&away, &xAxis, &q);
  hxgl::S_MATRIX44 rotation{};
  hxgl::QuatToMatrix(&rotation, &q);

  // Neck and head are measured before they are overwritten below, so the head keeps its present
  // length whatever the reach.
  const hxgl::S_VECTOR4 neck = Row(bones[kNeckBone], 3);
  const hxgl::S_VECTOR4 head = Row(bones[kHeadBone], 3);
  const hxgl::S_VECTOR4 gap{head.x - neck.x, head.y - neck.y, head.z - neck.z, 0.0f};
  const float headLength = std::sqrt(Dot3(gap, gap));

  SetRotation(&bones[kHeadBone], rotation);
  SetTranslation(&bones[kHeadBone], target);
  SetRotation(&bones[kNeckBone], rotation);
  SetTranslation(&bones[kNeckBone], {target.x - headLength * d.x, target.y - headLength * d.y,
                                     target.z - headLength * d.z, target.w});
  // With length 210 and headLength 100 each link is 10: bone 4 lies 10 from the grip and bone 14
  // lies 110, the same point as the neck at 210 - 100.
  const float link = (length - headLength) / kLinkSpans;
  for (int32_t k = kFirstLink; k <= kLastLink; ++k) {
    const float along = static_cast<float>(k - kGripBone) * link;
    SetRotation(&bones[k], rotation);
    SetTranslation(&bones[k], {grip.x + along * d.x, grip.y + along * d.y, grip.z + along * d.z, grip.w});
  }
  return true;
}

bool SlideWeaponGrip(std::span<hxgl::S_MATRIX44> bones, const hxgl::S_MATRIX44& hand) {
  if (bones.size() < static_cast<size_t>(kWeaponGripBones)) return false;
  const hxgl::S_VECTOR4 handAt = Row(hand, 3);
  const hxgl::S_VECTOR4 handBack = Row(hand, 2);
  const hxgl::S_VECTOR4 grip = Row(bones[kGripBone], 3);
  // The goal is not the hand itself but a point 10 units back along the hand's third axis.
  const hxgl::S_VECTOR4 toHand{handAt.x + kGripBack * handBack.x - grip.x, handAt.y + kGripBack * handBack.y - grip.y,
                               handAt.z + kGripBack * handBack.z - grip.z, 0.0f};
  const hxgl::S_MATRIX44& base = bones[0];
  const hxgl::S_VECTOR4 axis = Row(base, 0);
  // Splits the way to the hand along the base bone's axes. They are taken as unit length, or a0
  // would not be a distance.
  const float a0 = Dot3(toHand, axis);
  const float a1 = Dot3(toHand, Row(base, 1));
  const float a2 = Dot3(toHand, Row(base, 2));
  // Only the part along the first axis is slid, so the part across it must be small. With a0 = 30,
  // a1 = 3 and a2 = 4, the value tested is 25 and the weapon moves 30 along its axis.
  if (a1 * a1 + a2 * a2 > kGripSlideReachSquared) return false;
  // Every bone gets the same shift and keeps its rotation, so the weapon moves as one rigid piece.
  for (int32_t k = 0; k < kWeaponGripBones; ++k) {
    bones[k].m[3][0] += a0 * axis.x;
    bones[k].m[3][1] += a0 * axis.y;
    bones[k].m[3][2] += a0 * axis.z;
  }
  return true;
}
