#pragma once
// The shape-pair dispatch: every narrow-phase test of two objects goes
// through one table per query kind, indexed by the unordered pair of
// their shape types. The dispatch hands the lower shape type first and
// turns the results back into the caller's order, so each pair test is
// written once.
//
//   1. Query kinds, contact records and the shape description record.
//   2. The pair list and the tables.
//   3. The dispatch.
//
// No locks, no allocation: the dispatch runs inside parallel jobs.

#include <cstdint>

#include "engine/collision/collision_object.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// --- 1. Records ---

enum CE_QUERY_ID : int32_t {
  CE_QUERY_OVERLAP = 0,
  CE_QUERY_PUSHOUT = 1,
  CE_QUERY_CONTACTS = 2,
  CE_QUERY_SUPPORT = 3,  // the per-shape table of feature descriptions
};

struct S_CE_CONTACT {
  S_VECTOR4 pointA;  // on the first shape
  S_VECTOR4 pointB;  // on the second shape
  // x, y, z the normal; w a word of the pair family's own, kept as it is
  // when the pair is turned round.
  S_VECTOR4 normal;
  uint32_t featureA;
  uint32_t featureB;
};

struct S_CE_CONTACT_SET {
  S_CE_CONTACT contacts[4];
  int32_t count;
  uint32_t reserved;  // not written by the dispatch
  uint8_t marker;     // 1 for the pairs with a mesh or a height field
  uint8_t hasContacts;
};

// One shape feature turned back into geometry for the physics contacts.
struct S_CE_SHAPEDESC {
  S_VECTOR4 points[4];
  S_VECTOR4 normal;
  uint16_t ids[4];
  int32_t count;
  float radius;
  const S_CE_OBJECT* object;
  uint32_t feature;
};

// --- 2. The pair list and the tables ---

inline constexpr int32_t kCePairCount = 34;

// (larger type << 16) | smaller type.
constexpr uint32_t PairKey(uint32_t typeA, uint32_t typeB) {
  return typeA > typeB ? (typeA << 16) | typeB : (typeB << 16) | typeA;
}
// The pair's index, -1 for mesh + mesh and height field + height field.
int32_t FindPairIndex(uint32_t typeA, uint32_t typeB);
// The key list in pair order.
const uint32_t* PairKeys();
// 1 for the 13 pairs with a mesh or a height field.
uint8_t PairMarker(int32_t pair);

using CeOverlapFn = int32_t (*)(const S_CE_OBJECT* first, const S_CE_OBJECT* second);
using CePushOutFn = int32_t (*)(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                                const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                                S_VECTOR4* vector);
using CeContactsFn = int32_t (*)(S_CE_CONTACT_SET* set, const S_CE_OBJECT* first,
                                 const S_CE_OBJECT* second, int32_t swapped);
using CeDescribeFn = void (*)(S_CE_SHAPEDESC* desc);

struct S_CE_PAIR_TABLES {
  CeOverlapFn overlap[kCePairCount];
  CePushOutFn pushOut[kCePairCount];
  CeContactsFn contacts[kCePairCount];
};

// The tables in use. Each pair family puts its entries here; until it does
// an entry reports no hit (contacts: count 0 with the pair's marker).
const S_CE_PAIR_TABLES& PairTables();

// Installs other entries for its lifetime and restores the previous ones
// (tests that watch what the dispatch hands over).
class CPairTablesOverride {
 public:
  explicit CPairTablesOverride(const S_CE_PAIR_TABLES& replacement);
  ~CPairTablesOverride();
  CPairTablesOverride(const CPairTablesOverride&) = delete;
  CPairTablesOverride& operator=(const CPairTablesOverride&) = delete;

 private:
  S_CE_PAIR_TABLES previous_;
};

// Eight entries by shape type; null where the type has no description
// yet. Each clears the radius, describes the feature and stores the point
// count.
const CeDescribeFn* ShapeDescribeTable();
// The sphere's entry: its centre (w 1), its radius, feature 0, count 1.
void DescribeSphereFeature(S_CE_SHAPEDESC* desc);

// What every contacts entry does after its test: stores the count and the
// has-contacts byte and, when swapped, turns each valid contact round
// (points exchanged, normal x, y, z negated, feature ids exchanged).
// Returns the count.
int32_t FinishContactSet(S_CE_CONTACT_SET* set, int32_t count, int32_t swapped);

// --- 3. The dispatch ---

bool DispatchOverlap(const S_CE_OBJECT* objectA, const S_CE_OBJECT* objectB);
// pointA and pointB receive A's and B's points; `vector` (may be null)
// the push-out vector for (A, B).
int32_t DispatchPushOut(S_VECTOR4* vector, const S_CE_OBJECT* objectA, S_VECTOR4* pointA,
                        S_VECTOR4* pointB, const S_CE_OBJECT* objectB);
int32_t DispatchContacts(S_CE_CONTACT_SET* set, const S_CE_OBJECT* objectA,
                         const S_CE_OBJECT* objectB);

}  // namespace hxgl
