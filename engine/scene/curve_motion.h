#pragma once
// Curve motions: per-bone channels of float-timed cubic segments in one of
// nine track layouts, sampled into pose buffers or local bone matrices.
//
//   1. The image and the sampler.
//   2. Pose operations.
//   3. Matrix operations.
//
// The image comes from the game's actor data; every read of it is checked
// against its size, and what does not fit reads as absent (a set without
// items, a component without keys).
//
// Image: byte 13 flags (0x20 every rotation is a quaternion, 0x10 tracks
// carry scale); float at 16 the length; at 32 + 4k the offset of set k in
// 16-byte units from byte 32. A set: uint16 item count, uint16 padding, then
// items of 8 bytes {uint32 node id, uint32 track offset in 16-byte units
// from the set start}. A track: uint32 layout code, then per component i
// {uint32 key count n, uint32 key offset in 16-byte units from the track
// start} at 4 + 8i; at the key offset n keys of four floats (a, b, c, d),
// then n ascending end times.

#include <cstdint>

#include "engine/scene/skeleton.h"

namespace hxgl {

// --- 1. The image and the sampler ---

inline constexpr uint8_t kCurveMotionQuaternions = 0x20;
inline constexpr uint8_t kCurveMotionScaled = 0x10;
inline constexpr uint32_t kCurveTrackLayouts = 9;

struct S_CURVE_MOTION {
  const uint8_t* bytes;
  uint32_t size;
  uint8_t Flags() const;
  float Length() const;
};

// Fills scale (w 1), rotation (a normalised quaternion, or Euler angles
// with w 0) and translation (w 1) of a bone; what the layout does not
// carry comes from the bone's bind record.
struct S_CURVE_SAMPLER {
  const S_CURVE_MOTION* motion;
  const S_MODEL_SKELETON* skeleton;
  S_VECTOR4 scale;
  S_VECTOR4 rotation;
  S_VECTOR4 translation;
};

// `track` is the track's byte offset in the image. True when the rotation
// is a quaternion. A layout code above 8 reads as layout 0.
bool SampleCurveTrack(S_CURVE_SAMPLER* sampler, uint32_t track, uint32_t bone, float time);

// One segment: ((a u + b) u + c) u + d.
float EvaluateCurveSegment(const float abcd[4], float u);

// --- 2. Pose operations ---
// The time is clamped to [0, length]; items whose node id does not map to
// an active bone are skipped. Euler rotations reach pose records as
// quaternions.

void ApplyCurveSetToPose(const S_POSE_BUFFER* pose, uint32_t set, const S_CURVE_MOTION* motion, float time);
void BlendCurveSetIntoPose(const S_POSE_BUFFER* pose, uint32_t set, const S_CURVE_MOTION* motion, float time,
                           float weight);
// One selector byte per node id of the skeleton's node map: 2 copies, 3
// blends, anything else skips.
void ApplyCurveSetSelected(const S_POSE_BUFFER* pose, uint32_t set, const uint8_t* selectors,
                           const S_CURVE_MOTION* motion, float time, float weight);

// --- 3. Matrix operations ---

void ApplyCurveSetToMatrices(const S_CURVE_MOTION* motion, CModelObject* object, uint32_t set, float time);
// Items of set A, each blended with the item of set B of the same node id
// (A alone when B has none).
void BlendCurveSetsToMatrices(CModelObject* object, const S_CURVE_MOTION* a, uint32_t setA, uint32_t setB,
                              const S_CURVE_MOTION* b, float timeA, float timeB, float weight);
// Per node id: selector 1 writes A's matrix, 2 B's, 3 the blend.
void BlendCurveSetsSelected(const S_CURVE_MOTION* a, CModelObject* object, uint32_t setA, uint32_t setB,
                            const uint8_t* selectors, const S_CURVE_MOTION* b, float timeA, float timeB,
                            float weight);

}  // namespace hxgl
