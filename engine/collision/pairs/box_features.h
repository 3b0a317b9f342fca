#pragma once
// Feature ids: which face, edge or corner of a box (or end or side of a
// cylinder or capsule) a contact point belongs to. The physics hands these
// words back to the feature descriptions, so the layout is a contract:
//
//   bits 0-2   kind (CE_FEATURE_KIND)
//   bits 3-16  first id
//   bits 17-31 second id (edges; 0 otherwise)
//
// A box corner id is a 6-bit side mask: bits 0, 1, 2 for the negative side
// of axes 0, 1, 2, bits 3, 4, 5 for the positive side, one bit per axis.
// A face is named by its one side bit, an edge by its two corners' ids,
// the smaller first.

#include <cstdint>

#include "engine/collision/shape_data.h"
#include "engine/core/math/shape_records.h"
#include "engine/core/math/vector4.h"

namespace hxgl {

enum CE_FEATURE_KIND : uint32_t {
  CE_FEATURE_FACE = 0,
  CE_FEATURE_EDGE = 1,
  CE_FEATURE_CORNER = 2,
  CE_FEATURE_END = 4,  // the flat end of a cylinder
  CE_FEATURE_UNDETERMINED = 5,  // the hull search found none (yet)
};

constexpr uint32_t MakeFeatureId(uint32_t kind, uint32_t first, uint32_t second = 0) {
  return kind | (first << 3) | (second << 17);
}
constexpr uint32_t FeatureKind(uint32_t word) { return word & 7u; }
constexpr uint32_t FeatureFirstId(uint32_t word) { return (word >> 3) & 0x3FFFu; }
constexpr uint32_t FeatureSecondId(uint32_t word) { return word >> 17; }

// The side of a capsule or a cylinder: the edge from end 0 to end 1.
inline constexpr uint32_t kCeSideFeatureId = MakeFeatureId(CE_FEATURE_EDGE, 0, 1);  // 0x20001

// The four corners of each face in order round the face, rows in the order
// faces are picked from a mask: 0x01, 0x08, 0x02, 0x10, 0x04, 0x20.
inline constexpr uint8_t kBoxFaceBits[6] = {0x01, 0x08, 0x02, 0x10, 0x04, 0x20};
inline constexpr uint8_t kBoxFaceCorners[6][4] = {
    {0x07, 0x23, 0x31, 0x15}, {0x2a, 0x0e, 0x1c, 0x38}, {0x07, 0x0e, 0x2a, 0x23},
    {0x31, 0x38, 0x1c, 0x15}, {0x0e, 0x07, 0x15, 0x1c}, {0x23, 0x2a, 0x38, 0x31},
};

struct S_CE_BOX_FEATURE {
  uint32_t mask;      // side bits
  int32_t freeAxes;   // 0 corner, 1 edge, 2 face
  const S_ORIENTED_BOX* box;
};

// An axis within 0.0175 of perpendicular to the direction is free.
void ClassifyBoxFeature(S_CE_BOX_FEATURE* feature, const S_VECTOR4* dir);
// World points (w 1) and corner masks: 4 for a face (in table order), 2 for
// an edge (negative end first), 1 for a corner, 0 with three free axes.
int32_t GetBoxFeaturePoints(const S_CE_BOX_FEATURE* feature, S_VECTOR4* points, uint32_t* masks);
// `localPoint` is the contact point in the box's frame. A face contact
// within eps of two or three boundary planes names that edge or corner.
void GetBoxFeatureId(const S_CE_BOX_FEATURE* feature, uint32_t* word, const S_VECTOR4* localPoint);
void GetCapsuleFeatureId(const S_CE_CAPSULE* capsule, const S_VECTOR4* point, uint32_t* word,
                         const S_VECTOR4* normal);
void GetCylinderFeatureId(const S_CE_CYLINDER* cylinder, const S_VECTOR4* point, uint32_t* word,
                          const S_VECTOR4* normal);
// Puts an edge's smaller corner id first.
void SortEdgeFeatureId(uint32_t* word);

}  // namespace hxgl
