/*
 * Picks the narrow-phase test for two objects by looking up their shape types in tables of
 * function pointers, one each for overlap, push-out and contacts. A linear search over a
 * compile-time key list turns the unordered type pair into a table index, and the entry is called
 * with the lower type first. Push-out results are turned back to the caller's order here, while
 * contact entries get a swapped flag and turn their own results through FinishContactSet. The
 * dispatch functions read one global table set, which CPairTablesOverride can replace for a while.
 */
#include "engine/collision/shape_dispatch.h"

#include <array>
#include <utility>

#include "engine/collision/pairs/box_box.h"
#include "engine/collision/pairs/box_cylinder.h"
#include "engine/collision/pairs/capsule_pairs.h"
#include "engine/collision/pairs/contact_sets.h"
#include "engine/collision/pairs/cylinder_pairs.h"
#include "engine/collision/pairs/feature_descriptions.h"
#include "engine/collision/pairs/height_field_contacts.h"
#include "engine/collision/pairs/height_field_pairs.h"
#include "engine/collision/pairs/hull_pairs.h"
#include "engine/collision/pairs/mesh_contacts.h"
#include "engine/collision/pairs/mesh_pairs.h"
#include "engine/collision/pairs/sphere_pairs.h"
#include "engine/collision/pairs/support_mappings.h"
#include "engine/collision/pairs/triangle_box.h"
#include "engine/collision/pairs/triangle_pairs.h"

