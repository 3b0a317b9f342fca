/*
 * Answers geometric questions about a convex hull and a triangle mesh that a 4 x 4 matrix places
 * in the world. Queries that start from a world point or direction carry it into the shape's frame
 * with the inverse matrix, search there, and bring the answer back with the matrix itself. The
 * closest-point and mesh support searches keep their progress in a record, which must start at a
 * huge distance or a hugely negative score so that the first candidate can replace it. The hull
 * narrows its searches with lists per octant, the mesh with a tree of boxes.
 */
#include "engine/collision/pairs/hull_mesh_services.h"

#include <cmath>
#include <cstring>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"

namespace hxgl {

namespace {

using ce::Direction;
using ce::Dot;
using ce::Sub;

S_VECTOR4 ToWorld(const float (&matrix)[4][4], const S_VECTOR4& local) {
  const S_MATRIX44 m = ShapeMatrix(matrix);
  S_VECTOR4 out;
  TransformPoint(&m, &local, &out);
  return out;
}

// Moves the bounds as an oriented box and then takes that box's own bounds. The result encloses
// the turned box rather than the shape, so it can be looser than bounds taken from moved vertices.
S_CE_AABB* BoundsThroughMatrix(const S_CE_AABB* local, const float (&matrix)[4][4], S_CE_AABB* out) {
  S_ORIENTED_BOX box, moved;
  BoundsToBox(&box, local);
  const S_MATRIX44 m = ShapeMatrix(matrix);
  BoxIntoFrame(&moved, &m, &box);
  return BoxAabb(out, &moved);
}

float DistSq(const S_VECTOR4& a, const S_VECTOR4& b) {
  const S_VECTOR4 d = Sub(a, b);
  return Dot(d, d);
}

void ClosestOverFaces(S_CE_HULLPOINT* record, const CConvexHull* hull, uint32_t face) {
  const S_PLANE_TRIANGLE tri = hull->FaceTriangle(face);
  S_VECTOR4 p;
  TriangleClosestPoint(&p, &tri, &record->query);
  const float d2 = DistSq(p, record->query);
  // The strict comparison keeps the earlier face when two are equally near, as happens when the
  // nearest point lies on a shared edge.
  if (d2 < record->distSq) {
    record->point = p;
    record->distSq = d2;
    record->face = static_cast<int32_t>(face);
  }
}

bool OutsideFace(const S_VECTOR4* p, const CConvexHull* hull, uint32_t face) {
  const S_PLANE_TRIANGLE tri = hull->FaceTriangle(face);
  // A point exactly on the plane gives 0 and so does not count as outside.
  return Dot(tri.plane, *p) + tri.plane.w > 0.0f;
}

// --- Mesh support search ---

void ScanLeaf(S_CE_MESHSUPPORT* record, const CTriangleMesh* mesh, const S_CE_MESH_NODE& leaf,
              uint8_t winding) {
  for (uint32_t t = 0; t < leaf.triangleCount; ++t) {
    const S_CE_INDEX_TRIPLE triple = mesh->Triangle(leaf.firstTriangle + t);
    S_PLANE_TRIANGLE tri;
    GetMeshTriangle(mesh, &triple, &tri, winding);
    // The triangle's own best corner stands for it, so one comparison per triangle is enough.
    const S_VECTOR4& v = tri.vertex[TriangleSupportVertex(&tri, &record->dir)];
    const float score = Dot(record->dir, v);
    if (score > record->score) {
      record->score = score;
      record->point = v;
      // The whole triangle is copied together with the score, so point and triangle always belong
      // to the same winner.
      if (record->triangle != nullptr) *record->triangle = tri;
    }
  }
}

// One child of a tree node during the search. Once done is set, key no longer holds the child's
// bound but the record's score after its subtree was searched.
struct Candidate {
  float key;  // the bound value, then the score found
  uint32_t offset;
  bool done;
};

// Insertion sort, suited to a handful of entries. Equal keys keep their order, and SearchNode
// relies on this to stop when a bound only ties the score.
void SortDescending(Candidate* list, int32_t count) {
  for (int32_t i = 1; i < count; ++i) {
    const Candidate c = list[i];
    int32_t j = i;
    while (j > 0 && list[j - 1].key < c.key) {
      list[j] = list[j - 1];
      --j;
    }
    list[j] = c;
  }
}

// Children by their bound values, best first; a subtree whose bound is
// below the best score found cannot hold a better vertex. The loader keeps
// the tree within 64 levels, which bounds the recursion.
void SearchNode(S_CE_MESHSUPPORT* record, const CTriangleMesh* mesh, uint32_t offset,
                const S_CE_MESH_NODE& node, uint8_t winding) {
  // The list has kCeMaxMeshChildren places, so a node's childCount must not exceed that.
  Candidate list[kCeMaxMeshChildren];
  int32_t count = 0;
  for (uint32_t k = 0; k < node.childCount; ++k) {
    const uint32_t child = mesh->ChildOffset(offset, node, k);
    const S_CE_MESH_NODE n = mesh->Node(child);
    // The box corner farthest along dir gives an upper bound for every vertex in the box. With dir
    // (1, -2, 0), max (3, 4, 5) and min (0, -1, -5) the corner is (3, -1, -5) and the bound 3 + 2
    // + 0 = 5. A zero component takes min, which adds nothing to the product.
    const S_VECTOR4 corner = {record->dir.x > 0.0f ? n.max.x : n.min.x,
                              record->dir.y > 0.0f ? n.max.y : n.min.y,
                              record->dir.z > 0.0f ? n.max.z : n.min.z, 0.0f};
    list[count++] = {Dot(corner, record->dir), child, false};
  }
  SortDescending(list, count);
  // Ends when a searched child leads the list, since no remaining bound then exceeds the score.
  // With bounds 9, 7 and 4, if the first child yields 6, the 4 is dropped and 7 moves to the
  // front; if that child yields nothing better, its key becomes 6 and the loop stops.
  while (count > 0 && !list[0].done) {
    const S_CE_MESH_NODE n = mesh->Node(list[0].offset);
    if (n.childCount == 0) {
      ScanLeaf(record, mesh, n, winding);
    } else {
      // The recursion shares the record, so a score found deep in one subtree also prunes the
      // siblings at the levels above.
      SearchNode(record, mesh, list[0].offset, n, winding);
    }
    list[0].key = record->score;
    list[0].done = true;
    int32_t kept = 1;
    for (int32_t i = 1; i < count; ++i) {
      // A bound equal to the score stays in the list but is not searched, because the stable sort
      // leaves it behind the finished entry.
      if (!(list[i].key < record->score)) list[kept++] = list[i];
    }
    count = kept;
    SortDescending(list, count);
  }
}

}  // namespace

// --- Placement and bounds ---

S_MATRIX44 ShapeMatrix(const float (&m)[4][4]) {
  S_MATRIX44 out;
  // Copies the raw rows, so both arrays must have the same size and layout; the translation sits
  // in row 3.
  std::memcpy(out.m, m, sizeof(out.m));
  return out;
}

void SetShapeMatrix(float (&m)[4][4], const S_MATRIX44& matrix) {
  std::memcpy(m, matrix.m, sizeof(matrix.m));
}

S_VECTOR4* GetShapeOrientation(S_VECTOR4* out, const float (&matrix)[4][4], float scale) {
  // A scale of 0 is treated as 1 to avoid the division. The scale must match the matrix for the
  // rows to come out with unit length: with scale 2 the row (0, 2, 0) becomes (0, 1, 0).
  const float inverse = scale != 0.0f ? 1.0f / scale : 1.0f;
  S_POSE_ROWS rows;
  rows.position = {matrix[3][0], matrix[3][1], matrix[3][2], 0.0f};
  for (int32_t r = 0; r < 3; ++r) {
    rows.row[r] = {matrix[r][0] * inverse, matrix[r][1] * inverse, matrix[r][2] * inverse, 0.0f};
  }
  return PoseRowsToQuat(out, &rows);
}

S_CE_AABB* GetHullLocalBounds(S_CE_AABB* out, const CConvexHull* hull) {
  // The record lists max before min. Starting max at the low end and min at the high end lets the
  // first vertex set both.
  S_CE_AABB b = {{-kCeHuge, -kCeHuge, -kCeHuge, 0.0f}, {kCeHuge, kCeHuge, kCeHuge, 0.0f}};
  for (uint32_t k = 0; k < hull->VertexCount(); ++k) {
    const S_VECTOR4 v = hull->Vertex(k);
    b.max = {std::fmax(b.max.x, v.x), std::fmax(b.max.y, v.y), std::fmax(b.max.z, v.z), 0.0f};
    b.min = {std::fmin(b.min.x, v.x), std::fmin(b.min.y, v.y), std::fmin(b.min.z, v.z), 0.0f};
  }
  // The margin multiplies the half extents, so it grows with the hull: an axis from 0 to 2 has
  // centre 1 and half extent 1.001, and ends as -0.001 to 2.001.
  const S_VECTOR4 half = {(b.max.x - b.min.x) * 0.5f * kCeBoundsMargin,
                          (b.max.y - b.min.y) * 0.5f * kCeBoundsMargin,
                          (b.max.z - b.min.z) * 0.5f * kCeBoundsMargin, 0.0f};
  *out = b;
  return SetBoundsHalfExtents(out, &half);
}

// The margin is applied in the hull frame, before the matrix, so it scales along with the hull.
S_CE_AABB* GetHullWorldBounds(const S_CE_CONVEX_DATA* data, S_CE_AABB* out) {
  S_CE_AABB local;
  GetHullLocalBounds(&local, data->hull);
  return BoundsThroughMatrix(&local, data->matrix, out);
}

// These are halves of the world-axis bounds, so they include the margin and change when the hull
// turns.
S_VECTOR4* GetHullHalfExtents(const S_CE_CONVEX_DATA* data, S_VECTOR4* out) {
  S_CE_AABB world;
  GetHullWorldBounds(data, &world);
  *out = {(world.max.x - world.min.x) * 0.5f, (world.max.y - world.min.y) * 0.5f,
          (world.max.z - world.min.z) * 0.5f, 0.0f};
  return out;
}

S_VECTOR4* GetHullClosestPoint(const S_CE_CONVEX_DATA* data, const S_VECTOR4* point, S_VECTOR4* out) {
  S_CE_HULLPOINT record;
  BeginHullClosestPoint(&record, data, point);
  // With no face to test, the search leaves the point alone, and the answer is then the query
  // itself. This must follow BeginHullClosestPoint, which fills in the query. A query inside the
  // hull is still moved to a face, as no containment test is made.
  record.point = record.query;
  if (data->hull->HasFaceOctants()) {
    HullClosestPointOctant(&record, data->hull);
  } else {
    HullClosestPointAll(&record, data->hull);
  }
  // The scale is uniform, so the nearest point in the hull frame is also the nearest in the world.
  const S_MATRIX44 m = ShapeMatrix(data->matrix);
  TransformPoint(&m, &record.point, out);
  out->w = 0.0f;
  return out;
}

S_CE_AABB* GetMeshWorldBounds(const S_CE_MESH_DATA* data, S_CE_AABB* out) {
  // The root node's box stands for the whole mesh, so no vertex is read.
  const S_CE_MESH_NODE root = data->mesh->Node(data->mesh->RootOffset());
  const S_CE_AABB local = {root.max, root.min};
  return BoundsThroughMatrix(&local, data->matrix, out);
}

S_CE_AABB* SetBoundsHalfExtents(S_CE_AABB* bounds, const S_VECTOR4* half) {
  // The centre is taken before either end is overwritten. An axis from 0 to 4 with half extent 1
  // becomes 1 to 3; the w values stay as they were.
  const S_VECTOR4 c = {(bounds->max.x + bounds->min.x) * 0.5f,
                       (bounds->max.y + bounds->min.y) * 0.5f,
                       (bounds->max.z + bounds->min.z) * 0.5f, 0.0f};
  bounds->max = {c.x + half->x, c.y + half->y, c.z + half->z, bounds->max.w};
  bounds->min = {c.x - half->x, c.y - half->y, c.z - half->z, bounds->min.w};
  return bounds;
}

S_VECTOR4* ShapeDirectionToLocal(const float (&matrix)[4][4], const S_VECTOR4* dir, S_VECTOR4* out) {
  const S_MATRIX44 m = ShapeMatrix(matrix);
  S_MATRIX44 inverse;
  // A matrix without an inverse yields the zero direction, which callers must be ready for.
  if (MatrixInverse3x3(&m, &inverse) == nullptr) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return out;
  }
  const S_VECTOR4 d = Direction(*dir);
  // The result is not normalised: under a scale of 2 a unit direction comes out with length 0.5.
  Vec3TransformNormal(out, &inverse, &d);
  out->w = 0.0f;
  return out;
}

