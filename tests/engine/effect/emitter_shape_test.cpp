/*
 * Tests the emitter shapes through the table of operations that each kind of node is bound to. A
 * node carries a kind, a 4x4 placement and a list of parameters: the authored ones come first, and
 * binding computes the derived ones after them. Once bound, its row draws random points, measures
 * the shape, tests containment and wraps points that have left it. Random points come from the
 * shared effect seed, so tests set the seed before they depend on particular draws. Most checks
 * are tables of cases whose expected values follow from the geometry.
 */
#include "engine/effect/emitter_shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/core/math/math_constants.h"
#include "engine/core/memory/resource.h"
#include "engine/effect/effect_random.h"

namespace hxgl {
namespace {

// Builds a node that is ready for use: zeroed, with an identity placement and the authored
// parameters in their kind's order. Bind has to come before Prepare, because the row is found
// through the bound node. A failed bind is reported but does not stop the function, so kind must
// be a known one.
EmitterShape ShapeMake(int32_t kind, std::initializer_list<float> params) {
  EmitterShape s;
  std::memset(&s, 0, sizeof s);
  s.header.size = EmitterShapeNodeSize(kind);
  s.header.kind = kind;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Elements 12 to 14 of the placement are the translation and 0, 5 and 10 the scale on the
  // diagonal; tests overwrite them after this call.
  std::memcpy(s.placement, identity, sizeof identity);
  int i = 0;
  for (float p : params) s.params[i++] = p;
  EXPECT_TRUE(BindEmitterShape(&s));
  EmitterShapeRow(&s)->Prepare(&s);
  return s;
}

TEST(EmitterShapeTest, FullSphereMeasureAndRadialDistribution) {
  // The parameters are inner and outer radius, azimuth from and to, then polar angle from and to.
  // This is the full unit ball, with volume 4 * pi / 3.
  EmitterShape s = ShapeMake(EMITTER_SHAPE_SPHERE_SECTOR, {0, 1, 0, kTwoPi, 0, kPi});
  const EmitterShapeOps* row = EmitterShapeRow(&s);
  EXPECT_EQ(row->Dimension(), 3);
  EXPECT_NEAR(row->Measure(&s), 4.0f * kPi / 3.0f, 1e-4f);
  // A fixed seed makes the sampled means repeatable, so the tolerances below cannot fail by chance
  // from run to run.
  SetEffectRandomSeed(12345);
  const int n = 4000;
  double meanCube = 0.0;
  double meanY = 0.0;
  for (int i = 0; i < n; ++i) {
    S_VECTOR4 p;
    row->RandomPoint(&s, &p);
    const double d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    EXPECT_LE(d, 1.0001);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
    // For points spread evenly through the volume the cube of the distance averages 1/2. Drawing
    // the radius itself evenly would crowd the centre and give 1/4.
    meanCube += d * d * d / n;
    meanY += p.y / n;
  }
  EXPECT_NEAR(meanCube, 0.5, 0.03);  // d^3 uniform in [0, 1]
  // The polar angle runs from +y, so an even spread over the whole ball has no drift along y.
  EXPECT_NEAR(meanY, 0.0, 0.05);
  // A doubled placement scales the volume by its determinant, 8.
  s.placement[0] = s.placement[5] = s.placement[10] = 2.0f;
  EXPECT_NEAR(row->Measure(&s), 32.0f * kPi / 3.0f, 1e-3f);
}

TEST(EmitterShapeTest, EachKindDrawsItsValuesInOrder) {
  // Every kind's local point from its draws u1, u2, u3 in the order the kind
  // takes them; the placement moves it by (10, 20, 30).
  using Local = S_VECTOR4 (*)(const float* u);
  const struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<float> params;
    Local local;
  } cases[] = {
      {"sphere sector", EMITTER_SHAPE_SPHERE_SECTOR, {0.5f, 2, 0.25f, 1.5f, 0.5f, 2.0f},
       [](const float* u) {
         // The first draw sets the azimuth, which goes from +z towards +x: x takes the sine and z
         // the cosine.
         const float phi = 0.25f + u[0] * 1.25f;
         // The cosine of the polar angle is interpolated, not the angle, because equal steps in
         // the cosine cover equal areas on a sphere.
         const float c = std::cos(2.0f) + u[1] * (std::cos(0.5f) - std::cos(2.0f));
         const float sn = std::sqrt(1.0f - c * c);
         const float q = 0.5f / 2.0f;
         const float k = q * q * q;
         // Interpolates the cube of the radius for an even volume. A draw of 0 gives 2 *
         // cbrt(0.25^3) = 0.5, the inner radius, and a draw of 1 gives 2, the outer one.
         const float r = 2.0f * std::cbrt(k + u[2] * (1.0f - k));
         return S_VECTOR4{r * sn * std::sin(phi), r * c, r * sn * std::cos(phi), 1};
       }},
      {"box", EMITTER_SHAPE_BOX, {2, 4, 6},
       [](const float* u) { return S_VECTOR4{(u[0] - 0.5f) * 2, (u[1] - 0.5f) * 4, (u[2] - 0.5f) * 6, 1}; }},
      {"cylinder sector", EMITTER_SHAPE_CYLINDER_SECTOR, {1, 3, 0.5f, 2.5f, 4},
       [](const float* u) {
         const float phi = 0.5f + u[0] * 2.0f;
         // Height takes the second draw and the radius the third. The square of the radius runs
         // from 1 to 9, so the draws 0 and 1 give radius 1 and 3 with an even area between.
         const float r = std::sqrt(1.0f + u[2] * 8.0f);
         return S_VECTOR4{r * std::sin(phi), (u[1] - 0.5f) * 4, r * std::cos(phi), 1};
       }},
      {"sphere surface sector", EMITTER_SHAPE_SPHERE_SURFACE_SECTOR, {3, 0.5f, 2.5f, 0.25f, 1.25f},
       [](const float* u) {
         const float phi = 0.5f + u[0] * 2.0f;
         // The radius is fixed at 3, so two draws settle the point: azimuth, then the cosine of
         // the polar angle.
         const float c = std::cos(1.25f) + u[1] * (std::cos(0.25f) - std::cos(1.25f));
         const float sn = std::sqrt(1.0f - c * c);
         return S_VECTOR4{3 * sn * std::sin(phi), 3 * c, 3 * sn * std::cos(phi), 1};
       }},
      {"disc sector", EMITTER_SHAPE_DISC_SECTOR, {1, 2, -1, 1},
       [](const float* u) {
         const float phi = -1.0f + u[0] * 2.0f;
         // A disc has no height to draw, so the radius takes the second draw here. Its square runs
         // from 1 to 4.
         const float r = std::sqrt(1.0f + u[1] * 3.0f);
         return S_VECTOR4{r * std::sin(phi), 0, r * std::cos(phi), 1};
       }},
      {"rectangle", EMITTER_SHAPE_RECTANGLE, {2, 6},
       [](const float* u) { return S_VECTOR4{(u[0] - 0.5f) * 2, 0, (u[1] - 0.5f) * 6, 1}; }},
      {"cylinder surface", EMITTER_SHAPE_CYLINDER_SURFACE, {2, 0, 3, 5},
       [](const float* u) {
         const float phi = u[0] * 3.0f;
         // The radius comes first in the parameters and the height last; the point stays at
         // distance 2 from the y axis.
         return S_VECTOR4{2 * std::sin(phi), (u[1] - 0.5f) * 5, 2 * std::cos(phi), 1};
       }},
      {"cone band", EMITTER_SHAPE_CONE_BAND, {1, 2, 0, 2, 0.5f},
       [](const float* u) {
         const float phi = u[0] * 2.0f;
         // The radius is the distance from the apex along the cone's side. Its square is
         // interpolated because the area of the band grows with that square.
         const float r = std::sqrt(1.0f + u[1] * 3.0f);
         const float ct = std::cos(0.5f);
         const float st = std::sqrt(1.0f - ct * ct);
         return S_VECTOR4{r * st * std::sin(phi), r * ct, r * st * std::cos(phi), 1};
       }},
      {"arc", EMITTER_SHAPE_ARC, {4, 1, 2},
       [](const float* u) {
         // One draw covers the azimuth from 1 to 2, so the angle is simply 1 + u.
         const float phi = 1.0f + u[0];
         return S_VECTOR4{4 * std::sin(phi), 0, 4 * std::cos(phi), 1};
       }},
      {"line", EMITTER_SHAPE_LINE, {8}, [](const float* u) { return S_VECTOR4{0, (u[0] - 0.5f) * 8, 0, 1}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterShape s = ShapeMake(c.kind, c.params);
    s.placement[12] = 10;
    s.placement[13] = 20;
    s.placement[14] = 30;
    SetEffectRandomSeed(2024);
    // A braced list is evaluated from left to right, so u[0] is certain to be the first draw.
    // Kinds that need fewer than three leave the rest unused.
    const float u[3] = {EffectRandom01(), EffectRandom01(), EffectRandom01()};
    // Back to the same seed, so that RandomPoint sees the very draws stored in u.
    SetEffectRandomSeed(2024);
    S_VECTOR4 got;
    EmitterShapeRow(&s)->RandomPoint(&s, &got);
    const S_VECTOR4 want = c.local(u);
    EXPECT_NEAR(got.x, want.x + 10, 1e-4f);
    EXPECT_NEAR(got.y, want.y + 20, 1e-4f);
    EXPECT_NEAR(got.z, want.z + 30, 1e-4f);
    EXPECT_FLOAT_EQ(got.w, 1.0f);
  }
}

TEST(EmitterShapeTest, MeasuresByKind) {
  // A placement that doubles x and triples z (determinant 6, rows 0 and 2
  // of lengths 2 and 3, row 1 of length 1).
  const struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<float> params;
    // Volumes scale by the determinant and flat shapes by the lengths of rows 0 and 2. The
    // cylinder sector gives 6 * 4 * (4 - 1) * 2 * 0.5 = 72 and the disc sector 2 * 3 * (4 - 1) * 2
    // * 0.5 = 18. The cone band ends in the sine of its angle, sin(pi / 6) = 0.5, and gives 1.5.
    float measure;
  } cases[] = {
      {"box", EMITTER_SHAPE_BOX, {1, 2, 3}, 36.0f},
      {"cylinder sector", EMITTER_SHAPE_CYLINDER_SECTOR, {1, 2, 0, 2, 4}, 6 * 4 * 3 * 2 * 0.5f},
      {"sphere surface, placement ignored", EMITTER_SHAPE_SPHERE_SURFACE_SECTOR, {2, 0, 1, 0, kPi}, 4 * 2 * 1},
      {"disc sector", EMITTER_SHAPE_DISC_SECTOR, {1, 2, 0, 2}, 2 * 3 * 3 * 2 * 0.5f},
      {"cylinder surface, placement ignored", EMITTER_SHAPE_CYLINDER_SURFACE, {2, 0, 3, 5}, 3 * 5 * 2},
      {"cone band, placement ignored", EMITTER_SHAPE_CONE_BAND, {1, 2, 0, 2, kPi / 6}, 0.5f * 3 * 2 * 0.5f},
      {"line", EMITTER_SHAPE_LINE, {8}, 8.0f},
      {"a reversed arc is still positive", EMITTER_SHAPE_ARC, {2, 3, 1}, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterShape s = ShapeMake(c.kind, c.params);
    s.placement[0] = 2.0f;
    s.placement[10] = 3.0f;
    // The tolerance grows with the expected measure, so large and small cases are held to the same
    // relative error.
    EXPECT_NEAR(EmitterShapeRow(&s)->Measure(&s), c.measure, 1e-4f * c.measure);
  }
}

TEST(EmitterShapeTest, WrapsReenterOnTheOppositeSide) {
  // A box 2 wide moves x = 1.5 by its full width to -0.5. The sphere works along the radius: 2.5
  // is past the outer radius 2 and moves by 4 to -1.5, while 0.5 is inside the inner radius 1 and
  // moves by 2, also to -1.5. The cylinder wraps height and radius separately: 1.25 - 2 = -0.75
  // and 1.5 - 2 = -0.5.
  const struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<float> params;
    S_VECTOR4 in;
    S_VECTOR4 out;
  } cases[] = {
      {"box outside x", EMITTER_SHAPE_BOX, {2, 2, 2}, {1.5f, 0.5f, 0, 9}, {-0.5f, 0.5f, 0, 9}},
      {"sphere past outer", EMITTER_SHAPE_SPHERE_SECTOR, {1, 2, 0, kTwoPi, 0, kPi}, {2.5f, 0, 0, 1}, {-1.5f, 0, 0, 1}},
      {"sphere inside inner", EMITTER_SHAPE_SPHERE_SECTOR, {1, 2, 0, kTwoPi, 0, kPi}, {0.5f, 0, 0, 1},
       {-1.5f, 0, 0, 1}},
      {"rectangle", EMITTER_SHAPE_RECTANGLE, {2, 2}, {1.5f, 7, 0.5f, 1}, {-0.5f, 7, -0.5f, 1}},
      {"cylinder height and radius", EMITTER_SHAPE_CYLINDER_SECTOR, {0, 1, 0, kTwoPi, 2}, {0, 1.25f, 1.5f, 1},
       {0, -0.75f, -0.5f, 1}},
      {"line keeps x z", EMITTER_SHAPE_LINE, {4}, {3, -2.5f, 5, 1}, {3, 1.5f, 5, 1}},
      {"arc unchanged", EMITTER_SHAPE_ARC, {1, 0, 1}, {3, 4, 5, 6}, {3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterShape s = ShapeMake(c.kind, c.params);
    S_VECTOR4 out;
    EmitterShapeRow(&s)->Wrap(&s, &out, &c.in);
    EXPECT_NEAR(out.x, c.out.x, 1e-6f);
    EXPECT_NEAR(out.y, c.out.y, 1e-6f);
    EXPECT_NEAR(out.z, c.out.z, 1e-6f);
    // The w component is copied through unchanged, so it is compared exactly.
    EXPECT_EQ(out.w, c.out.w);
  }
}

TEST(EmitterShapeTest, ContainsAndTheAzimuthTest) {
  // A sector that spans a full turn but starts at -1, so the azimuth test must accept directions
  // on both sides of its seam.
  EmitterShape full = ShapeMake(EMITTER_SHAPE_CYLINDER_SECTOR, {0, 2, -1, kTwoPi - 1, 2});
  EmitterShape quarter = ShapeMake(EMITTER_SHAPE_CYLINDER_SECTOR, {0, 2, 0, kPi / 2, 2});
  // Three quarters of a turn. A sector wider than half a turn is not the overlap of two half
  // planes, so it needs its own treatment: (0.5, -0.5) in x and z lies at 3/4 pi and is inside,
  // (-0.5, 0.5) at 7/4 pi is outside.
  EmitterShape wide = ShapeMake(EMITTER_SHAPE_DISC_SECTOR, {0, 2, 0, 1.5f * kPi});
  // At this size a float cannot hold the added 1, so both ends are equal, and stepping by single
  // turns would not change the angle either.
  EmitterShape farOut = ShapeMake(EMITTER_SHAPE_DISC_SECTOR, {0, 2, 1e30f, 1e30f + 1});
  const struct Case {
    const EmitterShape* shape;
    S_VECTOR4 p;
    bool inside;
  } cases[] = {
      {&full, {0.5f, 0, 0.5f, 1}, true},      {&full, {-0.5f, 0, -0.5f, 1}, true},
      {&full, {0.5f, 0, -0.5f, 1}, true},     {&full, {0.5f, 1.5f, 0.5f, 1}, false},
      {&quarter, {0.5f, 0, 0.5f, 1}, true},   {&quarter, {-0.5f, 0, 0.5f, 1}, false},
      {&quarter, {0.5f, 0, -0.5f, 1}, false}, {&quarter, {3, 0, 0, 1}, false},
      {&wide, {0.5f, 0, -0.5f, 1}, true},     {&wide, {-0.5f, 0, -0.5f, 1}, true},
      {&wide, {-0.5f, 0, 0.5f, 1}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EmitterShapeRow(c.shape)->Contains(c.shape, &c.p), c.inside) << c.p.x << " " << c.p.y << " " << c.p.z;
  }
  S_VECTOR4 p = {0.5f, 0, 0.5f, 1};
  // The answer is not checked, since the call returning at all is the point.
  EmitterShapeRow(&farOut)->Contains(&farOut, &p);  // ends for angles far past a turn

  EmitterShape box = ShapeMake(EMITTER_SHAPE_BOX, {2, 4, 6});
  SetEffectRandomSeed(7);
  for (int i = 0; i < 200; ++i) {
    S_VECTOR4 q;
    EmitterShapeRow(&box)->RandomPoint(&box, &q);
    // A point on a face counts as outside, and a draw of 0 lands exactly on one. Pulling the
    // points in slightly keeps such draws from failing the test.
    q.x *= 0.999f;
    q.y *= 0.999f;
    q.z *= 0.999f;
    EXPECT_TRUE(EmitterShapeRow(&box)->Contains(&box, &q));
  }
}

TEST(EmitterShapeTest, PointDrawsNothingAndMeasuresIgnorePlacement) {
  EmitterShape point = ShapeMake(EMITTER_SHAPE_POINT, {});
  point.placement[12] = 3;
  point.placement[13] = 4;
  point.placement[14] = 5;
  point.placement[15] = 1;
  SetEffectRandomSeed(99);
  S_VECTOR4 out[2];
  EmitterShapeRow(&point)->RandomPoints(&point, 2, out);
  // The seed is untouched: a point takes its position from the placement's translation alone,
  // however many points are asked for.
  EXPECT_EQ(GetEffectRandomSeed(), 99u);
  EXPECT_EQ(out[1].x, 3.0f);
  EXPECT_EQ(out[1].z, 5.0f);
  EXPECT_EQ(EmitterShapeRow(&point)->Measure(&point), 1.0f);

  EmitterShape arc = ShapeMake(EMITTER_SHAPE_ARC, {2, 0, kPi});
  arc.placement[0] = 5.0f;
  // Radius 2 times the angle pi; the placement's scale of 5 has no effect on an arc.
  EXPECT_NEAR(EmitterShapeRow(&arc)->Measure(&arc), 2 * kPi, 1e-5f);
  EmitterShape rect = ShapeMake(EMITTER_SHAPE_RECTANGLE, {2, 3});
  rect.placement[0] = 2.0f;
  // A rectangle does follow its placement: 2 * 3, doubled by the length of row 0.
  EXPECT_FLOAT_EQ(EmitterShapeRow(&rect)->Measure(&rect), 12.0f);
  // Two draws per rectangle point, points one after another.
  SetEffectRandomSeed(5);
  S_VECTOR4 pts[2];
  EmitterShapeRow(&rect)->RandomPoints(&rect, 2, pts);
  SetEffectRandomSeed(5);
  S_VECTOR4 one;
  // A single draw from the same seed has to match the first point of the batch, so RandomPoints
  // consumes the generator in the same order as RandomPoint.
  EmitterShapeRow(&rect)->RandomPoint(&rect, &one);
  EXPECT_EQ(one.x, pts[0].x);
  EXPECT_EQ(one.z, pts[0].z);
  EXPECT_EQ(EmitterShapeRow(&rect)->ParamCount(), 2);
  // Equal to ParamCount, so binding a rectangle derives no parameters.
  EXPECT_EQ(EmitterShapeRow(&rect)->AuthoredParamCount(), 2);
}

TEST(EmitterShapeTest, ContainsByKind) {
  // Upper hemisphere shell 1..2: the polar band test applies; the full
  // sphere's band spans 2, so it does not.
  EmitterShape upper = ShapeMake(EMITTER_SHAPE_SPHERE_SECTOR, {1, 2, 0, kTwoPi, 0, kPi / 2});
  EmitterShape whole = ShapeMake(EMITTER_SHAPE_SPHERE_SECTOR, {1, 2, 0, kTwoPi, 0, kPi});
  EmitterShape box = ShapeMake(EMITTER_SHAPE_BOX, {2, 4, 6});
  EmitterShape disc = ShapeMake(EMITTER_SHAPE_DISC_SECTOR, {0.5f, 2, 0, kPi / 2});
  EmitterShape rect = ShapeMake(EMITTER_SHAPE_RECTANGLE, {2, 2});
  EmitterShape line = ShapeMake(EMITTER_SHAPE_LINE, {4});
  // From here on the shapes are surfaces, curves or a point, without an inside. Contains answers
  // false for them even where the tested point lies on the shape, as (0, 1, 0) does on this sphere
  // of radius 1.
  EmitterShape surface = ShapeMake(EMITTER_SHAPE_SPHERE_SURFACE_SECTOR, {1, 0, kTwoPi, 0, kPi});
  EmitterShape tube = ShapeMake(EMITTER_SHAPE_CYLINDER_SURFACE, {1, 0, kTwoPi, 4});
  EmitterShape cone = ShapeMake(EMITTER_SHAPE_CONE_BAND, {0, 2, 0, kTwoPi, kPi / 4});
  EmitterShape arc = ShapeMake(EMITTER_SHAPE_ARC, {1, 0, kTwoPi});
  EmitterShape point = ShapeMake(EMITTER_SHAPE_POINT, {});
  // The sizes are full extents centred on the origin, so the box {2, 4, 6} reaches 1, 2 and 3
  // along its axes, and the limits themselves are outside. Flat shapes ignore y, and the line
  // looks at y alone.
  const struct Case {
    const char* name;
    const EmitterShape* shape;
    S_VECTOR4 p;
    bool inside;
  } cases[] = {
      {"hemisphere top", &upper, {0, 1.5f, 0, 1}, true},
      {"hemisphere below", &upper, {0, -1.5f, 0, 1}, false},
      {"hemisphere side", &upper, {1.5f, 0.1f, 0, 1}, true},
      {"hemisphere inside the inner radius", &upper, {0.5f, 0.1f, 0, 1}, false},
      {"hemisphere past the outer radius", &upper, {2.5f, 0.1f, 0, 1}, false},
      {"whole sphere below", &whole, {0, -1.5f, 0, 1}, true},
      {"box inside", &box, {0.9f, -1.9f, 2.9f, 1}, true},
      {"box on a face", &box, {1, 0, 0, 1}, false},
      {"box past z", &box, {0, 0, -3.5f, 1}, false},
      {"disc ignores y", &disc, {1, 99, 1, 1}, true},
      {"disc outside the sector", &disc, {1, 0, -1, 1}, false},
      {"disc inside the inner radius", &disc, {0.1f, 0, 0.1f, 1}, false},
      {"rectangle ignores y", &rect, {0.5f, 100, -0.5f, 1}, true},
      {"rectangle past x", &rect, {1.5f, 0, 0, 1}, false},
      {"line ignores x and z", &line, {100, 1.5f, -100, 1}, true},
      {"line past its end", &line, {0, -2.5f, 0, 1}, false},
      {"sphere surface never", &surface, {0, 1, 0, 1}, false},
      {"cylinder surface never", &tube, {1, 0, 0, 1}, false},
      {"cone band never", &cone, {0.5f, 0.5f, 0, 1}, false},
      {"arc never", &arc, {0, 0, 1, 1}, false},
      {"point never", &point, {0, 0, 0, 1}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EmitterShapeRow(c.shape)->Contains(c.shape, &c.p), c.inside);
  }
}

TEST(EmitterShapeTest, WrapsKeepTheCoordinatesTheirKindIgnores) {
  // Box and rectangle treat a coordinate that is still inside differently: the box leaves 0.25 as
  // it is, the rectangle turns it into -0.25. The outside coordinate moves by the full extent in
  // both, as -1.25 + 2 = 0.75 and 1.5 - 2 = -0.5 show. A sphere point between the two radii is
  // mirrored through the centre.
  const struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<float> params;
    S_VECTOR4 in;
    S_VECTOR4 out;
  } cases[] = {
      {"box past -z, x and y inside stay", EMITTER_SHAPE_BOX, {2, 2, 2}, {0.25f, -0.5f, -1.25f, 1},
       {0.25f, -0.5f, 0.75f, 1}},
      {"disc keeps y", EMITTER_SHAPE_DISC_SECTOR, {0, 1, 0, kTwoPi}, {1.5f, 7, 0, 2}, {-0.5f, 7, 0, 2}},
      {"rectangle negates a coordinate inside", EMITTER_SHAPE_RECTANGLE, {2, 2}, {0.25f, 3, 1.5f, 1},
       {-0.25f, 3, -0.5f, 1}},
      {"sphere between its radii is mirrored", EMITTER_SHAPE_SPHERE_SECTOR, {1, 2, 0, kTwoPi, 0, kPi},
       {1.5f, 0, 0, 1}, {-1.5f, 0, 0, 1}},
      {"sphere surface unchanged", EMITTER_SHAPE_SPHERE_SURFACE_SECTOR, {1, 0, 1, 0, 1}, {3, 4, 5, 6}, {3, 4, 5, 6}},
      {"cylinder surface unchanged", EMITTER_SHAPE_CYLINDER_SURFACE, {1, 0, 1, 2}, {3, 4, 5, 6}, {3, 4, 5, 6}},
      {"cone band unchanged", EMITTER_SHAPE_CONE_BAND, {0, 1, 0, 1, 0.5f}, {3, 4, 5, 6}, {3, 4, 5, 6}},
      {"point unchanged", EMITTER_SHAPE_POINT, {}, {3, 4, 5, 6}, {3, 4, 5, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterShape s = ShapeMake(c.kind, c.params);
    S_VECTOR4 out;
    EmitterShapeRow(&s)->Wrap(&s, &out, &c.in);
    EXPECT_NEAR(out.x, c.out.x, 1e-6f);
    EXPECT_NEAR(out.y, c.out.y, 1e-6f);
    EXPECT_NEAR(out.z, c.out.z, 1e-6f);
    EXPECT_EQ(out.w, c.out.w);
  }
}

TEST(EmitterShapeTest, BindingDerivesTheParametersAndWritesNoFurther) {
  // Only the authored values are set, as a file that leaves the derived
  // ones zero; binding alone must make them, and never write past the
  // kind's own parameters (the next node's bytes).
  constexpr float kSentinel = 12345.0f;
  // The derived values stand after the authored ones in a fixed order: the difference of the outer
  // and inner radius powers, then cosines or tangents with the end angle before the start angle.
  // For the sphere sector that is 2^3 - 0.5^3 = 7.875, for the cylinder sector 3^2 - 1^2 = 8 and
  // for the disc 2^2 - 1^2 = 3.
  const struct Case {
    const char* name;
    int32_t kind;
    std::initializer_list<float> authored;
    std::initializer_list<float> derived;
  } cases[] = {
      {"sphere sector", EMITTER_SHAPE_SPHERE_SECTOR, {0.5f, 2, 0.25f, 1.5f, 0.5f, 2.0f},
       {7.875f, std::cos(2.0f), std::cos(0.5f), std::tan(1.5f), std::tan(0.25f)}},
      {"box", EMITTER_SHAPE_BOX, {1, 2, 3}, {}},
      {"cylinder sector", EMITTER_SHAPE_CYLINDER_SECTOR, {1, 3, 0.5f, 2.5f, 4}, {8, std::tan(2.5f), std::tan(0.5f)}},
      {"sphere surface sector", EMITTER_SHAPE_SPHERE_SURFACE_SECTOR, {3, 0.5f, 2.5f, 0.25f, 1.25f},
       {std::cos(1.25f), std::cos(0.25f)}},
      {"disc sector", EMITTER_SHAPE_DISC_SECTOR, {1, 2, -1, 1}, {3, std::tan(1.0f), std::tan(-1.0f)}},
      {"rectangle", EMITTER_SHAPE_RECTANGLE, {1, 2}, {}},
      {"cylinder surface", EMITTER_SHAPE_CYLINDER_SURFACE, {1, 0, 1, 2}, {}},
      {"cone band", EMITTER_SHAPE_CONE_BAND, {1, 2, 0, 2, 0.5f}, {3, std::cos(0.5f)}},
      {"arc", EMITTER_SHAPE_ARC, {1, 0, 1}, {}},
      {"line", EMITTER_SHAPE_LINE, {2}, {}},
      {"point", EMITTER_SHAPE_POINT, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterShape s;
    // Built by hand and not with ShapeMake, which would also run Prepare and hide whether binding
    // alone fills the values.
    std::memset(&s, 0, sizeof s);
    s.header.size = EmitterShapeNodeSize(c.kind);
    s.header.kind = c.kind;
    int i = 0;
    for (float v : c.authored) s.params[i++] = v;
    // The table is indexed by kind, so the counts are available before the node is bound.
    const int count = EmitterShapeTable[c.kind].ParamCount();
    // After the loop i is the number of authored values, and so also the index of the first
    // derived one; the check after binding goes on from there.
    ASSERT_EQ(EmitterShapeTable[c.kind].AuthoredParamCount(), i);
    ASSERT_EQ(static_cast<size_t>(count - i), c.derived.size());
    // The sentinel sits in the first slot after the kind's own. A kind that fills the whole array
    // has no such slot and skips this check.
    if (count < static_cast<int>(kEmitterShapeMaxParams)) s.params[count] = kSentinel;
    ASSERT_TRUE(BindEmitterShape(&s));
    for (float want : c.derived) {
      EXPECT_FLOAT_EQ(s.params[i], want) << "parameter " << i;
      ++i;
    }
    if (count < static_cast<int>(kEmitterShapeMaxParams)) {
      EXPECT_EQ(s.params[count], kSentinel);
    }
  }
}

// A counted resource on the test's stack. It starts with one reference, and Destroy sets a flag in
// place of freeing it, so the test can still look at it afterwards.
class ShapeTestResource : public CEffectShapeResource {
 public:
  ShapeTestResource() { SetRefCount(1); }
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

TEST(EmitterShapeTest, AttachedPointCountsItsResources) {
  // The node lives in a zeroed buffer of this kind's own node size, so both resource slots start
  // out null.
  alignas(16) uint8_t bytes[kAttachedPointNodeSize] = {};
  EmitterShape* s = reinterpret_cast<EmitterShape*>(bytes);
  s->header.kind = EMITTER_SHAPE_ATTACHED_POINT;
  ASSERT_TRUE(BindEmitterShape(s));
  ShapeTestResource r;
  AttachedPointResources(s)[1] = &r;
  const EmitterShapeOps* row = EmitterShapeRow(s);
  // Acquire adds one reference to the resource in slot 1 and has to pass over the null slot 0.
  row->Acquire(s);
  EXPECT_EQ(r.GetRefCount(), 2);
  row->Release(s);
  EXPECT_EQ(r.GetRefCount(), 1);
  // Release also clears the slot, so releasing the node again cannot drop the same reference
  // twice.
  EXPECT_EQ(AttachedPointResources(s)[1], nullptr);
  // The slot must be set again because it was cleared. With no Acquire this time, Release takes
  // the last reference, and that calls Destroy.
  AttachedPointResources(s)[1] = &r;
  row->Release(s);
  EXPECT_TRUE(r.destroyed);
  EXPECT_EQ(AttachedPointResources(s)[0], nullptr);
}

TEST(EmitterShapeTest, UnknownKindsAreNotBound) {
  EmitterShape s;
  std::memset(&s, 0, sizeof s);
  // 12 is not a known kind, so there is no row for it and its node size is 0.
  s.header.kind = 12;
  EXPECT_FALSE(BindEmitterShape(&s));
  EXPECT_EQ(EmitterShapeRow(&s), nullptr);
  // Starts at 1 so that the zero below must have been written: a node without a row still gives a
  // defined point.
  S_VECTOR4 p = {1, 1, 1, 1};
  EmitterShapeRandomPointOf(&s, &p);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(EmitterShapeNodeSize(12), 0u);
  EXPECT_EQ(EmitterShapeNodeSize(EMITTER_SHAPE_SPHERE_SECTOR), 124u);
}

}  // namespace
}  // namespace hxgl
