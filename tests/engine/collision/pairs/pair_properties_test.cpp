// Properties every convex pair of the dispatch must keep, whatever the
// family: overlap and push-out agree, the push-out points lie on their
// shapes, the normal is a unit vector along which point A - point B is
// the depth, the dispatch answers mirrored when asked in the other order,
// and the contact set holds exactly the push-out's answer.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/support_mappings.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/matrix44.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"

namespace pair_properties_test {

using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

constexpr float kTol = 2.0f * hxgl::kCeEpsilon;
// The hull is a box of these half extents in its own frame.
constexpr float kHullHalf[3] = {0.5f, 0.5f, 0.5f};

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
S_VECTOR4 Sub3(const S_VECTOR4& a, const S_VECTOR4& b) { return V(a.x - b.x, a.y - b.y, a.z - b.z); }

// A shape's pose for one configuration: centre and three unit axes.
struct Pose {
  S_VECTOR4 centre;
  S_VECTOR4 axis[3];
};

Pose Upright(float x) { return {V(x, 0, 0), {V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}}; }

class PairPropertiesTest : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    const std::vector<uint8_t> block = blockfixtures::HullBlock(
        blockfixtures::BoxHull({kHullHalf[0], kHullHalf[1], kHullHalf[2]}), true);
    hull_ = hxgl::MakeHullResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
    ASSERT_NE(hull_, nullptr);
  }
  void TearDown() override {
    ReleaseAll();
    if (hull_ != nullptr) hull_->Release();
    CollisionFixture::TearDown();
  }

  // An object of `type` in pose p: a box of half extents (0.5, 0.4, 0.3),
  // a sphere of radius 0.5, a cylinder or capsule along axis 1 with half
  // height 0.4 and radius 0.5, a triangle across the plane of axes 1 and
  // 2 through the centre, or the hull.
  S_CE_OBJECT* Make(uint8_t type, const Pose& p) {
    switch (type) {
      case hxgl::CE_SHAPE_BOX: {
        const hxgl::S_ORIENTED_BOX box = {p.centre, p.axis[0], p.axis[1], p.axis[2], V(0.5f, 0.4f, 0.3f)};
        return Keep(system_->CreateBox(&box));
      }
      case hxgl::CE_SHAPE_SPHERE: {
        const hxgl::S_CE_SPHERE sphere = {p.centre, 0.5f};
        return Keep(system_->CreateSphere(&sphere));
      }
      case hxgl::CE_SHAPE_CYLINDER:
      case hxgl::CE_SHAPE_CAPSULE: {
        const hxgl::S_CE_CYLINDER data = {p.centre, p.axis[1], 0.4f, 0.5f};
        return Keep(type == hxgl::CE_SHAPE_CYLINDER ? system_->CreateCylinder(&data)
                                                    : system_->CreateCapsule(&data));
      }
      case hxgl::CE_SHAPE_TRIANGLE: {
        const S_VECTOR4 a = Add(p.centre, Scale(p.axis[1], 0.8f));
        const S_VECTOR4 b = Add(p.centre, Add(Scale(p.axis[1], -0.4f), Scale(p.axis[2], 0.7f)));
        const S_VECTOR4 c = Add(p.centre, Add(Scale(p.axis[1], -0.4f), Scale(p.axis[2], -0.7f)));
        hxgl::S_PLANE_TRIANGLE tri;
        hxgl::TriangleSetWithPlane(&tri, &a, &b, &c);
        return Keep(system_->CreateTriangle(&tri));
      }
      default: {
        S_CE_OBJECT* o = Keep(system_->CreateConvex(hull_));
        float (&m)[4][4] = o->data.convex.matrix;
        for (int r = 0; r < 3; ++r) {
          m[r][0] = p.axis[r].x;
          m[r][1] = p.axis[r].y;
          m[r][2] = p.axis[r].z;
          m[r][3] = 0.0f;
        }
        m[3][0] = p.centre.x;
        m[3][1] = p.centre.y;
        m[3][2] = p.centre.z;
        m[3][3] = 1.0f;
        return o;
      }
    }
  }

  static S_VECTOR4 Add(const S_VECTOR4& a, const S_VECTOR4& b) { return V(a.x + b.x, a.y + b.y, a.z + b.z); }
  static S_VECTOR4 Scale(const S_VECTOR4& a, float s) { return V(a.x * s, a.y * s, a.z * s); }

  // p lies on or inside the object, within kTol.
  static bool OnOrInside(const S_CE_OBJECT* o, const S_VECTOR4& p) {
    const hxgl::S_CE_SHAPE_DATA& d = o->data;
    switch (o->shapeType) {
      case hxgl::CE_SHAPE_BOX: {
        const S_VECTOR4 rel = Sub3(p, d.box.centre);
        for (int k = 0; k < 3; ++k) {
          const float e = hxgl::BoxHalfExtent(d.box, k);
          if (std::fabs(Dot3(rel, hxgl::BoxAxis(d.box, k))) > e + kTol) return false;
        }
        return true;
      }
      case hxgl::CE_SHAPE_SPHERE: {
        const S_VECTOR4 rel = Sub3(p, d.sphere.centre);
        return std::sqrt(Dot3(rel, rel)) <= d.sphere.radius + kTol;
      }
      case hxgl::CE_SHAPE_CYLINDER: {
        const S_VECTOR4 rel = Sub3(p, d.cylinder.centre);
        const float along = Dot3(rel, d.cylinder.axis);
        const S_VECTOR4 radial = Sub3(rel, Scale(d.cylinder.axis, along));
        return std::fabs(along) <= d.cylinder.halfHeight + kTol &&
               std::sqrt(Dot3(radial, radial)) <= d.cylinder.radius + kTol;
      }
      case hxgl::CE_SHAPE_CAPSULE: {
        hxgl::S_CE_SEGMENT segment;
        hxgl::CapsuleSegment(&segment, &d.capsule);
        S_VECTOR4 q;
        hxgl::SegmentPointAt(&q, &segment, hxgl::SegmentClosestParam(&segment, &p));
        const S_VECTOR4 rel = Sub3(p, q);
        return std::sqrt(Dot3(rel, rel)) <= d.capsule.radius + kTol;
      }
      case hxgl::CE_SHAPE_TRIANGLE: {
        S_VECTOR4 q;
        hxgl::TriangleClosestPoint(&q, &d.triangle, &p);
        const S_VECTOR4 rel = Sub3(p, q);
        return std::sqrt(Dot3(rel, rel)) <= kTol;
      }
      default: {
        const S_VECTOR4 point = V(p.x, p.y, p.z, 1);
        S_VECTOR4 local;
        hxgl::HullPointToLocal(&point, &local, &d.convex);
        for (int k = 0; k < 3; ++k) {
          const float c = k == 0 ? local.x : (k == 1 ? local.y : local.z);
          if (std::fabs(c) > kHullHalf[k] + kTol) return false;
        }
        return true;
      }
    }
  }

  // Every property for (a, b); `what` names the case in failures.
  void Check(const S_CE_OBJECT* a, const S_CE_OBJECT* b, const std::string& what) {
    SCOPED_TRACE(what);
    const bool overlap = hxgl::DispatchOverlap(a, b);
    S_VECTOR4 pA = V(9, 9, 9), pB = V(9, 9, 9), n = V(9, 9, 9);
    const bool push = hxgl::DispatchPushOut(&n, a, &pA, &pB, b) != 0;
    ASSERT_EQ(overlap, push);
    hxgl::S_CE_CONTACT_SET set = {};
    const int32_t count = hxgl::DispatchContacts(&set, a, b);
    ASSERT_EQ(count, push ? 1 : 0);
    EXPECT_EQ(set.hasContacts, push ? 1 : 0);
    EXPECT_EQ(set.marker, 0);
    if (a->shapeType != b->shapeType) {
      // The other order: the same answer, mirrored.
      EXPECT_EQ(hxgl::DispatchOverlap(b, a), overlap);
      S_VECTOR4 qA = V(9, 9, 9), qB = V(9, 9, 9), m = V(9, 9, 9);
      ASSERT_EQ(hxgl::DispatchPushOut(&m, b, &qB, &qA, a) != 0, push);
      if (push) {
        EXPECT_TRUE(VecEq(qA, {pA.x, pA.y, pA.z, pA.w}));
        EXPECT_TRUE(VecEq(qB, {pB.x, pB.y, pB.z, pB.w}));
        EXPECT_TRUE(VecEq(m, {-n.x, -n.y, -n.z, n.w}));
      }
    }
    if (!push) return;
    EXPECT_EQ(pA.w, 1.0f);
    EXPECT_EQ(pB.w, 1.0f);
    EXPECT_NEAR(std::sqrt(Dot3(n, n)), 1.0f, 1e-4f);
    EXPECT_TRUE(OnOrInside(a, pA)) << "A's point " << pA.x << " " << pA.y << " " << pA.z;
    EXPECT_TRUE(OnOrInside(b, pB)) << "B's point " << pB.x << " " << pB.y << " " << pB.z;
    EXPECT_GE(Dot3(Sub3(pA, pB), n), -hxgl::kCeEpsilon);
    const hxgl::S_CE_CONTACT& c = set.contacts[0];
    if (a->shapeType == hxgl::CE_SHAPE_BOX && b->shapeType == hxgl::CE_SHAPE_BOX) {
      // The box pair builds its contact from features of its own.
      EXPECT_GE(Dot3(Sub3(c.pointA, c.pointB), c.normal), -hxgl::kCeEpsilon);
      return;
    }
    EXPECT_TRUE(VecEq(c.pointA, {pA.x, pA.y, pA.z, 1}));
    EXPECT_TRUE(VecEq(c.pointB, {pB.x, pB.y, pB.z, 1}));
    EXPECT_TRUE(VecEq(c.normal, {n.x, n.y, n.z, 0}));
    for (uint32_t word : {c.featureA, c.featureB}) {
      if (hxgl::FeatureKind(word) == hxgl::CE_FEATURE_CORNER) {
        EXPECT_EQ(word >> 17, 0u);
      }
    }
  }

  void ReleaseAll() {
    for (S_CE_OBJECT* object : objects_) object->Release();
    objects_.clear();
  }

  hxgl::CConvexHull* hull_ = nullptr;
  std::vector<S_CE_OBJECT*> objects_;

 private:
  S_CE_OBJECT* Keep(S_CE_OBJECT* o) {
    if (o != nullptr) objects_.push_back(o);
    return o;
  }
};