// --- Hull queries ---

S_VECTOR4* GetHullSupportVertex(const S_CE_CONVEX_DATA* data, S_VECTOR4* out, const S_VECTOR4* dir) {
  // The direction must already be in the hull frame, as the matrix in data is not applied to it or
  // to the result.
  const CConvexHull* hull = data->hull;
  const S_CE_OCTANT_LIST list = hull->VertexOctant(VectorOctant(dir));
  uint32_t best = 0;
  float bestDot = -kCeHuge;
  for (uint32_t k = 0; k < list.count; ++k) {
    const uint16_t index = hull->ListEntry(list, k);
    const float d = Dot(hull->Vertex(index), *dir);
    if (d > bestDot) {
      bestDot = d;
      best = index;
    }
  }
  *out = hull->Vertex(best);
  return out;
}

S_VECTOR4* HullPointToLocal(const S_VECTOR4* point, S_VECTOR4* out, const S_CE_CONVEX_DATA* data) {
  const S_MATRIX44 m = ShapeMatrix(data->matrix);
  S_MATRIX44 inverse;
  // Without an inverse the point falls back to the hull frame's origin, and the caller gets no
  // other sign of it.
  if (MatrixInverseAffine(&m, &inverse) == nullptr) {
    *out = {0.0f, 0.0f, 0.0f, 0.0f};
    return out;
  }
  TransformPoint(&inverse, point, out);
  out->w = 0.0f;
  return out;
}

