/*
 * Turns a contact on a box, capsule or cylinder into a packed feature word. For a box, a direction
 * is first reduced to a side mask and a count of free axes; that record then yields either world
 * corners or, with the local contact point, the id. The record's box pointer must be set before
 * classifying, since the axes are read through it. Capsules and cylinders only choose between
 * their side and one of two ends.
 */
#include "engine/collision/pairs/box_features.h"

#include <bit>
#include <cmath>

#include "engine/collision/pairs/float4_ops.h"
#include "engine/collision/pairs/geometry.h"

namespace hxgl {

namespace {

using ce::Dot;
using ce::Sub;

// For unit vectors the dot product is the sine of the angle off perpendicular, so this is about
// one degree.
constexpr float kSideThreshold = std::bit_cast<float>(uint32_t{0x3C8F5C29});  // 0.0175

// The positive bit is the negative bit shifted left by 3; GetBoxFeatureId relies on that to flip a
// side.
constexpr uint32_t NegativeBit(int32_t axis) { return 1u << axis; }
constexpr uint32_t PositiveBit(int32_t axis) { return 8u << axis; }

float LocalComponent(const S_VECTOR4& v, int32_t k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

S_VECTOR4 CornerPosition(const S_ORIENTED_BOX* box, uint32_t mask) {
  S_VECTOR4 local;
  float* c[3] = {&local.x, &local.y, &local.z};
  // An axis without a positive bit takes the negative side. Mask 0x2a (bits 1, 3, 5) gives (+e0,
  // -e1, +e2).
  for (int32_t i = 0; i < 3; ++i) {
    const float e = BoxHalfExtent(*box, i);
    *c[i] = (mask & PositiveBit(i)) != 0 ? e : -e;
  }
  local.w = 0.0f;
  S_VECTOR4 out;
  return *BoxToWorldPoint(&out, box, &local);
}

// The first axis with neither side bit.
int32_t FreeAxis(uint32_t mask) {
  for (int32_t i = 0; i < 3; ++i) {
    if ((mask & (NegativeBit(i) | PositiveBit(i))) == 0) return i;
  }
  return 0;
}

int32_t CountBits(uint32_t mask) { return std::popcount(mask); }

}  // namespace

void ClassifyBoxFeature(S_CE_BOX_FEATURE* feature, const S_VECTOR4* dir) {
  feature->mask = 0;
  feature->freeAxes = 0;
  for (int32_t i = 0; i < 3; ++i) {
    const float d = Dot(*dir, BoxAxis(*feature->box, i));
    // A unit direction along axis 0 gives mask 0x08 with two free axes, a face; one midway between
    // axes 0 and 1 gives 0x18 with one free axis, an edge.
    if (d > kSideThreshold) {
      feature->mask |= PositiveBit(i);
    } else if (d < -kSideThreshold) {
      feature->mask |= NegativeBit(i);
    } else {
      ++feature->freeAxes;
    }
  }
}

int32_t GetBoxFeaturePoints(const S_CE_BOX_FEATURE* feature, S_VECTOR4* points, uint32_t* masks) {
  switch (feature->freeAxes) {
    case 2:
      for (int32_t f = 0; f < 6; ++f) {
        if ((feature->mask & kBoxFaceBits[f]) == 0) continue;
        for (int32_t k = 0; k < 4; ++k) {
          masks[k] = kBoxFaceCorners[f][k];
          points[k] = CornerPosition(feature->box, masks[k]);
        }
        return 4;
      }
      return 0;
    case 1: {
      const int32_t m = FreeAxis(feature->mask);
      // Mask 0x18 leaves axis 2 free, so the ends are 0x1c and 0x38.
      masks[0] = feature->mask | NegativeBit(m);
      masks[1] = feature->mask | PositiveBit(m);
      points[0] = CornerPosition(feature->box, masks[0]);
      points[1] = CornerPosition(feature->box, masks[1]);
      return 2;
    }
    case 0:
      masks[0] = feature->mask;
      points[0] = CornerPosition(feature->box, feature->mask);
      return 1;
    default:
      return 0;
  }
}

void GetBoxFeatureId(const S_CE_BOX_FEATURE* feature, uint32_t* word, const S_VECTOR4* localPoint) {
  uint32_t mask = feature->mask;
  int32_t freeAxes = feature->freeAxes;
  if (freeAxes == 2) {
    // A face contact on the face's rim belongs to the edge or corner there.
    uint32_t rim = 0;
    for (int32_t i = 0; i < 3; ++i) {
      const float p = LocalComponent(*localPoint, i);
      const float e = BoxHalfExtent(*feature->box, i);
      if (std::fabs(p + e) <= kCeEpsilon) {
        rim |= NegativeBit(i);
      } else if (std::fabs(p - e) <= kCeEpsilon) {
        rim |= PositiveBit(i);
      }
    }
    // One hit is merely the plane of the face itself, so the direction's mask stands. A point at
    // (e0, e1, 0) hits two planes: rim 0x18, one free axis, an edge.
    const int32_t hits = CountBits(rim);
    if (hits >= 2) {
      mask = rim;
      freeAxes = 3 - hits;
    }
  }
  if (freeAxes == 2) {
    *word = MakeFeatureId(CE_FEATURE_FACE, mask);
  } else if (freeAxes == 1) {
    const int32_t m = FreeAxis(mask);
    const uint32_t c1 = mask | NegativeBit(m);
    const uint32_t c2 = mask | PositiveBit(m);
    *word = MakeFeatureId(CE_FEATURE_EDGE, c1 < c2 ? c1 : c2, c1 < c2 ? c2 : c1);
  } else {
    // A corner's second id: its lowest side bit on the positive side.
    const uint32_t lowest = mask & (~mask + 1u);
    // The second id is the neighbouring corner along that axis: 0x07 has lowest bit 0x01 and gives
    // 0x0e. Mask 0x38 has no negative bit and repeats itself.
    const uint32_t second = lowest <= NegativeBit(2) ? (mask & ~lowest) | (lowest << 3) : mask;
    *word = MakeFeatureId(CE_FEATURE_CORNER, mask, second);
  }
}

void GetCapsuleFeatureId(const S_CE_CAPSULE* capsule, const S_VECTOR4* point, uint32_t* word,
                         const S_VECTOR4* normal) {
  S_CE_FEATURE feature;
  CapsuleFeature(&feature, capsule, normal);
  // With any other count the word is left as it came in, so the caller must initialise it.
  if (feature.count == 1) {
    const bool upper = Dot(Sub(*point, capsule->centre), capsule->axis) > 0.0f;
    *word = MakeFeatureId(CE_FEATURE_CORNER, upper ? 1u : 0u);
  } else if (feature.count == 2) {
    *word = kCeSideFeatureId;
  }
}

void GetCylinderFeatureId(const S_CE_CYLINDER* cylinder, const S_VECTOR4* point, uint32_t* word,
                          const S_VECTOR4* normal) {
  S_CE_FEATURE feature;
  float k = 0.0f;
  // Everything but a two-point side feature counts as an end, so the word is written on both
  // paths.
  if (CylinderSideFeature(&feature, &k, cylinder, normal) && feature.count == 2) {
    *word = kCeSideFeatureId;
    return;
  }
  const bool upper = Dot(Sub(*point, cylinder->centre), cylinder->axis) > 0.0f;
  *word = MakeFeatureId(CE_FEATURE_END, upper ? 1u : 0u);
}

void SortEdgeFeatureId(uint32_t* word) {
  if (FeatureKind(*word) != CE_FEATURE_EDGE) return;
  const uint32_t first = FeatureFirstId(*word);
  const uint32_t second = FeatureSecondId(*word);
  if (second < first) *word = MakeFeatureId(CE_FEATURE_EDGE, second, first);
}

}  // namespace hxgl
