// Hull pairs in the hull's frame, the hull feature search and the feature
// words of the contact sets.

#include "engine/collision/pairs/contact_sets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/hull_pairs.h"
#include "engine/collision/pairs/support_mappings.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/matrix44.h"
#include "tests/engine/collision/block_fixtures.h"
#include "tests/engine/collision/collision_fixture.h"

namespace hull_contacts_test {

using hxgl::S_CE_CONVEX_DATA;
using hxgl::S_VECTOR4;

// Owns the hulls the tests build: each hull from Hull() goes into hulls_ and is released once at
// teardown, while the records handed to the tests only point at it. A record is a plain value, so
// a test may copy it or overwrite its matrix without touching the shared hull.
class HullContactsTest : public CollisionFixture {
 protected:
  void TearDown() override {
    // The hulls come from the base fixture's allocator_, so they are released before
    // CollisionFixture::TearDown runs.
    for (hxgl::CConvexHull* hull : hulls_) hull->Release();
    CollisionFixture::TearDown();
  }
  // The box hull of half extents 0.5 about the origin, placed unmoved.
  S_CE_CONVEX_DATA Hull(bool faceOctants = true) {
    // This block is a local and is gone once Hull() returns, while the tests go on reading the
    // hull through the record.
    const std::vector<uint8_t> block =
        blockfixtures::HullBlock(blockfixtures::BoxHull({0.5f, 0.5f, 0.5f}), faceOctants);
    hxgl::CConvexHull* hull =
        hxgl::MakeHullResource(block.data(), static_cast<uint32_t>(block.size()), &allocator_);
    // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and
    // cannot stand in a function that returns a record.
    EXPECT_NE(hull, nullptr);
    hulls_.push_back(hull);
    S_CE_CONVEX_DATA record;
    hxgl::InitHullRecord(&record, hull);
    return record;
  }
  // The outward normal of the face a word names.
  static S_VECTOR4 FaceNormal(const S_CE_CONVEX_DATA& record, uint32_t word) {
    // Returns the whole plane, not just the normal: w holds the offset of n.p + w = 0. The top
    // face y = 0.5 therefore reads {0, 1, 0, -0.5}, which lets a test tell it from a parallel
    // face.
    return record.hull->FaceTriangle(hxgl::FeatureFirstId(word)).plane;
  }