void BeginHullClosestPoint(S_CE_HULLPOINT* record, const S_CE_CONVEX_DATA* data,
                           const S_VECTOR4* point) {
  // The point is left unset here, so a caller that may test no faces has to fill it in.
  record->distSq = kCeHuge;
  record->face = -1;
  HullPointToLocal(point, &record->query, data);
}

void HullClosestPointOctant(S_CE_HULLPOINT* record, const CConvexHull* hull) {
  // Without octant lists the record stays unchanged; unlike HullContainsOctant, this does not fall
  // back to all faces.
  if (!hull->HasFaceOctants()) return;
  const S_CE_OCTANT_LIST list = hull->FaceOctant(VectorOctant(&record->query));
  for (uint32_t k = 0; k < list.count; ++k) ClosestOverFaces(record, hull, hull->ListEntry(list, k));
}

void HullClosestPointAll(S_CE_HULLPOINT* record, const CConvexHull* hull) {
  for (uint32_t f = 0; f < hull->FaceCount(); ++f) ClosestOverFaces(record, hull, f);
}

bool HullContainsOctant(const S_VECTOR4* p, const CConvexHull* hull) {
  if (!hull->HasFaceOctants()) return HullContainsAll(p, hull);
  const S_CE_OCTANT_LIST list = hull->FaceOctant(VectorOctant(p));
  for (uint32_t k = 0; k < list.count; ++k) {
    if (OutsideFace(p, hull, hull->ListEntry(list, k))) return false;
  }
  return true;
}

