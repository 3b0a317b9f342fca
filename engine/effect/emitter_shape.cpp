/*
 * Draws random points from, measures, tests and wraps points around the emitter regions. Templates
 * on the kind are instantiated into one table row per kind, and a node reaches its row through its
 * binding or, unbound, through its kind. Binding also runs Prepare, which fills the parameter
 * slots behind the authored ones with cosines, tangents and differences of radius powers. Random
 * points, measures and Contains read those slots, so Prepare has to run again after an authored
 * value changes. Random points leave through the placement matrix, while Contains and Wrap stay in
 * the local frame.
 */
#include "engine/effect/emitter_shape.h"

// Sections: 1. parameters by kind; 2. random points; 3. measures; 4. the
// azimuth test and Contains; 5. Wrap; 6. Prepare and the resources of
// AttachedPoint; 7. the table.

#include <cmath>
#include <cstring>

#include "engine/core/math/fast_trig.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/memory/resource.h"
#include "engine/effect/effect_random.h"

namespace hxgl {

namespace {

// --- 1. Parameters by kind ---

constexpr int32_t kShapeDimension[EMITTER_SHAPE_KIND_COUNT] = {3, 3, 3, 2, 2, 2, 2, 2, 1, 1, 0, 0};
constexpr int32_t kShapeParamCount[EMITTER_SHAPE_KIND_COUNT] = {11, 3, 8, 7, 7, 2, 4, 7, 3, 1, 0, 0};
// Slots from the authored count up to the parameter count are the ones ShapePrepare writes: a
// sphere sector has 11 - 6 = 5 of them, kP6 to kP10.
constexpr int32_t kShapeAuthoredCount[EMITTER_SHAPE_KIND_COUNT] = {6, 3, 5, 5, 4, 2, 4, 5, 3, 1, 0, 0};

// Parameter indices (byte offset - 80) / 4.
enum : int {
  kP0 = 0, kP1, kP2, kP3, kP4, kP5, kP6, kP7, kP8, kP9, kP10,
};

S_MATRIX44 Placement(const EmitterShape* s) {
  S_MATRIX44 m;
  std::memcpy(&m, s->placement, sizeof m);
  return m;
}

void Place(const EmitterShape* s, float x, float y, float z, S_VECTOR4* out) {
  const S_MATRIX44 m = Placement(s);
  // With w at 1 the translation row takes effect.
  const S_VECTOR4 local = {x, y, z, 1.0f};
  Vec4Transform(out, &m, &local);
}

// Points are row vectors, so the length of row i is the factor by which the placement stretches
// local axis i.
float RowLength(const EmitterShape* s, int row) {
  const float* r = s->placement + 4 * row;
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

// row 2 . (row 0 x row 1) of the placement's upper 3x3.
float Determinant(const EmitterShape* s) {
  // The result is signed: a mirroring placement makes it negative, which is why the volumes in
  // ShapeMeasure take the absolute value.
  const float* a = s->placement;
  const float* b = s->placement + 4;
  const float* c = s->placement + 8;
  const float cx = a[1] * b[2] - a[2] * b[1];
  const float cy = a[2] * b[0] - a[0] * b[2];
  const float cz = a[0] * b[1] - a[1] * b[0];
  return c[0] * cx + c[1] * cy + c[2] * cz;
}

// --- 2. Random points ---

float Azimuth(const float* p, int start) { return p[start] + EffectRandom01() * (p[start + 1] - p[start]); }

void RandomLocal(int32_t kind, const EmitterShape* s, float* x, float* y, float* z) {
  const float* p = s->params;
  float sinPhi;
  float cosPhi;
  switch (kind) {
    case EMITTER_SHAPE_SPHERE_SECTOR: {
      // Each draw is a statement of its own, which fixes the order in which the shared generator
      // is consumed; reordering them changes every later point.
      SinCos(Azimuth(p, kP2), &sinPhi, &cosPhi);
      // Equal steps of the cosine cut equal areas from a sphere, so drawing cos theta rather than
      // theta keeps points from crowding at the poles.
      const float c = p[kP7] + EffectRandom01() * (p[kP8] - p[kP7]);
      const float sn = std::sqrt(1.0f - c * c);
      // Volume grows with the cube of the radius, so the cube is what is drawn evenly. For radii 1
      // and 2, k is 0.125; a draw of 0.5 gives 0.5625, whose cube root times 2 is about 1.65, and
      // 1.65 cubed is 4.5, halfway from 1 to 8. The outer radius must not be 0, as it is the
      // divisor.
      const float q = p[kP0] / p[kP1];
      const float k = q * q * q;
      const float r = p[kP1] * CubeRoot(k + EffectRandom01() * (1.0f - k));
      *x = r * sn * sinPhi;
      *y = r * c;
      *z = r * sn * cosPhi;
      return;
    }
    // The parameters are full edge lengths around the local origin: an edge of 8 and a draw of
    // 0.25 give -2.
    case EMITTER_SHAPE_BOX:
      *x = (EffectRandom01() - 0.5f) * p[kP0];
      *y = (EffectRandom01() - 0.5f) * p[kP1];
      *z = (EffectRandom01() - 0.5f) * p[kP2];
      return;
    case EMITTER_SHAPE_CYLINDER_SECTOR: {
      SinCos(Azimuth(p, kP2), &sinPhi, &cosPhi);
      *y = (EffectRandom01() - 0.5f) * p[kP4];
      // Area grows with the square of the radius, and kP5 holds the difference of the squares.
      // Radii 3 and 5 give 16, so a draw of 0.5 yields sqrt(9 + 8), about 4.12, not the middle
      // radius 4.
      const float r = std::sqrt(p[kP0] * p[kP0] + EffectRandom01() * p[kP5]);
      *x = r * sinPhi;
      *z = r * cosPhi;
      return;
    }
    case EMITTER_SHAPE_SPHERE_SURFACE_SECTOR: {
      SinCos(Azimuth(p, kP1), &sinPhi, &cosPhi);
      const float c = p[kP5] + EffectRandom01() * (p[kP6] - p[kP5]);
      const float sn = std::sqrt(1.0f - c * c);
      *x = p[kP0] * (sn * sinPhi);
      *y = p[kP0] * c;
      *z = p[kP0] * (sn * cosPhi);
      return;
    }
    case EMITTER_SHAPE_DISC_SECTOR: {
      SinCos(Azimuth(p, kP2), &sinPhi, &cosPhi);
      const float r = std::sqrt(p[kP0] * p[kP0] + EffectRandom01() * p[kP4]);
      *x = r * sinPhi;
      *y = 0.0f;
      *z = r * cosPhi;
      return;
    }
    case EMITTER_SHAPE_RECTANGLE:
      *x = (EffectRandom01() - 0.5f) * p[kP0];
      *y = 0.0f;
      *z = (EffectRandom01() - 0.5f) * p[kP1];
      return;
    case EMITTER_SHAPE_CYLINDER_SURFACE:
      SinCos(Azimuth(p, kP1), &sinPhi, &cosPhi);
      *y = (EffectRandom01() - 0.5f) * p[kP3];
      *x = p[kP0] * sinPhi;
      *z = p[kP0] * cosPhi;
      return;
    case EMITTER_SHAPE_CONE_BAND: {
      SinCos(Azimuth(p, kP2), &sinPhi, &cosPhi);
      // Here r runs along the slant from the apex, not out from the axis. The band widens in step
      // with r, so the square is drawn evenly, as on a disc.
      const float r = std::sqrt(p[kP0] * p[kP0] + EffectRandom01() * p[kP5]);
      const float cosTheta = p[kP6];
      // The positive root is right because a polar angle in [0, pi] has no negative sine.
      const float sinTheta = std::sqrt(1.0f - cosTheta * cosTheta);
      *x = r * sinTheta * sinPhi;
      *y = r * cosTheta;
      *z = r * sinTheta * cosPhi;
      return;
    }
    case EMITTER_SHAPE_ARC:
      SinCos(Azimuth(p, kP1), &sinPhi, &cosPhi);
      *x = p[kP0] * sinPhi;
      *y = 0.0f;
      *z = p[kP0] * cosPhi;
      return;
    case EMITTER_SHAPE_LINE:
      *x = 0.0f;
      *y = (EffectRandom01() - 0.5f) * p[kP0];
      *z = 0.0f;
      return;
    default: return;
  }
}

template <int32_t kKind>
void ShapeRandomPoint(const EmitterShape* s, S_VECTOR4* out) {
  if constexpr (kKind == EMITTER_SHAPE_POINT || kKind == EMITTER_SHAPE_ATTACHED_POINT) {
    // Floats 12 to 15 are the translation row. It is copied whole, w included, and no random
    // number is drawn.
    std::memcpy(out, s->placement + 12, sizeof *out);
  } else {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    RandomLocal(kKind, s, &x, &y, &z);
    Place(s, x, y, z, out);
  }
}

template <int32_t kKind>
void ShapeRandomPoints(const EmitterShape* s, uint32_t count, S_VECTOR4* out) {
  // Points are drawn one by one, so a batch consumes the generator exactly as the same number of
  // single calls would.
  for (uint32_t i = 0; i < count; ++i) ShapeRandomPoint<kKind>(s, out + i);
}

// --- 3. Measures ---

template <int32_t kKind>
float ShapeMeasure(const EmitterShape* s) {
  // Solids scale with the determinant, the flat disc and rectangle with the lengths of rows 0 and
  // 2, and the line with row 1. The curved surfaces and the arc are measured from their parameters
  // alone.
  const float* p = s->params;
  switch (kKind) {
    case EMITTER_SHAPE_SPHERE_SECTOR:
      // This is the integral of r squared over the radius, cos theta and phi. A full unit ball
      // gives 1 * 2 * 2 pi / 3, about 4.19.
      return std::fabs(Determinant(s) * p[kP6] * (p[kP8] - p[kP7]) * (p[kP3] - p[kP2]) / 3.0f);
    case EMITTER_SHAPE_BOX: return std::fabs(Determinant(s) * p[kP0] * p[kP1] * p[kP2]);
    case EMITTER_SHAPE_CYLINDER_SECTOR:
      return std::fabs(Determinant(s) * p[kP4] * p[kP5] * (p[kP3] - p[kP2]) * 0.5f);
    case EMITTER_SHAPE_SPHERE_SURFACE_SECTOR:
      return p[kP0] * p[kP0] * std::fabs((p[kP6] - p[kP5]) * (p[kP2] - p[kP1]));
    case EMITTER_SHAPE_DISC_SECTOR:
      return std::fabs(RowLength(s, 0) * RowLength(s, 2) * p[kP4] * (p[kP3] - p[kP2]) * 0.5f);
    case EMITTER_SHAPE_RECTANGLE: return std::fabs(RowLength(s, 0) * RowLength(s, 2) * p[kP0] * p[kP1]);
    case EMITTER_SHAPE_CYLINDER_SURFACE: return std::fabs((p[kP2] - p[kP1]) * p[kP3] * p[kP0]);
    case EMITTER_SHAPE_CONE_BAND: {
      const float sinTheta = std::sqrt(1.0f - p[kP6] * p[kP6]);
      // A strip at slant distance r is r sin(theta) dphi long, and summing r between the two radii
      // gives half the difference of their squares.
      return std::fabs(sinTheta * p[kP5] * (p[kP3] - p[kP2]) * 0.5f);
    }
    case EMITTER_SHAPE_ARC: return std::fabs((p[kP2] - p[kP1]) * p[kP0]);
    case EMITTER_SHAPE_LINE: return RowLength(s, 1) * p[kP0];
    // The point kinds have no extent and report 1 rather than 0.
    default: return 1.0f;
  }
}

// --- 4. The azimuth test and Contains ---

// Brings a copy of an angle into [-pi, pi] by steps of pi, as the sector
// test expects; angles many turns out are first reduced by fmod so the
// loops end.
float ReduceAzimuth(float a) {
  // The negated comparison lets NaN in as well. fmod turns an infinite angle into NaN, and both
  // loops stop at once on NaN.
  if (!(std::fabs(a) < 8.0f * kPi)) a = std::fmod(a, kTwoPi);
  while (a < -kPi) a = a + kPi;
  while (a > kPi) a = a - kPi;
  return a;
}

// tanStart and tanEnd are the derived tangents of the sector's ends.
bool PassesAzimuth(float x, float z, float phi0, float phi1, float tanStart, float tanEnd) {
  const float span = phi1 - phi0;
  // The limit lies just under 2 pi, so a full turn that lost a little to rounding still accepts
  // every direction.
  if (span >= 6.2831736f) return true;
  const float a = ReduceAzimuth(phi0);
  const float b = ReduceAzimuth(phi1);
  // Each end of the sector is a line through the axis, and the test asks on which side of it the
  // point lies. Dividing by the cosine to get the tangent form flips the inequality where the
  // cosine is negative, hence the two cases. For a sector from 0 to pi/4, the point x = 1, z = 2
  // passes both: 0 <= 1 and 1 <= 2.
  const bool first = std::fabs(a) < kPi * 0.5f ? z * tanStart <= x : x <= z * tanStart;
  const bool second = std::fabs(b) < kPi * 0.5f ? x <= z * tanEnd : x >= z * tanEnd;
  // A sector narrower than half a turn is the overlap of the two half-planes; a wider one is their
  // union.
  if (span < kPi) return first && second;
  return first || second;
}

template <int32_t kKind>
bool ShapeContains(const EmitterShape* s, const S_VECTOR4* q) {
  const float* p = s->params;
  const float x = q->x;
  const float y = q->y;
  const float z = q->z;
  switch (kKind) {
    case EMITTER_SHAPE_SPHERE_SECTOR: {
      const float d2 = x * x + y * y + z * z;
      if (d2 > p[kP1] * p[kP1] || d2 < p[kP0] * p[kP0]) return false;
      // A cosine range of almost 2 covers every polar angle, so the square root can be skipped.
      if (p[kP8] - p[kP7] < 1.9999881f) {
        const float d = std::sqrt(d2);
        // Comparing y with d times the cosine avoids dividing by d, so the centre, where d is 0,
        // passes.
        if (d * p[kP7] > y || y > d * p[kP8]) return false;
      }
      return PassesAzimuth(x, z, p[kP2], p[kP3], p[kP10], p[kP9]);
    }
    case EMITTER_SHAPE_BOX:
      // Points exactly on a face count as outside here, as for the rectangle and line; the sector
      // kinds keep their radius and height limits inclusive.
      return std::fabs(x) < p[kP0] * 0.5f && std::fabs(y) < p[kP1] * 0.5f && std::fabs(z) < p[kP2] * 0.5f;
    case EMITTER_SHAPE_CYLINDER_SECTOR: {
      const float h = p[kP4] * 0.5f;
      const float d2 = x * x + z * z;
      if (y < -h || y > h || d2 > p[kP1] * p[kP1] || d2 < p[kP0] * p[kP0]) return false;
      return PassesAzimuth(x, z, p[kP2], p[kP3], p[kP7], p[kP6]);
    }
    case EMITTER_SHAPE_DISC_SECTOR: {
      const float d2 = x * x + z * z;
      if (d2 > p[kP1] * p[kP1] || d2 < p[kP0] * p[kP0]) return false;
      return PassesAzimuth(x, z, p[kP2], p[kP3], p[kP6], p[kP5]);
    }
    // The height y is ignored, as for the disc: only the x-z footprint is tested.
    case EMITTER_SHAPE_RECTANGLE: return std::fabs(x) < p[kP0] * 0.5f && std::fabs(z) < p[kP1] * 0.5f;
    case EMITTER_SHAPE_LINE: return std::fabs(y) < p[kP0] * 0.5f;
    // Curved surfaces, arcs and points contain nothing, and ShapeWrap leaves their points as they
    // are.
    default: return false;
  }
}

// --- 5. Wrap ---

// A point that left through the outer radius re-enters on the opposite
// side as far inside as it was outside; through the inner radius likewise.
float RadialFactor(float d, float r0, float r1) {
  // The result is the new distance over the old. With an outer radius of 5, d = 6 gives 4/6 and
  // lands at 4; with an inner radius of 2, d = 1.5 lands at 2.5. The d > 0 check keeps the centre
  // from being a divisor.
  if (d > 0.0f && d < r0) return (2.0f * r0 - d) / d;
  if (d > r1) return (2.0f * r1 - d) / d;
  return 1.0f;
}

float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// A coordinate outside [-h, h] wraps to the opposite face; inside it stays.
float WrapAxis(float c, float h) {
  // e is the overshoot. For h = 5, c = 6 clamps to -5 and adds 1, giving -4. The result lands
  // inside only while the overshoot is below 2h.
  const float e = std::fmax(std::fabs(c) - h, 0.0f);
  return Clamp(e > 0.0f ? -c : c, -h, h) + (c >= 0.0f ? e : -e);
}

// The rectangle negates the coordinate whether or not it is outside.
float WrapRectangleAxis(float c, float h) {
  // For h = 5, an inside value of 2 becomes -2, while 6 becomes -4 as in WrapAxis.
  const float e = std::fmax(std::fabs(c) - h, 0.0f);
  return Clamp(-c, -h, h) + (c >= 0.0f ? e : -e);
}

template <int32_t kKind>
void ShapeWrap(const EmitterShape* s, S_VECTOR4* out, const S_VECTOR4* q) {
  const float* p = s->params;
  // Working on a copy lets `out` be the same vector as `q`, and carries w through.
  S_VECTOR4 r = *q;
  switch (kKind) {
    case EMITTER_SHAPE_SPHERE_SECTOR: {
      const float e = RadialFactor(std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z), p[kP0], p[kP1]);
      // The minus sign carries the point through the centre to the other side. A point rejected
      // only for its angle has factor 1 and is simply mirrored.
      r.x = -e * r.x;
      r.y = -e * r.y;
      r.z = -e * r.z;
      break;
    }
    case EMITTER_SHAPE_BOX:
      r.x = WrapAxis(r.x, p[kP0] * 0.5f);
      r.y = WrapAxis(r.y, p[kP1] * 0.5f);
      r.z = WrapAxis(r.z, p[kP2] * 0.5f);
      break;
    case EMITTER_SHAPE_CYLINDER_SECTOR:
    case EMITTER_SHAPE_DISC_SECTOR: {
      const float e = RadialFactor(std::sqrt(r.x * r.x + r.z * r.z), p[kP0], p[kP1]);
      r.x = -e * r.x;
      r.z = -e * r.z;
      if (kKind == EMITTER_SHAPE_CYLINDER_SECTOR) r.y = WrapAxis(r.y, p[kP4] * 0.5f);
      break;
    }
    case EMITTER_SHAPE_RECTANGLE:
      r.x = WrapRectangleAxis(r.x, p[kP0] * 0.5f);
      r.z = WrapRectangleAxis(r.z, p[kP1] * 0.5f);
      break;
    case EMITTER_SHAPE_LINE: r.y = WrapAxis(r.y, p[kP0] * 0.5f); break;
    default: break;
  }
  *out = r;
}

// --- 6. Prepare and AttachedPoint's resources ---

template <int32_t kKind>
void ShapePrepare(EmitterShape* s) {
  // Each case reads authored slots and writes derived ones only, so running it repeatedly gives
  // the same values.
  float* p = s->params;
  switch (kKind) {
    case EMITTER_SHAPE_SPHERE_SECTOR:
      p[kP6] = p[kP1] * p[kP1] * p[kP1] - p[kP0] * p[kP0] * p[kP0];
      // The cosine falls from 0 to pi, so the larger polar angle kP5 gives the lower bound kP7.
      // Angles 0 and pi/2 give bounds 0 and 1, the upper half.
      p[kP7] = std::cos(p[kP5]);
      p[kP8] = std::cos(p[kP4]);
      // The tangent of the end angle is stored before that of the start, so ShapeContains passes
      // the two slots to PassesAzimuth in reverse.
      p[kP9] = std::tan(p[kP3]);
      p[kP10] = std::tan(p[kP2]);
      break;
    case EMITTER_SHAPE_CYLINDER_SECTOR:
      p[kP5] = p[kP1] * p[kP1] - p[kP0] * p[kP0];
      p[kP6] = std::tan(p[kP3]);
      p[kP7] = std::tan(p[kP2]);
      break;
    case EMITTER_SHAPE_SPHERE_SURFACE_SECTOR:
      p[kP5] = std::cos(p[kP4]);
      p[kP6] = std::cos(p[kP3]);
      break;
    case EMITTER_SHAPE_DISC_SECTOR:
      p[kP4] = p[kP1] * p[kP1] - p[kP0] * p[kP0];
      p[kP5] = std::tan(p[kP3]);
      p[kP6] = std::tan(p[kP2]);
      break;
    case EMITTER_SHAPE_CONE_BAND:
      p[kP5] = p[kP1] * p[kP1] - p[kP0] * p[kP0];
      p[kP6] = std::cos(p[kP4]);
      break;
    default: break;
  }
}

template <int32_t kKind>
void ShapeAcquire(EmitterShape* s) {
  if constexpr (kKind == EMITTER_SHAPE_ATTACHED_POINT) {
    CEffectShapeResource** r = AttachedPointResources(s);
    for (int i = 0; i < 2; ++i) {
      // Each slot owns a reference of its own, so a resource placed in both is counted twice.
      if (r[i] != nullptr) r[i]->AddRef();
    }
  }
}

template <int32_t kKind>
void ShapeRelease(EmitterShape* s) {
  if constexpr (kKind == EMITTER_SHAPE_ATTACHED_POINT) {
    CEffectShapeResource** r = AttachedPointResources(s);
    for (int i = 0; i < 2; ++i) ReleaseAndClear(&r[i]);
  }
}

// --- 7. The table ---

template <int32_t kKind>
constexpr EmitterShapeOps ShapeRow() {
  // The entries are matched by position and must follow the member order of EmitterShapeOps.
  return {
      [] { return kShapeDimension[kKind]; },
      ShapeMeasure<kKind>,
      ShapeRandomPoint<kKind>,
      ShapeRandomPoints<kKind>,
      ShapeContains<kKind>,
      ShapePrepare<kKind>,
      [] { return kShapeParamCount[kKind]; },
      [] { return kShapeAuthoredCount[kKind]; },
      ShapeWrap<kKind>,
      ShapeAcquire<kKind>,
      ShapeRelease<kKind>,
  };
}

}  // namespace

// Row i must serve kind i, because lookups and binding use the kind as the index.
const EmitterShapeOps EmitterShapeTable[EMITTER_SHAPE_KIND_COUNT] = {
    ShapeRow<0>(), ShapeRow<1>(), ShapeRow<2>(), ShapeRow<3>(),  ShapeRow<4>(),  ShapeRow<5>(),
    ShapeRow<6>(), ShapeRow<7>(), ShapeRow<8>(), ShapeRow<9>(), ShapeRow<10>(), ShapeRow<11>(),
};

uint32_t EmitterShapeNodeSize(int32_t kind) {
  if (!IsEffectNodeKind(EFFECT_NODE_EMITTER_SHAPE, kind)) return 0;
  // This kind lists no float parameters, so the formula below would give only 80 bytes and leave
  // out its resources and binding words.
  if (kind == EMITTER_SHAPE_ATTACHED_POINT) return kAttachedPointNodeSize;
  return 80 + 4 * static_cast<uint32_t>(kShapeParamCount[kind]);
}

CEffectShapeResource** AttachedPointResources(EmitterShape* shape) {
  // The cast checks nothing: the caller must know the kind, as other kinds keep float parameters
  // at these bytes.
  return reinterpret_cast<AttachedPointNode*>(shape)->resources;
}

const EmitterShapeOps* EmitterShapeRow(const EmitterShape* shape) {
  if (IsEffectNodeBound(&shape->header)) {
    const uint32_t row = BoundEffectNodeRow(&shape->header);
    // A bound row number is range checked before use, since it comes from the node itself.
    return row < EMITTER_SHAPE_KIND_COUNT ? &EmitterShapeTable[row] : nullptr;
  }
  if (!IsEffectNodeKind(EFFECT_NODE_EMITTER_SHAPE, shape->header.kind)) return nullptr;
  return &EmitterShapeTable[shape->header.kind];
}

bool BindEmitterShape(EmitterShape* shape) {
  if (!IsEffectNodeKind(EFFECT_NODE_EMITTER_SHAPE, shape->header.kind)) {
    // Dropping the binding makes later lookups go by the kind, which yields no row.
    UnbindEffectNode(&shape->header);
    return false;
  }
  BindEffectNode(&shape->header, static_cast<uint32_t>(shape->header.kind));
  // Files carry only the authored parameters reliably; every owner binds
  // its shapes once the data is in place, so this is where the derived
  // ones are made to agree with them.
  EmitterShapeTable[shape->header.kind].Prepare(shape);
  return true;
}

void EmitterShapeRandomPointOf(const EmitterShape* shape, S_VECTOR4* out) {
  const EmitterShapeOps* row = EmitterShapeRow(shape);
  if (row == nullptr) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    // This fallback has w = 0, unlike a point placed by an ordinary affine matrix, whose w is 1.
    return;
  }
  row->RandomPoint(shape, out);
}

}  // namespace hxgl
