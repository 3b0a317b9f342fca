#pragma once
// Small geometric records built from vectors: a triangle with its plane, an
// oriented box, an axis-aligned box with an optional orientation, and the
// position-plus-rotation-rows record of a pose; with their setters.
// BoxToMatrix, PoseRowsToQuat and SetTransformRotation, which turn these
// into matrices and quaternions, are in matrix44.h.

#include <cstddef>

#include "engine/core/math/vector4.h"

namespace hxgl {

struct S_MATRIX44;

// Three vertices (w = 0) and their plane (a, b, c, d) in x, y, z, w.
struct S_PLANE_TRIANGLE {
  S_VECTOR4 vertex[3];
  S_VECTOR4 plane;
};
static_assert(sizeof(S_PLANE_TRIANGLE) == 64);
static_assert(offsetof(S_PLANE_TRIANGLE, plane) == 48);

// Five vectors, each with w = 0.
struct S_ORIENTED_BOX {
  S_VECTOR4 centre;
  S_VECTOR4 axis_x;
  S_VECTOR4 axis_y;
  S_VECTOR4 axis_z;
  S_VECTOR4 half_extents;
};
static_assert(sizeof(S_ORIENTED_BOX) == 80);
static_assert(offsetof(S_ORIENTED_BOX, half_extents) == 64);

// Corners of a box and the matrix that orients it (null: axis-aligned in
// world space). An in-memory record: it holds a pointer.
struct S_BOX_BOUNDS {
  S_VECTOR4 min;
  S_VECTOR4 max;
  const S_MATRIX44* orientation;
};

// A position followed by the three rows of a rotation matrix, each row's
// fourth component 0.
struct S_POSE_ROWS {
  S_VECTOR4 position;
  S_VECTOR4 row[3];
};
static_assert(sizeof(S_POSE_ROWS) == 64);
static_assert(offsetof(S_POSE_ROWS, row) == 16);

// Stores a, b, c (w = 0) and the plane through them, normal (b - a) x (c - a)
// normalised (collinear points give the zero plane).
S_PLANE_TRIANGLE* TriangleSetWithPlane(S_PLANE_TRIANGLE* tri, const S_VECTOR4* a,
                                       const S_VECTOR4* b, const S_VECTOR4* c);
// The same triangle a, b, c, its vertices passed in the opposite order.
S_PLANE_TRIANGLE* TriangleSetWithPlaneCopy(S_PLANE_TRIANGLE* tri, const S_VECTOR4* c,
                                           const S_VECTOR4* b, const S_VECTOR4* a);
// w = 0 in the three vertices.
S_PLANE_TRIANGLE* TriangleClearW(S_PLANE_TRIANGLE* tri);

// Stores the five vectors, each with w = 0.
S_ORIENTED_BOX* OrientedBoxSet(S_ORIENTED_BOX* box, const S_VECTOR4* centre,
                               const S_VECTOR4* axis_x, const S_VECTOR4* axis_y,
                               const S_VECTOR4* axis_z, const S_VECTOR4* half_extents);
S_ORIENTED_BOX* OrientedBoxSetClearW(S_ORIENTED_BOX* box, const S_VECTOR4* centre,
                                     const S_VECTOR4* axis_x, const S_VECTOR4* axis_y,
                                     const S_VECTOR4* axis_z, const S_VECTOR4* half_extents);

}  // namespace hxgl
