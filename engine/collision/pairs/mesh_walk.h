#pragma once
// The walk of a triangle mesh's bounding-volume tree for the pair queries.
// The partner has already been moved into the mesh frame; nodes whose box it
// misses are skipped and the triangles of the leaves it reaches go one by
// one, assembled from the index and vertex arrays, to the query.
//
// A query type supplies:
//   bool hit;                                  // set when the walk stops on a triangle
//   bool Touches(const S_CE_AABB& box);        // the partner's node test
//   bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t index,
//                 const S_CE_INDEX_TRIPLE& triple);  // true: stop the walk
// Push-out and contact queries collect candidates and never answer true.
//
// Leaves among a node's children are tested before any inner child is
// descended; inner children are descended depth first in child order. The
// walk runs on a fixed explicit stack: the loader rejects trees of more than
// 64 levels, and a node has at most 8 children. No allocation, no locks.

#include <cstdint>

#include "engine/collision/collision_blocks.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/shape_data.h"

namespace hxgl {

inline constexpr int32_t kCeMeshMaxDepth = 64;
inline constexpr uint32_t kCeMeshMaxChildren = 8;

// What MeshRootTest found.
enum CE_MESH_ROOT_ID : int32_t {
  CE_MESH_ROOT_NOTHING = 0,   // nothing to do
  CE_MESH_ROOT_WALK = 1,      // walk the root's children
  CE_MESH_ROOT_ANSWERED = 2,  // the root is a leaf and one of its triangles stopped the query
};

inline S_CE_AABB MeshNodeBox(const S_CE_MESH_NODE& node) { return S_CE_AABB{node.max, node.min}; }

template <typename Query>
bool MeshLeafLoop(const CTriangleMesh* mesh, const S_CE_MESH_NODE& leaf, Query* query,
                  uint8_t winding) {
  for (uint32_t k = 0; k < leaf.triangleCount; ++k) {
    const uint32_t index = leaf.firstTriangle + k;
    const S_CE_INDEX_TRIPLE triple = mesh->Triangle(index);
    S_PLANE_TRIANGLE triangle;
    GetMeshTriangle(mesh, &triple, &triangle, winding);
    if (query->Triangle(triangle, index, triple)) return true;
  }
  return false;
}

template <typename Query>
int32_t MeshRootTest(uint32_t rootOffset, Query* query, const S_CE_MESH_DATA* data) {
  const CTriangleMesh* mesh = data->mesh;
  const S_CE_MESH_NODE root = mesh->Node(rootOffset);
  if (root.childCount == 0) {
    if (!MeshLeafLoop(mesh, root, query, data->winding)) return CE_MESH_ROOT_NOTHING;
    query->hit = true;
    return CE_MESH_ROOT_ANSWERED;
  }
  return query->Touches(MeshNodeBox(root)) ? CE_MESH_ROOT_WALK : CE_MESH_ROOT_NOTHING;
}

// Walks the children of the node at `nodeOffset`; true when a triangle
// stopped the walk (the query's hit flag is then set).
template <typename Query>
bool MeshWalk(const S_CE_MESH_DATA* data, uint32_t nodeOffset, Query* query) {
  // Each level leaves at most 7 pending siblings below the one descended.
  constexpr int32_t kCapacity = kCeMeshMaxDepth * static_cast<int32_t>(kCeMeshMaxChildren);
  const CTriangleMesh* mesh = data->mesh;
  uint32_t stack[kCapacity];
  int32_t top = 0;
  stack[top++] = nodeOffset;
  while (top > 0) {
    const uint32_t offset = stack[--top];
    const S_CE_MESH_NODE node = mesh->Node(offset);
    uint32_t pending[kCeMeshMaxChildren];
    int32_t count = 0;
    const uint32_t children = node.childCount < kCeMeshMaxChildren ? node.childCount : kCeMeshMaxChildren;
    for (uint32_t i = 0; i < children; ++i) {
      const uint32_t childOffset = mesh->ChildOffset(offset, node, i);
      const S_CE_MESH_NODE child = mesh->Node(childOffset);
      if (child.childCount != 0) {
        if (query->Touches(MeshNodeBox(child))) pending[count++] = childOffset;
      } else if (MeshLeafLoop(mesh, child, query, data->winding)) {
        query->hit = true;
        return true;
      }
    }
    // A deeper tree than the loader accepts is not walked further.
    if (top + count > kCapacity) return false;
    // Pushed last to first so the first pending child is walked first.
    while (count > 0) stack[top++] = pending[--count];
  }
  return false;
}

// The root test, then the walk when the root asks for it.
template <typename Query>
void MeshWalkTree(const S_CE_MESH_DATA* data, Query* query) {
  if (data->mesh == nullptr) return;
  const uint32_t root = data->mesh->RootOffset();
  if (MeshRootTest(root, query, data) == CE_MESH_ROOT_WALK) MeshWalk(data, root, query);
}

}  // namespace hxgl
