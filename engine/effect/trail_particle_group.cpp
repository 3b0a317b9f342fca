// Sections: helpers, the common steps, the trail update, the kind
// operations, cull and collect, drawing.

#include "engine/effect/trail_particle_group.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/effect/callback_draw.h"
#include "engine/effect/effect_camera.h"
#include "engine/effect/effect_draw_list_builder.h"
#include "engine/effect/effect_link.h"
#include "engine/effect/effect_render_context.h"
#include "engine/effect/effect_vector_math.h"
#include "engine/effect/field_operator.h"
#include "engine/effect/i_effect_engine.h"
#include "engine/effect/nested_particle_group.h"
#include "engine/effect/particle_draw_command.h"
#include "engine/effect/particle_group.h"
#include "engine/effect/particle_motion.h"
#include "engine/effect/particle_set.h"
#include "engine/effect/region_test.h"
#include "engine/effect/uv_frame_table.h"

namespace hxgl {

namespace {

// ------------------------------------------------------------- helpers ---

constexpr float kSmallSquare = 1.1920929e-5f;
// Scales the near-to-far ratio in the cull, so the smallest depth registered lies just above that
// ratio.
constexpr float kLifeMargin = 1.000011920928955f;
constexpr uint32_t kCallbackWords = 48;  // command byte 16
// Particle byte of the command's size word, which StepTrail rewrites as the ring fills.
constexpr uint32_t kCommandSize = 36;
// Inside a point, past its age: strength, colour word, key flag.
constexpr uint32_t kPointStrength = 4;
constexpr uint32_t kPointColour = 8;
constexpr uint32_t kPointKey = 12;
// Kind 6: the second point of a point, and the particle's three axes.
constexpr uint32_t kSecondPoint = 16;
constexpr uint32_t kOrientedAxes = 80;

// The last two values are a point's stride and the offset of its age. A facing point takes 32
// bytes with its age at 16; an oriented one takes 48 with its age at 32, because its second
// position fills bytes 16 to 31.
constexpr TrailLayout kFacingLayout = {64, 80, 81, 82, 83, 84, 88, 92, 96, 112, 128, 144, 32, 16};
constexpr TrailLayout kOrientedLayout = {64, 128, 129, 130, 131, 132, 136, 140, 160, 176, 192, 240, 48, 32};

uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }


// Rounds to the nearest byte: fade 1 and strength 0.5 give 127.5 + 0.5 = 128. The comparisons come
// before the cast, so large values end at 255, and negative ones or NaN at 0.
uint32_t AlphaByte(float fade, float strength) {
  const float a = fade * strength * 255.0f + 0.5f;
  return a >= 255.0f ? 255u : a > 0.0f ? static_cast<uint32_t>(a) : 0u;
}
// The alpha must already fit a byte, as AlphaByte's result does, since it is shifted into the top
// eight bits unmasked.
uint32_t WithAlpha(uint32_t colour, uint32_t alpha) { return (colour & 0x00FFFFFFu) | alpha << 24; }

// One particle's trail: its layout, the group's trail fields and the ring.
struct Trail {
  const TrailLayout& at;
  // A copy taken at construction: a later change to the group's fields is not seen by a Trail
  // already made.
  TrailGroupFields fields;
  uint8_t* bytes;
  bool oriented;

  Trail(ParticleGroup* group, Particle* particle)
      : at(TrailLayoutOf(group->Kind)),
        fields(TrailFieldsOf(group)),
        bytes(Bytes(particle)),
        oriented(group->Kind == kTrailOrientedKind) {}

  // At least 1, so n() - 1 cannot wrap below zero in the index functions.
  uint32_t n() const { return std::max<uint32_t>(fields.TrailPointCount, 1); }
  uint8_t* Point(uint32_t i) const { return bytes + at.points + at.pointBytes * i; }
  // Clamped, so a stored index beyond the ring's present size still names a point inside it.
  uint32_t Head() const { return std::min<uint32_t>(bytes[at.head], n() - 1); }
  uint32_t Tail() const { return std::min<uint32_t>(bytes[at.tail], n() - 1); }
  float Age(uint32_t i) const { return LoadFieldFloat(Point(i) + at.pointAge); }
  void SetAge(uint32_t i, float age) const { StoreFieldFloat(Point(i) + at.pointAge, age); }
  float Strength(uint32_t i) const { return LoadFieldFloat(Point(i) + at.pointAge + kPointStrength); }
  uint32_t Colour(uint32_t i) const { return LoadFieldWord(Point(i) + at.pointAge + kPointColour); }
  uint8_t& Key(uint32_t i) const { return Point(i)[at.pointAge + kPointKey]; }
  S_VECTOR4 PointPosition(uint32_t i) const { return LoadVector4(Point(i)); }
  S_VECTOR4 SecondPosition(uint32_t i) const { return LoadVector4(Point(i) + kSecondPoint); }
  float Width() const { return LoadFieldFloat(bytes + at.width); }
  // The width travels in w, so a laid point keeps the width the particle had then, and blending
  // two positions blends their widths too.
  S_VECTOR4 Current() const {
    S_VECTOR4 p = LoadVector4(bytes + at.position);
    p.w = Width();
    return p;
  }
  S_VECTOR4 FirstAxis() const { return LoadVector4(bytes + kOrientedAxes); }
  // The ring grows toward lower indices: in a ring of 4, the point newer than 0 is 3.
  uint32_t Newer(uint32_t i) const { return i == 0 ? n() - 1 : i - 1; }
  uint32_t Older(uint32_t i) const { return i + 1 == n() ? 0 : i + 1; }
  // Equal indices alone also describe a trail of one point; the negative age in point 0 is what
  // tells an unstarted trail from that.
  bool Empty() const { return bytes[at.head] == 0 && bytes[at.tail] == 0 && Age(0) < 0.0f; }
  // Points from the head to the tail.
  uint32_t Count() const {
    const uint32_t head = Head(), tail = Tail();
    // In a ring of 8 with head 6 and tail 1 this gives 1 + 8 - 6 + 1 = 4, the points 6, 7, 0 and
    // 1.
    return (tail >= head ? tail - head : tail + n() - head) + 1;
  }