  std::vector<hxgl::CConvexHull*> hulls_;
};

TEST_F(HullContactsTest, PlacedHullAnswersInTheWorld) {
  S_CE_CONVEX_DATA hull = Hull();
  // Turned 90 degrees about y and moved to (3, 1, 0).
  float (&m)[4][4] = hull.matrix;
  // The rows are the images of the local axes and row 3 is the move: local x goes to world -z and
  // local z to world +x. The cube then fills x in [2.5, 3.5], y in [0.5, 1.5] and z in [-0.5,
  // 0.5].
  m[0][0] = 0; m[0][2] = -1;
  m[2][0] = 1; m[2][2] = 0;
  m[3][0] = 3; m[3][1] = 1;
  // The box spans x 3.0 to 3.2, y 1.1 to 1.3 and z -0.1 to 0.1, wholly inside the hull, so the
  // push-out has to work from full containment and not from a shallow touch.
  const hxgl::S_ORIENTED_BOX inside = {V(3.1f, 1.2f, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.1f, 0.1f, 0.1f)};
  EXPECT_TRUE(hxgl::OverlapBoxConvex(&inside, &hull));
  S_VECTOR4 onBox, onHull, n;
  ASSERT_TRUE(hxgl::PushOutBoxConvex(&onBox, &onHull, &inside, &hull, &n));
  EXPECT_NEAR(n.x * n.x + n.y * n.y + n.z * n.z, 1.0f, 1e-5f);
  EXPECT_EQ(onHull.w, 1.0f);
  // Because the box lies inside the hull, the point on either shape must fall within the hull's
  // world extents. A point left in the hull's own frame would sit near x = 0 and fail the first
  // check.
  for (const S_VECTOR4& p : {onBox, onHull}) {
    EXPECT_LE(std::fabs(p.x - 3), 0.5f + 2e-3f);
    EXPECT_LE(std::fabs(p.y - 1), 0.5f + 2e-3f);
    EXPECT_LE(std::fabs(p.z), 0.5f + 2e-3f);
  }
  // Far away: false, the outputs untouched.
  const hxgl::S_ORIENTED_BOX away = {V(9, 1, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.1f, 0.1f, 0.1f)};
  // The sevens are a marker to find again after the call. The box at x = 9 starts at 8.9, well
  // past the hull's side at 3.5, and the null normal shows that this output is optional.
  S_VECTOR4 untouched = V(7, 7, 7);
  EXPECT_FALSE(hxgl::PushOutBoxConvex(&untouched, &onHull, &away, &hull, nullptr));
  EXPECT_TRUE(VecEq(untouched, {7, 7, 7, 0}));
  // Two hulls sharing matrix and data.
  const S_CE_CONVEX_DATA twin = hull;
  EXPECT_TRUE(hxgl::OverlapConvexConvex(&twin, &hull));
  // The two cubes coincide, so all six faces offer an equally short way out, one unit long. No
  // particular normal can be expected, and only the success of the call is checked.
  ASSERT_TRUE(hxgl::PushOutConvexConvex(&onBox, &onHull, &twin, &hull, &n));
}

TEST_F(HullContactsTest, EveryMemberAgainstATurnedHullAnswersInTheWorld) {
  // The hull turned a quarter about z (its local x faces down) and moved
  // to (3, 1, 0): its top face is y = 1.5 over x in [2.5, 3.5], z in
  // [-0.5, 0.5].
  S_CE_CONVEX_DATA hull = Hull();
  hxgl::S_MATRIX44 m;
  hxgl::MatrixRotationZ(&m, 1.5707963f);
  m.m[3][0] = 3;
  m.m[3][1] = 1;
  // The shape matrix is written as a whole here, so the turn and the move must both be in m before
  // this call.
  hxgl::SetShapeMatrix(hull.matrix, m);
  // A second hull turned an eighth about y, standing on the first.
  const S_CE_CONVEX_DATA base = Hull();
  auto standing = [&](float lift) {
    // Starts from a fresh copy of base on every call, so one lift does not add to the previous
    // one.
    S_CE_CONVEX_DATA other = base;
    hxgl::S_MATRIX44 t;
    hxgl::MatrixRotationY(&t, 0.78539816f);
    t.m[3][0] = 3;
    // The turn about y keeps the bottom face level, so the lowest point is 1.95 - 0.5 = 1.45,
    // against the lower hull's top at 1.5.
    t.m[3][1] = 1.95f + lift;
    hxgl::SetShapeMatrix(other.matrix, t);
    return other;
  };
  // Each member's lowest point lies 0.05 below the top face, plus `lift`.
  using PushOutFn = std::function<bool(S_VECTOR4*, S_VECTOR4*, S_VECTOR4*, float)>;
  // std::function hides the differing shape types, so a single loop can put every kind of member
  // through the same checks. The float is the lift, from which each call builds its shape anew.
  struct Member {
    const char* name;
    std::function<bool(float)> overlap;
    PushOutFn pushOut;
  };
  auto box = [](float lift) {
    return hxgl::S_ORIENTED_BOX{V(3.1f, 1.65f + lift, 0.05f), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.2f, 0.2f, 0.2f)};
  };
  auto cylinder = [](float lift) { return hxgl::S_CE_CYLINDER{V(3.1f, 1.65f + lift, 0.05f), V(0, 1, 0), 0.2f, 0.2f}; };
  // The lower cap ends at 1.75 - 0.1 - 0.2 = 1.45: half the core's height and the radius both
  // count.
  auto capsule = [](float lift) { return hxgl::S_CE_CAPSULE{V(3.1f, 1.75f + lift, 0.05f), V(0, 1, 0), 0.1f, 0.2f}; };
  auto triangle = [](float lift) {
    // Only the first vertex, at 1.45, is below the top face; the other two stay at 1.9, so the
    // triangle pokes in with one corner.
    S_VECTOR4 a = V(3.0f, 1.45f + lift, 0), b = V(3.3f, 1.9f + lift, 0.1f), c = V(2.9f, 1.9f + lift, -0.1f);
    hxgl::S_PLANE_TRIANGLE t;
    hxgl::TriangleSetWithPlane(&t, &a, &b, &c);
    return t;
  };
  // The lambdas hold the hull and the shape builders by reference, so this table must not outlive
  // the test body. Both calls of a row take the member as first shape and the hull as second,
  // which fixes which output belongs to which shape.
  const Member members[] = {
      {"box", [&](float l) { const auto f = box(l); return hxgl::OverlapBoxConvex(&f, &hull); },
       [&](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* n, float l) { const auto f = box(l); return hxgl::PushOutBoxConvex(a, b, &f, &hull, n); }},
      {"cylinder", [&](float l) { const auto f = cylinder(l); return hxgl::OverlapCylinderConvex(&f, &hull); },
       [&](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* n, float l) { const auto f = cylinder(l); return hxgl::PushOutCylinderConvex(a, b, &f, &hull, n); }},
      {"capsule", [&](float l) { const auto f = capsule(l); return hxgl::OverlapCapsuleConvex(&f, &hull); },
       [&](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* n, float l) { const auto f = capsule(l); return hxgl::PushOutCapsuleConvex(a, b, &f, &hull, n); }},
      {"triangle", [&](float l) { const auto f = triangle(l); return hxgl::OverlapTriangleConvex(&f, &hull); },
       [&](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* n, float l) { const auto f = triangle(l); return hxgl::PushOutTriangleConvex(a, b, &f, &hull, n); }},
      {"hull", [&](float l) { const auto f = standing(l); return hxgl::OverlapConvexConvex(&f, &hull); },
       [&](S_VECTOR4* a, S_VECTOR4* b, S_VECTOR4* n, float l) { const auto f = standing(l); return hxgl::PushOutConvexConvex(a, b, &f, &hull, n); }},
  };
  for (const Member& member : members) {
    SCOPED_TRACE(member.name);
    EXPECT_TRUE(member.overlap(0.0f));
    S_VECTOR4 onF, onH, n;
    ASSERT_TRUE(member.pushOut(&onF, &onH, &n, 0.0f));
    // From the member above down into the hull, in world coordinates.
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5f);
    // Allows a tilt of about 8 degrees from straight down, since the solver's normal is not
    // expected to be exact.
    EXPECT_LT(n.y, -0.99f);
    EXPECT_EQ(onF.w, 1.0f);
    EXPECT_EQ(onH.w, 1.0f);
    // The two points lie 0.05 apart in height, which is the depth: the hull's point on its top
    // face at 1.5 and the member's at its lowest height, 1.45.
    EXPECT_NEAR(onH.y, 1.5f, 0.01f);
    EXPECT_NEAR(onF.y, 1.45f, 0.01f);
    // Near the top face (the solver's point need not lie inside it).
    EXPECT_LE(std::fabs(onH.x - 3), 0.75f);
    EXPECT_LE(std::fabs(onH.z), 0.75f);
    // Without a normal the same points come back.
    S_VECTOR4 againF, againH;
    ASSERT_TRUE(member.pushOut(&againF, &againH, nullptr, 0.0f));
    EXPECT_TRUE(VecEq(againF, {onF.x, onF.y, onF.z, onF.w}));
    EXPECT_TRUE(VecEq(againH, {onH.x, onH.y, onH.z, onH.w}));
    // Lifted clear: no overlap, and neither point is written.
    EXPECT_FALSE(member.overlap(0.2f));
    // Different markers for the two outputs, so a write to either one shows.
    S_VECTOR4 keptF = V(7, 7, 7), keptH = V(8, 8, 8);
    EXPECT_FALSE(member.pushOut(&keptF, &keptH, nullptr, 0.2f));
    EXPECT_TRUE(VecEq(keptF, {7, 7, 7, 0}));
    EXPECT_TRUE(VecEq(keptH, {8, 8, 8, 0}));
  }
}