// A random unit quaternion's rotation rows.
Pose RandomPose(std::mt19937* rng) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  std::normal_distribution<float> gauss(0.0f, 1.0f);
  S_VECTOR4 q = V(gauss(*rng), gauss(*rng), gauss(*rng), gauss(*rng));
  hxgl::Vec4NormalizeInPlace(&q);
  hxgl::S_MATRIX44 m;
  hxgl::QuatToMatrix(&m, &q);
  Pose p;
  p.centre = V(unit(*rng) * 1.2f, unit(*rng) * 1.2f, unit(*rng) * 1.2f);
  for (int r = 0; r < 3; ++r) p.axis[r] = V(m.m[r][0], m.m[r][1], m.m[r][2]);
  return p;
}

const char* const kNames[] = {"box", "sphere", "cylinder", "capsule", "triangle", "convex"};

TEST_F(PairPropertiesTest, SeededConfigurationsOfEveryConvexPair) {
  std::mt19937 rng(4242);
  for (uint8_t ta = 0; ta <= hxgl::CE_SHAPE_CONVEX; ++ta) {
    for (uint8_t tb = ta; tb <= hxgl::CE_SHAPE_CONVEX; ++tb) {
      int hits = 0;
      for (int i = 0; i < 200; ++i) {
        const Pose pa = RandomPose(&rng);
        const Pose pb = RandomPose(&rng);
        S_CE_OBJECT* a = Make(ta, pa);
        S_CE_OBJECT* b = Make(tb, pb);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        Check(a, b, std::string(kNames[ta]) + "-" + kNames[tb] + " #" + std::to_string(i));
        hits += hxgl::DispatchOverlap(a, b) ? 1 : 0;
        ReleaseAll();
        if (HasFatalFailure()) return;
      }
      // Both answers occur in every row.
      EXPECT_GT(hits, 10) << kNames[ta] << "-" << kNames[tb];
      EXPECT_LT(hits, 190) << kNames[ta] << "-" << kNames[tb];
    }
  }
}

