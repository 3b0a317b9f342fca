#pragma once
// Contact building: the narrow phase's points of a touching pair turned
// into contact constraints, and each pair's manifold kept stable from step
// to step by the shape features every point is tied to.
//
//   1. Feature descriptors and point sets.
//   2. Expanding narrow-phase points: face clipping, parallel rounded edges.
//   3. Re-deriving a contact from its features on the current shapes.
//   4. The manifold steps of one graph edge.
//
// Normals follow the collision side's convention: a point touches or
// overlaps when (point A - point B) . normal >= 0, the normal pointing from
// A towards B. Everything runs on the scene's thread; nothing allocates
// but the scene's constraint pool.

#include <cstdint>

#include "engine/collision/shape_dispatch.h"
#include "engine/core/math/vector4.h"
#include "engine/physics/rigid/phys_constraint.h"

namespace hxgl {

class S_CE_OBJECT;
struct PhysGraphEdge;

// --- 1. Descriptors and point sets ---

inline constexpr int32_t kPhysScratchPoints = 32;

// Feature kinds of a feature id's low 3 bits.
enum PHYS_FEATURE_KIND_ID : uint32_t {
  PHYS_FEATURE_FACE = 0,
  PHYS_FEATURE_EDGE = 1,
  PHYS_FEATURE_VERTEX = 2,
  PHYS_FEATURE_CELL = 3,
};

constexpr uint32_t PhysFeatureKind(uint32_t feature) { return feature & 7u; }

// The collision world's description of a feature of the object; false
// when its shape type has none.
bool DescribeContactFeature(S_CE_SHAPEDESC* out, const S_CE_OBJECT* object, uint32_t feature);

// Keeps, in order, the first point of every distinct (feature A, feature B)
// pair; returns the new count.
int32_t RemoveDuplicateContacts(PhysContactPoint* points, int32_t count);

// --- 2. Expanding narrow-phase points ---

// One point of a clipped polygon and the features it lies on.
struct PhysClipPoint {
  S_VECTOR4 position;
  uint32_t featureR;  // on the reference face's shape
  uint32_t featureI;  // on the incident shape
};

// The incident feature (a face, or an edge) clipped by the side planes of
// the reference face, with tolerance t; at most `capacity` points.
int32_t ClipPolygonAgainstFace(const S_CE_SHAPEDESC* reference, const S_CE_SHAPEDESC* incident, float t,
                               PhysClipPoint* out, int32_t capacity);
// A face-type point (kinds (0, 0), (0, 1), (1, 0)) expanded into the
// clipped points at or below the reference face; returns how many were
// written (at most `capacity`).
int32_t ClipFaceContact(const S_CE_OBJECT* a, const S_CE_OBJECT* b, const PhysContactPoint* point, float t,
                        PhysContactPoint* out, int32_t capacity);
// Both features edges with radii, within 1 degree of parallel; the
// descriptors are built into `descA` and `descB`.
bool IsParallelRoundedEdgePair(const S_CE_OBJECT* a, const S_CE_OBJECT* b, uint32_t featureA, uint32_t featureB,
                               S_CE_SHAPEDESC* descA, S_CE_SHAPEDESC* descB);
// Up to two points where the projections of the two edges overlap.
int32_t ClipParallelEdges(const S_CE_SHAPEDESC* a, const S_CE_SHAPEDESC* b, float t, PhysContactPoint* out);

// --- 3. Re-derivations (t the contact tolerance) ---

// Point A on the first descriptor's shape, point B on the second's.
bool FacePointContact(const S_CE_SHAPEDESC* face, const S_CE_SHAPEDESC* vertex, float t, PhysContactPoint* out);
// A vertex centre on the segment's axis has no direction of its own: it
// takes one perpendicular to the segment, on `reference`'s side.
bool PointSegmentContact(const S_CE_SHAPEDESC* vertex, const S_CE_SHAPEDESC* segment, float t,
                         const S_VECTOR4& reference, PhysContactPoint* out);
bool PointPointContact(const S_CE_SHAPEDESC* a, const S_CE_SHAPEDESC* b, PhysContactPoint* out);
// `reference` is the contact's current normal; the new one must lie within
// 10 degrees of it, on its side.
bool EdgeEdgeContact(const S_CE_SHAPEDESC* a, const S_CE_SHAPEDESC* b, const S_VECTOR4& reference, float t,
                     PhysContactPoint* out);
// A height-field cell (A) and a vertex (B).
bool CellPointContact(const S_CE_SHAPEDESC* cell, const S_CE_SHAPEDESC* vertex, PhysContactPoint* out);

// --- 4. The manifold of one edge ---

// Matches the points to the edge's constraints by feature pair, inserting
// the new ones in front; false when an insertion failed.
bool UpdateManifold(PhysGraphEdge* edge, const PhysContactPoint* points, int32_t count);
// Re-derives every unmatched constraint from its features.
void RefreshManifold(PhysGraphEdge* edge, float tolerance);
// Keeps at most five valid constraints (the extremes along two tangents
// and the deepest), deletes the others and appends the kept ones to the
// current active list. Returns the number kept.
int32_t ReduceManifold(PhysGraphEdge* edge);

}  // namespace hxgl