TEST_F(HullContactsTest, SingularMatrixOverlapsNothing) {
  S_CE_CONVEX_DATA hull = Hull();
  // A zero row gives the local y axis no length, so the matrix has no inverse and the other shape
  // cannot be carried into the hull's frame. Both shapes below surround the origin and would
  // overlap the unmoved hull, so the false results come from the matrix alone.
  hull.matrix[1][0] = 0;
  hull.matrix[1][1] = 0;
  hull.matrix[1][2] = 0;
  const hxgl::S_ORIENTED_BOX box = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(1, 1, 1)};
  const hxgl::S_CE_CAPSULE capsule = {V(0, 0, 0), V(0, 1, 0), 1.0f, 0.5f};
  EXPECT_FALSE(hxgl::OverlapBoxConvex(&box, &hull));
  EXPECT_FALSE(hxgl::OverlapCapsuleConvex(&capsule, &hull));
  S_VECTOR4 a, b;
  EXPECT_FALSE(hxgl::PushOutBoxConvex(&a, &b, &box, &hull, nullptr));
  hxgl::S_CE_CONTACT contact = {};
  EXPECT_EQ(hxgl::ContactsBoxConvex(&contact, &box, &hull), 0);
  EXPECT_EQ(hxgl::ContactsCapsuleConvex(&contact, &capsule, &hull), 0);
}

