// Curve motions.
//
//   1. Checked reads of the image.
//   2. Components, layouts and the track sampler.
//   3. Walking a set.
//   4. Pose operations.
//   5. Matrix operations and the Euler blend.

#include "engine/scene/curve_motion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"

namespace hxgl {
namespace {

// --- 1. Checked reads of the image ---

template <typename T>
bool ReadAt(const S_CURVE_MOTION& m, uint64_t at, T* out) {
  // The offset is 64 bits wide so that 32-bit file offsets times 16 cannot wrap past this check.
  // On failure *out is untouched, and callers rely on that by presetting a default.
  if (m.bytes == nullptr || at + sizeof(T) > m.size) return false;
  // Copied rather than dereferenced, since nothing here guarantees that the offset is aligned for
  // T.
  std::memcpy(out, m.bytes + at, sizeof(T));
  return true;
}

}  // namespace

uint8_t S_CURVE_MOTION::Flags() const {
  uint8_t flags = 0;
  ReadAt(*this, 13, &flags);
  return flags;
}

float S_CURVE_MOTION::Length() const {
  float length = 0.0f;
  // An image too short to hold the length leaves it 0, which makes ClampTime pin each time to 0.
  ReadAt(*this, 16, &length);
  return length;
}

float EvaluateCurveSegment(const float abcd[4], float u) {
  return ((abcd[0] * u + abcd[1]) * u + abcd[2]) * u + abcd[3];
}

namespace {

// --- 2. Components, layouts and the track sampler ---

// A component of a track at time t; 0 when it has no keys that fit.
float SampleComponent(const S_CURVE_MOTION& m, uint64_t track, uint32_t component, float t) {
  uint32_t pair[2];
  // Component 2, for example, has its count and offset at track + 4 + 16 = track + 20.
  if (!ReadAt(m, track + 4 + 8ull * component, &pair)) return 0.0f;
  const uint32_t n = pair[0];
  // Keys and end times lie back to back: n = 3 with offset 2 puts the keys at track + 32 and the
  // end times at track + 80, ending at track + 92.
  const uint64_t keys = track + 16ull * pair[1];
  const uint64_t ends = keys + 16ull * n;
  // This one check covers the whole key and end-time range; the unchecked copies below depend on
  // it.
  if (n == 0 || ends + 4ull * n > m.size) return 0.0f;
  auto end = [&](uint32_t i) {
    float e;
    std::memcpy(&e, m.bytes + ends + 4ull * i, 4);
    return e;
  };
  // The first segment whose end time is above t; the last one past them.
  uint32_t lo = 0;
  uint32_t hi = n;
  // An end time equal to t belongs to the earlier segment, so the next one is chosen: with ends
  // 10, 20, 30, t = 10 gives index 1 and t = 30 gives 3, which is then clamped to 2.
  while (lo < hi) {
    const uint32_t mid = lo + (hi - lo) / 2;
    if (end(mid) > t) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  const uint32_t k = std::min(lo, n - 1);
  // Only end times are stored, so a segment starts where the one before ends and the first starts
  // at 0. With ends 10, 20, 30 and t = 15, start is 10, span 10 and u 0.5.
  const float start = k == 0 ? 0.0f : end(k - 1);
  const float span = end(k) - start;
  // A segment of no length evaluates at u = 0, which yields its d. A t beyond the last end is not
  // clamped here: u passes 1 and the last cubic extrapolates.
  const float u = span != 0.0f ? (t - start) / span : 0.0f;
  float abcd[4];
  std::memcpy(abcd, m.bytes + keys + 16ull * k, 16);
  return EvaluateCurveSegment(abcd, u);
}

// Tells which component indices of a track hold which channel. The indices go to SampleComponent,
// so they count components, not bytes.
struct Layout {
  int8_t scale;        // first component, -1: bind
  int8_t rotation;     // first component, -1: bind
  int8_t rotationCount;  // 3 Euler angles, 4 a quaternion
  int8_t translation;  // first component, -1: bind
};

// The row index is the track's layout code. Row 6, for example, reads scale from components 0 to
// 2, a quaternion from 3 to 6 and translation from 7 to 9; row 0 carries nothing and yields the
// bind values.
constexpr Layout kLayouts[kCurveTrackLayouts] = {
    {-1, -1, 4, -1}, {-1, 0, 3, -1}, {-1, 0, 4, -1}, {-1, 0, 3, 3}, {-1, 0, 4, 4},
    {0, 3, 3, 6},    {0, 3, 4, 7},   {0, 3, 3, -1},  {0, 3, 4, -1},
};

S_VECTOR4 Components(const S_CURVE_MOTION& m, uint64_t track, int first, int count, float t, float w) {
  // The given w survives when three components are read; a quaternion's fourth component
  // overwrites it.
  float v[4] = {0, 0, 0, w};
  for (int i = 0; i < count; ++i) v[i] = SampleComponent(m, track, static_cast<uint32_t>(first + i), t);
  return {v[0], v[1], v[2], v[3]};
}

// The rotation as a quaternion whatever its form.
S_VECTOR4 AsQuaternion(const S_VECTOR4& rotation, bool quaternion) {
  if (quaternion) return rotation;
  S_VECTOR4 q;
  QuatFromEuler(&q, &rotation);
  return q;
}

}  // namespace

// The caller sets the sampler's motion and skeleton and passes a bone inside the skeleton; neither
// is checked here. ForEachSampled ensures both before calling.
bool SampleCurveTrack(S_CURVE_SAMPLER* sampler, uint32_t track, uint32_t bone, float time) {
  const S_CURVE_MOTION& m = *sampler->motion;
  const S_MODEL_BONE& bind = sampler->skeleton->bones[bone];
  // Stays 0 when the read fails, so a track outside the image falls back to the bind values.
  uint32_t code = 0;
  ReadAt(m, track, &code);
  const Layout& layout = kLayouts[code < kCurveTrackLayouts ? code : 0];
  sampler->scale = layout.scale < 0 ? S_VECTOR4{bind.scale[0], bind.scale[1], bind.scale[2], 1.0f}
                                    : Components(m, track, layout.scale, 3, time, 1.0f);
  sampler->translation = layout.translation < 0
                             ? S_VECTOR4{bind.translation[0], bind.translation[1], bind.translation[2], 1.0f}
                             : Components(m, track, layout.translation, 3, time, 1.0f);
  // Layout 0 has a rotationCount of 4, so its bind rotation is reported as a quaternion.
  const bool quaternion = layout.rotationCount == 4;
  if (layout.rotation < 0) {
    sampler->rotation = {bind.rotation[0], bind.rotation[1], bind.rotation[2], bind.rotation[3]};
  } else {
    sampler->rotation = Components(m, track, layout.rotation, layout.rotationCount, time, 0.0f);
    if (quaternion) {
      S_VECTOR4 unit;
      // When normalising fails, the raw sampled value stays in place.
      if (Vec4SafeNormalize(&sampler->rotation, &unit)) sampler->rotation = unit;
    }
  }
  return quaternion;
}

namespace {

// --- 3. Walking a set ---

struct CurveItem {
  // The id as the image stores it, not a bone index: selectors and FindItem use it directly, while
  // MapSkeletonNode turns it into a bone.
  uint32_t node;
  uint32_t track;  // byte offset of the track
};

// Calls fn(item) for each item of set k that fits in the image.
template <typename Fn>
void ForEachItem(const S_CURVE_MOTION& m, uint32_t set, Fn fn) {
  uint32_t offset;
  if (!ReadAt(m, 32 + 4ull * set, &offset)) return;
  // An offset of 3 puts the set at byte 80: its count is at 80, item 0 at 84 and item 1 at 92.
  const uint64_t start = 32 + 16ull * offset;
  uint16_t count;
  if (!ReadAt(m, start, &count)) return;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t item[2];
    // Items lie at rising offsets, so once one does not fit, none after it can.
    if (!ReadAt(m, start + 4 + 8ull * i, &item)) return;
    const uint64_t track = start + 16ull * item[1];
    // Skipped instead of cut to 32 bits, where the offset would wrap round to unrelated bytes of
    // the image. The remaining items are still visited.
    if (track > UINT32_MAX) continue;
    fn(CurveItem{item[0], static_cast<uint32_t>(track)});
  }
}

// The first of several items with the same node id wins. Each call walks the whole set, so pairing
// two sets costs the product of their item counts.
bool FindItem(const S_CURVE_MOTION& m, uint32_t set, uint32_t node, CurveItem* out) {
  bool found = false;
  ForEachItem(m, set, [&](const CurveItem& item) {
    if (!found && item.node == node) {
      *out = item;
      found = true;
    }
  });
  return found;
}

float ClampTime(const S_CURVE_MOTION& m, float time) {
  const float length = m.Length();
  // With a length of 2, time 3 becomes 2 and time -1 becomes 0. The lower bound is applied last,
  // so a negative length also gives 0.
  return std::max(0.0f, std::min(time, length));
}

// fn(item, bone, sampler, quaternion) for every mapped item of the set.
template <typename Fn>
void ForEachSampled(const S_CURVE_MOTION* motion, const S_MODEL_SKELETON* skeleton, uint32_t active,
                    uint32_t set, float time, Fn fn) {
  if (motion == nullptr || skeleton == nullptr || active == 0) return;
  const float t = ClampTime(*motion, time);
  ForEachItem(*motion, set, [&](const CurveItem& item) {
    const int32_t bone = MapSkeletonNode(skeleton, item.node);
    // The sign is tested before the cast, which would turn -1 into a huge index. Bones at or above
    // the active count have no place in the caller's output.
    if (bone < 0 || static_cast<uint32_t>(bone) >= active) return;
    S_CURVE_SAMPLER sampler{motion, skeleton, {}, {}, {}};
    const bool quaternion = SampleCurveTrack(&sampler, item.track, static_cast<uint32_t>(bone), t);
    fn(item, static_cast<uint32_t>(bone), sampler, quaternion);
  });
}

// --- 4. Pose operations ---

void CopyIntoPose(const S_CURVE_SAMPLER& s, bool quaternion, S_POSE_RECORD* r) {
  // Scale is copied by component so that the record's own scale.w survives, as it does in
  // BlendIntoPoseRecord; translation is copied with its w.
  r->scale.x = s.scale.x;
  r->scale.y = s.scale.y;
  r->scale.z = s.scale.z;
  r->rotation = AsQuaternion(s.rotation, quaternion);
  r->translation = s.translation;
}

void BlendIntoPoseRecord(const S_CURVE_SAMPLER& s, bool quaternion, float w, S_POSE_RECORD* r) {
  const float keepW = r->scale.w;
  // The lerp goes from the third argument to the second, so w = 0 keeps the record and w = 1 takes
  // the sample. It also writes w, hence the save and restore around it.
  Vec4LerpCopy(&r->scale, &s.scale, &r->scale, w);
  r->scale.w = keepW;
  Vec4LerpCopy(&r->translation, &s.translation, &r->translation, w);
  const S_VECTOR4 sampled = AsQuaternion(s.rotation, quaternion);
  QuatSlerp(&sampled, &r->rotation, &r->rotation, w);
  // Keeps the record a unit quaternion, since later blends may start from it.
  Vec4NormalizeInPlace(&r->rotation);
}

}  // namespace

void ApplyCurveSetToPose(const S_POSE_BUFFER* pose, uint32_t set, const S_CURVE_MOTION* motion, float time) {
  const uint32_t active = PoseBoneCount(pose);
  if (active == 0) return;
  ForEachSampled(motion, pose->object->GetSkeleton(), active, set, time,
                 [&](const CurveItem&, uint32_t bone, const S_CURVE_SAMPLER& s, bool q) {
                   // Only bones that the set has an item for are written; the others keep what the
                   // pose held before.
                   CopyIntoPose(s, q, pose->records + bone);
                 });
}

void BlendCurveSetIntoPose(const S_POSE_BUFFER* pose, uint32_t set, const S_CURVE_MOTION* motion, float time,
                           float weight) {
  const uint32_t active = PoseBoneCount(pose);
  if (active == 0) return;
  ForEachSampled(motion, pose->object->GetSkeleton(), active, set, time,
                 [&](const CurveItem&, uint32_t bone, const S_CURVE_SAMPLER& s, bool q) {
                   // The record's present value is the starting point of the blend, so the pose
                   // must be filled before this runs.
                   BlendIntoPoseRecord(s, q, weight, pose->records + bone);
                 });
}

void ApplyCurveSetSelected(const S_POSE_BUFFER* pose, uint32_t set, const uint8_t* selectors,
                           const S_CURVE_MOTION* motion, float time, float weight) {
  const uint32_t active = PoseBoneCount(pose);
  if (active == 0 || selectors == nullptr) return;
  ForEachSampled(motion, pose->object->GetSkeleton(), active, set, time,
                 [&](const CurveItem& item, uint32_t bone, const S_CURVE_SAMPLER& s, bool q) {
                   // A mapped node id lies inside the node map, so inside the table.
                   if (selectors[item.node] == 2) CopyIntoPose(s, q, pose->records + bone);
                   if (selectors[item.node] == 3) BlendIntoPoseRecord(s, q, weight, pose->records + bone);
                 });
}

// --- 5. Matrix operations and the Euler blend ---

namespace {

// Either side can ask for scale: the skeleton through bit 0 of its word, or the motion through its
// flag. The blends pass motion A, so B's flag has no say.
bool ScaledMatrices(const S_CURVE_MOTION& m, const S_MODEL_SKELETON& skeleton) {
  return (skeleton.word & 1u) != 0 || (m.Flags() & kCurveMotionScaled) != 0;
}

S_MATRIX44 MatrixOf(const S_CURVE_SAMPLER& s, bool quaternion, bool scaled) {
  S_MATRIX44 out;
  const S_VECTOR4 scale = {s.scale.x, s.scale.y, s.scale.z, 1.0f};
  // The four branches follow the rotation's form and the scale switch; without scale, the sampled
  // scale is dropped.
  if (quaternion) {
    if (scaled) {
      MatrixFromScaleQuatTrans(&out, &scale, &s.rotation, &s.translation);
    } else {
      MatrixFromQuatTrans(&out, &s.rotation, &s.translation);
    }
  } else if (scaled) {
    MatrixFromEulerPos(&out, &s.translation, &s.rotation, &scale);
  } else {
    MatrixFromEulerPosUnscaled(&out, &s.translation, &s.rotation);
  }
  return out;
}

// Brings an angle into -pi to pi: 3.5 becomes 3.5 - 6.283 = -2.783.
float WrapAngle(float a) { return std::remainder(a, 2.0f * kPi); }

// B's angles, or their equivalent (x + pi, pi - y, z + pi), whichever lies
// nearer to A's.
S_VECTOR4 NearerEuler(const S_VECTOR4& a, const S_VECTOR4& b) {
  const S_VECTOR4 plain = {WrapAngle(b.x), WrapAngle(b.y), WrapAngle(b.z), b.w};
  // With A at (3.1, 3.0, 3.1) and B at (0, 0.1, 0), this form is about (3.14, 3.04, 3.14) at
  // distance 0.12, against 9.1 for the plain one, so it is chosen. A tie keeps the plain form.
  const S_VECTOR4 other = {WrapAngle(b.x + kPi), WrapAngle(kPi - b.y), WrapAngle(b.z + kPi), b.w};
  auto distance = [&a](const S_VECTOR4& v) {
    return std::fabs(v.x - a.x) + std::fabs(v.y - a.y) + std::fabs(v.z - a.z);
  };
  return distance(other) < distance(plain) ? other : plain;
}

S_MATRIX44 BlendedMatrix(const S_CURVE_MOTION& a, S_CURVE_SAMPLER sa, bool qa, S_CURVE_SAMPLER sb, bool qb,
                         float w, bool scaled) {
  // A's flag governs both motions: when it is set, both rotations are taken as quaternions without
  // conversion, whatever their layouts say.
  const bool quaternions = (a.Flags() & kCurveMotionQuaternions) != 0;
  S_CURVE_SAMPLER out = sa;
  Vec4LerpCopy(&out.scale, &sb.scale, &sa.scale, w);
  Vec4LerpCopy(&out.translation, &sb.translation, &sa.translation, w);
  out.translation.w = 1.0f;
  // One quaternion is enough to choose slerp; the Euler side is converted first, because the two
  // forms cannot be mixed by component.
  if (quaternions || qa || qb) {
    const S_VECTOR4 from = AsQuaternion(sa.rotation, qa || quaternions);
    const S_VECTOR4 to = AsQuaternion(sb.rotation, qb || quaternions);
    QuatSlerp(&to, &from, &out.rotation, w);
    Vec4NormalizeInPlace(&out.rotation);
    return MatrixOf(out, true, scaled);
  }
  // The angles are lerped axis by axis, so B is first put in the form closest to A to keep each
  // axis from turning further than needed.
  const S_VECTOR4 to = NearerEuler(sa.rotation, sb.rotation);
  Vec4LerpCopy(&out.rotation, &to, &sa.rotation, w);
  return MatrixOf(out, false, scaled);
}

// fn(bone, A's sampler, quaternion, B's sampler or null, quaternion).
template <typename Fn>
void ForEachPair(const S_CURVE_MOTION* a, CModelObject* object, uint32_t setA, uint32_t setB,
                 const S_CURVE_MOTION* b, float timeA, float timeB, Fn fn) {
  if (object == nullptr || a == nullptr || b == nullptr) return;
  const S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  // B is clamped to its own length here; A's time is clamped inside ForEachSampled.
  const float tB = ClampTime(*b, timeB);
  ForEachSampled(a, skeleton, ActiveBoneCount(*object), setA, timeA,
                 [&](const CurveItem& item, uint32_t bone, const S_CURVE_SAMPLER& sa, bool qa) {
                   CurveItem other;
                   if (!FindItem(*b, setB, item.node, &other)) {
                     // A null second sampler tells the callback that B has no such node, and each
                     // caller decides what that means.
                     fn(item, bone, sa, qa, nullptr, false);
                     return;
                   }
                   // B is sampled for the same bone, so channels missing from its track come from
                   // the same bind record as A's.
                   S_CURVE_SAMPLER sb{b, skeleton, {}, {}, {}};
                   const bool qb = SampleCurveTrack(&sb, other.track, bone, tB);
                   fn(item, bone, sa, qa, &sb, qb);
                 });
}

}  // namespace

void ApplyCurveSetToMatrices(const S_CURVE_MOTION* motion, CModelObject* object, uint32_t set, float time) {
  if (object == nullptr || motion == nullptr) return;
  const S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  if (skeleton == nullptr) return;
  const bool scaled = ScaledMatrices(*motion, *skeleton);
  const bool quaternions = (motion->Flags() & kCurveMotionQuaternions) != 0;
  ForEachSampled(motion, skeleton, ActiveBoneCount(*object), set, time,
                 [&](const CurveItem&, uint32_t bone, const S_CURVE_SAMPLER& s, bool q) {
                   object->GetBoneMatrices()[bone] = MatrixOf(s, q || quaternions, scaled);
                 });
}

void BlendCurveSetsToMatrices(CModelObject* object, const S_CURVE_MOTION* a, uint32_t setA, uint32_t setB,
                              const S_CURVE_MOTION* b, float timeA, float timeB, float weight) {
  // The skeleton is tested here because ScaledMatrices dereferences it before ForEachPair runs; a
  // null b is caught in ForEachPair.
  if (object == nullptr || a == nullptr || object->GetSkeleton() == nullptr) return;
  const bool scaled = ScaledMatrices(*a, *object->GetSkeleton());
  const bool quaternions = (a->Flags() & kCurveMotionQuaternions) != 0;
  ForEachPair(a, object, setA, setB, b, timeA, timeB,
              [&](const CurveItem&, uint32_t bone, const S_CURVE_SAMPLER& sa, bool qa, const S_CURVE_SAMPLER* sb,
                  bool qb) {
                object->GetBoneMatrices()[bone] = sb == nullptr ? MatrixOf(sa, qa || quaternions, scaled)
                                                                : BlendedMatrix(*a, sa, qa, *sb, qb, weight, scaled);
              });
}

void BlendCurveSetsSelected(const S_CURVE_MOTION* a, CModelObject* object, uint32_t setA, uint32_t setB,
                            const uint8_t* selectors, const S_CURVE_MOTION* b, float timeA, float timeB,
                            float weight) {
  if (object == nullptr || a == nullptr || selectors == nullptr || object->GetSkeleton() == nullptr) return;
  const bool scaled = ScaledMatrices(*a, *object->GetSkeleton());
  const bool quaternions = (a->Flags() & kCurveMotionQuaternions) != 0;
  ForEachPair(a, object, setA, setB, b, timeA, timeB,
              [&](const CurveItem& item, uint32_t bone, const S_CURVE_SAMPLER& sa, bool qa,
                  const S_CURVE_SAMPLER* sb, bool qb) {
                S_MATRIX44& m = object->GetBoneMatrices()[bone];
                // Only nodes with an item in A's set get here, even for selector 2. When B lacks
                // the node, selectors 2 and 3 leave the matrix as it was, unlike
                // BlendCurveSetsToMatrices, which then writes A's.
                switch (selectors[item.node]) {
                  case 1: m = MatrixOf(sa, qa || quaternions, scaled); break;
                  case 2:
                    if (sb != nullptr) m = MatrixOf(*sb, qb || quaternions, scaled);
                    break;
                  case 3:
                    if (sb != nullptr) m = BlendedMatrix(*a, sa, qa, *sb, qb, weight, scaled);
                    break;
                  default: break;
                }
              });
}

}  // namespace hxgl
