// "_A2G" motions.
//
//   1. Reading and checking the file.
//   2. Time, keys and curves.
//   3. Track sampling in its forms.
//   4. Pose, matrix and single-track operations.

#include "engine/scene/motion_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/scene/file_tag.h"

namespace hxgl {
namespace {

constexpr auto Tag = FileTag;

constexpr uint32_t kMagic = Tag("_A2G");
constexpr uint32_t kVersion0100 = Tag("0100");
constexpr uint32_t kVersion0200 = Tag("0200");
constexpr uint32_t kVersion0300 = Tag("0300");
constexpr uint32_t kVersion0400 = Tag("0400");
constexpr AllocTag kMotionTag = MakeAllocTag(ALLOC_KIND_DISPLAY_LIST);
constexpr uint32_t kBlockAlign = 32;
// A motion larger than this is a damaged header: the block is allocated
// before its content is read.
constexpr uint64_t kMotionMaxBytes = 64u << 20;

// Works in 64 bits so that sums of the header's 32-bit sizes cannot wrap before Read compares them
// with the limit. 33 becomes 64, and 64 stays 64.
constexpr uint64_t RoundUp32(uint64_t n) { return (n + kBlockAlign - 1) & ~uint64_t{kBlockAlign - 1}; }

#pragma pack(push, 1)
// The rest of the header after magic and version, byte for byte as in the stream, hence the
// packing. Formats before "0400" end after keyCount, 20 bytes in, so the last two members must
// stay last.
struct MotionHeaderRest {
  uint32_t unused;
  float frameRate;
  uint16_t frameCount;
  uint16_t trackWord;
  uint32_t curveAreaSize;
  uint32_t keyCount;
  uint8_t flagByte;  // "0400" only
  uint8_t padding[3];
};
#pragma pack(pop)
static_assert(sizeof(MotionHeaderRest) == 24);

// Size of one curve record with its start-frame table. With 3 keys: 8 + ((6 + 3) & ~3) = 16. Check
// and FindCurve both step by it and so agree on where each record begins.
uint32_t CurveBytes(uint32_t keyCount) { return static_cast<uint32_t>(sizeof(S_MOTION_CURVE)) + ((keyCount * 2 + 3) & ~3u); }

}  // namespace

// --- 1. Reading and checking the file ---

class CMotionDataReader {
 public:
  // Walks each track's curve records the way FindCurve later does, which lets sampling index the
  // curve area and the key table without range tests of its own.
  static bool Check(const CMotionData2& motion) {
    for (uint32_t t = 0; t < motion.trackCount; ++t) {
      const uint32_t entry = motion.tracks[t];
      const uint32_t curves = entry & kMotionTrackCurveMask;
      if (curves > kMotionMaxCurvesPerTrack) return false;
      uint64_t offset = uint64_t{MotionTrackCurveOffset(entry)} * 4;
      for (uint32_t c = 0; c < curves; ++c) {
        if (offset + sizeof(S_MOTION_CURVE) > motion.curveAreaSize) return false;
        S_MOTION_CURVE curve;
        std::memcpy(&curve, motion.curveArea + offset, sizeof curve);
        const uint64_t end = offset + CurveBytes(curve.keyCount);
        // A curve without keys is refused because SampleMotionCurve reads the first start and the
        // first key whatever the count. The key sum needs 64 bits: firstKey 0xFFFFFFFF with one
        // key would wrap to 0 in 32 bits and pass.
        if (curve.keyCount == 0 || end > motion.curveAreaSize ||
            uint64_t{curve.firstKey} + curve.keyCount > motion.keyCount) {
          return false;
        }
        offset = end;
      }
    }
    return true;
  }

