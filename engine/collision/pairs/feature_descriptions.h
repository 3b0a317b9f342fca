#pragma once
// Feature ids of contacts turned back into geometry for the physics: the
// points (world, w 1) of the face, edge or corner an id names, the face
// normal, small ids of the points and the radius of the round shapes.
// One entry per shape type of the dispatch's description table; each
// clears the radius and stores its point count.

#include "engine/collision/shape_dispatch.h"

namespace hxgl {

void DescribeBoxFeature(S_CE_SHAPEDESC* desc);
// Cylinders and capsules: the side gives both end centres, anything else
// the end centre its first id names (bits 3-10 non-zero: the +axis end).
void DescribeRoundFeature(S_CE_SHAPEDESC* desc);
// The centroid.
void DescribeTriangleFeature(S_CE_SHAPEDESC* desc);
void DescribeHullFeature(S_CE_SHAPEDESC* desc);
void DescribeMeshFeature(S_CE_SHAPEDESC* desc);
// The cell's four corners and the normal of the triangle its code selects.
void DescribeHeightFieldFeature(S_CE_SHAPEDESC* desc);

}  // namespace hxgl
