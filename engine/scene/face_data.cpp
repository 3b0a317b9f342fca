// Faces.
//
//   1. Reading "TOD2" expression sets.
//   2. Reading "PAC0" sequences.
//   3. Entries and their interpolation.
//   4. Playback.

#include "engine/scene/face_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/core/files/input_stream.h"
#include "engine/core/math/quaternion.h"
#include "engine/core/math/vector4.h"
#include "engine/core/memory/align_up.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/dx9_system.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace hxgl {
namespace {

constexpr AllocTag kFaceTag = MakeAllocTag(ALLOC_KIND_DISPLAY_LIST);
// Sizes are read before the content: a damaged header must not reserve
// gigabytes.
constexpr uint64_t kFaceMaxBytes = 64u << 20;

IMemoryAllocator* OrSystemAllocator(IMemoryAllocator* allocator) {
  return allocator != nullptr ? allocator : GetSystemAllocator();
}

uint32_t EntryBytes(uint8_t kind) {
  // An unknown kind gives 0, which CheckExpression uses to reject it.
  return kind == kFaceExpressionFull ? 48u : kind == kFaceExpressionRigid ? 32u : 0u;
}

}  // namespace

// --- 1. Reading "TOD2" expression sets ---

class CFaceDataReader {
 public:
  // Builds a single block: the file's data first, then the object, then the pointer array. The
  // data starts the block, so its 16-byte units stay aligned. The table's offsets count units from
  // the file's start and are rebased by dataUnits.
  static CFaceData* ReadFace(IInputStream* stream, IMemoryAllocator* allocator) {
    uint8_t header[32];
    if (stream->Read(header, 0, 32) != 32 || std::memcmp(header, "TOD2", 4) != 0 ||
        std::memcmp(header + 4, "0053", 4) != 0) {
      return nullptr;
    }
    uint32_t fileUnits, dataUnits, count;
    std::memcpy(&fileUnits, header + 8, 4);
    std::memcpy(&dataUnits, header + 12, 4);
    std::memcpy(&count, header + 28, 4);
    const uint64_t tableEnd = 32 + uint64_t{count} * 4;
    // Keeps both later subtractions from going below zero. With 3 expressions the table ends at
    // byte 44, so dataUnits must be at least 3 and the gap is then 4 bytes.
    if (fileUnits < dataUnits || uint64_t{dataUnits} * 16 < tableEnd) return nullptr;
    const uint64_t dataBytes = (uint64_t{fileUnits} - dataUnits) * 16;
    const uint64_t objectAt = RoundUp16(dataBytes);
    const uint64_t arrayAt = objectAt + RoundUp16(sizeof(CFaceData));
    const uint64_t total = arrayAt + uint64_t{count} * sizeof(void*);
    // Also makes the narrowing of total and dataBytes to 32 bits exact.
    if (total > kFaceMaxBytes) return nullptr;
    auto* block = static_cast<uint8_t*>(allocator->AllocAligned(static_cast<uint32_t>(total), 16, kFaceTag));
    if (block == nullptr) return nullptr;
    // Built before the rest is read, so that Destroy can release the block on a later failure.
    auto* face = new (block + objectAt) CFaceData();
    face->refCount_ = 1;
    face->allocator = allocator;
    face->block_ = block;
    face->count = count;
    face->expressions = reinterpret_cast<const S_FACE_EXPRESSION**>(block + arrayAt);
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
      uint32_t offset;
      // An offset below dataUnits would wrap in the subtraction that follows.
      ok = stream->Read(&offset, 0, 4) == 4 && offset >= dataUnits;
      if (ok) {
        const uint64_t at = (uint64_t{offset} - dataUnits) * 16;
        // Only the fixed part can be checked now: the pointer refers to data that has not been
        // read yet. CheckExpression covers the entries once it has.
        ok = at + sizeof(S_FACE_EXPRESSION) <= dataBytes;
        face->expressions[i] = ok ? reinterpret_cast<const S_FACE_EXPRESSION*>(block + at) : nullptr;
      }
    }
    // The data starts at its 16-byte unit, after the table's padding.
    const uint64_t gapBytes = uint64_t{dataUnits} * 16 - tableEnd;
    const uint32_t gap = static_cast<uint32_t>(gapBytes);
    // Short reads and skips both count as failure, so no partly filled set is returned.
    ok = ok && gapBytes <= kFaceMaxBytes && stream->Skip(gap) == gap &&
         stream->Read(block, 0, static_cast<uint32_t>(dataBytes)) == dataBytes;
    for (uint32_t i = 0; i < count && ok; ++i) ok = CheckExpression(face->expressions[i], block, dataBytes);
    if (!ok) {
      face->Destroy();
      return nullptr;
    }
    return face;
  }

  // Its entries inside the data block, of a known kind.
  static bool CheckExpression(const S_FACE_EXPRESSION* e, const uint8_t* block, uint64_t dataBytes) {
    const uint64_t at = static_cast<uint64_t>(reinterpret_cast<const uint8_t*>(e) - block);
    if (e->entryCount == 0) return true;
    // The kind sits in the last byte of the first entry's leading 16, so those 32 bytes must fit
    // before ExpressionKind reads it.
    if (at + 32 > dataBytes) return false;
    const uint32_t size = EntryBytes(CFaceData::ExpressionKind(e));
    // Two entries of 48 bytes need 16 + 96 = 112 bytes from the expression's start.
    return size != 0 && at + 16 + uint64_t{e->entryCount} * size <= dataBytes;
  }

  static CFaceSequenceData* ReadSequence(IInputStream* stream, IMemoryAllocator* allocator) {
    S_FACE_SEQUENCE_HEADER header;
    if (stream->Read(&header, 0, sizeof header) != sizeof header || std::memcmp(header.magic, "PAC0", 4) != 0 ||
        std::memcmp(header.version, "2_00", 4) != 0) {
      return nullptr;
    }
    uint32_t keys = 0;
    for (uint32_t c = 0; c < kFaceChannels; ++c) keys += header.keyCounts[c];
    // Keys are three bytes each with no padding, so 10 keys add 30 bytes after the header.
    const uint32_t imageBytes = kFaceSequenceHeaderBytes + 3 * keys;
    const uint32_t objectBytes = static_cast<uint32_t>(RoundUp16(sizeof(CFaceSequenceData)));
    auto* block = static_cast<uint8_t*>(allocator->AllocAligned(objectBytes + imageBytes, 16, kFaceTag));
    if (block == nullptr) return nullptr;
    auto* sequence = new (block) CFaceSequenceData();
    sequence->refCount_ = 1;
    sequence->allocator = allocator;
    // The image follows the object in the same block, so freeing the object frees both.
    sequence->image = block + objectBytes;
    std::memcpy(sequence->image, &header, sizeof header);
    const uint32_t rest = imageBytes - kFaceSequenceHeaderBytes;
    if (stream->Read(sequence->image + kFaceSequenceHeaderBytes, 0, rest) != rest) {
      sequence->Destroy();
      return nullptr;
    }
    uint8_t* key = sequence->image + kFaceSequenceHeaderBytes;
    for (uint32_t c = 0; c < kFaceChannels; ++c) {
      // Playback starts from key 0 with end frame 0, so the first key must end there; a duration
      // left in it would break the backward step's arithmetic.
      if (header.keyCounts[c] != 0) key[2] = 0;  // the first key's duration
      key += 3 * header.keyCounts[c];
    }
    // Codes other than 60 play at 30.
    sequence->frameRate = header.frameRateCode == 60 ? 60.0f : 30.0f;
    return sequence;
  }
};