TEST_F(HullContactsTest, BoxFlatOnAHullFaceIsFaceOnFace) {
  // Both ways of storing the hull's faces, with and without the per-octant lists, must give the
  // same contact.
  for (bool octants : {true, false}) {
    SCOPED_TRACE(octants ? "octant lists" : "all faces");
    const S_CE_CONVEX_DATA hull = Hull(octants);
    // The bottom of the box is at 0.69 - 0.2 = 0.49, just 0.01 inside the top face at 0.5, and its
    // footprint lies clear of the face's borders. That makes the contact face on face rather than
    // one at an edge or corner.
    const hxgl::S_ORIENTED_BOX box = {V(0.1f, 0.69f, 0.05f), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.2f, 0.2f, 0.2f)};
    hxgl::S_CE_CONTACT contact = {};
    ASSERT_EQ(hxgl::ContactsBoxConvex(&contact, &box, &hull), 1);
    EXPECT_TRUE(VecClose(contact.normal, {0, -1, 0, 0}, 1e-4f));
    EXPECT_EQ(hxgl::FeatureKind(contact.featureA), hxgl::CE_FEATURE_FACE);
    EXPECT_EQ(hxgl::FeatureFirstId(contact.featureA), 0x02u);  // the box's -y face
    ASSERT_EQ(hxgl::FeatureKind(contact.featureB), hxgl::CE_FEATURE_FACE);
    // The square top of the hull is made of two triangles in one plane. Comparing planes accepts
    // either triangle's id.
    EXPECT_TRUE(VecClose(FaceNormal(hull, contact.featureB), {0, 1, 0, -0.5f}, 1e-5f));
  }
}