namespace hxgl {

namespace {

// Pairs in table order: first type 0..7, second from the first up, without
// mesh + mesh and height field + height field.
constexpr std::array<uint32_t, kCePairCount> MakeKeys() {
  std::array<uint32_t, kCePairCount> keys{};
  int32_t n = 0;
  for (uint32_t a = 0; a < 8; ++a) {
    for (uint32_t b = a; b < 8; ++b) {
      // Eight types give 36 unordered pairs; dropping two leaves the 34 of kCePairCount, and n
      // must end exactly there. Box + box gets index 0, sphere + sphere 8, mesh + height field 33.
      if (a == b && a >= CE_SHAPE_MESH) continue;
      keys[n++] = PairKey(a, b);
    }
  }
  return keys;
}

constexpr std::array<uint32_t, kCePairCount> kKeys = MakeKeys();

// PairKey puts the larger type in the high half, so testing that half alone covers both objects:
// box + mesh has 6 there and passes, box + hull has 5 and does not.
bool HasMeshOrField(uint32_t key) { return (key >> 16) >= CE_SHAPE_MESH; }

int32_t NoOverlap(const S_CE_OBJECT*, const S_CE_OBJECT*) { return 0; }

int32_t NoPushOut(S_VECTOR4*, S_VECTOR4*, const S_CE_OBJECT*, const S_CE_OBJECT*, S_VECTOR4*) {
  return 0;
}

int32_t NoContacts(S_CE_CONTACT_SET* set, const S_CE_OBJECT*, const S_CE_OBJECT*,
                   int32_t swapped) {
  set->marker = 0;
  return FinishContactSet(set, 0, swapped);
}

// Also the whole entry of mesh + height field, which has no contact test.
int32_t NoContactsMeshOrField(S_CE_CONTACT_SET* set, const S_CE_OBJECT*, const S_CE_OBJECT*,
                              int32_t swapped) {
  set->marker = 1;
  return FinishContactSet(set, 0, swapped);
}

S_CE_PAIR_TABLES MakeTables() {
  S_CE_PAIR_TABLES tables{};
  // Fills every slot first, because the dispatch calls entries without a null check. The
  // assignments below replace each overlap and push-out default; among the contacts only mesh +
  // height field keeps its own.
  for (int32_t i = 0; i < kCePairCount; ++i) {
    tables.overlap[i] = NoOverlap;
    tables.pushOut[i] = NoPushOut;
    tables.contacts[i] = HasMeshOrField(kKeys[i]) ? NoContactsMeshOrField : NoContacts;
  }
  const int32_t boxes = FindPairIndex(CE_SHAPE_BOX, CE_SHAPE_BOX);
  tables.overlap[boxes] = BoxBoxOverlapEntry;
  tables.pushOut[boxes] = BoxBoxPushOutEntry;
  tables.contacts[boxes] = BoxBoxContactsEntry;
  // Every convex pair without a mesh or a height field gives one contact.
  for (uint32_t a = CE_SHAPE_BOX; a <= CE_SHAPE_CONVEX; ++a) {
    for (uint32_t b = a; b <= CE_SHAPE_CONVEX; ++b) {
      // Box + box is left out so that the BoxBoxContactsEntry stored above is not overwritten.
      if (a != CE_SHAPE_BOX || b != CE_SHAPE_BOX) tables.contacts[FindPairIndex(a, b)] = ConvexContactsEntry;
    }
  }
  // The box against the round shapes.
  for (uint32_t other : {CE_SHAPE_CYLINDER, CE_SHAPE_CAPSULE}) {
    tables.overlap[FindPairIndex(CE_SHAPE_BOX, other)] = BoxRoundOverlapEntry;
    tables.pushOut[FindPairIndex(CE_SHAPE_BOX, other)] = BoxRoundPushOutEntry;
  }
  const int32_t boxTriangle = FindPairIndex(CE_SHAPE_BOX, CE_SHAPE_TRIANGLE);
  tables.overlap[boxTriangle] = BoxTriangleOverlapEntry;
  tables.pushOut[boxTriangle] = BoxTrianglePushOutEntry;
  // Cylinders against cylinders, capsules and triangles: the portal solver.
  for (uint32_t other : {CE_SHAPE_CYLINDER, CE_SHAPE_CAPSULE, CE_SHAPE_TRIANGLE}) {
    tables.overlap[FindPairIndex(CE_SHAPE_CYLINDER, other)] = SolverOverlapEntry;
    tables.pushOut[FindPairIndex(CE_SHAPE_CYLINDER, other)] = CylinderPairPushOutEntry;
  }
  for (uint32_t other : {CE_SHAPE_CAPSULE, CE_SHAPE_TRIANGLE}) {
    tables.overlap[FindPairIndex(CE_SHAPE_CAPSULE, other)] = CapsulePairOverlapEntry;
    tables.pushOut[FindPairIndex(CE_SHAPE_CAPSULE, other)] = CapsulePairPushOutEntry;
  }
  const int32_t triangles = FindPairIndex(CE_SHAPE_TRIANGLE, CE_SHAPE_TRIANGLE);
  tables.overlap[triangles] = TrianglePairOverlapEntry;
  tables.pushOut[triangles] = TrianglePairPushOutEntry;
  // The hull against everything but the sphere: the solver in its frame.
  for (uint32_t other : {CE_SHAPE_BOX, CE_SHAPE_CYLINDER, CE_SHAPE_CAPSULE, CE_SHAPE_TRIANGLE,
                         CE_SHAPE_CONVEX}) {
    tables.overlap[FindPairIndex(other, CE_SHAPE_CONVEX)] = HullPairOverlapEntry;
    tables.pushOut[FindPairIndex(other, CE_SHAPE_CONVEX)] = HullPairPushOutEntry;
  }
  // The sphere against the closed-form shapes.
  for (uint32_t other : {CE_SHAPE_BOX, CE_SHAPE_SPHERE, CE_SHAPE_CYLINDER, CE_SHAPE_CAPSULE,
                         CE_SHAPE_TRIANGLE, CE_SHAPE_CONVEX}) {
    // The key ignores argument order, but the entry is called with the lower type first: box +
    // sphere hands over the sphere second, sphere + capsule hands it over first. The sphere
    // entries have to cope with both places.
    const int32_t pair = FindPairIndex(other, CE_SHAPE_SPHERE);
    tables.overlap[pair] = SpherePairOverlapEntry;
    tables.pushOut[pair] = SpherePairPushOutEntry;
  }
  // Every partner of a mesh: its tree walked in the mesh frame.
  for (uint32_t other = CE_SHAPE_BOX; other <= CE_SHAPE_CONVEX; ++other) {
    tables.overlap[FindPairIndex(other, CE_SHAPE_MESH)] = MeshPairOverlapEntry;
    tables.pushOut[FindPairIndex(other, CE_SHAPE_MESH)] = MeshPairPushOutEntry;
    tables.contacts[FindPairIndex(other, CE_SHAPE_MESH)] = MeshPairContactsEntry;
  }
  // Every partner of a height field: the patch under it, in its own frame.
  // A mesh has no contact set with a height field.
  for (uint32_t other = CE_SHAPE_BOX; other <= CE_SHAPE_MESH; ++other) {
    tables.overlap[FindPairIndex(other, CE_SHAPE_HEIGHTFIELD)] = HeightFieldPairOverlapEntry;
    tables.pushOut[FindPairIndex(other, CE_SHAPE_HEIGHTFIELD)] = HeightFieldPairPushOutEntry;
    if (other != CE_SHAPE_MESH) tables.contacts[FindPairIndex(other, CE_SHAPE_HEIGHTFIELD)] = HeightFieldPairContactsEntry;
  }
  return tables;
}

S_CE_PAIR_TABLES g_tables = MakeTables();

constexpr CeDescribeFn kDescribe[kCeShapeTypeCount] = {
    DescribeBoxFeature,      DescribeSphereFeature, DescribeRoundFeature, DescribeRoundFeature,
    DescribeTriangleFeature, DescribeHullFeature,   DescribeMeshFeature,  DescribeHeightFieldFeature};

// The pair's index and whether B goes first.
struct Order {
  int32_t pair;
  bool swapped;
};

Order Canonical(const S_CE_OBJECT* a, const S_CE_OBJECT* b) {
  // Equal types are not swapped, so they reach their entry in the caller's order. The index can be
  // -1, which each dispatch function tests before indexing a table.
  return {FindPairIndex(a->shapeType, b->shapeType), a->shapeType > b->shapeType};
}

}  // namespace

int32_t FindPairIndex(uint32_t typeA, uint32_t typeB) {
  const uint32_t key = PairKey(typeA, typeB);
  for (int32_t i = 0; i < kCePairCount; ++i) {
    if (kKeys[i] == key) return i;
  }
  return -1;
}

const uint32_t* PairKeys() { return kKeys.data(); }

uint8_t PairMarker(int32_t pair) { return HasMeshOrField(kKeys[pair]) ? 1 : 0; }

const S_CE_PAIR_TABLES& PairTables() { return g_tables; }

CPairTablesOverride::CPairTablesOverride(const S_CE_PAIR_TABLES& replacement)
    : previous_(g_tables) {
  // The whole set is copied into a global that the dispatch reads without a lock, so no dispatch
  // may be running while an override is installed or removed. Nested overrides must end in reverse
  // order, since each restores the set it found.
  g_tables = replacement;
}

CPairTablesOverride::~CPairTablesOverride() { g_tables = previous_; }

const CeDescribeFn* ShapeDescribeTable() { return kDescribe; }

void DescribeSphereFeature(S_CE_SHAPEDESC* desc) {
  desc->radius = 0.0f;
  // desc->object must already point at a sphere. The normal and the ids are left as they were, so
  // readers must not rely on them here.
  const S_CE_SPHERE& sphere = desc->object->data.sphere;
  desc->points[0] = {sphere.centre.x, sphere.centre.y, sphere.centre.z, 1.0f};
  desc->radius = sphere.radius;
  desc->feature = 0;
  desc->count = 1;
}

int32_t FinishContactSet(S_CE_CONTACT_SET* set, int32_t count, int32_t swapped) {
  set->count = count;
  set->hasContacts = count != 0 ? 1 : 0;
  // Only the exact value 1 turns the contacts round. A contact with normal (0, 1, 0) found for (B,
  // A) becomes (0, -1, 0) for (A, B), with both points and both feature ids changing sides. count
  // may not exceed 4, the size of the array.
  if (swapped == 1) {
    for (int32_t i = 0; i < count; ++i) {
      S_CE_CONTACT& c = set->contacts[i];
      std::swap(c.pointA, c.pointB);
      c.normal.x = -c.normal.x;
      c.normal.y = -c.normal.y;
      c.normal.z = -c.normal.z;
      std::swap(c.featureA, c.featureB);
    }
  }
  return count;
}

bool DispatchOverlap(const S_CE_OBJECT* objectA, const S_CE_OBJECT* objectB) {
  const Order order = Canonical(objectA, objectB);
  if (order.pair < 0) return false;
  return order.swapped ? g_tables.overlap[order.pair](objectB, objectA) != 0
                       : g_tables.overlap[order.pair](objectA, objectB) != 0;
}

int32_t DispatchPushOut(S_VECTOR4* vector, const S_CE_OBJECT* objectA, S_VECTOR4* pointA,
                        S_VECTOR4* pointB, const S_CE_OBJECT* objectB) {
  const Order order = Canonical(objectA, objectB);
  if (order.pair < 0) return 0;
  if (!order.swapped) return g_tables.pushOut[order.pair](pointA, pointB, objectA, objectB, vector);
  // The point arguments change places with the objects, so pointA still receives A's point. Only
  // the vector's direction is left to turn, and its w is not touched.
  const int32_t result = g_tables.pushOut[order.pair](pointB, pointA, objectB, objectA, vector);
  if (vector != nullptr) {
    vector->x = -vector->x;
    vector->y = -vector->y;
    vector->z = -vector->z;
  }
  return result;
}

int32_t DispatchContacts(S_CE_CONTACT_SET* set, const S_CE_OBJECT* objectA,
                         const S_CE_OBJECT* objectB) {
  const Order order = Canonical(objectA, objectB);
  if (order.pair < 0) {
    // Mesh + mesh and height field + height field have no test.
    set->marker = 1;
    return FinishContactSet(set, 0, 0);
  }
  // The entry calls FinishContactSet itself with the flag given here, so the contacts come back
  // already in the caller's order; turning them again here would undo that.
  return order.swapped ? g_tables.contacts[order.pair](set, objectB, objectA, 1)
                       : g_tables.contacts[order.pair](set, objectA, objectB, 0);
}

}  // namespace hxgl