CFaceData* CFaceData::Create(IInputStream* stream, IMemoryAllocator* allocator) {
  allocator = OrSystemAllocator(allocator);
  if (stream == nullptr || allocator == nullptr) return nullptr;
  return CFaceDataReader::ReadFace(stream, allocator);
}

void CFaceData::Destroy() {
  // Both members are copied out first, because the object lives inside the block and is gone after
  // the destructor.
  IMemoryAllocator* owner = allocator;
  void* block = block_;
  this->~CFaceData();
  owner->Free(block);
}

// --- 2. Reading "PAC0" sequences ---

CFaceSequenceData* CFaceSequenceData::Create(IInputStream* stream, IMemoryAllocator* allocator) {
  allocator = OrSystemAllocator(allocator);
  if (stream == nullptr || allocator == nullptr) return nullptr;
  return CFaceDataReader::ReadSequence(stream, allocator);
}

void CFaceSequenceData::Destroy() {
  IMemoryAllocator* owner = allocator;
  this->~CFaceSequenceData();
  // Here the object opens its block, so its own address is the one to free; CFaceData sits behind
  // its data and needs block_.
  owner->Free(this);
}

const S_FACE_KEY* CFaceSequenceData::Keys(uint32_t channel) const {
  const uint8_t* at = image + kFaceSequenceHeaderBytes;
  // With key counts 4 and 2 for the first two channels, channel 2 starts 18 bytes past the header.
  for (uint32_t c = 0; c < channel && c < kFaceChannels; ++c) at += 3 * Header()->keyCounts[c];
  return reinterpret_cast<const S_FACE_KEY*>(at);
}

