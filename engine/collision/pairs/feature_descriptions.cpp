/*
 * Expands the feature word of a contact into the points it stands for, with an id for each point
 * where the shape has them and a normal for a face. The caller sets the description's object and
 * feature, then calls the function that fits the object's shape; this fills in count and radius,
 * and count tells how many points are valid. Boxes build corners from side masks, hulls and meshes
 * share DescribeIndexed, and round shapes give points on their axis with a radius round them.
 */
#include "engine/collision/pairs/feature_descriptions.h"

#include "engine/collision/collision_blocks.h"
#include "engine/collision/collision_object.h"
#include "engine/collision/height_field.h"
#include "engine/collision/pairs/box_features.h"
#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"
#include "engine/collision/pairs/hull_mesh_services.h"
#include "engine/core/math/matrix44.h"

namespace hxgl {

using ce::Add;
using ce::Cross;
using ce::Mul;
using ce::Point;
using ce::Sub;
using ce::UnitOrZero;

namespace {

// centre + the signed half extents of the mask's sides: bits 0x01, 0x02,
// 0x04 the negative sides of axes 0, 1, 2, bits 0x08, 0x10, 0x20 the
// positive ones.
S_VECTOR4 BoxCorner(const S_ORIENTED_BOX& box, uint32_t mask) {
  // Mask 0x0E is the corner at +axis 0, -axis 1, -axis 2. An axis with neither bit set stays at
  // the centre, so 0x08 alone gives the middle of the positive side of axis 0.
  S_VECTOR4 p = box.centre;
  for (int32_t k = 0; k < 3; ++k) {
    const float e = BoxHalfExtent(box, k);
    if (mask & (1u << k)) p = Sub(p, Mul(BoxAxis(box, k), e));
    if (mask & (8u << k)) p = Add(p, Mul(BoxAxis(box, k), e));
  }
  return Point(p);
}

int32_t DescribeBox(S_CE_SHAPEDESC* desc, const S_ORIENTED_BOX& box, uint32_t feature) {
  const uint32_t first = FeatureFirstId(feature);
  switch (FeatureKind(feature)) {
    case CE_FEATURE_FACE:
      for (int32_t f = 0; f < 6; ++f) {
        // The first row that shares a bit with the id wins; an id that matches no row ends in a
        // count of 0.
        if ((first & kBoxFaceBits[f]) == 0) continue;
        for (int32_t c = 0; c < 4; ++c) {
          desc->points[c] = BoxCorner(box, kBoxFaceCorners[f][c]);
          desc->ids[c] = kBoxFaceCorners[f][c];
        }
        // Rows of kBoxFaceBits alternate -axis, +axis for axes 0, 1, 2.
        const S_VECTOR4 axis = BoxAxis(box, f / 2);
        // Row 3 is axis 3 / 2 = 1 and odd, so the normal is +axis 1.
        desc->normal = UnitOrZero((f % 2) == 0 ? Mul(axis, -1.0f) : axis);
        return 4;
      }
      return 0;
    case CE_FEATURE_EDGE: {
      // An edge's two ids are themselves corner masks. Edges and vertices leave the normal
      // unwritten.
      const uint32_t ends[2] = {first, FeatureSecondId(feature)};
      for (int32_t c = 0; c < 2; ++c) {
        desc->points[c] = BoxCorner(box, ends[c]);
        desc->ids[c] = static_cast<uint16_t>(ends[c]);
      }
      return 2;
    }
    // Takes a vertex and also any kind that is neither face nor edge.
    default:
      desc->points[0] = BoxCorner(box, first);
      desc->ids[0] = static_cast<uint16_t>(first);
      return 1;
  }
}

// A face, edge or vertex of an indexed triangle set placed by `matrix`.
template <typename Resource, typename FaceOf>
int32_t DescribeIndexed(S_CE_SHAPEDESC* desc, const Resource* resource, const float (&matrix)[4][4],
                        uint32_t feature, FaceOf faceOf) {
  const S_MATRIX44 world = ShapeMatrix(matrix);
  auto place = [&](uint32_t vertex) {
    const S_VECTOR4 local = Point(resource->Vertex(vertex));
    S_VECTOR4 out;
    TransformPoint(&world, &local, &out);
    out.w = 1.0f;
    return out;
  };
  switch (FeatureKind(feature)) {
    case CE_FEATURE_FACE: {
      // The face index is all of the word above its three kind bits. faceOf lets the caller set
      // the corner order, which decides the normal's sign.
      const S_CE_INDEX_TRIPLE face = faceOf(feature >> 3);
      S_VECTOR4 v[3];
      for (int32_t c = 0; c < 3; ++c) {
        v[c] = resource->Vertex(face.index[c]);
        desc->points[c] = place(face.index[c]);
        desc->ids[c] = face.index[c];
      }
      // Taken in the shape's own frame and turned afterwards. Corners (0, 0, 0), (1, 0, 0), (0, 1,
      // 0) give (0, 0, 1); with the last two exchanged it would be (0, 0, -1).
      const S_VECTOR4 n = Cross(Sub(v[1], v[0]), Sub(v[2], v[0]));
      S_VECTOR4 turned;
      Vec3TransformNormal(&turned, &world, &n);
      // Unit length is restored after the turn, as a scale in the matrix would change it.
      desc->normal = UnitOrZero(turned);
      return 3;
    }
    case CE_FEATURE_EDGE:
      desc->points[0] = place(FeatureFirstId(feature));
      desc->points[1] = place(FeatureSecondId(feature));
      desc->ids[0] = static_cast<uint16_t>(FeatureFirstId(feature));
      desc->ids[1] = static_cast<uint16_t>(FeatureSecondId(feature));
      return 2;
    default:
      desc->points[0] = place(FeatureFirstId(feature));
      desc->ids[0] = static_cast<uint16_t>(FeatureFirstId(feature));
      return 1;
  }
}

}  // namespace

void DescribeBoxFeature(S_CE_SHAPEDESC* desc) {
  desc->radius = 0.0f;
  desc->count = DescribeBox(desc, desc->object->data.box, desc->feature);
}

void DescribeRoundFeature(S_CE_SHAPEDESC* desc) {
  desc->radius = 0.0f;
  const S_CE_CYLINDER& shape = desc->object->data.cylinder;
  const S_VECTOR4 along = Mul(shape.axis, shape.halfHeight);
  desc->radius = shape.radius;
  // An edge word stands for the whole side, given as the axis segment. Centre 0, axis y and half
  // height 2 give (0, -2, 0) and (0, 2, 0); the points lie on the axis, not on the surface.
  if (FeatureKind(desc->feature) == CE_FEATURE_EDGE) {
    desc->points[0] = Point(Sub(shape.centre, along));
    desc->points[1] = Point(Add(shape.centre, along));
    desc->ids[0] = 0;
    desc->ids[1] = 1;
    desc->count = 2;
    return;
  }
  // Only the end number's own bits count.
  const bool plusEnd = ((desc->feature >> 3) & 0xFFu) != 0;
  desc->points[0] = Point(plusEnd ? Add(shape.centre, along) : Sub(shape.centre, along));
  desc->ids[0] = static_cast<uint16_t>(FeatureFirstId(desc->feature));
  desc->count = 1;
}

void DescribeTriangleFeature(S_CE_SHAPEDESC* desc) {
  desc->radius = 0.0f;
  S_VECTOR4 c;
  // The feature word is not read: whatever it says, the triangle is described by its centroid
  // alone.
  TriangleCentroid(&c, &desc->object->data.triangle);
  desc->points[0] = Point(c);
  desc->ids[0] = 0;
  desc->count = 1;
}

void DescribeHullFeature(S_CE_SHAPEDESC* desc) {
  desc->radius = 0.0f;
  const S_CE_CONVEX_DATA& data = desc->object->data.convex;
  const CConvexHull* hull = data.hull;
  desc->count = DescribeIndexed(desc, hull, data.matrix, desc->feature,
                                [hull](uint32_t k) { return hull->Face(k); });
}

void DescribeMeshFeature(S_CE_SHAPEDESC* desc) {
  desc->radius = 0.0f;
  const S_CE_MESH_DATA& data = desc->object->data.mesh;
  const CTriangleMesh* mesh = data.mesh;
  // A face in the order its triangle is assembled, so that its normal
  // faces out under either winding.
  const uint8_t winding = data.winding;
  // The winding affects faces only; edge and vertex words index the mesh's vertices directly.
  desc->count = DescribeIndexed(desc, mesh, data.matrix, desc->feature,
                                [mesh, winding](uint32_t k) { return WoundTriple(mesh->Triangle(k), winding); });
}

void DescribeHeightFieldFeature(S_CE_SHAPEDESC* desc) {
  desc->radius = 0.0f;
  // Bits 3-27 hold the cell and bits 28-31 the case, so the mask must cut the case off. 0x10000028
  // shifted by 3 is 0x2000005, which leaves cell 5, with case 1.
  const uint32_t cell = (desc->feature >> 3) & 0x1FFFFFFu;
  const int32_t triangleCase = static_cast<int32_t>(desc->feature >> 28);
  S_CE_HF_QUAD quad;
  // Without a quad for this cell and case the description is empty, and its points and normal are
  // not written.
  if (!GetCellQuad(desc->object->data.heightField.field, cell, triangleCase, &quad)) {
    desc->count = 0;
    return;
  }
  for (int32_t c = 0; c < 4; ++c) desc->points[c] = quad.corner[c];
  desc->normal = quad.normal;
  desc->count = 4;
}

}  // namespace hxgl
