#pragma once
// The services of the two shapes placed by a world matrix with a uniform
// scale, the convex hull and the triangle mesh: orientation and bounds,
// the hull's support vertex and faces, containment and closest points, the
// mesh's triangles and its support vertex by a best-first tree search.
//
//   1. Records.
//   2. Placement and bounds.
//   3. Hull queries.
//   4. Mesh queries.
//
// Read-only on the shared resources; no allocation.

#include <bit>
#include <cstdint>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// --- 1. Records ---

struct S_CE_HULLPOINT {
  S_VECTOR4 point;  // result, hull frame
  float distSq;
  S_VECTOR4 query;  // hull frame
  int32_t face;
};

inline constexpr int32_t kCeMaxSupportFaces = 8;

struct S_CE_HULLFACES {
  S_VECTOR4 dir;  // unit, hull frame
  S_CE_INDEX_TRIPLE faces[kCeMaxSupportFaces];
  int32_t count;
  float best;  // largest face-normal dot product so far
};

struct S_CE_MESHSUPPORT {
  S_VECTOR4 point;
  float score;  // starts at -kCeHuge
  S_VECTOR4 dir;  // unit, mesh frame
  S_PLANE_TRIANGLE* triangle;  // receives the triangle of the best vertex; may be null
};

// Local bounds widen by this about their centre.
inline constexpr float kCeBoundsMargin = std::bit_cast<float>(uint32_t{0x3F8020C5});  // 1.001

// --- 2. Placement and bounds ---

S_MATRIX44 ShapeMatrix(const float (&m)[4][4]);
void SetShapeMatrix(float (&m)[4][4], const S_MATRIX44& matrix);
// The rotation of the world matrix (rows divided by the scale).
S_VECTOR4* GetShapeOrientation(S_VECTOR4* out, const float (&matrix)[4][4], float scale);
// The hull's vertex bounds widened by 1.001 about their centre.
S_CE_AABB* GetHullLocalBounds(S_CE_AABB* out, const CConvexHull* hull);
S_CE_AABB* GetHullWorldBounds(const S_CE_CONVEX_DATA* data, S_CE_AABB* out);
S_VECTOR4* GetHullHalfExtents(const S_CE_CONVEX_DATA* data, S_VECTOR4* out);
S_CE_AABB* GetMeshWorldBounds(const S_CE_MESH_DATA* data, S_CE_AABB* out);
// The bounds keep their centre and take the half extents.
S_CE_AABB* SetBoundsHalfExtents(S_CE_AABB* bounds, const S_VECTOR4* half);
// A world direction turned into the shape's frame by the 3 x 3 part of the
// inverse world matrix; w 0.
S_VECTOR4* ShapeDirectionToLocal(const float (&matrix)[4][4], const S_VECTOR4* dir, S_VECTOR4* out);

// --- 3. Hull queries ---

// Among the direction's octant list the vertex with the largest dot
// product (the first maximum; vertex 0 for an empty list). Hull frame.
S_VECTOR4* GetHullSupportVertex(const S_CE_CONVEX_DATA* data, S_VECTOR4* out, const S_VECTOR4* dir);
// A world point moved into the hull frame; w 0.
S_VECTOR4* HullPointToLocal(const S_VECTOR4* point, S_VECTOR4* out, const S_CE_CONVEX_DATA* data);
void BeginHullClosestPoint(S_CE_HULLPOINT* record, const S_CE_CONVEX_DATA* data, const S_VECTOR4* point);
// The faces of the query's octant (or all faces): a strictly nearer face
// point replaces the record's.
void HullClosestPointOctant(S_CE_HULLPOINT* record, const CConvexHull* hull);
void HullClosestPointAll(S_CE_HULLPOINT* record, const CConvexHull* hull);
// The hull's point nearest to a world point: found in the hull frame (its
// octant faces when the hull has them), then back into the world; w 0.
S_VECTOR4* GetHullClosestPoint(const S_CE_CONVEX_DATA* data, const S_VECTOR4* point, S_VECTOR4* out);
// Inside or on every tested face plane (the point's octant, or all faces).
bool HullContainsOctant(const S_VECTOR4* p, const CConvexHull* hull);
bool HullContainsAll(const S_VECTOR4* p, const CConvexHull* hull);
// The caller sets record->dir (unit, hull frame), count 0 and best
// -kCeHuge. The faces of dir's octant whose normals lie within kCeTiny of
// the best dot product; a face better by more than kCeEpsilon restarts the
// list. False when the list reaches eight faces.
bool GetHullSupportFaces(S_CE_HULLFACES* record, const S_VECTOR4* dir, const CConvexHull* hull);
// Up to four world points (w 0) of the listed faces' distinct vertices;
// with more than three, the fourth is the one farthest (summed squared
// distances) from the first three.
S_CE_FEATURE* GetHullSupportFeature(const S_CE_HULLFACES* record, S_CE_FEATURE* out,
                                    const S_CE_CONVEX_DATA* data);

// --- 4. Mesh queries ---

// The stored (i0, i1, i2) in the order the winding flag assembles it:
// (i0, i2, i1) when set.
S_CE_INDEX_TRIPLE WoundTriple(const S_CE_INDEX_TRIPLE& stored, uint8_t winding);
// Corners (i0, i1, i2), or (i0, i2, i1) with the winding flag, and their
// plane; mesh frame, w 0.
S_PLANE_TRIANGLE* GetMeshTriangle(const CTriangleMesh* mesh, const S_CE_INDEX_TRIPLE* triple,
                                  S_PLANE_TRIANGLE* out, uint8_t winding);
// The support vertex for a world direction, in world space (w 0).
S_VECTOR4* GetMeshSupportPoint(const S_CE_MESH_DATA* data, const S_VECTOR4* dir, S_VECTOR4* out);
// The same, and the triangle holding the vertex in the mesh frame.
S_VECTOR4* GetMeshSupportPointAndTriangle(const S_CE_MESH_DATA* data, const S_VECTOR4* dir,
                                          S_VECTOR4* out, S_PLANE_TRIANGLE* triangle);

}  // namespace hxgl
