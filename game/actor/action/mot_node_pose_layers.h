#pragma once
// The look-at pose layers of the motion-node action: additive bone turns
// (head and upper body toward the player) blended over the animated pose,
// weighted by the layers' table weights, the angle and height of the actor
// and the layers' fades.

#include <cstdint>

#include "engine/core/math/vector4.h"

struct MotNodePoseLayers;

inline constexpr int32_t kPoseLayerBoneCount = 19;
inline constexpr float kPoseLayerWeightEpsilon = 1.1920929e-5f;

// Layer flags.
inline constexpr uint8_t kPoseLayerTableWeight = 0x1;
inline constexpr uint8_t kPoseLayerAngleWeight = 0x2;
inline constexpr uint8_t kPoseLayerDistanceWeight = 0x4;

// A layer's pose: one rotation per bone and a translation.
struct PoseLayerPose {
  hxgl::S_VECTOR4 rotations[kPoseLayerBoneCount];
  float translation[3];
};

// A layer: the group-1 fade from `fadeStart` over `fadeLength` frames, the
// group-2 fade over `fadeOutLength` frames, between the percentages
// `percent0` and `percent1`, its weighting flags and its pose.
struct PoseLayerRecord {
  uint16_t fadeStart = 0;
  uint8_t fadeLength = 0;
  uint8_t fadeOutLength = 0;
  uint8_t percent0 = 0;
  uint8_t percent1 = 0;
  uint8_t flags = 0;
  const PoseLayerPose* pose = nullptr;
};

// What the blend weights layers by besides their own values: the distance
// weight e, the angle weight b and the height weight c (each 0..1).
struct PoseLayerWeights {
  float distance = 0.0f;
  float angle = 0.0f;
  float height = 0.0f;
};

// Blends one layer pose into the rotations: a weight within 1.1920929e-5
// of 1 copies the layer's rotations, one within it of 0 changes nothing;
// otherwise each rotation becomes normalise(rotation x slerp(identity,
// layer, w)).
void BlendLayerPose(hxgl::S_VECTOR4* rotations, float weight, const PoseLayerPose* layer);
// Sets the 19 rotations to identity and the translation to (0, 0, 0, 1),
// then blends the active layers of group 1 and group 2 (bits 0..3 of each
// group's mask counted for the share k = 1 / n; layers 0..5 in order) with
// their weights and fades. True when either group had active layers.
bool BlendPoseLayers(const MotNodePoseLayers& layers, const PoseLayerWeights& weights, hxgl::S_VECTOR4* rotations,
                     hxgl::S_VECTOR4* translation);