  // Kind 6 keeps beside each centre a second point along its first axis.
  void SetPosition(uint32_t i, const S_VECTOR4& p) const {
    StoreVector4(Point(i), p);
    if (!oriented) return;
    // The axis is read at the time of the call, so a tail that TrimTail moves gets its second
    // point along the particle's present axis, not the one it was laid with.
    const S_VECTOR4 axis = FirstAxis();
    StoreVector4(Point(i) + kSecondPoint, {p.x + axis.x * p.w, p.y + axis.y * p.w, p.z + axis.z * p.w, p.w});
  }
  // The strength is stored without the fade, which goes into the alpha byte alone. Ageing can
  // therefore divide the stored strength again each step without applying the fade twice.
  void SetStrength(uint32_t i, float strength, uint32_t colour, float fade) const {
    StoreFieldFloat(Point(i) + at.pointAge + kPointStrength, strength);
    StoreFieldWord(Point(i) + at.pointAge + kPointColour, WithAlpha(colour, AlphaByte(fade, strength)));
  }
  // Moves the head one place down; a head that meets the tail takes it
  // along, dropping the oldest point.
  uint32_t Push() const {
    // In a ring of 4, head 1 and tail 0 become head 0 and tail 3. The returned slot still holds
    // its old contents until the caller fills it, and in a ring of one both indices stay 0.
    const uint32_t head = Newer(Head());
    if (head == Tail()) bytes[at.tail] = static_cast<uint8_t>(Newer(Tail()));
    bytes[at.head] = static_cast<uint8_t>(head);
    return head;
  }
};

}  // namespace

// ---------------------------------------------------- the common steps ---

const TrailLayout& TrailLayoutOf(uint32_t kind) {
  return kind == kTrailOrientedKind ? kOrientedLayout : kFacingLayout;
}

TrailGroupFields TrailFieldsOf(const ParticleGroup* group) {
  TrailGroupFields fields;
  // The trail fields lie behind the common group at a byte offset, so they are copied out instead
  // of being read through a cast pointer.
  std::memcpy(&fields, reinterpret_cast<const uint8_t*>(group) + kTrailGroupFields, sizeof(fields));
  return fields;
}

// A range runs from its first byte to the byte behind its last: 48 to 64 covers the two eight-byte
// words of the callback. Ranges that do not fit in count are not written, and the result is the
// number that were.
uint32_t ParticlePointerRanges(uint32_t kind, uint32_t (*ranges)[2], uint32_t count) {
  static constexpr uint32_t kCallback[2] = {48, 64};
  static constexpr uint32_t kStyle[2] = {200, 208};
  static constexpr uint32_t kMeshPart[2] = {144, 152};
  uint32_t n = 0;
  auto add = [&](const uint32_t (&range)[2]) {
    if (n < count) {
      ranges[n][0] = range[0];
      ranges[n][1] = range[1];
    }
    ++n;
  };
  if (IsTrailKind(kind) || kind == 9) add(kCallback);
  if (kind == 9) add(kStyle);
  if (kind == 7) add(kMeshPart);
  // The nested kinds' transform: its state and use count (the children
  // read and count them through their owner pointers) and its source words.
  if (IsNestedKind(kind)) {
    const uint32_t t = NestedLayoutOf(kind).transform;
    add({t, t + kNestedTransformHeadBytes});
    add({t + kNestedTransformPointers, t + kNestedTransformBytes});
  }
  return std::min(n, count);
}

uint64_t TrailParticleBytes(uint32_t kind, uint32_t points) {
  const TrailLayout& at = TrailLayoutOf(kind);
  // Multiplied in 64 bits, so a large point count does not wrap.
  return at.points + uint64_t{at.pointBytes} * points;
}

// Ages the particle, runs the operators, then moves it. False means it was killed here and the
// caller must leave it alone. The frame state holds the life at byte 8 and the age at byte 12;
// alpha is the particle byte that holds the colour's alpha.
bool RunCommonParticleSteps(ParticleGroup* group, Particle* particle, float dt, uint32_t frameState, uint32_t alpha) {
  uint8_t* bytes = Bytes(particle);
  const float age = LoadFieldFloat(bytes + frameState + 12) + dt;
  StoreFieldFloat(bytes + frameState + 12, age);
  // The age is stretched slightly before the comparison, so one that falls short through rounding
  // still ends the life: with life 2, an age of 1.99998 becomes about 2.000004 and kills.
  if ((group->KillFlags & kKillAtLifeEnd) != 0 &&
      static_cast<double>(LoadFieldFloat(bytes + frameState + 8)) <= static_cast<double>(age) * 1.000011920928955) {
    ParticleGroup::Kill(group, particle);
    return false;
  }
  for (uint32_t i = 0; i < group->OperatorCount; ++i) {
    uint8_t* op = ListElement(&group->Operators, i);
    FieldOperatorRowOf(op).Update(op, bytes, bytes, dt);
  }
  // Tested after the operators, so an alpha they have just lowered counts in the same step. Values
  // 0 and 1 both pass as transparent.
  if ((group->KillFlags & kKillWhenTransparent) != 0 && bytes[alpha] < 2) {
    ParticleGroup::Kill(group, particle);
    return false;
  }
  if (const uint8_t* motion = ResolveLink(&group->Motion); motion != nullptr) {
    // A particle flagged to stay still skips the integration, but its proxy is updated all the
    // same.
    if ((particle->state & kParticleNoMotion) == 0) IntegrateMotionNode(motion, group, particle, dt);
    ParticleGroup::UpdateProxy(group, particle);
  }
  return true;
}

