#pragma once
// The support mappings of the convex shape kinds: what the convex overlap
// solver asks of a box, sphere, cylinder, capsule, triangle, mesh triangle
// with thickness and convex hull. Each views shape data it does not own
// (the hull copy carries its own record) and lives on the caller's stack
// for one query.

#include "engine/collision/pairs/convex_solver.h"
#include "engine/collision/pairs/geometry_records.h"
#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

// A mesh triangle extruded by 2 * thickness behind its face.
struct S_CE_TRIANGLE_PRISM {
  S_PLANE_TRIANGLE triangle;
  float thickness;
};

class CBoxSupport final : public ISupportMapping {
 public:
  explicit CBoxSupport(const S_ORIENTED_BOX* box) : box_(box) {}
  void Centre(S_VECTOR4* out) const override;
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;

 private:
  const S_ORIENTED_BOX* box_;
};

class CSphereSupport final : public ISupportMapping {
 public:
  explicit CSphereSupport(const S_CE_SPHERE* sphere) : sphere_(sphere) {}
  void Centre(S_VECTOR4* out) const override;
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;

 private:
  const S_CE_SPHERE* sphere_;
};

class CCylinderSupport final : public ISupportMapping {
 public:
  explicit CCylinderSupport(const S_CE_CYLINDER* cylinder) : cylinder_(cylinder) {}
  void Centre(S_VECTOR4* out) const override;
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;

 private:
  const S_CE_CYLINDER* cylinder_;
};

class CCapsuleSupport final : public ISupportMapping {
 public:
  explicit CCapsuleSupport(const S_CE_CAPSULE* capsule) : capsule_(capsule) {}
  void Centre(S_VECTOR4* out) const override;
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;

 private:
  const S_CE_CAPSULE* capsule_;
};

class CTriangleSupport final : public ISupportMapping {
 public:
  explicit CTriangleSupport(const S_PLANE_TRIANGLE* triangle) : triangle_(triangle) {}
  // The centroid.
  void Centre(S_VECTOR4* out) const override;
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;

 private:
  const S_PLANE_TRIANGLE* triangle_;
};

class CTrianglePrismSupport final : public ISupportMapping {
 public:
  explicit CTrianglePrismSupport(const S_CE_TRIANGLE_PRISM* prism) : prism_(prism) {}
  // The middle of the slab: centroid - normal * thickness.
  void Centre(S_VECTOR4* out) const override;
  // The extreme face corner, moved by -normal * 2 * thickness when dir
  // points strictly behind the face.
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;

 private:
  const S_CE_TRIANGLE_PRISM* prism_;
};

// A hull record kept elsewhere; answers in world space.
class CHullSupport final : public ISupportMapping {
 public:
  explicit CHullSupport(const S_CE_CONVEX_DATA* data) : data_(data) {}
  // The record's translation, w 0.
  void Centre(S_VECTOR4* out) const override;
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;

 private:
  const S_CE_CONVEX_DATA* data_;
};

// A hull placed at the origin unturned and unscaled, for callers that have
// moved the other shape into the hull's own frame.
class CHullCopySupport final : public ISupportMapping {
 public:
  explicit CHullCopySupport(CConvexHull* hull);
  void Centre(S_VECTOR4* out) const override;
  void Support(S_VECTOR4* out, const S_VECTOR4* dir) const override;
  const S_CE_CONVEX_DATA& Record() const { return record_; }

 private:
  S_CE_CONVEX_DATA record_;
};

class S_CE_OBJECT;

// The pair dispatch's overlap entry for the convex pairs without a closed
// form (cylinder against cylinder, capsule or triangle): the portal
// solver's intersect query on the two objects' mappings.
int32_t SolverOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second);

// Identity matrix, cleared bounds, scale 1, the given hull (null for the
// mesh walk's scratch records).
S_CE_CONVEX_DATA* InitHullRecord(S_CE_CONVEX_DATA* record, CConvexHull* hull = nullptr);

}  // namespace hxgl
