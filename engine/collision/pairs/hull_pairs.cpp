/*
 * Tests five kinds of shape against a convex hull by working in that hull's frame. The entry
 * methods switch on the first object's shape kind and call a typed method, which picks a Move type
 * for one of two shared templates. The template inverts the hull's matrix, moves a copy of the
 * first shape with it, and hands support mappings of both shapes to the portal solver. Overlap
 * returns the solver's verdict, while PushOut also takes its contact points and normal back to the
 * world with the hull's matrix.
 */
#include "engine/collision/pairs/hull_pairs.h"

#include "engine/collision/collision_object.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/collision/pairs/support_mappings.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/math/matrix_product.h"

namespace hxgl {

namespace {

// The other shape's copy in H's frame and its mapping, by shape kind.
struct BoxMove {
  using Shape = S_ORIENTED_BOX;
  using Mapping = CBoxSupport;
  // As in every Move type, m is the hull's inverse matrix, so it takes world coordinates into the
  // hull's frame. The input stays untouched, since the caller's shape must remain in the world.
  static void Into(Shape* out, const S_MATRIX44& m, const Shape& in) { BoxIntoFrame(out, &m, &in); }
};
struct CylinderMove {
  using Shape = S_CE_CYLINDER;
  using Mapping = CCylinderSupport;
  static void Into(Shape* out, const S_MATRIX44& m, const Shape& in) {
    CylinderIntoFrame(out, &m, &in);
  }
};
// A capsule changes frame exactly as a cylinder does; only the support mapping tells the two
// apart.
struct CapsuleMove {
  using Shape = S_CE_CAPSULE;
  using Mapping = CCapsuleSupport;
  static void Into(Shape* out, const S_MATRIX44& m, const Shape& in) {
    CylinderIntoFrame(out, &m, &in);
  }
};
struct TriangleMove {
  using Shape = S_PLANE_TRIANGLE;
  using Mapping = CTriangleSupport;
  static void Into(Shape* out, const S_MATRIX44& m, const Shape& in) {
    TriangleIntoFrame(out, &m, &in);
  }
};
struct HullMove {
  using Shape = S_CE_CONVEX_DATA;
  using Mapping = CHullSupport;
  // Only the matrix changes: A's matrix followed by H's inverse.
  static void Into(Shape* out, const S_MATRIX44& m, const Shape& in) {
    *out = in;
    // The copy keeps pointing to the same hull data, so no vertices are duplicated. The order of
    // the product matters: a point passes through A's matrix first. With no rotation or scale, A
    // at x = 5 and H at x = 3 give a copy at x = 2.
    const S_MATRIX44 a = ShapeMatrix(in.matrix);
    S_MATRIX44 product;
    MatrixProduct(&product, &a, &m);
    SetShapeMatrix(out->matrix, product);
  }
};

// H's inverse matrix; false when H's matrix has none.
bool HullInverse(const S_CE_CONVEX_DATA& hull, S_MATRIX44* inverse) {
  const S_MATRIX44 m = ShapeMatrix(hull.matrix);
  return MatrixInverseAffine(&m, inverse) != nullptr;
}

// The mapping refers to the moved copy and the portal to both mappings, so all three must stay in
// scope until the solver has finished.
template <typename Move>
bool Overlap(const typename Move::Shape& first, const S_CE_CONVEX_DATA& hull) {
  S_MATRIX44 inverse;
  // Without an inverse there is no hull frame to work in, so the pair is reported as separate.
  if (!HullInverse(hull, &inverse)) return false;
  typename Move::Shape copy;
  Move::Into(&copy, inverse, first);
  const typename Move::Mapping a(&copy);
  // This mapping gets the hull data without a matrix, because in its own frame the hull needs
  // none.
  const CHullCopySupport b(hull.hull);
  S_CE_PORTAL portal;
  portal.Setup(&a, &b);
  return portal.Intersect();
}

// Follows the same steps as Overlap, then converts the answers. The contact points are written
// only after the solver reports a contact, so on false the caller must not read them.
template <typename Move>
bool PushOut(S_VECTOR4* outF, S_VECTOR4* outH, const typename Move::Shape& first,
             const S_CE_CONVEX_DATA& hull, S_VECTOR4* normal) {
  S_MATRIX44 inverse;
  if (!HullInverse(hull, &inverse)) return false;
  typename Move::Shape copy;
  Move::Into(&copy, inverse, first);
  const typename Move::Mapping a(&copy);
  const CHullCopySupport b(hull.hull);
  S_CE_PORTAL portal;
  portal.Setup(&a, &b);
  // The solver writes the normal straight into the caller's variable, still in the hull's frame
  // until it is converted below.
  if (!portal.GetContact(normal)) return false;
  // The way back uses the hull's own matrix, the reverse of the inverse that brought the copy in.
  const S_MATRIX44 m = ShapeMatrix(hull.matrix);
  const S_VECTOR4 contactA = ce::Point(portal.contactA);
  const S_VECTOR4 contactB = ce::Point(portal.contactB);
  TransformPoint(&m, &contactA, outF);
  TransformPoint(&m, &contactB, outH);
  if (normal != nullptr) {
    S_VECTOR4 world;
    // The matrix's scale changes the normal's length, so it is normalised again: under a scale of
    // 2 a unit normal arrives with length 2. A uniform scale leaves its direction right without an
    // inverse transpose.
    Vec3TransformNormal(&world, &m, normal);
    *normal = ce::UnitOrZero(world);
  }
  return true;
}

}  // namespace

bool OverlapBoxConvex(const S_ORIENTED_BOX* box, const S_CE_CONVEX_DATA* hull) {
  return Overlap<BoxMove>(*box, *hull);
}
bool PushOutBoxConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_ORIENTED_BOX* box,
                      const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal) {
  return PushOut<BoxMove>(outF, outH, *box, *hull, normal);
}
bool OverlapCylinderConvex(const S_CE_CYLINDER* cylinder, const S_CE_CONVEX_DATA* hull) {
  return Overlap<CylinderMove>(*cylinder, *hull);
}
bool PushOutCylinderConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_CE_CYLINDER* cylinder,
                           const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal) {
  return PushOut<CylinderMove>(outF, outH, *cylinder, *hull, normal);
}
bool OverlapCapsuleConvex(const S_CE_CAPSULE* capsule, const S_CE_CONVEX_DATA* hull) {
  return Overlap<CapsuleMove>(*capsule, *hull);
}
bool PushOutCapsuleConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_CE_CAPSULE* capsule,
                          const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal) {
  return PushOut<CapsuleMove>(outF, outH, *capsule, *hull, normal);
}
bool OverlapTriangleConvex(const S_PLANE_TRIANGLE* triangle, const S_CE_CONVEX_DATA* hull) {
  return Overlap<TriangleMove>(*triangle, *hull);
}
bool PushOutTriangleConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_PLANE_TRIANGLE* triangle,
                           const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal) {
  return PushOut<TriangleMove>(outF, outH, *triangle, *hull, normal);
}
// The two hulls are not treated alike: the first is moved and the second stays put, so only the
// second matrix is inverted here.
bool OverlapConvexConvex(const S_CE_CONVEX_DATA* first, const S_CE_CONVEX_DATA* hull) {
  return Overlap<HullMove>(*first, *hull);
}
bool PushOutConvexConvex(S_VECTOR4* outF, S_VECTOR4* outH, const S_CE_CONVEX_DATA* first,
                         const S_CE_CONVEX_DATA* hull, S_VECTOR4* normal) {
  return PushOut<HullMove>(outF, outH, *first, *hull, normal);
}