// Takes the command's address, not the particle's, hence the subtraction. The function goes first
// and its argument behind it, the order in which the two words are stored together.
void WriteCallbackWords(uint8_t* command, void* function, void* argument) {
  const uint64_t words[2] = {reinterpret_cast<uintptr_t>(function), reinterpret_cast<uintptr_t>(argument)};
  std::memcpy(command + (kCallbackWords - kParticleCommand), words, sizeof(words));
}

void WriteTemplateCallbackWords(ParticleGroup* group, void* function, void* argument) {
  WriteCallbackWords(const_cast<uint8_t*>(TemplateOf(group)) + kParticleCommand, function, argument);
}

void* WriteBlockCallbackWords(void* block, void* function, void* argument) {
  auto* pool = static_cast<EffectRecordPool*>(block);
  if (pool == nullptr) return block;
  // Walks the free list, so records already handed out keep their words. A null block is passed
  // back unchanged.
  for (Particle* record = pool->FreeHead(); record != nullptr; record = record->next) {
    WriteCallbackWords(Bytes(record) + kParticleCommand, function, argument);
  }
  return block;
}

bool InitCallbackGroup(ParticleGroup* group, IMemoryAllocator* allocator, void* function, void* argument) {
  // The template gets its words before the common set-up runs; afterwards the free records of the
  // group's blocks are written as well. If the set-up fails, the blocks are not touched.
  WriteTemplateCallbackWords(group, function, argument);
  if (!kCommonParticleGroupOps.Init(group, allocator)) return false;
  for (EffectRecordPool* pool = group->FirstBlock; pool != nullptr; pool = pool->Next()) {
    WriteBlockCallbackWords(pool, function, argument);
  }
  return true;
}

// --------------------------------------------------- the trail update ---

