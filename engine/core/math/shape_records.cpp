// Setters of the triangle and oriented-box records.

#include "engine/core/math/shape_records.h"

#include "pf/dx.h"

namespace hxgl {
namespace {

// Fills the triangle and oriented-box records from caller vectors, setting w to 0 in each stored
// point, axis and extent whatever the inputs carry there. The triangle path reduces the points to
// three floats, has the platform helper derive the plane, and writes the record last. The box path
// copies its five vectors as given, without normalising the axes or checking the extents.
pf::dx::Vector3 ToDx(const S_VECTOR4& v) { return {v.x, v.y, v.z}; }

S_VECTOR4 Direction(const S_VECTOR4& v) { return {v.x, v.y, v.z, 0.0f}; }

}  // namespace

S_PLANE_TRIANGLE* TriangleSetWithPlane(S_PLANE_TRIANGLE* tri, const S_VECTOR4* a,
                                       const S_VECTOR4* b, const S_VECTOR4* c) {
  // All three points are copied out before tri is written, so a, b and c may point at its own
  // vertices.
  const pf::dx::Vector3 pa = ToDx(*a);
  const pf::dx::Vector3 pb = ToDx(*b);
  const pf::dx::Vector3 pc = ToDx(*c);
  pf::dx::Plane plane;
  pf::dx::PlaneFromPoints(&plane, &pa, &pb, &pc);
  tri->vertex[0] = {pa.x, pa.y, pa.z, 0.0f};
  tri->vertex[1] = {pb.x, pb.y, pb.z, 0.0f};
  tri->vertex[2] = {pc.x, pc.y, pc.z, 0.0f};
  tri->plane = {plane.a, plane.b, plane.c, plane.d};
  return tri;
}

S_PLANE_TRIANGLE* TriangleSetWithPlaneCopy(S_PLANE_TRIANGLE* tri, const S_VECTOR4* c,
                                           const S_VECTOR4* b, const S_VECTOR4* a) {
  // Restoring the order a, b, c matters: swapping two vertices would flip the plane's normal.
  return TriangleSetWithPlane(tri, a, b, c);
}

S_PLANE_TRIANGLE* TriangleClearW(S_PLANE_TRIANGLE* tri) {
  // The plane is left alone because its w holds the offset d.
  for (S_VECTOR4& v : tri->vertex) v.w = 0.0f;
  return tri;
}

S_ORIENTED_BOX* OrientedBoxSet(S_ORIENTED_BOX* box, const S_VECTOR4* centre,
                               const S_VECTOR4* axis_x, const S_VECTOR4* axis_y,
                               const S_VECTOR4* axis_z, const S_VECTOR4* half_extents) {
  const S_ORIENTED_BOX r = {Direction(*centre), Direction(*axis_x), Direction(*axis_y),
                            Direction(*axis_z), Direction(*half_extents)};
  *box = r;
  return box;
}

S_ORIENTED_BOX* OrientedBoxSetClearW(S_ORIENTED_BOX* box, const S_VECTOR4* centre,
                                     const S_VECTOR4* axis_x, const S_VECTOR4* axis_y,
                                     const S_VECTOR4* axis_z, const S_VECTOR4* half_extents) {
  return OrientedBoxSet(box, centre, axis_x, axis_y, axis_z, half_extents);
}

}  // namespace hxgl