// --- 3. Entries and their interpolation ---

uint8_t CFaceData::ExpressionKind(const S_FACE_EXPRESSION* e) {
  if (e == nullptr || e->entryCount == 0) return 0;
  uint32_t word;
  // The kind is read from the first entry alone and holds for the whole expression. Of this word,
  // the top byte is the kind and the low 16 bits are the node: 0x01000005 gives kind 1 and node 5.
  std::memcpy(&word, reinterpret_cast<const uint8_t*>(e) + 16 + 12, 4);
  return static_cast<uint8_t>(word >> 24);
}

bool CFaceData::GetEntry(const S_FACE_EXPRESSION* e, uint32_t i, S_FACE_ENTRY* out) {
  if (e == nullptr || i >= e->entryCount) return false;
  const uint8_t kind = ExpressionKind(e);
  const uint32_t size = EntryBytes(kind);
  // Entry 2 of a 32-byte kind starts at 16 + 64 = 80 bytes from the expression.
  const uint8_t* entry = reinterpret_cast<const uint8_t*>(e) + 16 + uint64_t{i} * size;
  float v[12];
  std::memcpy(v, entry, size);
  uint32_t word;
  std::memcpy(&word, entry + 12, 4);
  out->node = static_cast<uint16_t>(word);
  if (kind == kFaceExpressionFull) {
    out->scale = {v[0], v[1], v[2], v[3]};
    out->translation = {v[4], v[5], v[6], v[7]};
    out->rotation = {v[8], v[9], v[10], v[11]};
  } else {
    // This kind stores no scale, so it gets a neutral one; ApplyFaceSequence does not write it to
    // the pose.
    out->scale = {1.0f, 1.0f, 1.0f, 0.0f};
    out->translation = {v[0], v[1], v[2], v[3]};
    out->rotation = {v[4], v[5], v[6], v[7]};
  }
  return true;
}

namespace {

// From `a` to `b` by w: scale and translation linearly (w of `a`),
// rotation by slerp, normalised when asked.
S_FACE_ENTRY Interpolate(const S_FACE_ENTRY& a, const S_FACE_ENTRY& b, float w, bool normalise) {
  // Starting from b gives the result b's node.
  S_FACE_ENTRY out = b;
  Vec4LerpCopy(&out.scale, &b.scale, &a.scale, w);
  out.scale.w = a.scale.w;
  Vec4LerpCopy(&out.translation, &b.translation, &a.translation, w);
  out.translation.w = a.translation.w;
  QuatSlerp(&b.rotation, &a.rotation, &out.rotation, w);
  if (normalise) Vec4NormalizeInPlace(&out.rotation);
  return out;
}

// A weight of 127 is the full expression; 64 gives about 0.504.
float Weight(const S_FACE_KEY& key) { return static_cast<float>(key.weight) / 127.0f; }

// Entry i of `e`, or `fallback` when `e` has fewer entries.
S_FACE_ENTRY EntryOr(const S_FACE_EXPRESSION* e, uint32_t i, const S_FACE_ENTRY& fallback) {
  S_FACE_ENTRY out;
  return CFaceData::GetEntry(e, i, &out) ? out : fallback;
}

}  // namespace

// --- 4. Playback ---