namespace {

// Ages every point in use: all n once the ring is full (the tail has left
// point 0), else point 0 and the head's run down from n - 1.
void AgePoints(const Trail& trail, float dt, float fade) {
  // Strength falls by division, so it approaches zero without crossing it for a positive decay:
  // decay 2 over a step of 0.5 gives a divisor of 2 and halves it.
  const float divisor = dt * trail.fields.TrailDecay + 1.0f;
  auto age = [&](uint32_t i) {
    trail.SetAge(i, trail.Age(i) + dt);
    trail.SetStrength(i, trail.Strength(i) / divisor, trail.Colour(i), fade);
  };
  const uint32_t n = trail.n();
  const uint32_t head = trail.Head();
  // A full ring whose tail has come round to point 0 has its head at 1, so the branch below still
  // reaches all n points.
  if (trail.Tail() != 0) {
    for (uint32_t i = 0; i < n; ++i) age(i);
    return;
  }
  age(0);
  // With head and tail both at 0 there is a single point. Without this check the loop would age it
  // a second time and touch slots not yet in use.
  if (head != 0) {
    for (uint32_t i = head; i < n; ++i) age(i);
  }
}

// Points older than the head by whole intervals, up to the current
// position. Only the last n of a long batch can stay in the ring: the
// earlier ones only move the indices.
void InsertPoints(const Trail& trail, float dt, float fade, float base, uint32_t colour) {
  const float l = trail.fields.TrailInterval;
  const uint32_t head = trail.Head();
  const float h = trail.Age(head);
  // The head's age is the time since the last point was laid. Written as negated comparisons, the
  // test also turns away NaN, and it keeps a zero interval out of the division below.
  if (!(h > l) || !(l > 0.0f)) return;
  const float ratio = std::floor(h / l);
  // The number of points to lay: a head aged 0.25 with an interval of 0.1 gives 2, with ages 0.15
  // and 0.05. The cap keeps the conversion to 64 bits in range.
  const uint64_t k = ratio >= 1e18f ? uint64_t{1000000000000000000u} : static_cast<uint64_t>(ratio);
  const uint32_t n = trail.n();
  const S_VECTOR4 p = trail.Current();
  const S_VECTOR4 hd = trail.PointPosition(head);
  uint8_t* velocityAt = trail.bytes + trail.at.velocity;
  uint8_t* accelerationAt = trail.bytes + trail.at.acceleration;
  S_VECTOR4 v = LoadVector4(velocityAt);
  const S_VECTOR4 a = LoadVector4(accelerationAt);
  const float o = 1.0f / h;
  const bool onePoint = head == trail.Tail();
  const bool smooth = (trail.fields.TrailFlags & kTrailSmooth) != 0 && !trail.oriented && !onePoint;
  S_VECTOR4 curveI{}, curveH{};
  const S_VECTOR4 span = Sub4(p, hd);
  if (onePoint) {
    // A lone point has no earlier direction to continue, so the batch lies on the straight line
    // from it to the current position, at the average velocity.
    v = Scale4(span, o);
    StoreVector4(velocityAt, v);
    StoreVector4(accelerationAt, S_VECTOR4{});
  } else {
    // The batch lies on hd + v s + curveI s² + curveH s³, with s the time since the head was laid.
    // Here dv is the stored velocity less the average one, span / h. Whatever f becomes, the terms
    // at s = h sum to v h - dv h = span, so the curve meets the current position.
    const S_VECTOR4 dv = Sub4(v, Scale4(span, o));
    const float back = dt - h;
    const float half = (h - dt) / 2.0f;
    // h - dt is the head's age before this step. What is left in e is the distance from where the
    // stored velocity and acceleration would have led by then to where the particle is now.
    const S_VECTOR4 e{span.x + back * (v.x + a.x * half), span.y + back * (v.y + a.y * half),
                      span.z + back * (v.z + a.z * half), 0.0f};
    const float bigE = o * o * (e.x * e.x + e.y * e.y + e.z * e.z);
    const float dvSquare = dv.x * dv.x + dv.y * dv.y + dv.z * dv.z;
    // Near 0 the curve is a parabola that ends at velocity v - 2 dv; at 1 / h² it is a cubic that
    // ends at the average velocity. A larger TrailTension moves it toward the second. The small
    // constant keeps the divisor above zero when both other terms vanish.
    const float f = (1.0f - bigE / (bigE + trail.fields.TrailTension * dvSquare + kSmallSquare)) * (o * o);
    curveH = Scale4(dv, f);
    curveI = Sub4(Scale4(dv, -o), Scale4(curveH, h));
  }
  // The skipped points: indices only (the ring fills in n moves, then
  // head and tail turn together).
  const uint64_t skipped = k > n ? k - n : 0;
  // Once the ring is full, n further moves bring head and tail back to the same slots, so whole
  // turns are dropped. With n = 8 and k = 30, 22 points are skipped but 8 + 14 % 8 = 14 moves
  // suffice. This bounds the loop however large k is.
  const uint64_t moves = skipped > n ? n + (skipped - n) % n : skipped;
  for (uint64_t i = 0; i < moves; ++i) trail.Push();
  for (uint64_t j = skipped + 1; j <= k; ++j) {
    const float s = static_cast<float>(j) * l;
    const float age = h - s;
    const uint32_t at = trail.Push();
    const bool last = j == k;
    if (onePoint) {
      trail.SetPosition(at, Sub4(p, Scale4(v, age)));
    } else if (!smooth || last) {
      // Reached by the batch's last point, or by each point when not smoothing. When smoothing,
      // the earlier points get an age here but no position; Smooth places them at the end of
      // StepTrail, so its condition there has to go with this one.
      const S_VECTOR4 c = Add4(Add4(Add4(hd, Scale4(v, s)), Scale4(curveI, s * s)), Scale4(curveH, s * s * s));
      trail.SetPosition(at, c);
    }
    trail.SetAge(at, age);
    trail.SetStrength(at, base / (age * trail.fields.TrailDecay + 1.0f), colour, fade);
    trail.Key(at) = onePoint || !last ? 0 : 1;
  }
  if (!onePoint) {
    const float bigJ = static_cast<float>(k) * l;
    // The curve's slope at the last point laid, so the next batch sets out in the direction in
    // which this one arrived.
    StoreVector4(velocityAt, Add4(Add4(v, Scale4(curveI, 2.0f * bigJ)), Scale4(curveH, 3.0f * bigJ * bigJ)));
    StoreVector4(accelerationAt, Add4(Scale4(curveI, 2.0f), Scale4(curveH, 3.0f * bigJ)));
  }
  // The tail may be a former in-between point whose older neighbours were dropped. It has to be a
  // key, since the spline in Smooth needs an end there.
  trail.Key(trail.Tail()) = 1;
}

// The tail no older than (n - 1) intervals: moved toward its newer
// neighbour by age.
void TrimTail(const Trail& trail) {
  const uint32_t tail = trail.Tail();
  if (tail == trail.Head()) return;
  // The span that n points cover: 5 points at an interval of 0.1 give 0.4. A tail aged 0.45 beside
  // a neighbour aged 0.35 is then moved halfway between the two.
  const float most = static_cast<float>(trail.n() - 1) * trail.fields.TrailInterval;
  const float tailAge = trail.Age(tail);
  if (!(tailAge > most)) return;
  const uint32_t newer = trail.Newer(tail);
  const float newerAge = trail.Age(newer);
  S_VECTOR4 at = trail.PointPosition(newer);
  // Inside this branch the limit lies between the two ages, so the divisor is positive and t stays
  // between 0 and 1. When the neighbour has reached the limit itself, the tail is put on top of
  // it.
  if (newerAge < most) {
    const float t = (most - newerAge) / (tailAge - newerAge);
    at = Add4(at, Scale4(Sub4(trail.PointPosition(tail), at), t));
  }
  trail.SetPosition(tail, at);
  trail.SetAge(tail, most);
}

// A natural cubic spline with unit spacing through the key points, four
// components; every point between keys placed on it by its age. The work
// arrays live on the stack (a ring holds at most 256 points).
void Smooth(const Trail& trail) {
  std::array<uint32_t, kTrailMaxPoints> order;
  std::array<uint32_t, kTrailMaxPoints> keys;
  size_t m = 0;
  bool loose = false;
  // order lists ring slots from the newest point to the oldest, and keys holds places within
  // order, not ring slots.
  const uint32_t count = std::min(trail.Count(), kTrailMaxPoints);
  for (uint32_t i = 0, at = trail.Head(); i < count; ++i, at = trail.Older(at)) {
    if (trail.Key(at) != 0) keys[m++] = i;
    else loose = true;
    order[i] = at;
  }
  // One key gives no segment to evaluate, and a ring made up of keys has nothing to place.
  if (m < 2 || !loose) return;
  std::array<S_VECTOR4, kTrailMaxPoints> k, c, b, d;
  std::array<float, kTrailMaxPoints> diag, rhs;
  // The w component is the width, so the width is smoothed along with the place.
  for (size_t i = 0; i < m; ++i) k[i] = trail.PointPosition(order[keys[i]]);
  c[0] = c[m - 1] = S_VECTOR4{};
  for (int comp = 0; comp < 4; ++comp) {
    // Forward elimination of c_(i-1) + 4 c_i + c_(i+1) = r_i with
    // c_0 = c_(m-1) = 0, then back substitution.
    for (size_t i = 1; i + 1 < m; ++i) {
      // The right side is three times the second difference of the neighbouring keys, so keys in a
      // straight, evenly spaced row give zero and the curve stays straight.
      diag[i] = 4.0f;
      rhs[i] = 3.0f * ((&k[i + 1].x)[comp] - 2.0f * (&k[i].x)[comp] + (&k[i - 1].x)[comp]);
    }
    // The diagonal runs 4, 3.75, 3.733 and so on. It stays well above zero, so neither division by
    // it needs a check.
    for (size_t i = 2; i + 1 < m; ++i) {
      const float w = 1.0f / diag[i - 1];
      diag[i] -= w;
      rhs[i] -= w * rhs[i - 1];
    }
    // Runs from m - 2 down to 1, and not at all with two keys. The end coefficient is known to be
    // zero, so its term is left out.
    for (size_t i = m - 1; i-- > 1;) {
      (&c[i].x)[comp] = (rhs[i] - (i + 2 < m ? (&c[i + 1].x)[comp] : 0.0f)) / diag[i];
    }
  }
  for (size_t i = 0; i + 1 < m; ++i) {
    d[i] = Scale4(Sub4(c[i + 1], c[i]), 1.0f / 3.0f);
    // Chosen so that b + c + d equals the step to the next key: at x = 1 a segment ends exactly
    // where the following one begins.
    b[i] = Sub4(Sub4(Sub4(k[i + 1], k[i]), c[i]), d[i]);
  }
  auto place = [&](uint32_t at, float o) {
    float whole = std::isfinite(o) ? std::trunc(o) : 0.0f;
    // The whole part of o picks the segment and the rest is the place within it. The last key has
    // no segment of its own: with three keys, o = 2 becomes segment 1 at x = 1.
    whole = std::clamp(whole, 0.0f, static_cast<float>(m - 2));
    const size_t s = static_cast<size_t>(whole);
    const float x = o - whole;
    S_VECTOR4 out;
    for (int comp = 0; comp < 4; ++comp) {
      const float dd = (&d[s].x)[comp], cc = (&c[s].x)[comp], bb = (&b[s].x)[comp];
      (&out.x)[comp] = ((dd * x + cc) * x + bb) * x + (&k[s].x)[comp];
    }
    trail.SetPosition(at, out);
  };
  const float secondAge = trail.Age(order[keys[1]]);
  for (size_t p = keys[0]; p < keys[1]; ++p) {
    place(order[p], secondAge != 0.0f ? trail.Age(order[p]) / secondAge : 0.0f);
  }
  // These loops start behind one key and stop before the next, so the keys themselves stay put.
  // Between keys aged 0.2 and 0.6, a point aged 0.3 in segment 1 is placed at 1.25.
  for (size_t i = 1; i + 1 < m; ++i) {
    const float from = trail.Age(order[keys[i]]);
    const float span = trail.Age(order[keys[i + 1]]) - from;
    for (size_t p = keys[i] + 1; p < keys[i + 1]; ++p) {
      place(order[p], static_cast<float>(i) + (span != 0.0f ? (trail.Age(order[p]) - from) / span : 0.0f));
    }
  }
}

}  // namespace

