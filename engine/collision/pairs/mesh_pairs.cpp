#include "engine/collision/pairs/mesh_pairs.h"

#include <cstring>

#include "engine/collision/pairs/box_box.h"
#include "engine/collision/pairs/box_cylinder.h"
#include "engine/collision/pairs/capsule_pairs.h"
#include "engine/collision/pairs/cylinder_pairs.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/hull_pairs.h"
#include "engine/collision/pairs/mesh_walk.h"
#include "engine/collision/pairs/sphere_pairs.h"
#include "engine/collision/pairs/triangle_box.h"
#include "engine/collision/pairs/triangle_pairs.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

namespace {

// out = a * b for row vectors: a's frame first, then b's.
S_MATRIX44 Product(const S_MATRIX44& a, const S_MATRIX44& b) {
  S_MATRIX44 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a.m[r][k] * b.m[k][c];
      out.m[r][c] = sum;
    }
  }
  return out;
}

// --- The overlap queries: the partner's node test and triangle test ---

struct BoxOverlap {
  const S_ORIENTED_BOX* box;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const { return OverlapAabbBox(&node, box); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    return OverlapBoxTriangle(&tri, box);
  }
};

struct SphereOverlap {
  const S_CE_SPHERE* sphere;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const { return OverlapAabbSphere(&node, sphere); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    return OverlapTriangleSphere(&tri, sphere);
  }
};

struct CylinderOverlap {
  const S_CE_CYLINDER* cylinder;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const { return OverlapAabbCylinder(&node, cylinder); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    return OverlapCylinderTriangle(cylinder, &tri);
  }
};

struct CapsuleOverlap {
  const S_CE_CAPSULE* capsule;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const { return OverlapAabbCapsule(capsule, &node); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    return OverlapCapsuleTriangle(capsule, &tri);
  }
};

struct TriangleOverlap {
  const S_PLANE_TRIANGLE* triangle;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const { return OverlapTriangleAabb(triangle, &node); }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    return OverlapTriangleTriangle(triangle, &tri);
  }
};

struct ConvexOverlap {
  const S_CE_CONVEX_DATA* convex;
  bool hit = false;
  bool Touches(const S_CE_AABB& node) const {
    S_ORIENTED_BOX box;
    BoundsToBox(&box, &node);
    return OverlapBoxConvex(&box, convex);
  }
  bool Triangle(const S_PLANE_TRIANGLE& tri, uint32_t, const S_CE_INDEX_TRIPLE&) const {
    return OverlapTriangleConvex(&tri, convex);
  }
};

template <typename Query>
bool RunOverlap(Query query, const S_CE_MESH_DATA* mesh) {
  MeshWalkTree(mesh, &query);
  return query.hit;
}

// The partner of `type` in the mesh frame, then its overlap walk.
bool OverlapInMeshFrame(uint8_t type, const S_CE_SHAPE_DATA* partner, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA local;
  if (!MeshShapeInMeshFrame(&local, type, partner, mesh)) return false;
  switch (type) {
    case CE_SHAPE_BOX:
      return RunOverlap(BoxOverlap{&local.box}, mesh);
    case CE_SHAPE_SPHERE:
      return OverlapSphereMesh(&local.sphere, mesh);
    case CE_SHAPE_CYLINDER:
      return RunOverlap(CylinderOverlap{&local.cylinder}, mesh);
    case CE_SHAPE_CAPSULE:
      return RunOverlap(CapsuleOverlap{&local.capsule}, mesh);
    case CE_SHAPE_TRIANGLE:
      return RunOverlap(TriangleOverlap{&local.triangle}, mesh);
    case CE_SHAPE_CONVEX:
      return RunOverlap(ConvexOverlap{&local.convex}, mesh);
    default:
      return false;
  }
}

template <typename Shape>
const S_CE_SHAPE_DATA* AsShapeData(const Shape* shape, S_CE_SHAPE_DATA* storage) {
  std::memcpy(static_cast<void*>(storage), shape, sizeof(Shape));
  return storage;
}

}  // namespace

// --- 1. The partner in the mesh frame ---

bool MeshShapeInMeshFrame(S_CE_SHAPE_DATA* out, uint8_t partnerType, const S_CE_SHAPE_DATA* partner,
                          const S_CE_MESH_DATA* mesh) {
  const S_MATRIX44 world = ShapeMatrix(mesh->matrix);
  S_MATRIX44 inverse;
  if (MatrixInverseAffine(&world, &inverse) == nullptr) return false;
  switch (partnerType) {
    case CE_SHAPE_BOX:
      BoxIntoFrame(&out->box, &inverse, &partner->box);
      return true;
    case CE_SHAPE_SPHERE:
      SphereIntoFrame(&out->sphere, &inverse, &partner->sphere);
      return true;
    case CE_SHAPE_CYLINDER:
    case CE_SHAPE_CAPSULE:
      CylinderIntoFrame(&out->cylinder, &inverse, &partner->cylinder);
      return true;
    case CE_SHAPE_TRIANGLE:
      TriangleIntoFrame(&out->triangle, &inverse, &partner->triangle);
      return true;
    case CE_SHAPE_CONVEX: {
      out->convex = partner->convex;
      SetShapeMatrix(out->convex.matrix, Product(ShapeMatrix(partner->convex.matrix), inverse));
      return true;
    }
    default:
      return false;
  }
}

// --- 2. Overlap ---

bool OverlapBoxMesh(const S_ORIENTED_BOX* box, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_BOX, AsShapeData(box, &storage), mesh);
}

bool OverlapSphereMesh(const S_CE_SPHERE* sphereInMeshFrame, const S_CE_MESH_DATA* mesh) {
  return RunOverlap(SphereOverlap{sphereInMeshFrame}, mesh);
}

bool OverlapCylinderMesh(const S_CE_CYLINDER* cylinder, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_CYLINDER, AsShapeData(cylinder, &storage), mesh);
}

bool OverlapCapsuleMesh(const S_CE_CAPSULE* capsule, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_CAPSULE, AsShapeData(capsule, &storage), mesh);
}

bool OverlapTriangleMesh(const S_PLANE_TRIANGLE* triangle, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_TRIANGLE, AsShapeData(triangle, &storage), mesh);
}

bool OverlapConvexMesh(const S_CE_CONVEX_DATA* convex, const S_CE_MESH_DATA* mesh) {
  S_CE_SHAPE_DATA storage;
  return OverlapInMeshFrame(CE_SHAPE_CONVEX, AsShapeData(convex, &storage), mesh);
}

// --- 3. Dispatch entries ---

int32_t MeshPairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  return OverlapInMeshFrame(first->shapeType, &first->data, &second->data.mesh) ? 1 : 0;
}

}  // namespace hxgl
