#pragma once
// The general convex overlap test: Minkowski portal refinement on the
// difference D = B - A of two convex shapes, each seen only through its
// support mapping. The shapes overlap exactly when the origin lies in D.
//
// The record, its two mappings and the shape data they view live on the
// caller's stack for one query; nothing allocates. Every loop (starts,
// discovery steps, refinement steps) is capped at kPortalIterationCap.

#include <cstdint>

#include "engine/core/math/vector4.h"

namespace hxgl {

// One convex shape as the solver reads it. Neither operation changes the
// shape; destroying a mapping never frees the shape data it views.
class ISupportMapping {
 public:
  virtual ~ISupportMapping();  // slot 0
  // A point inside the shape.
  virtual void Centre(S_VECTOR4* out) const = 0;  // slot 1
  // The shape's point farthest along dir (the solver passes unit dirs).
  virtual void Support(S_VECTOR4* out, const S_VECTOR4* dir) const = 0;  // slot 2
};

inline constexpr int32_t kPortalIterationCap = 128;

// V_i = b_i - a_i for i = 1..4 and V0 = centreB - centreA at all times; a
// portal vertex moves together with the two shape points that made it.
struct S_CE_PORTAL {
  S_VECTOR4 contactA;  // result: the deepest point of A inside B
  S_VECTOR4 contactB;  // result: the matching point on B's surface
  S_VECTOR4 V0;
  S_VECTOR4 V1;
  S_VECTOR4 V2;
  S_VECTOR4 V3;
  S_VECTOR4 V4;
  S_VECTOR4 centreA;
  S_VECTOR4 a1;
  S_VECTOR4 a2;
  S_VECTOR4 a3;
  S_VECTOR4 a4;
  S_VECTOR4 centreB;
  S_VECTOR4 b1;
  S_VECTOR4 b2;
  S_VECTOR4 b3;
  S_VECTOR4 b4;
  S_VECTOR4 n;
  const ISupportMapping* shapeA;
  const ISupportMapping* shapeB;
  bool hit;

  // Both mappings (and their shape data) must outlive the record.
  void Setup(const ISupportMapping* a, const ISupportMapping* b);
  bool Intersect();
  // True on overlap; contactA and contactB then hold the points and
  // normalOut (may be null) the unit normal from A towards B, with
  // contactA - contactB = normal * depth.
  bool GetContact(S_VECTOR4* normalOut);

  // The steps of the two queries.
  bool DiscoverPortal();
  bool UpdatePortalNormal();
  bool IsRefined();
  void ReplacePortalVertex();
  bool TestOriginInPortal();
  void ComputeContact(S_VECTOR4* normalOut);

 private:
  // (V, a, b) for direction d: a = A.Support(-d), b = B.Support(d).
  void SupportPoint(const S_VECTOR4& d, S_VECTOR4* v, S_VECTOR4* a, S_VECTOR4* b) const;
};

}  // namespace hxgl