// The order matters. Ageing comes first because InsertPoints reads the time since the last point
// from the head's age, trimming needs the new points in the ring, and smoothing needs the final
// tail.
void StepTrail(ParticleGroup* group, Particle* particle, float dt) {
  const Trail trail(group, particle);
  const ParticleSet* set = SetOf(group);
  // A group without a set gets the full factor of 1.
  const float fade = (trail.fields.TrailFlags & kTrailFade) != 0 && set != nullptr ? set->FadeFactor : 1.0f;
  const float base = LoadFieldFloat(trail.bytes + trail.at.strength);
  const uint32_t colour = LoadFieldWord(trail.bytes + trail.at.colour);
  // The first step lays point 0 at the current position. It takes the whole step as its age, and
  // AgePoints is passed over so that this time is not added twice.
  if (trail.Empty()) {
    trail.SetPosition(0, trail.Current());
    trail.SetAge(0, dt);
    trail.SetStrength(0, base / (dt * trail.fields.TrailDecay + 1.0f), colour, fade);
  } else {
    AgePoints(trail, dt, fade);
  }
  InsertPoints(trail, dt, fade, base, colour);
  TrimTail(trail);
  const uint32_t head = trail.Head(), tail = trail.Tail();
  // Measured from slot 0 to the highest slot in use, since the points are stored in place: head 2
  // and tail 5 need 6 slots, though the trail has 4 points. A run that wraps needs the whole ring.
  const uint32_t points = tail >= head ? tail + 1 : trail.n();
  StoreFieldWord(trail.bytes + kCommandSize, kTrailCommandBaseBytes + 32 * points);
  if ((trail.fields.TrailFlags & kTrailSmooth) != 0 && !trail.oriented) Smooth(trail);
}

// ------------------------------------------------- the kind operations ---

void UpdateTrailParticle(ParticleGroup* group, Particle* particle, float dt) {
  const TrailLayout& at = TrailLayoutOf(group->Kind);
  // Byte 3 of the colour word is its alpha, the top byte that WithAlpha writes. On false the
  // particle has been killed, so nothing below may touch it.
  if (!RunCommonParticleSteps(group, particle, dt, at.frameState, at.colour + 3)) return;
  uint8_t* bytes = Bytes(particle);
  if (const auto* table = ResolveLink<const UvFrameTable>(&group->Appearance); table != nullptr) {
    UvRow(table).Update(table, bytes + at.frameState);
  }
  const uint8_t* groupBytes = reinterpret_cast<const uint8_t*>(group);
  if (const auto* table = ResolveLink<const UvFrameTable>(groupBytes + kTrailGroupFields + 16); table != nullptr) {
    const float frame = UvRow(table).FrameAt(table, static_cast<float>(bytes[at.currentFrame]), bytes[at.lastFrame],
                                             LoadFieldFloat(bytes + at.frameState + 12),
                                             LoadFieldFloat(bytes + at.frameState + 8));
    // The frame is kept in one byte, so it is held to 0..255 before the cast, and NaN becomes 0.
    bytes[at.currentFrame] = frame >= 255.0f ? 255 : frame > 0.0f ? static_cast<uint8_t>(frame) : 0;
  }
  // Runs after the motion, so new points lead to the position reached in this step. The region
  // test follows last because it may kill the particle.
  StepTrail(group, particle, dt);
  if (auto* region = ResolveLink<RegionTest>(&group->Region); region != nullptr) RunRegionTest(group, particle, region);
}

