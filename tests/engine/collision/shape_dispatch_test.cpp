/*
 * Checks how a pair of collision shapes is routed to its table entry and how the answer comes back
 * in the caller's order. Tests that watch the routing put recording functions into the pair tables
 * through an override held as a local, make objects of the wanted shape types, call a dispatch
 * function and then read the global g_seen to learn what the entry was handed. The tests of pair
 * keys, untested pairs and the sphere description run without that override and check returned
 * values directly.
 */
#include "engine/collision/shape_dispatch.h"

#include <gtest/gtest.h>

#include <bit>
#include <set>

#include "tests/engine/collision/collision_fixture.h"

namespace {

using hxgl::S_CE_CONTACT_SET;
using hxgl::S_CE_OBJECT;
using hxgl::S_VECTOR4;

// What the instrumented entries were handed.
struct Seen {
  int calls = 0;
  const S_CE_OBJECT* first = nullptr;
  const S_CE_OBJECT* second = nullptr;
  // Stays -1 for overlap and push-out entries, which take no such flag; a contacts entry stores
  // the 0 or 1 it was given.
  int32_t swapped = -1;
};
Seen g_seen;

int32_t RecordOverlap(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  // The old count is read before the assignment, so calls adds up while the other fields are
  // replaced.
  g_seen = {g_seen.calls + 1, first, second, -1};
  return 1;
}

// Writes (1, 1, 1) as the first shape's point, (2, 2, 2) as the second's
// and (0, 0, 5) as the vector.
int32_t RecordPushOut(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond, const S_CE_OBJECT* first,
                      const S_CE_OBJECT* second, S_VECTOR4* vector) {
  g_seen = {g_seen.calls + 1, first, second, -1};
  *pointFirst = V(1, 1, 1, 1);
  *pointSecond = V(2, 2, 2, 1);
  if (vector != nullptr) *vector = V(0, 0, 5, 0);
  return 1;
}

// Two contacts for (first, second); a third record is left as it was.
int32_t RecordContacts(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                       int32_t swapped) {
  g_seen = {g_seen.calls + 1, first, second, swapped};
  set->marker = 0;
  for (int i = 0; i < 2; ++i) {
    hxgl::S_CE_CONTACT& c = set->contacts[i];
    c.pointA = V(1, 0, 0, 1);
    c.pointB = V(2, 0, 0, 1);
    // The w component carries the integer 7 as raw bits. Negating it as a float would set the sign
    // bit and give 0x80000007, so the swapped test can tell that only x, y and z change sign.
    c.normal = V(1, 2, 3, std::bit_cast<float>(uint32_t{7}));
    c.featureA = 10;
    c.featureB = 20;
  }
  // The records above are written in table order whatever swapped says; turning them round is left
  // to this call.
  return hxgl::FinishContactSet(set, 2, swapped);
}

// Overwrites three columns in a copy of the tables. All rows get the same function, so a test sees
// the order of the arguments and the swapped flag, not which row was picked.
hxgl::S_CE_PAIR_TABLES Recording() {
  hxgl::S_CE_PAIR_TABLES tables = hxgl::PairTables();
  for (int i = 0; i < hxgl::kCePairCount; ++i) {
    tables.overlap[i] = RecordOverlap;
    tables.pushOut[i] = RecordPushOut;
    tables.contacts[i] = RecordContacts;
  }
  return tables;
}

class DispatchTest : public CollisionFixture {
 protected:
  void SetUp() override {
    CollisionFixture::SetUp();
    // The record is global and outlives a test, so without this the call counts would carry over.
    g_seen = {};
  }
  // Any object: the dispatch reads only the shape type.
  S_CE_OBJECT* OfType(uint8_t type) {
    S_CE_OBJECT* object = Sphere(0, 0, 0, 1.0f);
    // Only the type changes: the object keeps its sphere data even when it is labelled a box or a
    // mesh.
    object->shapeType = type;
    return object;
  }
};

TEST(PairKeys, TableOrderAndMarkers) {
  // Indices run row by row on the smaller type: type 0 with 0 to 7 takes 0 to 7, type 1 with 1 to
  // 7 takes 8 to 14, so (2, 3) is 15 + 1 = 16. Both argument orders find the same index, while (6,
  // 6) and (7, 7) have no entry and give -1.
  struct Case {
    uint32_t a, b;
    int32_t pair;
  } cases[] = {{0, 0, 0},  {1, 0, 1},  {0, 7, 7},  {1, 1, 8},  {2, 3, 16}, {3, 2, 16},
               {4, 4, 26}, {5, 7, 32}, {7, 6, 33}, {6, 6, -1}, {7, 7, -1}};
  for (const Case& c : cases) EXPECT_EQ(hxgl::FindPairIndex(c.a, c.b), c.pair) << c.a << c.b;
  // The larger type sits in the upper 16 bits of a key.
  EXPECT_EQ(hxgl::PairKeys()[33], (7u << 16) | 6u);
  std::set<int> marked;
  for (int i = 0; i < hxgl::kCePairCount; ++i) {
    if (hxgl::PairMarker(i) == 1) marked.insert(i);
  }
  // These are exactly the pairs containing type 6 or 7: for instance 13 and 14 are (1, 6) and (1,
  // 7), and 33 is (6, 7).
  EXPECT_EQ(marked, (std::set<int>{6, 7, 13, 14, 19, 20, 24, 25, 28, 29, 31, 32, 33}));
}

TEST_F(DispatchTest, OverlapOfSphereAndBoxReachesTheBoxSphereEntry) {
  const hxgl::CPairTablesOverride tables(Recording());
  S_CE_OBJECT* sphere = OfType(hxgl::CE_SHAPE_SPHERE);
  S_CE_OBJECT* box = OfType(hxgl::CE_SHAPE_BOX);
  EXPECT_TRUE(hxgl::DispatchOverlap(sphere, box));
  EXPECT_EQ(g_seen.first, box);
  EXPECT_EQ(g_seen.second, sphere);
}

TEST_F(DispatchTest, SwappedPushOutKeepsEachPointInItsSlotAndNegatesTheVector) {
  const hxgl::CPairTablesOverride tables(Recording());
  S_CE_OBJECT* capsule = OfType(hxgl::CE_SHAPE_CAPSULE);
  S_CE_OBJECT* box = OfType(hxgl::CE_SHAPE_BOX);
  S_VECTOR4 pointA, pointB, vector;
  EXPECT_EQ(hxgl::DispatchPushOut(&vector, capsule, &pointA, &pointB, box), 1);
  EXPECT_EQ(g_seen.first, box);
  // The entry wrote the box's point as the first one.
  EXPECT_TRUE(VecEq(pointB, {1, 1, 1, 1}));
  EXPECT_TRUE(VecEq(pointA, {2, 2, 2, 1}));
  EXPECT_TRUE(VecEq(vector, {0, 0, -5, 0}));
  // No vector asked for.
  EXPECT_EQ(hxgl::DispatchPushOut(nullptr, capsule, &pointA, &pointB, box), 1);
  EXPECT_EQ(g_seen.calls, 2);
}

TEST_F(DispatchTest, SwappedContactsAreTurnedRound) {
  const hxgl::CPairTablesOverride tables(Recording());
  S_CE_OBJECT* field = OfType(hxgl::CE_SHAPE_HEIGHTFIELD);
  S_CE_OBJECT* sphere = OfType(hxgl::CE_SHAPE_SPHERE);
  S_CE_CONTACT_SET set = {};
  // A sentinel just past the two contacts reported, to show that only records below the count are
  // turned round.
  set.contacts[2].normal = V(9, 9, 9, 9);
  EXPECT_EQ(hxgl::DispatchContacts(&set, field, sphere), 2);
  EXPECT_EQ(g_seen.first, sphere);
  EXPECT_EQ(g_seen.swapped, 1);
  EXPECT_EQ(set.hasContacts, 1);
  for (int i = 0; i < 2; ++i) {
    const hxgl::S_CE_CONTACT& c = set.contacts[i];
    EXPECT_TRUE(VecEq(c.pointA, {2, 0, 0, 1}));
    EXPECT_TRUE(VecEq(c.pointB, {1, 0, 0, 1}));
    EXPECT_EQ(c.normal.x, -1.0f);
    EXPECT_EQ(c.normal.y, -2.0f);
    EXPECT_EQ(c.normal.z, -3.0f);
    EXPECT_EQ(std::bit_cast<uint32_t>(c.normal.w), 7u);
    EXPECT_EQ(c.featureA, 20u);
    EXPECT_EQ(c.featureB, 10u);
  }
  EXPECT_TRUE(VecEq(set.contacts[2].normal, {9, 9, 9, 9}));
}

TEST_F(DispatchTest, EqualTypesKeepTheCallersOrder) {
  const hxgl::CPairTablesOverride tables(Recording());
  S_CE_OBJECT* a = OfType(hxgl::CE_SHAPE_BOX);
  S_CE_OBJECT* b = OfType(hxgl::CE_SHAPE_BOX);
  S_CE_CONTACT_SET set = {};
  hxgl::DispatchContacts(&set, a, b);
  EXPECT_EQ(g_seen.first, a);
  EXPECT_EQ(g_seen.second, b);
  EXPECT_EQ(g_seen.swapped, 0);
  EXPECT_TRUE(VecEq(set.contacts[0].pointA, {1, 0, 0, 1}));
  EXPECT_EQ(set.contacts[0].normal.x, 1.0f);
  S_VECTOR4 pa, pb, v;
  hxgl::DispatchPushOut(&v, a, &pa, &pb, b);
  EXPECT_TRUE(VecEq(v, {0, 0, 5, 0}));
  EXPECT_TRUE(VecEq(pa, {1, 1, 1, 1}));
}

TEST_F(DispatchTest, PairsWithoutATestReportNothing) {
  S_CE_OBJECT* mesh = OfType(hxgl::CE_SHAPE_MESH);
  S_CE_OBJECT* field = OfType(hxgl::CE_SHAPE_HEIGHTFIELD);
  S_CE_OBJECT* otherMesh = OfType(hxgl::CE_SHAPE_MESH);
  S_CE_OBJECT* otherField = OfType(hxgl::CE_SHAPE_HEIGHTFIELD);
  struct Case {
    const char* name;
    S_CE_OBJECT* a;
    S_CE_OBJECT* b;
  } cases[] = {
      {"mesh + height field", mesh, field},
      {"height field + mesh", field, mesh},
      {"mesh + mesh", mesh, otherMesh},
      {"height field + height field", field, otherField},
  };
  for (const Case& c : cases) {
    S_CE_CONTACT_SET set = {};
    // Stale values, so that the zeros expected below prove the set is reset rather than left
    // untouched.
    set.count = 5;
    set.hasContacts = 1;
    EXPECT_EQ(hxgl::DispatchContacts(&set, c.a, c.b), 0) << c.name;
    EXPECT_EQ(set.count, 0) << c.name;
    EXPECT_EQ(set.marker, 1) << c.name;
    EXPECT_EQ(set.hasContacts, 0) << c.name;
    EXPECT_FALSE(hxgl::DispatchOverlap(c.a, c.b)) << c.name;
    S_VECTOR4 pa, pb;
    EXPECT_EQ(hxgl::DispatchPushOut(nullptr, c.a, &pa, &pb, c.b), 0) << c.name;
  }
  // A mesh pair whose mesh matrix is singular (here unset): no contacts,
  // marker 1.
  S_CE_OBJECT* box = OfType(hxgl::CE_SHAPE_BOX);
  S_CE_CONTACT_SET set = {};
  EXPECT_EQ(hxgl::DispatchContacts(&set, box, mesh), 0);
  EXPECT_EQ(set.marker, 1);
}

TEST_F(DispatchTest, SphereDescriptionIsItsCentreAndRadius) {
  S_CE_OBJECT* sphere = Sphere(1, 2, 3, 4.0f);
  hxgl::S_CE_SHAPEDESC desc = {};
  desc.object = sphere;
  // A leftover feature that the description has to overwrite with 0.
  desc.feature = 0x55;
  const hxgl::CeDescribeFn describe = hxgl::ShapeDescribeTable()[hxgl::CE_SHAPE_SPHERE];
  ASSERT_NE(describe, nullptr);
  describe(&desc);
  EXPECT_EQ(desc.count, 1);
  EXPECT_TRUE(VecEq(desc.points[0], {1, 2, 3, 1}));
  EXPECT_EQ(desc.radius, 4.0f);
  EXPECT_EQ(desc.feature, 0u);
}

}  // namespace