void ApplyFaceSequence(const CFaceSequenceData* sequence, S_FACE_CHANNEL_STATE* states, S_POSE_RECORD* pose,
                       const S_MODEL_SKELETON* skeleton, const CFaceData* face, float time) {
  if (sequence == nullptr || states == nullptr || pose == nullptr || skeleton == nullptr || face == nullptr) return;
  // Times at or below zero play as frame 0; 0.5 s at 30 frames per second is frame 15.
  const float f = time > 0.0f ? time * sequence->frameRate : 0.0f;
  // End frames are whole numbers, so comparing them with the ceiling gives the same answer as
  // comparing with f: 14 is below 14.2 and also below 15.
  const float ceiling = std::ceil(f);
  // Converting a float too large for uint32_t is undefined, so it saturates first.
  const uint32_t target = ceiling >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<uint32_t>(ceiling);
  const uint32_t active = std::min<uint32_t>(skeleton->activeBoneCount, skeleton->boneCount);
  for (uint32_t c = 0; c < kFaceChannels; ++c) {
    const uint32_t n = sequence->KeyCount(c);
    if (n == 0) continue;
    const S_FACE_KEY* keys = sequence->Keys(c);
    // The caller keeps this state between calls: the current key and the sum of durations up to
    // it. Each call moves on from there instead of searching from the first key.
    S_FACE_CHANNEL_STATE& state = states[c];
    // A state left by a sequence with more keys restarts from the first one.
    if (state.key >= n) state = {0, 0};
    // With durations 0, 10, 5 the keys end at 0, 10, 15. For f = 12.3 the target is 13, so this
    // moves from key 0 to key 2 and stops at end frame 15.
    while (state.endFrame < target && state.key + 1u < n) {
      ++state.key;
      state.endFrame += keys[state.key].duration;
    }
    // Handles time running backwards: from key 2 ending at 15, a target of 8 steps back once,
    // since 15 - 5 = 10 is not below 8, and stops at key 1.
    while (state.key > 0 && state.endFrame - keys[state.key].duration >= target) {
      state.endFrame -= keys[state.key].duration;
      --state.key;
    }
    const S_FACE_EXPRESSION* base = face->GetExpression(sequence->Header()->baseExpressions[c]);
    const S_FACE_KEY& key = keys[state.key];
    const S_FACE_EXPRESSION* expression = face->GetExpression(key.expression);
    if (base == nullptr || expression == nullptr) continue;
    const S_FACE_EXPRESSION* previous = state.key > 0 ? face->GetExpression(keys[state.key - 1].expression) : nullptr;
    // True where there is nothing to interpolate between: the first key, a time past the current
    // key's end, a key without duration or a missing earlier expression.
    const bool single = state.key == 0 || f > static_cast<float>(state.endFrame) || key.duration == 0 ||
                        previous == nullptr;
    // For key 2 above, f = 12.3 gives (12.3 - 10) / 5 = 0.46.
    const float u = single ? 0.0f
                           : (f - static_cast<float>(state.endFrame - key.duration)) / static_cast<float>(key.duration);
    const bool writeScale = CFaceData::ExpressionKind(expression) == kFaceExpressionFull;
    for (uint32_t i = 0; i < expression->entryCount; ++i) {
      S_FACE_ENTRY target_entry;
      // The index is below entryCount, so this cannot fail and the result needs no test.
      CFaceData::GetEntry(expression, i, &target_entry);
      const int32_t bone = MapSkeletonNode(skeleton, target_entry.node);
      if (bone < 0 || static_cast<uint32_t>(bone) >= active) continue;
      // Base, previous and current expressions are matched by entry index, not by node. An entry
      // missing from the base falls back to the target itself, so the weight then changes nothing.
      const S_FACE_ENTRY from = EntryOr(base, i, target_entry);
      S_FACE_ENTRY value;
      if (single) {
        value = Interpolate(from, target_entry, Weight(key), false);
      } else {
        const S_FACE_ENTRY before =
            Interpolate(from, EntryOr(previous, i, target_entry), Weight(keys[state.key - 1]), true);
        const S_FACE_ENTRY after = Interpolate(from, target_entry, Weight(key), true);
        // Each key is first weighted against the base, and only then are the two results crossed
        // by u, so both expression and weight fade over the key's duration.
        value = Interpolate(before, after, u, true);
      }
      S_POSE_RECORD& record = pose[bone];
      // Values replace the record instead of adding to it, so when two channels drive the same
      // bone the later channel wins.
      record.rotation = value.rotation;
      record.translation = value.translation;
      if (writeScale) record.scale = value.scale;
    }
  }
}

}  // namespace hxgl