bool HullContainsAll(const S_VECTOR4* p, const CConvexHull* hull) {
  for (uint32_t f = 0; f < hull->FaceCount(); ++f) {
    if (OutsideFace(p, hull, f)) return false;
  }
  return true;
}

// The record carries over between calls, so best and count must be set before the first one. A
// hull without octant lists returns true and adds nothing.
bool GetHullSupportFaces(S_CE_HULLFACES* record, const S_VECTOR4* dir, const CConvexHull* hull) {
  if (!hull->HasFaceOctants()) return true;
  const S_CE_OCTANT_LIST list = hull->FaceOctant(VectorOctant(dir));
  for (uint32_t k = 0; k < list.count; ++k) {
    const uint16_t face = hull->ListEntry(list, k);
    const float s = Dot(hull->FaceTriangle(face).plane, *dir);
    if (s > record->best + kCeEpsilon) {
      record->faces[0] = hull->Face(face);
      record->count = 1;
      record->best = s;
    } else if (std::fabs(s - record->best) <= kCeTiny) {
      // A tying face joins without moving best, so the tolerance is measured from the face that
      // started the list and cannot drift.
      record->faces[record->count++] = hull->Face(face);
      // Stops once the last place is filled, as another face would be written past the array. The
      // faces after it in the octant list are not examined.
      if (record->count >= kCeMaxSupportFaces) return false;
    }
  }
  return true;
}