namespace {

void* DrawFunctionOf(uint32_t kind) {
  // Kinds other than the line and oriented ones fall to the facing ribbon.
  const DrawCallback function =
      kind == kTrailLineKind ? DrawLineTrail : kind == kTrailOrientedKind ? DrawOrientedTrail : DrawFacingTrail;
  return reinterpret_cast<void*>(function);
}

}  // namespace

void BeginTrailGroup(ParticleGroup* group) {
  kCommonParticleGroupOps.Begin(group);
  // The argument word is the group's own address, which GroupOfCommand reads back when drawing, so
  // it has to be written for the group where it now lies.
  WriteTemplateCallbackWords(group, DrawFunctionOf(group->Kind), group);
}

bool InitTrailGroup(ParticleGroup* group, IMemoryAllocator* allocator) {
  return InitCallbackGroup(group, allocator, DrawFunctionOf(group->Kind), group);
}

void ClearTrailRuntime(ParticleGroup* group) {
  kCommonParticleGroupOps.ClearRuntime(group);
  WriteTemplateCallbackWords(group, DrawFunctionOf(group->Kind), group);
}

uint32_t TrailVerticesPerParticle(ParticleGroup* group) {
  const TrailGroupFields fields = TrailFieldsOf(group);
  const uint32_t n = fields.TrailPointCount;
  if (group->Kind == kTrailLineKind) return n + 1;
  // The current position adds one place to the ring's n, and a ribbon has two vertices at each.
  // For 8 points that is 18, or 22 with the head quad's four; a line takes 9.
  return 2 * n + 2 + ((fields.TrailFlags & kTrailHeadQuad) != 0 ? 4 : 0);
}

uint8_t* TrailColourBytes(ParticleGroup* group, uint8_t* record) { return record + TrailLayoutOf(group->Kind).colour; }

void* SetTrailDrawCallback(ParticleGroup* group, void* block) {
  return WriteBlockCallbackWords(block, DrawFunctionOf(group->Kind), group);
}

// ---------------------------------------------------- cull and collect ---

void CullAndCollectTrails(ParticleGroup* group, IEffectEngine* collector, CEffectCamera* camera) {
  const S_MATRIX44& vp = camera->depthViewProjection;
  const S_MATRIX44& dp = camera->depthProjection;
  const float nearest =
      camera->params.farPlane != 0.0f ? camera->params.nearPlane / camera->params.farPlane * kLifeMargin : 0.0f;
  ForEachParticle(group, [&](Particle* particle) {
    const Trail trail(group, particle);
    const S_VECTOR4 current = LoadVector4(trail.bytes + trail.at.position);
    const S_VECTOR4 oldest = trail.PointPosition(trail.Tail());
    const S_VECTOR4 centre{(current.x + oldest.x) / 2.0f, (current.y + oldest.y) / 2.0f, (current.z + oldest.z) / 2.0f,
                           1.0f};
    // Serves as a diameter around the middle of the trail's two ends, and is halved in the extents
    // below: ends 6 apart with width 1 give 7, hence a radius of 3.5.
    const float r = Length3(Sub4(oldest, current)) + trail.Width();
    S_VECTOR4 c;
    Vec4Transform(&c, &vp, &centre);
    const float hx = r * dp.m[0][0] * 0.5f;
    const float hy = r * dp.m[1][1] * 0.5f;
    const float hz = r * std::fabs(-dp.m[2][2] - dp.m[2][3]) * 0.5f;
    // The absolute value serves both as the bound of the clip test and as the depth registered.
    const float w = std::fabs(c.w);
    const bool visible =
        -w < c.z + hz && c.z - hz < w && -w < c.x + hx && c.x - hx < w && -w < c.y + hy && c.y - hy < w;
    if (visible) {
      // The command is registered where it lies inside the particle. Drawing finds the particle by
      // stepping back from this address, so a copy of the command would not do.
      collector->Register(trail.bytes + kParticleCommand, std::max(std::min(w, kTrailMaxDepth), nearest));
    } else if ((group->KillFlags & kKillOffScreen) != 0) {
      ParticleGroup::Kill(group, particle);
    }
  });
}

// ------------------------------------------------------------- drawing ---

namespace {

// The particle and group behind a trail's callback command.
Particle* ParticleOfCommand(void* command) {
  // Valid only for a command that lies inside a particle.
  return reinterpret_cast<Particle*>(static_cast<uint8_t*>(command) - kParticleCommand);
}
ParticleGroup* GroupOfCommand(const void* command) {
  return static_cast<ParticleGroup*>(static_cast<const CallbackDrawCommand*>(command)->Argument);
}

// Texture coordinates along the trail by a point's age.
struct TrailTexture {
  float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  float span = 0.0f;  // (n - 1) intervals
  bool alongV = false;
  bool reversed = false;

