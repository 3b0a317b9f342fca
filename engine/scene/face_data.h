#pragma once
// Faces: "TOD2" expression sets (hxgl::CFaceData), "PAC0" face sequences
// (hxgl::CFaceSequenceData) and their playback into a pose buffer.
//
//   1. Expressions.
//   2. Sequences and their channel states.
//   3. Playback.
//
// An expression is a pose target for a set of bones, one entry per bone:
// kind 12 entries hold scale, translation and rotation, kind 13 entries
// translation and rotation; the low 16 bits of an entry's fourth word hold
// its node id, and the top byte of the first entry's fourth word the kind.
// A sequence steps, on three channels, from expression to expression with
// weights; each channel blends from its base expression.

#include <cstdint>

#include "engine/core/memory/resource.h"
#include "engine/scene/skeleton.h"

namespace hxgl {

class IInputStream;
class IMemoryAllocator;

// --- 1. Expressions ---

inline constexpr uint8_t kFaceExpressionFull = 12;   // scale, translation, rotation
inline constexpr uint8_t kFaceExpressionRigid = 13;  // translation, rotation

// One expression as the data block holds it; entries start 16 bytes after
// its start.
struct S_FACE_EXPRESSION {
  uint32_t unused;
  uint32_t entryCount;
  uint32_t reserved[2];
};
static_assert(sizeof(S_FACE_EXPRESSION) == 16);

// An entry read out of an expression; kind 13 entries have scale (1, 1, 1).
struct S_FACE_ENTRY {
  uint16_t node;
  S_VECTOR4 scale;
  S_VECTOR4 translation;
  S_VECTOR4 rotation;
};

class CFaceData : public CResource {
 public:
  // Null for a wrong magic or version, a short read, no memory, or an
  // expression (with its entries) outside the data block or of an unknown
  // kind; nothing stays allocated then. Null allocator: the system's.
  static CFaceData* Create(IInputStream* stream, IMemoryAllocator* allocator);

  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  const S_FACE_EXPRESSION* GetExpression(uint32_t i) const { return i < count ? expressions[i] : nullptr; }
  static uint8_t ExpressionKind(const S_FACE_EXPRESSION* e);
  // Entry i of an expression; false past its entries.
  static bool GetEntry(const S_FACE_EXPRESSION* e, uint32_t i, S_FACE_ENTRY* out);

  IMemoryAllocator* allocator = nullptr;
  const S_FACE_EXPRESSION** expressions = nullptr;
  uint32_t count = 0;

 private:
  friend class CFaceDataReader;
  CFaceData() = default;
  ~CFaceData() override = default;
  void* block_ = nullptr;  // the data block leads the allocation
};

// --- 2. Sequences and their channel states ---

inline constexpr uint32_t kFaceChannels = 3;
inline constexpr uint32_t kFaceSequenceHeaderBytes = 32;

// The header of a sequence image; three-byte keys follow it, channel 0's
// first.
struct S_FACE_SEQUENCE_HEADER {
  uint8_t magic[4];
  uint8_t version[4];
  uint8_t unused[8];
  uint16_t keyCounts[kFaceChannels];
  uint16_t frameRateCode;  // 60: 60 frames per second; anything else 30
  uint8_t unused2[4];
  uint8_t baseExpressions[kFaceChannels];
  uint8_t unused3;
};
static_assert(sizeof(S_FACE_SEQUENCE_HEADER) == kFaceSequenceHeaderBytes);

struct S_FACE_KEY {
  uint8_t expression;
  uint8_t weight;    // 0..127, read as weight / 127
  uint8_t duration;  // frames
};
static_assert(sizeof(S_FACE_KEY) == 3);

class CFaceSequenceData : public CResource {
 public:
  // Reads the 32-byte header and exactly the keys it counts. Null for a
  // wrong magic or version, a short read or no memory. The first key of
  // every channel gets duration 0.
  static CFaceSequenceData* Create(IInputStream* stream, IMemoryAllocator* allocator);

  void Destroy() override;
  int32_t AddRef() { return AddRefUnderGlobalLock(); }
  int32_t Release() { return ReleaseUnderGlobalLock(); }

  const S_FACE_SEQUENCE_HEADER* Header() const { return reinterpret_cast<const S_FACE_SEQUENCE_HEADER*>(image); }
  // The keys of a channel (KeyCount of them).
  const S_FACE_KEY* Keys(uint32_t channel) const;
  uint32_t KeyCount(uint32_t channel) const { return channel < kFaceChannels ? Header()->keyCounts[channel] : 0; }

  IMemoryAllocator* allocator = nullptr;
  uint8_t* image = nullptr;
  float frameRate = 30.0f;

 private:
  friend class CFaceDataReader;
  CFaceSequenceData() = default;
  ~CFaceSequenceData() override = default;
};

// Kept by the caller, one per channel; {0, 0} when a sequence starts.
struct S_FACE_CHANNEL_STATE {
  uint16_t key;
  uint32_t endFrame;  // the sum of durations up to and including the key
};

// --- 3. Playback ---

// Evaluates the sequence at `time` (seconds) and writes the poses of the
// bones its expressions name (mapped through the skeleton's node map, up
// to its active bones) into `pose`. Keys and base expressions that name
// no expression of `face` are skipped; a key of zero duration shows its
// single expression.
void ApplyFaceSequence(const CFaceSequenceData* sequence, S_FACE_CHANNEL_STATE* states, S_POSE_RECORD* pose,
                       const S_MODEL_SKELETON* skeleton, const CFaceData* face, float time);

}  // namespace hxgl