// Touching counts as overlapping in the separating-axis families and the
// capsule families; the sphere routines and the portal solver take
// touching as apart.
const std::set<std::string> kTouchingOverlaps = {"box-box", "box-cylinder", "box-capsule",
                                                 "box-triangle",
                                                 "capsule-capsule", "capsule-triangle",
                                                 "triangle-triangle"};

// Each shape's reach along +x when placed upright: the triangle lies in
// the plane x = centre.
float ReachAlongX(uint8_t type) { return type == hxgl::CE_SHAPE_TRIANGLE ? 0.0f : 0.5f; }

TEST_F(PairPropertiesTest, TouchingAndSeparatedByHand) {
  for (uint8_t ta = 0; ta <= hxgl::CE_SHAPE_CONVEX; ++ta) {
    for (uint8_t tb = ta; tb <= hxgl::CE_SHAPE_CONVEX; ++tb) {
      const std::string row = std::string(kNames[ta]) + "-" + kNames[tb];
      const float touch = ReachAlongX(ta) + ReachAlongX(tb);
      S_CE_OBJECT* a = Make(ta, Upright(0.0f));
      S_CE_OBJECT* touching = Make(tb, Upright(touch));
      S_CE_OBJECT* apart = Make(tb, Upright(touch + 0.25f));
      Check(a, touching, row + " touching");
      Check(a, apart, row + " separated");
      const bool closedTouch = kTouchingOverlaps.count(row) != 0;
      EXPECT_EQ(hxgl::DispatchOverlap(a, touching), closedTouch) << row;
      EXPECT_FALSE(hxgl::DispatchOverlap(a, apart)) << row;
      ReleaseAll();
    }
  }
}

}  // namespace pair_properties_test