int32_t HullPairOverlapEntry(const S_CE_OBJECT* first, const S_CE_OBJECT* second) {
  // The second object is read as a hull without checking its kind, so the caller must pass the
  // hull second.
  const S_CE_CONVEX_DATA* hull = &second->data.convex;
  const S_CE_SHAPE_DATA& f = first->data;
  // The shape kind decides which member of the data is read. The bool results become 1 for overlap
  // and 0 for none.
  switch (first->shapeType) {
    case CE_SHAPE_BOX:
      return OverlapBoxConvex(&f.box, hull);
    case CE_SHAPE_CYLINDER:
      return OverlapCylinderConvex(&f.cylinder, hull);
    case CE_SHAPE_CAPSULE:
      return OverlapCapsuleConvex(&f.capsule, hull);
    case CE_SHAPE_TRIANGLE:
      return OverlapTriangleConvex(&f.triangle, hull);
    case CE_SHAPE_CONVEX:
      return OverlapConvexConvex(&f.convex, hull);
    default:
      // A kind without a case, the sphere included, counts as not overlapping.
      return 0;
  }
}

int32_t HullPairPushOutEntry(S_VECTOR4* pointFirst, S_VECTOR4* pointSecond,
                             const S_CE_OBJECT* first, const S_CE_OBJECT* second,
                             S_VECTOR4* vector) {
  // The same order rule holds here: the hull comes second, pointFirst receives the point on the
  // other shape and pointSecond the point on the hull.
  const S_CE_CONVEX_DATA* hull = &second->data.convex;
  const S_CE_SHAPE_DATA& f = first->data;
  switch (first->shapeType) {
    case CE_SHAPE_BOX:
      return PushOutBoxConvex(pointFirst, pointSecond, &f.box, hull, vector);
    case CE_SHAPE_CYLINDER:
      return PushOutCylinderConvex(pointFirst, pointSecond, &f.cylinder, hull, vector);
    case CE_SHAPE_CAPSULE:
      return PushOutCapsuleConvex(pointFirst, pointSecond, &f.capsule, hull, vector);
    case CE_SHAPE_TRIANGLE:
      return PushOutTriangleConvex(pointFirst, pointSecond, &f.triangle, hull, vector);
    case CE_SHAPE_CONVEX:
      return PushOutConvexConvex(pointFirst, pointSecond, &f.convex, hull, vector);
    default:
      // An unhandled kind returns 0 and leaves both points and the vector unwritten.
      return 0;
  }
}

}  // namespace hxgl