  TrailTexture(const ParticleGroup* group, const Trail& trail) {
    const uint8_t* groupBytes = reinterpret_cast<const uint8_t*>(group);
    if (const auto* table = ResolveLink<const UvFrameTable>(groupBytes + kTrailGroupFields + 16); table != nullptr) {
      UvRow(table).FrameRect(table, reinterpret_cast<uint8_t*>(rect), trail.bytes[trail.at.currentFrame],
                             LoadFieldFloat(trail.bytes + trail.at.frameState + 12));
    }
    span = static_cast<float>(trail.n() - 1) * trail.fields.TrailInterval;
    alongV = (trail.fields.TrailFlags & kTrailAlongV) != 0;
    reversed = (trail.fields.TrailFlags & kTrailReversed) != 0;
  }
  // (u, v) at `age` on edge 0 or 1 across the trail.
  void At(float age, int edge, float* u, float* v) const {
    // 0 at the particle and 1 at the greatest age the ring covers: with 5 points at an interval of
    // 0.1, age 0.1 gives 0.25, or 0.75 when reversed. A ring of one point has no span and uses 0.
    float t = span > 0.0f ? age / span : 0.0f;
    if (reversed) t = 1.0f - t;
    const int a0 = alongV ? 1 : 0, a1 = alongV ? 3 : 2;
    const int c0 = alongV ? 0 : 1, c1 = alongV ? 2 : 3;
    const float along = rect[a0] + (rect[a1] - rect[a0]) * t;
    const float across = edge == 0 ? rect[c0] : rect[c1];
    *u = alongV ? across : along;
    *v = alongV ? along : across;
  }
};

S_VECTOR4 Transformed(const S_MATRIX44* m, const S_VECTOR4& v) {
  if (m == nullptr) return v;
  S_VECTOR4 out;
  Vec4Transform(&out, m, &v);
  return out;
}

// The head quad: kind 4 a camera-facing quad at the current position,
// kind 6 an oriented quad on the particle's axes moved half its width
// along the first. False when it could not be drawn.
bool DrawHeadQuad(EffectRenderContext* context, const CallbackDraw& draw, ParticleGroup* group, const Trail& trail) {
  const ParticleDrawCommand* own = draw.head();
  // The facing ribbon reaches one width to either side of its centre, so the quad's edge is twice
  // the width.
  const float size = 2.0f * trail.Width();
  const uint32_t colour = draw.ScaledColour(LoadFieldWord(trail.bytes + trail.at.colour));
  float rect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  if (const auto* table = ResolveLink<const UvFrameTable>(&group->Appearance); table != nullptr) {
    const float frame = LoadFieldFloat(trail.bytes + trail.at.frameState + 4);
    // The bound is the largest float below 2^32, so the cast cannot overflow; NaN and negative
    // frames give 0.
    const uint32_t index = frame > 0.0f && frame < 4294967040.0f ? static_cast<uint32_t>(frame) : 0;
    UvRow(table).FrameRect(table, reinterpret_cast<uint8_t*>(rect), index,
                           LoadFieldFloat(trail.bytes + trail.at.frameState + 12));
  }
  // Sized for the oriented command and used for both forms. It starts zeroed, so fields not set
  // below are zero.
  alignas(16) uint8_t storage[kOrientedCommandBytes] = {};
  auto* quad = reinterpret_cast<ParticleDrawCommand*>(storage);
  quad->DrawFlags = static_cast<uint8_t>(own->DrawFlags & kDrawFlagAlphaTest);
  quad->BlendMode = own->BlendMode;
  quad->ShadingKind = own->ShadingKind;
  quad->TextureWord = own->TextureWord;
  quad->SecondAlpha = own->SecondAlpha;
  quad->Colour = colour;
  quad->Width = size;
  quad->Height = size;
  std::memcpy(quad->TexRect, rect, sizeof(rect));
  S_VECTOR4 position = LoadVector4(trail.bytes + trail.at.position);
  // The w of 1 lets the transform's translation act on the position.
  position.w = 1.0f;
  if (!trail.oriented) {
    quad->Code = 0;
    const S_VECTOR4 moved = Transformed(draw.transform(), position);
    std::memcpy(quad->Position, &moved, sizeof(moved));
    return BuildDrawCommand(context, storage);
  }
  quad->Code = 2;
  S_MATRIX44 m = kEffectIdentity;
  const S_VECTOR4 axis = trail.FirstAxis();
  for (uint32_t r = 0; r < 3; ++r) SetMatrixRow(&m, r, LoadVector4(trail.bytes + kOrientedAxes + 16 * r));
  // The rows are the particle's three axes and then the place, so the command's transform comes as
  // the right factor below and applies after them.
  SetMatrixRow(&m, 3, Add4(position, Scale4(S_VECTOR4{axis.x, axis.y, axis.z, 0.0f}, size * 0.5f)));
  if (draw.transform() != nullptr) {
    S_MATRIX44 moved;
    MatrixProduct(&moved, &m, draw.transform());
    m = moved;
  }
  std::memcpy(storage + kDrawCommandMatrix, &m, sizeof(m));
  return BuildDrawCommand(context, storage);
}

// The camera's position (and right axis) in the command's own space.
void CameraInCommandSpace(const EffectRenderContext* context, const S_MATRIX44* transform, S_VECTOR4* eye,
                          S_VECTOR4* right) {
  *eye = MatrixRow(context->BillboardMatrix, 3);
  *right = MatrixRow(context->BillboardMatrix, 0);
  // Without a transform, or with one that has no inverse, the eye and right axis stay as the
  // context gives them.
  if (transform == nullptr) return;
  S_MATRIX44 inverse;
  if (MatrixInverseAffine(transform, &inverse) == nullptr) return;
  const S_VECTOR4 at{eye->x, eye->y, eye->z, 1.0f};
  Vec4Transform(eye, &inverse, &at);
  *right = Turn(*right, inverse);
}

// A side vector from the camera's view of a step: (eye - to) x (to - from),
// normalised when longer than the limit.
bool SideOf(const S_VECTOR4& eye, const S_VECTOR4& from, const S_VECTOR4& to, float limit, S_VECTOR4* side) {
  const S_VECTOR4 s = Cross3(Sub4(eye, to), Sub4(to, from));
  // The squared length is small when the step is short or runs along the line of sight. The
  // direction would then be unreliable, so false is returned and side is left unwritten.
  if (!(Dot3(s, s) > limit)) return false;
  *side = Normalised3(s);
  side->w = 0.0f;
  return true;
}

bool DrawRibbon(void* command, EffectRenderContext* context, const S_MATRIX44* transform) {
  ParticleGroup* group = GroupOfCommand(command);
  if (group == nullptr) return true;
  const Trail trail(group, ParticleOfCommand(command));
  CallbackDraw draw(context, command, transform);
  // The quad is built before the strip's vertices are reserved, so the two do not mix. If it
  // fails, the ribbon is not drawn either.
  if ((trail.fields.TrailFlags & kTrailHeadQuad) != 0 && !DrawHeadQuad(context, draw, group, trail)) return true;
  if (trail.Head() == trail.Tail()) return true;
  const uint32_t points = trail.Count();
  // Two vertices for each point and two for the current position, which leads the strip: 5 points
  // need 12.
  if (!ReserveStripVertices(context, 2 * points + 2)) return true;
  const uint32_t particleColour = LoadFieldWord(trail.bytes + trail.at.colour);
  draw.TakeCommandFields(particleColour);
  const TrailTexture texture(group, trail);
  const S_VECTOR4 current = trail.Current();
  float u0, v0, u1, v1;
  // Edge 0 comes first in each pair. The strip relies on this order, as swapped vertices would
  // cross the ribbon over itself.
  auto pair = [&](const S_VECTOR4& a, const S_VECTOR4& b, uint32_t colour, float age) {
    texture.At(age, 0, &u0, &v0);
    texture.At(age, 1, &u1, &v1);
    draw.WriteVertex(a.x, a.y, a.z, colour, u0, v0);
    draw.WriteVertex(b.x, b.y, b.z, colour, u1, v1);
  };
  if (trail.oriented) {
    const S_VECTOR4 axis = trail.FirstAxis();
    const float w = trail.Width();
    pair(current, {current.x + axis.x * w, current.y + axis.y * w, current.z + axis.z * w, 1.0f}, particleColour, 0.0f);
    for (uint32_t i = 0, at = trail.Head(); i < points; ++i, at = trail.Older(at)) {
      pair(trail.PointPosition(at), trail.SecondPosition(at), trail.Colour(at), trail.Age(at));
    }
  } else {
    S_VECTOR4 eye, right;
    CameraInCommandSpace(context, transform, &eye, &right);
    const float w = trail.Width();
    // The first side: from the current position to the first point far
    // enough from it, else the camera's right.
    S_VECTOR4 side = right;
    S_VECTOR4 s{};
    for (uint32_t i = 0, at = trail.Head(); i < points; ++i, at = trail.Older(at)) {
      s = Cross3(Sub4(eye, current), Sub4(trail.PointPosition(at), current));
      if (Dot3(s, s) > (w / 2.0f) * (w / 2.0f)) break;
    }
    // If no point passed the test above, s holds the cross product of the last one tried, which
    // still gives a side unless it is almost zero.
    if (Dot3(s, s) > w * w * kSmallSquare) {
      side = Normalised3(s);
      side.w = 0.0f;
    }
    pair(Add4(current, Scale4(side, w)), Sub4(current, Scale4(side, w)), particleColour, 0.0f);
    for (uint32_t i = 0, at = trail.Head(); i < points; ++i, at = trail.Older(at)) {
      const S_VECTOR4 point = trail.PointPosition(at);
      S_VECTOR4 next_side;
      // The last point has no older neighbour and keeps the side before it, as does a point whose
      // step gives no clear direction. The limit grows with the square of the point's width.
      if (i + 1 < points && SideOf(eye, point, trail.PointPosition(trail.Older(at)), point.w * point.w * kSmallSquare,
                                   &next_side)) {
        // Where the trail turns back in the camera's view the cross product changes sign. Flipping
        // it keeps each edge on its own side, so the ribbon does not twist.
        side = Dot3(next_side, side) < 0.0f ? Scale4(next_side, -1.0f) : next_side;
      }
      pair(Add4(point, Scale4(side, point.w)), Sub4(point, Scale4(side, point.w)), trail.Colour(at), trail.Age(at));
    }
  }
  draw.Finish();
  return true;
}

}  // namespace

