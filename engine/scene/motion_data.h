#pragma once
// hxgl::CMotionData2: an "_A2G" motion, one track per bone or node, each
// with up to three curves (rotation as an axis-angle vector, translation,
// scale) of cubic keys packed into 32 bytes, sampled into poses, local
// bone matrices or single tracks.
//
//   1. The file's records.
//   2. The motion.
//   3. Sampling helpers.
//
// Times are in the caller's unit; the frame rate turns them into 16.16
// fixed-point frames (MotionTimeToFixed), limited to the last frame. A
// motion is immutable once read and may be sampled by several threads at
// once; each operation writes only the pose or matrices it is given. The
// pose operations stop at the first track whose bone is not an active bone
// of the skeleton.

#include <cstddef>
#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/memory/resource.h"
#include "engine/scene/skeleton.h"

namespace hxgl {

class IInputStream;
class IMemoryAllocator;

// --- 1. The file's records ---

inline constexpr uint32_t kMotionMaxCurvesPerTrack = 3;

enum MOTION_CURVE_KIND_ID : uint16_t {
  MOTION_CURVE_ROTATION = 0,  // axis-angle vector
  MOTION_CURVE_TRANSLATION = 1,
  MOTION_CURVE_SCALE = 2,
};

// Followed by `keyCount` uint16 start frames, padded to 4 bytes.
struct S_MOTION_CURVE {
  uint16_t kind;
  uint16_t keyCount;
  uint32_t firstKey;
};
static_assert(sizeof(S_MOTION_CURVE) == 8);

// c0 + c1 u + c2 u^2 + c3 u^3; each word packs z (bits 0-19), y (20-39),
// x (40-59) as signed 20-bit integers and an exponent e (60-63): value =
// integer x 2^(e - 15).
struct S_MOTION_KEY {
  uint64_t c[4];
};
static_assert(sizeof(S_MOTION_KEY) == 32);

// Track entry bits.
inline constexpr uint32_t kMotionTrackCurveMask = 0xFu;
inline uint32_t MotionTrackNode(uint32_t entry) { return (entry >> 4) & 0xFFFu; }
inline uint32_t MotionTrackCurveOffset(uint32_t entry) { return entry >> 16; }  // 4-byte units

// --- 2. The motion ---

class CMotionData2 : public CResource {
 public:
  // Null for a wrong magic or version, a short read, a curve outside the
  // curve area or naming keys outside the key table, a track of more than
  // three curves, or no memory; nothing stays allocated then. Null
  // allocator: the system's.
  static CMotionData2* CreateFromStream(IMemoryAllocator* allocator, IInputStream* stream);

  // Slot 2: returns the single block to its allocator.
  void Destroy() override;
  // After the block holding the motion moved by `delta` bytes (the object
  // is already at its new place): its pointers into the block follow.
  void Relocate(intptr_t delta);
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  // Pose operations.
  static void ApplyToPose(const S_POSE_BUFFER* pose, const CMotionData2* motion, float time);
  static void BlendIntoPose(const CMotionData2* motion, const S_POSE_BUFFER* pose, float time, float w);
  // One selector byte per bone: 2 samples the track, 3 blends it by w,
  // anything else leaves the bone.
  static void ApplyToPoseSelected(const CMotionData2* motion, const S_POSE_BUFFER* pose,
                                  const uint8_t* selectors, float time, float w);
  static void ApplyToAxisAnglePose(const S_POSE_BUFFER* pose, const CMotionData2* motion, float time);
  static void BlendIntoAxisAnglePose(const CMotionData2* motion, const S_POSE_BUFFER* pose, float time,
                                     float w);

  // Matrix operations: local bone matrices.
  static void ApplyToSkeleton(const CMotionData2* motion, CModelObject* object, float time);
  static void BlendToLocalMatrices(CModelObject* object, const CMotionData2* a, const CMotionData2* b,
                                   float timeA, float timeB, float w);

  // The translation of the root track (the first whose node bits are 1),
  // w 1; false, `out` untouched, without one or without its translation.
  static bool SampleRootTrack(const CMotionData2* motion, S_VECTOR4* out, float time);
  // Track 0 at a 16.16 frame time (not limited); null outputs are skipped,
  // absent curves leave their outputs.
  static void SampleTrack(const CMotionData2* motion, S_VECTOR4* rotation, S_VECTOR4* translation,
                          float* scaleX, float* scaleY, float* scaleZ, uint32_t fixedTime);
  // Track `index` into a record: the rotation as a quaternion, or (1, 1, 1,
  // 0) without a rotation curve; translation (w 1) and scale only where
  // curves exist. Nothing for an index past the table.
  static void SampleTrackRecord(uint32_t index, const CMotionData2* motion, S_POSE_RECORD* out,
                                uint32_t fixedTime);

  // The curve of `kind` of a track entry, or null.
  const S_MOTION_CURVE* FindCurve(uint32_t entry, uint16_t kind) const;
  const S_MOTION_KEY* Keys() const { return keys_; }

  IMemoryAllocator* allocator = nullptr;
  float frameRate = 0.0f;
  uint16_t frameCount = 0;
  uint16_t mappingFlags = 0;
  uint16_t trackCount = 0;
  uint32_t mappingMode = 0;  // 0x7FFFFFFF: tracks name node ids
  uint16_t flagByte = 0;
  const uint32_t* tracks = nullptr;
  const uint8_t* curveArea = nullptr;
  uint32_t curveAreaSize = 0;
  uint32_t keyCount = 0;

 private:
  friend class CMotionDataReader;
  CMotionData2() = default;
  ~CMotionData2() override = default;
  const S_MOTION_KEY* keys_ = nullptr;
};

// --- 3. Sampling helpers ---

// Frames in 16.16: the low 32 bits of trunc(rate x t x 65536) taken in 64
// bits (a value outside them, or not a number, gives 0), limited to
// frameCount x 65536 as an unsigned number, so a time past the end or
// below zero samples the last frame.
uint32_t MotionTimeToFixed(const CMotionData2* motion, float time);

// The key's value at u; w 0.
S_VECTOR4 DecodeMotionKey(const S_MOTION_KEY& key, float u);
// The curve at a 16.16 frame time; `frameCount` ends the last key. w 0.
S_VECTOR4 SampleMotionCurve(const S_MOTION_CURVE* curve, const S_MOTION_KEY* keys, uint32_t frameCount,
                            uint32_t fixedTime);

}  // namespace hxgl