TEST_F(HullContactsTest, FeatureSearchCases) {
  const S_CE_CONVEX_DATA hull = Hull();
  // One over the square root of three, which makes the diagonal a unit direction. The corner it
  // points to lies on three face planes at once.
  const float s = 0.57735027f;
  const S_VECTOR4 corner = V(0.5f, 0.5f, 0.5f, 1);
  const S_VECTOR4 diagonal = V(s, s, s);
  auto search = [&](const S_VECTOR4& point, const S_VECTOR4& dir, uint32_t* partner) {
    hxgl::S_CE_FEATURE_SEARCH record;
    // The search runs in three steps on one record: this call sets it up from the query, the scan
    // goes through the faces, and the finish settles the words. The results are read only after
    // the last step.
    hxgl::HullFeatureSearch(&record, &point, &hull, &dir, partner);
    hxgl::ScanHullFaces(&record);
    hxgl::FinishHullFeature(&record);
    // The partner word goes both in and out, so each case below sets it again before searching.
    if (partner != nullptr) *partner = record.partnerFeature;
    return record.hullFeature;
  };
  // A hull vertex against a partner edge: the hull word becomes an edge
  // that keeps the vertex's indices (vertex 7 of the box hull).
  uint32_t partner = hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 3, 9);
  uint32_t word = search(corner, diagonal, &partner);
  EXPECT_EQ(hxgl::FeatureKind(word), hxgl::CE_FEATURE_EDGE);
  EXPECT_EQ(hxgl::FeatureFirstId(word), 7u);
  EXPECT_EQ(partner, hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 3, 9));
  // Against a partner corner both words become edges.
  partner = hxgl::MakeFeatureId(hxgl::CE_FEATURE_CORNER, 0x07);
  word = search(corner, diagonal, &partner);
  EXPECT_EQ(hxgl::FeatureKind(word), hxgl::CE_FEATURE_EDGE);
  EXPECT_EQ(hxgl::FeatureFirstId(word), 7u);
  // The partner keeps its id 0x07 and changes only its kind, from corner to edge.
  EXPECT_EQ(partner, hxgl::MakeFeatureId(hxgl::CE_FEATURE_EDGE, 0x07));
  // On no face plane: the nearest face with a partner, undetermined
  // without one.
  const S_VECTOR4 deep = V(0.2f, 0.1f, 0.0f, 1);
  partner = hxgl::MakeFeatureId(hxgl::CE_FEATURE_FACE, 0x01);
  word = search(deep, V(1, 0, 0), &partner);
  ASSERT_EQ(hxgl::FeatureKind(word), hxgl::CE_FEATURE_FACE);
  EXPECT_TRUE(VecClose(FaceNormal(hull, word), {1, 0, 0, -0.5f}, 1e-5f));
  EXPECT_EQ(hxgl::FeatureKind(search(deep, V(1, 0, 0), nullptr)), hxgl::CE_FEATURE_UNDETERMINED);
}

TEST_F(HullContactsTest, SphereWordIsAlwaysTwo) {
  const S_CE_CONVEX_DATA hull = Hull();
  // The sphere reaches down to 0.8 - 0.4 = 0.4, which is 0.1 below the top face of the hull.
  const hxgl::S_CE_SPHERE sphere = {V(0.3f, 0.8f, 0.1f), 0.4f};
  hxgl::S_CE_CONTACT contact = {};
  // Filled with ones beforehand, so the 2 expected below must have been written by the call.
  contact.featureA = 0xFFFFFFFFu;
  ASSERT_EQ(hxgl::ContactsSphereConvex(&contact, &sphere, &hull), 1);
  EXPECT_EQ(contact.featureA, 2u);
  EXPECT_TRUE(VecClose(contact.normal, {0, -1, 0, 0}, 1e-4f));
  const hxgl::S_ORIENTED_BOX box = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1), V(0.5f, 0.5f, 0.5f)};
  // The sphere is now the second shape, so its word is expected in featureB, and that slot gets
  // the marker.
  contact.featureB = 0xFFFFFFFFu;
  ASSERT_EQ(hxgl::ContactsBoxSphere(&contact, &box, &sphere), 1);
  EXPECT_EQ(contact.featureB, 2u);
  // The centres are 0.3 apart while the radii add up to 0.8, so the spheres overlap and both words
  // belong to a sphere.
  const hxgl::S_CE_SPHERE other = {V(0.3f, 1.1f, 0.1f), 0.4f};
  ASSERT_EQ(hxgl::ContactsSphereSphere(&contact, &sphere, &other), 1);
  EXPECT_EQ(contact.featureA, 2u);
  EXPECT_EQ(contact.featureB, 2u);
}

}  // namespace hull_contacts_test
