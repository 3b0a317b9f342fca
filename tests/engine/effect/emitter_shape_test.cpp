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

EmitterShape ShapeMake(int32_t kind, std::initializer_list<float> params) {
  EmitterShape s;
  std::memset(&s, 0, sizeof s);
  s.header.size = EmitterShapeNodeSize(kind);
  s.header.kind = kind;
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::memcpy(s.placement, identity, sizeof identity);
  int i = 0;
  for (float p : params) s.params[i++] = p;
  EXPECT_TRUE(BindEmitterShape(&s));
  EmitterShapeRow(&s)->Prepare(&s);
  return s;
}

TEST(EmitterShapeTest, FullSphereMeasureAndRadialDistribution) {
  EmitterShape s = ShapeMake(EMITTER_SHAPE_SPHERE_SECTOR, {0, 1, 0, kTwoPi, 0, kPi});
  const EmitterShapeOps* row = EmitterShapeRow(&s);
  EXPECT_EQ(row->Dimension(), 3);
  EXPECT_NEAR(row->Measure(&s), 4.0f * kPi / 3.0f, 1e-4f);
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
    meanCube += d * d * d / n;
    meanY += p.y / n;
  }
  EXPECT_NEAR(meanCube, 0.5, 0.03);  // d^3 uniform in [0, 1]
  EXPECT_NEAR(meanY, 0.0, 0.05);
  // A doubled placement scales the volume by its determinant, 8.
  s.placement[0] = s.placement[5] = s.placement[10] = 2.0f;
  EXPECT_NEAR(row->Measure(&s), 32.0f * kPi / 3.0f, 1e-3f);
}

TEST(EmitterShapeTest, WrapsReenterOnTheOppositeSide) {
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
    EXPECT_EQ(out.w, c.out.w);
  }
}

TEST(EmitterShapeTest, ContainsAndTheAzimuthTest) {
  EmitterShape full = ShapeMake(EMITTER_SHAPE_CYLINDER_SECTOR, {0, 2, -1, kTwoPi - 1, 2});
  EmitterShape quarter = ShapeMake(EMITTER_SHAPE_CYLINDER_SECTOR, {0, 2, 0, kPi / 2, 2});
  EmitterShape wide = ShapeMake(EMITTER_SHAPE_DISC_SECTOR, {0, 2, 0, 1.5f * kPi});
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
  EmitterShapeRow(&farOut)->Contains(&farOut, &p);  // ends for angles far past a turn

  EmitterShape box = ShapeMake(EMITTER_SHAPE_BOX, {2, 4, 6});
  SetEffectRandomSeed(7);
  for (int i = 0; i < 200; ++i) {
    S_VECTOR4 q;
    EmitterShapeRow(&box)->RandomPoint(&box, &q);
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
  EXPECT_EQ(GetEffectRandomSeed(), 99u);
  EXPECT_EQ(out[1].x, 3.0f);
  EXPECT_EQ(out[1].z, 5.0f);
  EXPECT_EQ(EmitterShapeRow(&point)->Measure(&point), 1.0f);

  EmitterShape arc = ShapeMake(EMITTER_SHAPE_ARC, {2, 0, kPi});
  arc.placement[0] = 5.0f;
  EXPECT_NEAR(EmitterShapeRow(&arc)->Measure(&arc), 2 * kPi, 1e-5f);
  EmitterShape rect = ShapeMake(EMITTER_SHAPE_RECTANGLE, {2, 3});
  rect.placement[0] = 2.0f;
  EXPECT_FLOAT_EQ(EmitterShapeRow(&rect)->Measure(&rect), 12.0f);
  // Two draws per rectangle point, points one after another.
  SetEffectRandomSeed(5);
  S_VECTOR4 pts[2];
  EmitterShapeRow(&rect)->RandomPoints(&rect, 2, pts);
  SetEffectRandomSeed(5);
  S_VECTOR4 one;
  EmitterShapeRow(&rect)->RandomPoint(&rect, &one);
  EXPECT_EQ(one.x, pts[0].x);
  EXPECT_EQ(one.z, pts[0].z);
  EXPECT_EQ(EmitterShapeRow(&rect)->ParamCount(), 2);
  EXPECT_EQ(EmitterShapeRow(&rect)->AuthoredParamCount(), 2);
}

class ShapeTestResource : public CEffectShapeResource {
 public:
  ShapeTestResource() { SetRefCount(1); }
  void Destroy() override { destroyed = true; }
  bool destroyed = false;
};

TEST(EmitterShapeTest, AttachedPointCountsItsResources) {
  alignas(16) uint8_t bytes[kAttachedPointNodeSize] = {};
  EmitterShape* s = reinterpret_cast<EmitterShape*>(bytes);
  s->header.kind = EMITTER_SHAPE_ATTACHED_POINT;
  ASSERT_TRUE(BindEmitterShape(s));
  ShapeTestResource r;
  AttachedPointResources(s)[1] = &r;
  const EmitterShapeOps* row = EmitterShapeRow(s);
  row->Acquire(s);
  EXPECT_EQ(r.GetRefCount(), 2);
  row->Release(s);
  EXPECT_EQ(r.GetRefCount(), 1);
  EXPECT_EQ(AttachedPointResources(s)[1], nullptr);
  AttachedPointResources(s)[1] = &r;
  row->Release(s);
  EXPECT_TRUE(r.destroyed);
  EXPECT_EQ(AttachedPointResources(s)[0], nullptr);
}

TEST(EmitterShapeTest, UnknownKindsAreNotBound) {
  EmitterShape s;
  std::memset(&s, 0, sizeof s);
  s.header.kind = 12;
  EXPECT_FALSE(BindEmitterShape(&s));
  EXPECT_EQ(EmitterShapeRow(&s), nullptr);
  S_VECTOR4 p = {1, 1, 1, 1};
  EmitterShapeRandomPointOf(&s, &p);
  EXPECT_EQ(p.x, 0.0f);
  EXPECT_EQ(EmitterShapeNodeSize(12), 0u);
  EXPECT_EQ(EmitterShapeNodeSize(EMITTER_SHAPE_SPHERE_SECTOR), 124u);
}

}  // namespace
}  // namespace hxgl