bool DrawFacingTrail(void* command, EffectRenderContext* context, const S_MATRIX44* transform) {
  return DrawRibbon(command, context, transform);
}

bool DrawOrientedTrail(void* command, EffectRenderContext* context, const S_MATRIX44* transform) {
  return DrawRibbon(command, context, transform);
}

// A line trail packs tag 0: its frame command carries no texture context.
bool DrawLineTrail(void* command, EffectRenderContext* context, const S_MATRIX44* transform) {
  ParticleGroup* group = GroupOfCommand(command);
  if (group == nullptr) return true;
  const Trail trail(group, ParticleOfCommand(command));
  // One laid point is enough here, unlike for a ribbon, because the current position supplies the
  // line's other end.
  if (trail.Empty()) return true;
  CallbackDraw draw(context, command, transform);
  context->TagFromItem = 0;
  context->CmdTag = nullptr;
  const uint32_t points = trail.Count();
  if (ReserveLineVertices(context, points + 1)) {
    const uint32_t particleColour = LoadFieldWord(trail.bytes + trail.at.colour);
    draw.TakeCommandFields(particleColour);
    const TrailTexture texture(group, trail);
    float u, v;
    const S_VECTOR4 current = trail.Current();
    texture.At(0.0f, 0, &u, &v);
    draw.WriteVertex(current.x, current.y, current.z, particleColour, u, v);
    for (uint32_t i = 0, at = trail.Head(); i < points; ++i, at = trail.Older(at)) {
      const S_VECTOR4 point = trail.PointPosition(at);
      texture.At(trail.Age(at), 0, &u, &v);
      draw.WriteVertex(point.x, point.y, point.z, trail.Colour(at), u, v);
    }
    draw.Finish();
  }
  // Puts the item's tag back for what is drawn next. It lies outside the block so that it also
  // runs when the vertices could not be reserved; do not return between the change and this line.
  context->CmdTag = context->ItemTag;
  context->TagFromItem = 1;
  return true;
}

}  // namespace hxgl
