/*
 * Checks how contact points are clipped, re-derived and turned into constraints. The plain cases
 * build shape descriptions by hand, pass them to the clipping and re-derivation functions and
 * compare points, normals and feature codes. The fixture cases place shapes in a world; Step runs
 * collision, delivery and simulation in that order, after which the graph's edge and the
 * constraint and active lists are read. StepWith replaces the delivery with a result chosen by the
 * test.
 */
#include "engine/physics/rigid/phys_contact_building.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "engine/collision/pairs/box_features.h"
#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/quaternion.h"
#include "tests/engine/physics/rigid/phys_fixture.h"

namespace {

using hxgl::PhysContactPoint;
using hxgl::S_CE_SHAPEDESC;
using hxgl::S_VECTOR4;

S_VECTOR4 P(float x, float y, float z) { return {x, y, z, 1.0f}; }

// A square face [x0, x1] x [z0, z1] at height y, normal +y, corners
// counter-clockwise seen from above.
S_CE_SHAPEDESC BuildingFace(float x0, float x1, float z0, float z1, float y) {
  S_CE_SHAPEDESC d = {};
  d.points[0] = P(x0, y, z1);
  d.points[1] = P(x1, y, z1);
  d.points[2] = P(x1, y, z0);
  d.points[3] = P(x0, y, z0);
  d.normal = {0.0f, 1.0f, 0.0f, 0.0f};
  for (uint16_t k = 0; k < 4; ++k) d.ids[k] = static_cast<uint16_t>(10 + k);
  d.count = 4;
  // A feature code holds its kind in the low three bits and an id from bit 3 up, so 7u << 3 adds
  // id 7. The tests split it again with & 7u.
  d.feature = hxgl::PHYS_FEATURE_FACE | (7u << 3);
  return d;
}

// Radius 0 describes a sharp corner; a positive radius describes a ball around p, whose surface
// makes the contact. The id goes into both ids[0] and the feature code, so the two agree.
S_CE_SHAPEDESC BuildingVertex(S_VECTOR4 p, float radius, uint16_t id = 3) {
  S_CE_SHAPEDESC d = {};
  d.points[0] = p;
  d.ids[0] = id;
  d.count = 1;
  d.radius = radius;
  d.feature = hxgl::PHYS_FEATURE_VERTEX | (static_cast<uint32_t>(id) << 3);
  return d;
}

S_CE_SHAPEDESC BuildingSegment(S_VECTOR4 a, S_VECTOR4 b, float radius) {
  S_CE_SHAPEDESC d = {};
  d.points[0] = a;
  d.points[1] = b;
  d.ids[0] = 0;
  d.ids[1] = 1;
  d.count = 2;
  d.radius = radius;
  d.feature = hxgl::PHYS_FEATURE_EDGE | (1u << 17);
  return d;
}

float Dot3(const S_VECTOR4& a, const S_VECTOR4& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Accepts a contact when A's point has reached or passed B's along the normal. With A at y = 0, B
// at y = -0.01 and normal +y the product is 0.01, an overlap; a gap gives a negative value. The
// allowance of 1e-6 absorbs rounding.
bool Touching(const PhysContactPoint& p) {
  const S_VECTOR4 d = {p.pointA.x - p.pointB.x, p.pointA.y - p.pointB.y, p.pointA.z - p.pointB.z, 0};
  return Dot3(d, p.normal) >= -1e-6f;
}

class ContactBuildingTest : public PhysFixture {
 protected:
  // Takes a reference and records the object in objects_, so it outlives the creating expression.
  // A null from a failed creation passes through unrecorded, which leaves the check to the caller.
  hxgl::S_CE_OBJECT* Keep(hxgl::S_CE_OBJECT* object) {
    if (object != nullptr) {
      object->AddRef();
      objects_.push_back(object);
    }
    return object;
  }
  hxgl::S_CE_OBJECT* Box(float hx, float hy, float hz) {
    // Centre, three unit axes, then half extents. With hy = 0.5, a box at y = 0 has its top at 0.5
    // and one at y = 0.98 has its bottom at 0.48, an overlap of 0.02.
    const hxgl::S_ORIENTED_BOX data = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {hx, hy, hz, 0}};
    return Keep(system_->CreateBox(&data));
  }
  hxgl::S_CE_OBJECT* Capsule(S_VECTOR4 centre, S_VECTOR4 axis, float h, float r) {
    const hxgl::S_CE_CAPSULE data = {centre, axis, h, r};
    return Keep(system_->CreateCapsule(&data));
  }
  // Entity of the object at (x, y, z) turned by `yaw` about y.
  hxgl::CPhysEntity* Place(hxgl::S_CE_OBJECT* object, bool isStatic, S_VECTOR4 at, float yaw = 0.0f) {
    hxgl::S_PHYS_ENTITY_DESC desc = Desc(object, isStatic, at.x, at.y, at.z);
    const S_VECTOR4 up = {0, 1, 0, 0};
    hxgl::QuatFromAxisAngle(&desc.orientation, &up, yaw);
    return scene_->AddEntity(&desc);
  }
  // One collision pass and one step.
  void Step() {
    // The broad phase reports pairs of moved objects. Setting each object down at its own centre
    // marks it as moved without changing the layout, so a resting pair is reported in this pass
    // too.
    for (uint32_t k = 0; k < world_->objects.count; ++k) {
      hxgl::S_CE_OBJECT* object = world_->objects.objects[k];
      S_VECTOR4 centre;
      object->GetShapeCenter(&centre);
      object->SetShapeCenter(&centre);
    }
    ASSERT_TRUE(world_->Collide());
    world_->DeliverResults();
    ASSERT_TRUE(scene_->Simulate());
  }
};

TEST(ContactPoints, DuplicateFeaturePairsKeepTheFirst) {
  PhysContactPoint points[4] = {};
  const std::pair<uint32_t, uint32_t> features[4] = {{2, 10}, {2, 18}, {2, 10}, {10, 2}};
  for (int k = 0; k < 4; ++k) {
    points[k].featureA = features[k].first;
    points[k].featureB = features[k].second;
    points[k].pointA.x = static_cast<float>(k);
  }
  // The third entry goes, as it repeats (2, 10). The last one, (10, 2), stays because the pair is
  // ordered: A's feature and B's feature are not interchangeable. Survivors close up in their old
  // order, hence indices 0, 1 and 3.
  ASSERT_EQ(hxgl::RemoveDuplicateContacts(points, 4), 3);
  EXPECT_EQ(points[0].pointA.x, 0.0f);
  EXPECT_EQ(points[1].pointA.x, 1.0f);
  EXPECT_EQ(points[2].pointA.x, 3.0f);
}

// A square turned 45 degrees over an equal square: the clip is an octagon.
TEST(ContactClipping, TurnedSquareClipsToAnOctagonAtOrBelowTheFace) {
  const S_CE_SHAPEDESC reference = BuildingFace(-1, 1, -1, 1, 0.0f);
  S_CE_SHAPEDESC incident = {};
  // Corners at distance sqrt(2) give this square a side of 2, equal to the reference. Each corner
  // sticks out past one reference edge by about 0.414 and is cut into two crossings: 4 x 2 = 8
  // points.
  const float r = std::sqrt(2.0f);
  const S_VECTOR4 corners[4] = {P(r, -0.1f, 0), P(0, -0.1f, -r), P(-r, -0.1f, 0), P(0, -0.1f, r)};
  for (int k = 0; k < 4; ++k) {
    incident.points[k] = corners[k];
    incident.ids[k] = static_cast<uint16_t>(20 + k);
  }
  incident.normal = {0, -1, 0, 0};
  incident.count = 4;
  incident.feature = 5u << 3;
  hxgl::PhysClipPoint clipped[16];
  const int32_t n = hxgl::ClipPolygonAgainstFace(&reference, &incident, 0.0005f, clipped, 16);
  ASSERT_EQ(n, 8);
  std::set<std::pair<uint32_t, uint32_t>> pairs;
  for (int k = 0; k < n; ++k) {
    EXPECT_LE(std::fabs(clipped[k].position.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(clipped[k].position.z), 1.0f + 1e-5f);
    // Crossings pair a reference edge with an incident edge.
    EXPECT_EQ(clipped[k].featureR & 7u, hxgl::PHYS_FEATURE_EDGE);
    EXPECT_EQ(clipped[k].featureI & 7u, hxgl::PHYS_FEATURE_EDGE);
    pairs.insert({clipped[k].featureR, clipped[k].featureI});
  }
  EXPECT_EQ(pairs.size(), 8u);
  // An incident corner within the tolerance outside an edge is kept with
  // its own vertex feature; farther out it is cut.
  incident.points[0] = P(1.0003f, -0.1f, 0);
  incident.points[1] = P(0.5f, -0.1f, -0.5f);
  incident.points[2] = P(-0.5f, -0.1f, 0);
  incident.points[3] = P(0.5f, -0.1f, 0.5f);
  ASSERT_EQ(hxgl::ClipPolygonAgainstFace(&reference, &incident, 0.0005f, clipped, 16), 4);
  // The corner at 1.0003 is 0.0003 outside, less than the tolerance of 0.0005, so nothing is cut.
  // Its code is id 20 with kind 2, and the reference side names the whole face because no
  // reference edge took part.
  EXPECT_EQ(clipped[0].featureI, (20u << 3) | 2u);
  EXPECT_EQ(clipped[0].featureR, reference.feature);
  incident.points[0] = P(1.01f, -0.1f, 0);
  EXPECT_EQ(hxgl::ClipPolygonAgainstFace(&reference, &incident, 0.0005f, clipped, 16), 5);
}

TEST(ContactRederivation, FacePoint) {
  const S_CE_SHAPEDESC face = BuildingFace(0, 1, 0, 1, 0.0f);
  const float t = 0.0005f;
  // Rows vary the height of the lowest point, centre.y - radius, or the distance past the edge x =
  // 1. The ball at 0.2 with radius 0.25 reaches down to -0.05 and counts; 1.00025 is within t =
  // 0.0005 of the edge, 1.001 is not.
  struct Case {
    const char* name;
    S_VECTOR4 centre;
    float radius;
    bool ok;
  } cases[] = {
      {"inside, below", P(0.5f, -0.01f, 0.5f), 0.0f, true},
      {"above the plane", P(0.5f, 0.01f, 0.5f), 0.0f, false},
      {"rounded, reaching down", P(0.5f, 0.2f, 0.5f), 0.25f, true},
      {"within t outside an edge", P(1.0f + 0.5f * t, -0.01f, 0.5f), 0.0f, true},
      {"beyond t outside an edge", P(1.0f + 2.0f * t, -0.01f, 0.5f), 0.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const S_CE_SHAPEDESC vertex = BuildingVertex(c.centre, c.radius);
    PhysContactPoint p;
    ASSERT_EQ(hxgl::FacePointContact(&face, &vertex, t, &p), c.ok);
    if (!c.ok) continue;
    EXPECT_NEAR(p.pointA.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.pointB.y, c.centre.y - c.radius, 1e-6f);
    EXPECT_EQ(p.normal.y, 1.0f);
    EXPECT_TRUE(Touching(p));
  }
}

TEST(ContactRederivation, PointSegmentPointPointAndEdgeEdge) {
  const float t = 0.0005f;
  const S_VECTOR4 up = {0, 1, 0, 0};
  const S_CE_SHAPEDESC segment = BuildingSegment(P(0, 0, 0), P(2, 0, 0), 0.3f);
  PhysContactPoint p;
  // Over the segment, 0.5 above its axis: reach 0.3 + 0.3.
  S_CE_SHAPEDESC ball = BuildingVertex(P(1, -0.5f, 0), 0.3f);
  ASSERT_TRUE(hxgl::PointSegmentContact(&ball, &segment, t, up, &p));
  // The ball is A and hangs below the segment: its top is at -0.5 + 0.3 = -0.2, the segment's
  // underside at 0 - 0.3 = -0.3. They overlap by 0.1 along a normal pointing up.
  EXPECT_NEAR(p.pointA.y, -0.2f, 1e-6f);
  EXPECT_NEAR(p.pointB.y, -0.3f, 1e-6f);
  EXPECT_TRUE(Touching(p));
  ball = BuildingVertex(P(2 + 0.5f * t, -0.5f, 0), 0.3f);
  EXPECT_TRUE(hxgl::PointSegmentContact(&ball, &segment, t, up, &p));
  ball = BuildingVertex(P(2 + 2 * t, -0.5f, 0), 0.3f);
  // Rejected for its place along the segment, not for distance: 2.001 is past the end by more than
  // t, although 0.5 below the axis is still within the reach of 0.6.
  EXPECT_FALSE(hxgl::PointSegmentContact(&ball, &segment, t, up, &p));
  // On the axis: a direction across the segment, on the old normal's side.
  ball = BuildingVertex(P(1, 0, 0), 0.3f);
  // With the centre on the axis, the difference between the two is zero and gives no direction,
  // which is why the old normal is passed in.
  ASSERT_TRUE(hxgl::PointSegmentContact(&ball, &segment, t, up, &p));
  EXPECT_NEAR(Dot3(p.normal, {1, 0, 0, 0}), 0.0f, 1e-6f);
  EXPECT_GT(Dot3(p.normal, up), 0.0f);

  // Points: apart by less than the radii; coinciding surface points fail.
  const S_CE_SHAPEDESC a = BuildingVertex(P(0, 0, 0), 0.5f);
  S_CE_SHAPEDESC b = BuildingVertex(P(0.8f, 0, 0), 0.5f);
  ASSERT_TRUE(hxgl::PointPointContact(&a, &b, &p));
  EXPECT_NEAR(p.pointA.x, 0.5f, 1e-6f);
  EXPECT_NEAR(p.pointB.x, 0.3f, 1e-6f);
  EXPECT_TRUE(Touching(p));
  b = BuildingVertex(P(1.0f, 0, 0), 0.5f);
  // At a distance of exactly 1.0 both surface points are at x = 0.5, so the limit is strict:
  // touching without overlap yields no contact.
  EXPECT_FALSE(hxgl::PointPointContact(&a, &b, &p));
  b = BuildingVertex(P(1.2f, 0, 0), 0.5f);
  EXPECT_FALSE(hxgl::PointPointContact(&a, &b, &p));

  // Edges: crossed sharp edges, A's edge 0.01 past B's along +y.
  const S_CE_SHAPEDESC edgeA = BuildingSegment(P(-1, 0.01f, 0), P(1, 0.01f, 0), 0.0f);
  const S_CE_SHAPEDESC edgeB = BuildingSegment(P(0, 0, -1), P(0, 0, 1), 0.0f);
  ASSERT_TRUE(hxgl::EdgeEdgeContact(&edgeA, &edgeB, up, t, &p));
  EXPECT_NEAR(p.normal.y, 1.0f, 1e-5f);
  EXPECT_TRUE(Touching(p));
  // More than 10 degrees from the old normal.
  const S_VECTOR4 tilted = {std::sin(0.2f), std::cos(0.2f), 0, 0};
  // 0.2 radians is about 11.5 degrees, just past the limit.
  EXPECT_FALSE(hxgl::EdgeEdgeContact(&edgeA, &edgeB, tilted, t, &p));
  // Parallel lines: the determinant vanishes.
  const S_CE_SHAPEDESC parallel = BuildingSegment(P(-1, 0, 0), P(1, 0, 0), 0.0f);
  EXPECT_FALSE(hxgl::EdgeEdgeContact(&edgeA, &parallel, up, t, &p));
}

TEST(ContactRederivation, CellPoint) {
  // Cell corners as the height field describes them: (0,0), (0,1), (1,1),
  // (1,0) times 2, level at y = 1.
  S_CE_SHAPEDESC cell = {};
  cell.points[0] = P(0, 1, 0);
  cell.points[1] = P(0, 1, 2);
  cell.points[2] = P(2, 1, 2);
  cell.points[3] = P(2, 1, 0);
  cell.normal = {0, 1, 0, 0};
  cell.count = 4;
  const float margin = 0.1f;  // 0.05 x 2
  struct Case {
    const char* name;
    // Selects the triangle the point is tested against. Triangles 0 and 1 share the diagonal x + z
    // = 2, with 0 on the origin's side; 2 and 3 share the diagonal x = z. So (1.8, 0.2) lies in 3
    // and outside 2.
    uint32_t triangle;
    S_VECTOR4 centre;
    float radius;
    bool ok;
  } cases[] = {
      {"inside triangle 0", 0, P(0.5f, 1.2f, 0.5f), 0.25f, true},
      {"too high", 0, P(0.5f, 1.3f, 0.5f), 0.25f, false},
      {"within the margin outside", 0, P(-0.5f * margin, 1.0f, 0.5f), 0.1f, true},
      {"beyond the margin", 0, P(-2.0f * margin, 1.0f, 0.5f), 0.1f, false},
      {"triangle 0 far across the diagonal", 0, P(1.8f, 1.0f, 1.8f), 0.1f, false},
      {"triangle 1 there", 1, P(1.8f, 1.0f, 1.8f), 0.1f, true},
      {"triangle 2 below the rising diagonal", 2, P(1.8f, 1.0f, 0.2f), 0.1f, false},
      {"triangle 3 below the rising diagonal", 3, P(1.8f, 1.0f, 0.2f), 0.1f, true},
  };
  // In height, 1.2 - 0.25 = 0.95 is below the level of 1 and passes, while 1.3 - 0.25 = 1.05 does
  // not. Sideways, x = -0.05 is inside the margin of 0.1 and x = -0.2 is beyond it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The triangle index sits from bit 28 up, above the cell id and the kind, so one code names
    // both cell and triangle and has to be rebuilt for each row.
    cell.feature = (c.triangle << 28) | (5u << 3) | hxgl::PHYS_FEATURE_CELL;
    const S_CE_SHAPEDESC vertex = BuildingVertex(c.centre, c.radius);
    PhysContactPoint p;
    ASSERT_EQ(hxgl::CellPointContact(&cell, &vertex, &p), c.ok);
    if (!c.ok) continue;
    EXPECT_NEAR(p.pointA.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.pointB.y, c.centre.y - c.radius, 1e-6f);
    EXPECT_EQ(p.featureA, cell.feature);
  }
}

TEST_F(ContactBuildingTest, CapsulesSideBySideClipOnlyWhenNearlyParallel) {
  MakeScene();
  for (float degrees : {0.5f, 2.0f}) {
    SCOPED_TRACE(degrees);
    const float a = degrees * 3.14159265f / 180.0f;
    hxgl::S_CE_OBJECT* first = Capsule({0, 0, 0, 0}, {1, 0, 0, 0}, 1.0f, 0.3f);
    hxgl::S_CE_OBJECT* second = Capsule({0.2f, 0.55f, 0, 0}, {std::cos(a), std::sin(a), 0, 0}, 1.0f, 0.3f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    S_CE_SHAPEDESC da, db;
    const bool parallel =
        hxgl::IsParallelRoundedEdgePair(first, second, hxgl::kCeSideFeatureId, hxgl::kCeSideFeatureId, &da, &db);
    EXPECT_EQ(parallel, degrees < 1.0f);
    if (!parallel) continue;
    PhysContactPoint out[2];
    // With half length 1, A's axis covers x from -1 to 1 and B's roughly 0.2 - 1 = -0.8 to 1.2, so
    // the shared stretch runs from -0.8 to 1. The allowance of 1e-2 below covers the slight tilt.
    ASSERT_EQ(hxgl::ClipParallelEdges(&da, &db, 0.0005f, out), 2);
    // The overlap of the projections: from B's low end to A's high end.
    EXPECT_NEAR(out[0].pointA.x, -0.8f, 1e-2f);
    EXPECT_EQ(out[0].featureA, hxgl::kCeSideFeatureId);
    EXPECT_EQ(out[1].featureB, hxgl::kCeSideFeatureId);
    EXPECT_NEAR(out[1].pointA.x, 1.0f, 1e-2f);
    for (const PhysContactPoint& p : out) {
      EXPECT_TRUE(Touching(p));
      EXPECT_GT(p.normal.y, 0.99f);  // from A (below) towards B
    }
  }
}

// A box turned 45 degrees on an equal static box: the first step clips the
// faces, drops repeated feature pairs and keeps at most five.
TEST_F(ContactBuildingTest, BoxOnABoxFirstStepKeepsAtMostFiveClippedPoints) {
  MakeScene();
  hxgl::CPhysEntity* ground = Place(Box(1, 0.5f, 1), true, P(0, 0, 0));
  hxgl::CPhysEntity* box = Place(Box(1, 0.5f, 1), false, P(0, 0.98f, 0), 0.7853982f);
  ASSERT_NE(ground, nullptr);
  ASSERT_NE(box, nullptr);
  // What the narrow phase reports, expanded by hand: the face point clips
  // to the octagon.
  hxgl::S_CE_CONTACT_SET set = {};
  ASSERT_GE(hxgl::DispatchContacts(&set, ground->collisionObject, box->collisionObject), 1);
  int32_t clipped = 0;
  for (int32_t i = 0; i < set.count; ++i) {
    const uint32_t ka = set.contacts[i].featureA & 7u, kb = set.contacts[i].featureB & 7u;
    if (ka == 0 && kb <= 1) {
      PhysContactPoint out[32];
      clipped = hxgl::ClipFaceContact(ground->collisionObject, box->collisionObject, &set.contacts[i], 0.0005f, out, 32);
      for (int32_t k = 0; k < clipped; ++k) EXPECT_TRUE(Touching(out[k]));
      break;
    }
  }
  EXPECT_EQ(clipped, 8);

  Step();
  ASSERT_EQ(scene_->graph->edges.Count(), 1);
  const hxgl::PhysGraphEdge* edge = scene_->graph->edges.Begin()->value;
  EXPECT_GE(edge->constraintCount, 4);
  EXPECT_LE(edge->constraintCount, 5);
  // Three solver rows belong to each contact, so 4 constraints give 12 rows.
  EXPECT_EQ(edge->rowCount, 3 * edge->constraintCount);
  EXPECT_EQ(scene_->constraints.Count(), edge->constraintCount);
  EXPECT_EQ(box->contactCount, edge->constraintCount);
  std::set<std::pair<uint32_t, uint32_t>> features;
  // An edge stores its first constraint and a count. Its constraints lie next to each other in the
  // scene's list, so the walk ends by count, not at the list's end.
  auto* node = edge->firstConstraint->listNode;
  for (int32_t k = 0; k < edge->constraintCount; ++k, node = node->next) {
    const auto* c = static_cast<const hxgl::CPhysContactConstraint*>(node->value);
    EXPECT_EQ(c->edge, edge);
    EXPECT_GT(c->normal.y, 0.99f);
    features.insert({c->featureA, c->featureB});
  }
  EXPECT_EQ(features.size(), static_cast<size_t>(edge->constraintCount));
  const auto& active = scene_->graph->CurrentActiveList();
  EXPECT_EQ(active.count, edge->constraintCount);

  // Lifted clear: the narrow phase stays silent, the contacts cannot be
  // re-derived and the edge goes.
  const S_VECTOR4 lifted = P(0, 1.5f, 0);
  box->SetPosition(&lifted);
  // The box's bottom is now at 1.5 - 0.5 = 1.0, against the ground's top at 0.5. The step releases
  // the edge, so edge and node must not be read after it.
  Step();
  EXPECT_EQ(scene_->graph->edges.Count(), 0);
  EXPECT_EQ(scene_->constraints.Count(), 0);
}

// The narrow phase's result handed in for the pair instead of the world's.
class FedContactTest : public ContactBuildingTest {
 protected:
  // A collision pass whose result for the one pair is `output`.
  void StepWith(const hxgl::S_CE_BNP_OUTPUT& output) {
    for (uint32_t k = 0; k < world_->objects.count; ++k) {
      hxgl::S_CE_OBJECT* object = world_->objects.objects[k];
      S_VECTOR4 centre;
      object->GetShapeCenter(&centre);
      object->SetShapeCenter(&centre);
    }
    ASSERT_TRUE(world_->Collide());
    ASSERT_EQ(scene_->graph->pairs.Count(), 1);
    hxgl::PhysPairRecord* record = &scene_->graph->pairs.Begin()->value;
    ASSERT_EQ(record->requested, 1);
    // The record keeps the address of the result, not a copy, and Simulate uses it later. The
    // member gives the result a lifetime beyond this call.
    output_ = output;
    hxgl::S_CE_BNP_INPUT input = {record->entityA->collisionObject, record->entityB->collisionObject, record, 0};
    scene_->graph->OnNarrowPhaseResult(&input, &output_);
    ASSERT_TRUE(scene_->Simulate());
  }
  hxgl::S_CE_BNP_OUTPUT output_{};
};

TEST_F(FedContactTest, RepeatedFeaturePairsMakeOneConstraintAndSeparatedPointsNone) {
  MakeScene();
  hxgl::CPhysEntity* a = Place(Box(1, 0.5f, 1), true, P(0, 0, 0));
  hxgl::CPhysEntity* b = Place(Box(1, 0.5f, 1), false, P(0, 0.98f, 0));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  hxgl::S_CE_BNP_OUTPUT output = {};
  hxgl::S_CE_CONTACT_SET& set = output.contacts;
  for (int k = 0; k < 3; ++k) {
    // A's point at 0.5 and B's at 0.48 overlap by 0.02 along +y. Entries 0 and 1 differ in
    // position alone, so their shared feature pair leaves one constraint.
    set.contacts[k].pointA = P(0.2f, 0.5f, 0.1f * static_cast<float>(k));
    set.contacts[k].pointB = P(0.2f, 0.48f, 0.1f * static_cast<float>(k));
    set.contacts[k].normal = {0, 1, 0, 0};
    set.contacts[k].featureA = (0x38u << 3) | 2u;  // two vertex-vertex points
    set.contacts[k].featureB = (0x07u << 3) | 2u;
  }
  // The third: apart along its normal, with other features.
  set.contacts[2].normal = {0, -1, 0, 0};
  // The flipped normal turns the overlap into -0.02, a separation. The new feature code makes sure
  // this point is dropped for that and not as a repeat.
  set.contacts[2].featureB = (0x0eu << 3) | 2u;
  set.count = 3;
  StepWith(output);
  ASSERT_EQ(scene_->graph->edges.Count(), 1);
  EXPECT_EQ(scene_->constraints.Count(), 1);
  EXPECT_EQ(b->contactCount, 1);
}

TEST_F(FedContactTest, FaceIsNotClippedAgainOnceTheEdgeHoldsFourPoints) {
  MakeScene();
  hxgl::CPhysEntity* ground = Place(Box(1, 0.5f, 1), true, P(0, 0, 0));
  hxgl::CPhysEntity* box = Place(Box(1, 0.5f, 1), false, P(0, 0.98f, 0), 0.7853982f);
  ASSERT_NE(box, nullptr);
  hxgl::S_CE_BNP_OUTPUT output = {};
  ASSERT_GE(hxgl::DispatchContacts(&output.contacts, ground->collisionObject, box->collisionObject), 1);
  // Only the face point.
  int32_t face = -1;
  for (int32_t i = 0; i < output.contacts.count && face < 0; ++i) {
    if ((output.contacts.contacts[i].featureA & 7u) == 0) face = i;
  }
  ASSERT_GE(face, 0);
  output.contacts.contacts[0] = output.contacts.contacts[face];
  output.contacts.count = 1;
  StepWith(output);
  const hxgl::PhysGraphEdge* edge = scene_->graph->edges.Begin()->value;
  const int32_t held = edge->constraintCount;
  ASSERT_GE(held, 4);
  // Moved a little: asked again, the same face point comes back. Nothing is
  // clipped: every constraint is carried by its features alone.
  const S_VECTOR4 nudged = P(0.001f, 0.98f, 0);
  box->SetPosition(&nudged);
  StepWith(output);
  ASSERT_EQ(scene_->graph->edges.Count(), 1);
  EXPECT_EQ(edge->constraintCount, held);
  auto* node = edge->firstConstraint->listNode;
  for (int32_t k = 0; k < edge->constraintCount; ++k, node = node->next) {
    const auto* c = static_cast<const hxgl::CPhysContactConstraint*>(node->value);
    // The fed face point pairs with none of the held constraints, so matched stays 0, while valid
    // at 1 shows that each point could be re-derived from its two features at the new position.
    EXPECT_EQ(c->matched, 0);
    EXPECT_EQ(c->valid, 1);
  }
}

}  // namespace