  // Builds the motion in one block: object, track entries, curve area, padding, keys. The header
  // alone fixes the size, so the block is allocated before the bulk is read. Failures after that
  // go through Destroy; earlier ones have nothing to give back.
  static CMotionData2* Read(IMemoryAllocator* allocator, IInputStream* stream) {
    uint32_t head[2];
    if (stream->Read(head, 0, 8) != 8 || head[0] != kMagic) return nullptr;
    const uint32_t version = head[1];
    if (version != kVersion0100 && version != kVersion0200 && version != kVersion0300 &&
        version != kVersion0400) {
      return nullptr;
    }
    MotionHeaderRest rest{};
    const uint32_t restBytes = version == kVersion0400 ? 24 : 20;
    if (stream->Read(&rest, 0, restBytes) != restBytes) return nullptr;
    const bool packedWord = version == kVersion0300 || version == kVersion0400;
    // A packed word of 0x0213 means 0x21 = 33 tracks and flags 3. In the two older formats all 16
    // bits are the count and there are no flags.
    const uint32_t trackCount = packedWord ? rest.trackWord >> 4 : rest.trackWord;
    const uint16_t mappingFlags = packedWord ? rest.trackWord & 0xF : 0;

    const uint64_t objectBytes = RoundUp32(sizeof(CMotionData2));
    // Keys start on a 32-byte boundary. If the object took 128 bytes, 3 tracks and 40 curve bytes
    // would end at 180 and the keys would begin at 192.
    const uint64_t keyStart = RoundUp32(objectBytes + uint64_t{trackCount} * 4 + rest.curveAreaSize);
    const uint64_t total = keyStart + uint64_t{rest.keyCount} * sizeof(S_MOTION_KEY);
    // Past this test the total fits in 32 bits, which the cast for the allocator and the 32-bit
    // product keyBytes depend on.
    if (total > kMotionMaxBytes) return nullptr;
    auto* block = static_cast<uint8_t*>(allocator->AllocAligned(static_cast<uint32_t>(total), kBlockAlign, kMotionTag));
    if (block == nullptr) return nullptr;
    auto* motion = new (block) CMotionData2();
    // The one reference belongs to the caller. The allocator is stored before anything can fail,
    // because Destroy frees through it.
    motion->refCount_ = 1;
    motion->allocator = allocator;
    motion->frameRate = rest.frameRate;
    motion->frameCount = rest.frameCount;
    motion->mappingFlags = mappingFlags;
    motion->trackCount = static_cast<uint16_t>(trackCount);
    motion->mappingMode = mappingFlags != 0 ? 0x7FFFFFFFu : 0;
    motion->flagByte = version == kVersion0400 ? rest.flagByte : 0;
    auto* tracks = reinterpret_cast<uint32_t*>(block + objectBytes);
    uint8_t* curves = block + objectBytes + uint64_t{trackCount} * 4;
    motion->tracks = tracks;
    motion->curveArea = curves;
    motion->curveAreaSize = rest.curveAreaSize;
    motion->keyCount = rest.keyCount;
    motion->keys_ = reinterpret_cast<const S_MOTION_KEY*>(block + keyStart);
    const uint32_t trackBytes = trackCount * 4;
    const uint32_t keyBytes = rest.keyCount * static_cast<uint32_t>(sizeof(S_MOTION_KEY));
    // The order of the operands matters: the reads follow the stream, and Check comes last so that
    // it sees complete data.
    if (stream->Read(tracks, 0, trackBytes) != trackBytes ||
        stream->Read(curves, 0, rest.curveAreaSize) != rest.curveAreaSize ||
        stream->Read(block + keyStart, 0, keyBytes) != keyBytes || !Check(*motion)) {
      motion->Destroy();
      return nullptr;
    }
    return motion;
  }
};

CMotionData2* CMotionData2::CreateFromStream(IMemoryAllocator* allocator, IInputStream* stream) {
  if (stream == nullptr) return nullptr;
  if (allocator == nullptr) allocator = GetSystemAllocator();
  if (allocator == nullptr) return nullptr;
  return CMotionDataReader::Read(allocator, stream);
}

// The allocator pointer lives in the object being destroyed, so it is copied out first. Tracks,
// curves and keys share the object's block and go with the one Free.
void CMotionData2::Destroy() {
  IMemoryAllocator* owner = allocator;
  this->~CMotionData2();
  owner->Free(this);
}

namespace {

// Adds a signed byte count in unsigned arithmetic, where a negative delta wraps round to the right
// address. Null stays null instead of becoming a stray address.
template <typename T>
T* Shifted(T* pointer, intptr_t delta) {
  if (pointer == nullptr) return nullptr;
  return reinterpret_cast<T*>(reinterpret_cast<uintptr_t>(pointer) + static_cast<uintptr_t>(delta));
}

}  // namespace

// Call it once per move, since a second call would shift the pointers again. The allocator lies
// outside the block and keeps its address.
void CMotionData2::Relocate(intptr_t delta) {
  tracks = Shifted(tracks, delta);
  curveArea = Shifted(curveArea, delta);
  keys_ = Shifted(keys_, delta);
}

// Linear search through the entry's records; the first one wins if a kind occurs twice. The cast
// in place relies on 4-byte alignment, which holds because the curve area follows the 4-byte track
// entries and the records are padded to 4.
const S_MOTION_CURVE* CMotionData2::FindCurve(uint32_t entry, uint16_t kind) const {
  uint32_t offset = MotionTrackCurveOffset(entry) * 4;
  const uint32_t curves = entry & kMotionTrackCurveMask;
  for (uint32_t c = 0; c < curves; ++c) {
    const auto* curve = reinterpret_cast<const S_MOTION_CURVE*>(curveArea + offset);
    if (curve->kind == kind) return curve;
    offset += CurveBytes(curve->keyCount);
  }
  return nullptr;
}

// --- 2. Time, keys and curves ---

uint32_t MotionTimeToFixed(const CMotionData2* motion, float time) {
  // At 30 frames per unit, time 0.5 gives 15 x 65536 = 983040. Time -0.5 gives -983040, whose low
  // half 0xFFF10000 is a huge unsigned number, so in a motion of 100 frames the final comparison
  // picks the last frame.
  const float product = motion->frameRate * time * 65536.0f;
  // Truncation in 64 bits; what does not fit gives the processor's
  // "indefinite" value, whose low half is 0.
  int64_t whole = INT64_MIN;
  // Converting a float outside the 64-bit range is undefined in C++, so the range is tested first.
  // NaN fails both comparisons and keeps the preset value.
  if (product > -9.2233720e18f && product < 9.2233720e18f) whole = static_cast<int64_t>(product);
  const uint32_t fixed = static_cast<uint32_t>(static_cast<uint64_t>(whole));
  const uint32_t last = uint32_t{motion->frameCount} << 16;
  return fixed < last ? fixed : last;
}

namespace {

// Cuts out 20 bits and extends the sign by hand: 0xFFFFF has bit 19 set and becomes 0xFFFFF -
// 0x100000 = -1. With integer 24 and a stored exponent of 12 the result is 24 x 2^-3 = 3. Twenty
// bits fit a float's mantissa, so the conversion is exact.
float DecodeComponent(uint64_t word, int shift) {
  int32_t value = static_cast<int32_t>((word >> shift) & 0xFFFFFu);
  if ((value & 0x80000) != 0) value -= 0x100000;
  const int exponent = static_cast<int>(word >> 60) - 15;
  return std::ldexp(static_cast<float>(value), exponent);
}

S_VECTOR4 DecodeWord(uint64_t word) { return {DecodeComponent(word, 40), DecodeComponent(word, 20), DecodeComponent(word, 0), 0.0f}; }

}  // namespace

S_VECTOR4 DecodeMotionKey(const S_MOTION_KEY& key, float u) {
  S_VECTOR4 c[4];
  for (int i = 0; i < 4; ++i) c[i] = DecodeWord(key.c[i]);
  const float u2 = u * u;
  const float u3 = u2 * u;
  return {c[0].x + c[1].x * u + c[2].x * u2 + c[3].x * u3, c[0].y + c[1].y * u + c[2].y * u2 + c[3].y * u3,
          c[0].z + c[1].z * u + c[2].z * u2 + c[3].z * u3, 0.0f};
}

// Finds the key whose span holds the time and evaluates it at the fraction of that span. Expects
// at least one key and ascending start frames. The time is not limited here: before the first
// start u is negative, after the end it exceeds 1, and the cubic is simply continued.
S_VECTOR4 SampleMotionCurve(const S_MOTION_CURVE* curve, const S_MOTION_KEY* keys, uint32_t frameCount,
                            uint32_t fixedTime) {
  const auto* starts = reinterpret_cast<const uint8_t*>(curve) + sizeof(S_MOTION_CURVE);
  auto start = [starts](uint32_t i) {
    uint16_t s;
    std::memcpy(&s, starts + 2 * i, 2);
    return uint32_t{s};
  };
  const uint32_t n = curve->keyCount;
  const uint32_t frame = fixedTime >> 16;
  uint32_t i = 0;
  // Halving search that keeps the answer among the d entries from i. With starts 0, 10, 20, 30 and
  // frame 25: h = 2 and 25 >= 20 move i to 2 with d = 2; then h = 1 and 25 < 30 leave d = 1, so
  // key 2 is used.
  for (uint32_t d = n; d > 1;) {
    const uint32_t h = d / 2;
    if (frame >= start(i + h)) {
      i += h;
      d = (d + 1) / 2;
    } else {
      d = h;
    }
  }
  const uint32_t s = start(i);
  const uint32_t e = i + 1 < n ? start(i + 1) : frameCount;
  const int64_t span = (int64_t{e} - int64_t{s}) * 65536;
  // Two keys on one frame, or a last key that starts at frameCount, leave a span of 0, and u = 0
  // avoids the division. Otherwise starts 10 and 20 with frame 12.5 give u = 0.25.
  const float u = span == 0 ? 0.0f
                            : static_cast<float>(static_cast<double>(int64_t{fixedTime} - int64_t{s} * 65536) /
                                                 static_cast<double>(span));
  return DecodeMotionKey(keys[curve->firstKey + i], u);
}

// --- 3. Track sampling in its forms ---

namespace {

// One track at one time, before it meets a pose. The flags tell an absent curve from one that
// samples to zero; what absence means is left to the caller.
struct TrackValues {
  bool hasRotation = false;
  bool hasTranslation = false;
  bool hasScale = false;
  S_VECTOR4 rotation{};  // axis-angle
  S_VECTOR4 translation{};
  S_VECTOR4 scale{};
};

TrackValues SampleEntry(const CMotionData2& motion, uint32_t entry, uint32_t fixedTime) {
  TrackValues v;
  if (const S_MOTION_CURVE* c = motion.FindCurve(entry, MOTION_CURVE_ROTATION)) {
    v.hasRotation = true;
    v.rotation = SampleMotionCurve(c, motion.Keys(), motion.frameCount, fixedTime);
  }
  if (const S_MOTION_CURVE* c = motion.FindCurve(entry, MOTION_CURVE_TRANSLATION)) {
    v.hasTranslation = true;
    v.translation = SampleMotionCurve(c, motion.Keys(), motion.frameCount, fixedTime);
    v.translation.w = 1.0f;
  }
  if (const S_MOTION_CURVE* c = motion.FindCurve(entry, MOTION_CURVE_SCALE)) {
    v.hasScale = true;
    v.scale = SampleMotionCurve(c, motion.Keys(), motion.frameCount, fixedTime);
  }
  return v;
}

enum class Form { kQuat, kAxisAngle };

// Sample: absent curves take the bind record's values.
void SampleInto(const TrackValues& v, const S_MODEL_BONE& bind, Form form, S_POSE_RECORD* out) {
  // The bind record is copied by bytes, so S_MODEL_BONE must begin with the same layout as
  // S_POSE_RECORD. Changing one struct alone would mix up the fields.
  S_POSE_RECORD b;
  std::memcpy(&b, &bind, sizeof b);
  if (v.hasRotation) {
    out->rotation = form == Form::kQuat ? AxisAngleToQuat(v.rotation) : v.rotation;
  } else {
    out->rotation = b.rotation;
  }
  out->translation = v.hasTranslation ? v.translation : b.translation;
  out->scale = v.hasScale ? v.scale : b.scale;
}

// Mixes the sampled track into what the record already holds, so it must be filled beforehand. The
// weight acts where a curve exists; a kind without a curve is set to its bind value outright,
// whatever w is.
void BlendInto(const TrackValues& v, const S_MODEL_BONE& bind, Form form, float w, S_POSE_RECORD* out) {
  S_POSE_RECORD b;
  std::memcpy(&b, &bind, sizeof b);
  if (v.hasRotation) {
    if (form == Form::kQuat) {
      const S_VECTOR4 sampled = AxisAngleToQuat(v.rotation);
      QuatSlerp(&sampled, &out->rotation, &out->rotation, w);
    } else {
      // Both rotations go to quaternions for the slerp and the result comes back, so this form
      // turns the same way as the quaternion one.
      const S_VECTOR4 current = AxisAngleToQuat(out->rotation);
      const S_VECTOR4 sampled = AxisAngleToQuat(v.rotation);
      S_VECTOR4 q;
      QuatSlerp(&sampled, &current, &q, w);
      out->rotation = QuatToAxisAngleVector(q);
    }
  } else {
    out->rotation = b.rotation;
  }
  if (v.hasTranslation) {
    Vec4LerpCopy(&out->translation, &v.translation, &out->translation, w);
    out->translation.w = 1.0f;
  } else {
    out->translation = b.translation;
  }
  if (v.hasScale) {
    Vec4LerpCopy(&out->scale, &v.scale, &out->scale, w);
    out->scale.w = 0.0f;
  } else {
    out->scale = b.scale;
  }
}

// The bone of track i, or -1 when its node id is not mapped.
int32_t TrackBone(const CMotionData2& motion, const S_MODEL_SKELETON* skeleton, uint32_t i) {
  const uint32_t node = MotionTrackNode(motion.tracks[i]);
  if (motion.mappingMode == 0) return static_cast<int32_t>(node);
  return MapSkeletonNode(skeleton, node);
}

// Calls fn(track entry, bone) for each track in order, up to the first
// whose bone is not below `active` (as an unsigned number).
template <typename Fn>
void ForEachTrack(const CMotionData2& motion, const S_MODEL_SKELETON* skeleton, uint32_t active,
                  uint32_t tracks, Fn fn) {
  for (uint32_t i = 0; i < tracks; ++i) {
    const int32_t bone = TrackBone(motion, skeleton, i);
    // As an unsigned number the -1 of an unmapped node is 0xFFFFFFFF, so one comparison catches it
    // together with indices past the active bones. The walk ends instead of skipping: with bones
    // 0, 1, -1, 3 the fourth track is not applied.
    if (static_cast<uint32_t>(bone) >= active) return;
    fn(i, static_cast<uint32_t>(bone));
  }
}

// Common front of the pose operations: pairs each track with its bone's bind record and pose
// record. The pose's object is read only after a non-zero bone count, and bones without a track
// keep their records.
template <typename Fn>
void ForEachPoseTrack(const CMotionData2* motion, const S_POSE_BUFFER* pose, Fn fn) {
  const uint32_t active = PoseBoneCount(pose);
  if (motion == nullptr || active == 0) return;
  const S_MODEL_SKELETON* skeleton = pose->object->GetSkeleton();
  ForEachTrack(*motion, skeleton, active, motion->trackCount, [&](uint32_t i, uint32_t bone) {
    fn(motion->tracks[i], skeleton->bones[bone], pose->records + bone, bone);
  });
}

S_MATRIX44 MatrixFromAxisAngleRecord(const S_POSE_RECORD& r) {
  S_MATRIX44 m = AxisAngleToMatrix(r.rotation);
  const S_VECTOR4 s = {r.scale.x, r.scale.y, r.scale.z, 1.0f};
  MatrixScaleColumns(&m, &m, &s);
  // The translation row is written after the scaling, so the scale cannot touch the position.
  m.m[3][0] = r.translation.x;
  m.m[3][1] = r.translation.y;
  m.m[3][2] = r.translation.z;
  m.m[3][3] = 1.0f;
  return m;
}

}  // namespace

// --- 4. Pose, matrix and single-track operations ---

void CMotionData2::ApplyToPose(const S_POSE_BUFFER* pose, const CMotionData2* motion, float time) {
  // MotionTimeToFixed reads the motion, so null must be caught here and not just in
  // ForEachPoseTrack. The time is converted once and shared by all tracks.
  if (motion == nullptr) return;
  const uint32_t t = MotionTimeToFixed(motion, time);
  ForEachPoseTrack(motion, pose, [&](uint32_t entry, const S_MODEL_BONE& bind, S_POSE_RECORD* r, uint32_t) {
    SampleInto(SampleEntry(*motion, entry, t), bind, Form::kQuat, r);
  });
}

void CMotionData2::BlendIntoPose(const CMotionData2* motion, const S_POSE_BUFFER* pose, float time, float w) {
  if (motion == nullptr) return;
  const uint32_t t = MotionTimeToFixed(motion, time);
  ForEachPoseTrack(motion, pose, [&](uint32_t entry, const S_MODEL_BONE& bind, S_POSE_RECORD* r, uint32_t) {
    BlendInto(SampleEntry(*motion, entry, t), bind, Form::kQuat, w, r);
  });
}

void CMotionData2::ApplyToPoseSelected(const CMotionData2* motion, const S_POSE_BUFFER* pose,
                                       const uint8_t* selectors, float time, float w) {
  if (motion == nullptr || selectors == nullptr) return;
  const uint32_t t = MotionTimeToFixed(motion, time);
  ForEachPoseTrack(motion, pose, [&](uint32_t entry, const S_MODEL_BONE& bind, S_POSE_RECORD* r, uint32_t bone) {
    // The selectors are indexed by bone, not by track, and must cover the active bones. Sampling
    // happens inside the tests, so a bone left alone costs no curve search.
    if (selectors[bone] == 2) SampleInto(SampleEntry(*motion, entry, t), bind, Form::kQuat, r);
    if (selectors[bone] == 3) BlendInto(SampleEntry(*motion, entry, t), bind, Form::kQuat, w, r);
  });
}

void CMotionData2::ApplyToAxisAnglePose(const S_POSE_BUFFER* pose, const CMotionData2* motion, float time) {
  if (motion == nullptr) return;
  const uint32_t t = MotionTimeToFixed(motion, time);
  ForEachPoseTrack(motion, pose, [&](uint32_t entry, const S_MODEL_BONE& bind, S_POSE_RECORD* r, uint32_t) {
    SampleInto(SampleEntry(*motion, entry, t), bind, Form::kAxisAngle, r);
  });
}

void CMotionData2::BlendIntoAxisAnglePose(const CMotionData2* motion, const S_POSE_BUFFER* pose, float time,
                                          float w) {
  if (motion == nullptr) return;
  const uint32_t t = MotionTimeToFixed(motion, time);
  ForEachPoseTrack(motion, pose, [&](uint32_t entry, const S_MODEL_BONE& bind, S_POSE_RECORD* r, uint32_t) {
    BlendInto(SampleEntry(*motion, entry, t), bind, Form::kAxisAngle, w, r);
  });
}

void CMotionData2::ApplyToSkeleton(const CMotionData2* motion, CModelObject* object, float time) {
  if (motion == nullptr || object == nullptr) return;
  const uint32_t active = ActiveBoneCount(*object);
  if (active == 0) return;
  const uint32_t t = MotionTimeToFixed(motion, time);
  const S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  S_MATRIX44* bones = object->GetBoneMatrices();
  ForEachTrack(*motion, skeleton, active, motion->trackCount, [&](uint32_t i, uint32_t bone) {
    // May start uninitialised because SampleInto writes all three fields.
    S_POSE_RECORD r;
    SampleInto(SampleEntry(*motion, motion->tracks[i], t), skeleton->bones[bone], Form::kQuat, &r);
    const S_VECTOR4 s = {r.scale.x, r.scale.y, r.scale.z, 1.0f};
    MatrixFromScaleQuatTrans(bones + bone, &s, &r.rotation, &r.translation);
  });
}

void CMotionData2::BlendToLocalMatrices(CModelObject* object, const CMotionData2* a, const CMotionData2* b,
                                        float timeA, float timeB, float w) {
  if (object == nullptr || a == nullptr || b == nullptr) return;
  const uint32_t active = ActiveBoneCount(*object);
  if (active == 0) return;
  const uint32_t tA = MotionTimeToFixed(a, timeA);
  const uint32_t tB = MotionTimeToFixed(b, timeB);
  const S_MODEL_SKELETON* skeleton = object->GetSkeleton();
  S_MATRIX44* bones = object->GetBoneMatrices();
  // Tracks are paired by position: track i of b is blended onto the bone that track i of a names,
  // and b's node bits are not consulted. The motions therefore need the same track order. With 40
  // and 35 tracks, the first 35 are used.
  const uint32_t tracks = std::min(a->trackCount, b->trackCount);
  ForEachTrack(*a, skeleton, active, tracks, [&](uint32_t i, uint32_t bone) {
    S_POSE_RECORD r;
    SampleInto(SampleEntry(*a, a->tracks[i], tA), skeleton->bones[bone], Form::kAxisAngle, &r);
    BlendInto(SampleEntry(*b, b->tracks[i], tB), skeleton->bones[bone], Form::kAxisAngle, w, &r);
    bones[bone] = MatrixFromAxisAngleRecord(r);
  });
}

bool CMotionData2::SampleRootTrack(const CMotionData2* motion, S_VECTOR4* out, float time) {
  if (motion == nullptr || out == nullptr) return false;
  for (uint32_t i = 0; i < motion->trackCount; ++i) {
    // Compares the raw node bits, without a skeleton's map, as no object is given. The first match
    // decides: if it has no translation, later tracks are not tried.
    if (MotionTrackNode(motion->tracks[i]) != 1) continue;
    const S_MOTION_CURVE* curve = motion->FindCurve(motion->tracks[i], MOTION_CURVE_TRANSLATION);
    if (curve == nullptr) return false;
    *out = SampleMotionCurve(curve, motion->Keys(), motion->frameCount, MotionTimeToFixed(motion, time));
    out->w = 1.0f;
    return true;
  }
  return false;
}

void CMotionData2::SampleTrack(const CMotionData2* motion, S_VECTOR4* rotation, S_VECTOR4* translation,
                               float* scaleX, float* scaleY, float* scaleZ, uint32_t fixedTime) {
  if (motion == nullptr || motion->trackCount == 0) return;
  const TrackValues v = SampleEntry(*motion, motion->tracks[0], fixedTime);
  if (v.hasRotation && rotation != nullptr) *rotation = AxisAngleToQuat(v.rotation);
  if (v.hasTranslation && translation != nullptr) *translation = v.translation;
  if (v.hasScale) {
    if (scaleX != nullptr) *scaleX = v.scale.x;
    if (scaleY != nullptr) *scaleY = v.scale.y;
    if (scaleZ != nullptr) *scaleZ = v.scale.z;
  }
}

void CMotionData2::SampleTrackRecord(uint32_t index, const CMotionData2* motion, S_POSE_RECORD* out,
                                     uint32_t fixedTime) {
  if (motion == nullptr || out == nullptr || index >= motion->trackCount) return;
  const TrackValues v = SampleEntry(*motion, motion->tracks[index], fixedTime);
  // Rotation is written in either case, while translation and scale may keep what the record held,
  // so a caller that wants defaults fills those in first.
  out->rotation = v.hasRotation ? AxisAngleToQuat(v.rotation) : S_VECTOR4{1.0f, 1.0f, 1.0f, 0.0f};
  if (v.hasTranslation) out->translation = v.translation;
  if (v.hasScale) out->scale = v.scale;
}

}  // namespace hxgl