S_CE_FEATURE* GetHullSupportFeature(const S_CE_HULLFACES* record, S_CE_FEATURE* out,
                                    const S_CE_CONVEX_DATA* data) {
  const CConvexHull* hull = data->hull;
  // Room for three different corners from every listed face, the worst case.
  uint16_t distinct[3 * kCeMaxSupportFaces];
  int32_t n = 0;
  for (int32_t f = 0; f < record->count; ++f) {
    for (uint16_t index : record->faces[f].index) {
      bool seen = false;
      for (int32_t i = 0; i < n; ++i) seen = seen || distinct[i] == index;
      if (!seen) distinct[n++] = index;
    }
  }
  // Two faces (0, 1, 2) and (0, 2, 3) share two corners and give four distinct vertices, which
  // already fit. Larger flat areas are cut down to four here.
  if (n > 3) {
    const S_VECTOR4 a = hull->Vertex(distinct[0]), b = hull->Vertex(distinct[1]),
                    c = hull->Vertex(distinct[2]);
    int32_t far = 3;
    // Starting below zero lets even a vertex with a sum of 0 be chosen.
    float farthest = -1.0f;
    for (int32_t i = 3; i < n; ++i) {
      const S_VECTOR4 v = hull->Vertex(distinct[i]);
      const float sum = DistSq(v, a) + DistSq(v, b) + DistSq(v, c);
      if (sum > farthest) {
        farthest = sum;
        far = i;
      }
    }
    distinct[3] = distinct[far];
    n = 4;
  }
  for (int32_t i = 0; i < n; ++i) {
    out->point[i] = Direction(ToWorld(data->matrix, hull->Vertex(distinct[i])));
  }
  out->count = n;
  return out;
}

// --- Mesh queries ---

S_CE_INDEX_TRIPLE WoundTriple(const S_CE_INDEX_TRIPLE& stored, uint8_t winding) {
  S_CE_INDEX_TRIPLE out = stored;
  // Exchanging two corners reverses the triangle's orientation: (4, 7, 9) becomes (4, 9, 7).
  if (winding != 0) {
    out.index[1] = stored.index[2];
    out.index[2] = stored.index[1];
  }
  return out;
}

S_PLANE_TRIANGLE* GetMeshTriangle(const CTriangleMesh* mesh, const S_CE_INDEX_TRIPLE* triple,
                                  S_PLANE_TRIANGLE* out, uint8_t winding) {
  // The order is settled before the plane is computed, so the normal follows the winding flag.
  const S_CE_INDEX_TRIPLE wound = WoundTriple(*triple, winding);
  for (int32_t c = 0; c < 3; ++c) out->vertex[c] = Direction(mesh->Vertex(wound.index[c]));
  return TriangleUpdatePlane(out);
}

S_VECTOR4* GetMeshSupportPointAndTriangle(const S_CE_MESH_DATA* data, const S_VECTOR4* dir,
                                          S_VECTOR4* out, S_PLANE_TRIANGLE* triangle) {
  S_CE_MESHSUPPORT record;
  record.point = {0.0f, 0.0f, 0.0f, 0.0f};
  record.score = -kCeHuge;
  record.triangle = triangle;
  S_VECTOR4 local;
  ShapeDirectionToLocal(data->matrix, dir, &local);
  const float length = std::sqrt(Dot(local, local));
  // Unit length makes scores distances along the direction in the mesh frame. A zero direction is
  // left as it is; all scores are then 0 and the first triangle scanned supplies the answer.
  record.dir = length > 0.0f ? ce::Mul(local, 1.0f / length) : local;
  const CTriangleMesh* mesh = data->mesh;
  const uint32_t root = mesh->RootOffset();
  const S_CE_MESH_NODE node = mesh->Node(root);
  // A root without children holds the triangles itself, and SearchNode, which only visits
  // children, would find nothing in it.
  if (node.childCount == 0) {
    ScanLeaf(&record, mesh, node, data->winding);
  } else {
    SearchNode(&record, mesh, root, node, data->winding);
  }
  *out = Direction(ToWorld(data->matrix, record.point));
  return out;
}

S_VECTOR4* GetMeshSupportPoint(const S_CE_MESH_DATA* data, const S_VECTOR4* dir, S_VECTOR4* out) {
  return GetMeshSupportPointAndTriangle(data, dir, out, nullptr);
}

}  // namespace hxgl
