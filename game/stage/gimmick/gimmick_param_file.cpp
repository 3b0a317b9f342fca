/*
 * Proves every table and value range of a parameter file against its byte count, then keeps a
 * private copy that the lookups read without checking offsets again. Where the entries and the
 * data begin is worked out from the record's two counts at each lookup, so the counts and the
 * image must change together. A track is copied into a fixed array of keys, and sampling walks
 * that array with the time turned into a frame number. Pointers handed out as values lie inside
 * the copy and die with it.
 */
#include "game/stage/gimmick/gimmick_param_file.h"

#include <cmath>
#include <cstring>

#include "engine/core/files/le_bytes.h"
#include "engine/core/math/math_constants.h"
#include "engine/core/memory/alloc_tag.h"
#include "engine/core/memory/i_memory_allocator.h"

namespace {

constexpr float kDefaultFloat = 1000.0f;
// The block of integers a gimmick without one reads: four words of -1.
constexpr uint8_t kDefaultInts[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// With 3 words the entries begin at 16 + 12 = 28, so the table's start moves with the word count.
uint32_t EntriesOffset(const GimmickParamFile& file) { return kGimmickParamHeaderSize + 4u * file.wordCount; }
uint32_t DataOffset(const GimmickParamFile& file) {
  return EntriesOffset(file) + kGimmickParamEntrySize * file.entryCount;
}

// Copies the entry out instead of casting, since the loader also reads the table straight from the
// caller's bytes, whose alignment is not known.
GimmickParamEntry EntryAt(const uint8_t* entries, uint32_t i) {
  GimmickParamEntry entry;
  std::memcpy(&entry, entries + kGimmickParamEntrySize * i, sizeof(entry));
  return entry;
}

// The frame of a time: seconds x 60 + 0.5, truncated; a time below 0 or
// not a number is frame 0, one past the last frame the last frame.
uint32_t FrameOf(float seconds) {
  // Summed in double so the half is not lost on long times: 0.75 s gives 45.5, frame 45.
  const double frame = static_cast<double>(seconds) * 60.0 + 0.5;
  if (!(frame >= 0.0)) return 0;
  // Converting a double outside the range of uint32_t is undefined, so both ends are cut off
  // before the cast.
  if (frame >= 4294967295.0) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(frame);
}

bool Exists(const GimmickTrackKey& key) { return (key.flags & 1) != 0; }
bool Holds(const GimmickTrackKey& key) { return (key.flags & 2) != 0; }

void PutPose(const GimmickTrackKey& key, hxgl::S_VECTOR4* position, hxgl::S_VECTOR4* rotation) {
  if (position != nullptr) *position = {key.position[0], key.position[1], key.position[2], 1.0f};
  if (rotation != nullptr) {
    *rotation = {key.anglesDeg[0] * hxgl::kDegToRad, key.anglesDeg[1] * hxgl::kDegToRad,
                 key.anglesDeg[2] * hxgl::kDegToRad, 0.0f};
  }
}

// The track starts zeroed, so a key that is not copied has a clear exist bit, which SampleTrack
// takes as the track's end.
GimmickTrack ReadTrack(const GimmickParamFile* file, uint32_t key, uint32_t category) {
  GimmickTrack track{};
  const GimmickParamValue value = FindGimmickParam(file, key, category);
  if (value.data == nullptr) return track;
  // Only whole keys: a key cut by the value's end stays absent.
  uint32_t keys = value.size / sizeof(GimmickTrackKey);
  // A value of 100 bytes gives 100 / 32 = 3 keys; one longer than 1024 bytes is cut to 32 so the
  // copy stays inside the array.
  if (keys > static_cast<uint32_t>(kGimmickTrackKeys)) keys = kGimmickTrackKeys;
  std::memcpy(track.keys, value.data, keys * sizeof(GimmickTrackKey));
  return track;
}

bool SampleTrack(const GimmickTrack& track, hxgl::S_VECTOR4* outPosition, hxgl::S_VECTOR4* outRotation,
                 bool* outHold, float seconds) {
  // The hold flag is left untouched here too, so a caller that reads its outputs regardless must
  // set them beforehand.
  if (!Exists(track.keys[0])) return true;
  const uint32_t frame = FrameOf(seconds);
  for (int32_t i = 0; i < kGimmickTrackKeys - 1; ++i) {
    const GimmickTrackKey& current = track.keys[i];
    const GimmickTrackKey& next = track.keys[i + 1];
    // Either the frame falls on this key, or no later key exists and the pose stays on this one;
    // its hold flag is then reported on later frames as well.
    if (current.frame == frame || !Exists(next)) {
      PutPose(current, outPosition, outRotation);
      if (outHold != nullptr) *outHold = Holds(current);
      return !Exists(next);
    }
    // Both bounds are strict, so the divisor is at least 2. Keys at frames 30 and 60 sampled at
    // frame 45 give t = 15 / 30 = 0.5.
    if (current.frame < frame && frame < next.frame) {
      const float t = static_cast<float>(frame - current.frame) / static_cast<float>(next.frame - current.frame);
      GimmickTrackKey between = current;
      for (int32_t c = 0; c < 3; ++c) {
        between.position[c] = current.position[c] * (1.0f - t) + next.position[c] * t;
        // Each angle is blended as a plain number, not along the shorter way round: halfway from
        // 350 to 10 degrees is 180.
        between.anglesDeg[c] = current.anglesDeg[c] * (1.0f - t) + next.anglesDeg[c] * t;
      }
      PutPose(between, outPosition, outRotation);
      if (outHold != nullptr) *outHold = false;
      return false;
    }
  }
  // Reached only when all 32 keys exist and the walk stopped at none of them. Here the hold flag
  // counts on the key's own frame alone.
  const GimmickTrackKey& last = track.keys[kGimmickTrackKeys - 1];
  PutPose(last, outPosition, outRotation);
  if (outHold != nullptr) *outHold = last.frame == frame && Holds(last);
  return true;
}

}  // namespace

GimmickParamError_ID LoadGimmickParamFile(GimmickParamFile* file, const uint8_t* bytes, uint32_t size,
                                          hxgl::IMemoryAllocator* allocator) {
  // Null bytes with a size of 0 pass this test and are refused as truncated by the next one.
  if (file == nullptr || allocator == nullptr || (bytes == nullptr && size != 0)) return GIMMICK_PARAM_BAD_ARGUMENTS;
  if (size < kGimmickParamHeaderSize) return GIMMICK_PARAM_TRUNCATED;
  if (std::memcmp(bytes, kGimmickParamMagic, 4) != 0) return GIMMICK_PARAM_BAD_MAGIC;
  if (LoadLe32(bytes + 4) != kGimmickParamVersion) return GIMMICK_PARAM_BAD_VERSION;
  // Everything is gathered in a local record, so an early return leaves the caller's loaded file
  // usable.
  GimmickParamFile loaded;
  loaded.wordCount = LoadLe16(bytes + 8);
  loaded.entryCount = LoadLe16(bytes + 10);
  const uint32_t dataOffset = DataOffset(loaded);  // at most 16 + 4 x 65535 + 16 x 65535: no overflow
  // Must precede the first read of an entry, as it proves the table lies within the bytes; it also
  // keeps size - dataOffset from wrapping.
  if (size < dataOffset) return GIMMICK_PARAM_TRUNCATED;
  // The data area is as long as the entries' sizes together; every value
  // must lie inside it, or a lookup would read past the file.
  uint64_t dataSize = 0;
  // Summed in 64 bits, because large sizes could wrap a 32-bit sum into a small one that passes.
  for (uint32_t i = 0; i < loaded.entryCount; ++i) dataSize += EntryAt(bytes + EntriesOffset(loaded), i).size;
  if (dataSize > size - dataOffset) return GIMMICK_PARAM_TRUNCATED;
  loaded.dataSize = static_cast<uint32_t>(dataSize);
  for (uint32_t i = 0; i < loaded.entryCount; ++i) {
    const GimmickParamEntry entry = EntryAt(bytes + EntriesOffset(loaded), i);
    // Widened before adding: offset 0xFFFFFFF0 with size 0x20 would wrap to 0x10 and look valid.
    if (static_cast<uint64_t>(entry.offset) + entry.size > loaded.dataSize) return GIMMICK_PARAM_BAD_ENTRY;
  }
  const uint32_t imageSize = dataOffset + loaded.dataSize;
  loaded.image = static_cast<uint8_t*>(allocator->AllocAligned(imageSize, 16, kGameWorkTag));
  if (loaded.image == nullptr) return GIMMICK_PARAM_NO_MEMORY;
  std::memcpy(loaded.image, bytes, imageSize);
  // The old block is freed only after the copy, so both exist for a moment.
  ReleaseGimmickParamFile(file, allocator);
  *file = loaded;
  return GIMMICK_PARAM_OK;
}

void ReleaseGimmickParamFile(GimmickParamFile* file, hxgl::IMemoryAllocator* allocator) {
  if (file == nullptr) return;
  // The block must go back to the allocator it was loaded with. Clearing the record afterwards
  // makes a second release free nothing.
  if (file->image != nullptr && allocator != nullptr) allocator->Free(file->image);
  *file = GimmickParamFile{};
}

bool IsGimmickParamFileValid(const GimmickParamFile* file) { return file != nullptr && file->image != nullptr; }

GimmickParamValue FindGimmickParam(const GimmickParamFile* file, uint32_t key, uint32_t category) {
  if (!IsGimmickParamFileValid(file)) return {};
  const uint8_t* entries = file->image + EntriesOffset(*file);
  const uint8_t* data = file->image + DataOffset(*file);
  // An entry of size 0 is still found and gives a non-null pointer, so callers have to test the
  // size as well.
  for (uint32_t i = 0; i < file->entryCount; ++i) {
    const GimmickParamEntry entry = EntryAt(entries, i);
    if (entry.category == category && entry.key == key) return {data + entry.offset, entry.size};
  }
  return {};
}

int32_t GetGimmickParamWord(const GimmickParamFile* file, uint32_t i) {
  if (!IsGimmickParamFileValid(file) || i >= file->wordCount) return kGimmickParamNoWord;
  return static_cast<int32_t>(LoadLe32(file->image + kGimmickParamHeaderSize + 4u * i));
}

int32_t GimmickParamInts::At(uint32_t i) const {
  if (data == nullptr || i >= count) return -1;
  return static_cast<int32_t>(LoadLe32(data + 4u * i));
}

GimmickParamInts GetGimmickParamInts(const GimmickParamFile* file, uint32_t key) {
  const GimmickParamValue value = FindGimmickParam(file, key, GIMMICK_PARAM_INTS);
  if (value.data == nullptr) return {kDefaultInts, sizeof(kDefaultInts) / 4};
  // A trailing piece of a word is dropped: 10 bytes give 2 words. An entry under 4 bytes gives a
  // count of 0, not the default block, and At still answers -1.
  return {value.data, value.size / 4};
}

int32_t GetGimmickParamInt(const GimmickParamFile* file, uint32_t key, uint32_t i) {
  return GetGimmickParamInts(file, key).At(i);
}

float GetGimmickParamFloat(const GimmickParamFile* file, uint32_t key) {
  const GimmickParamValue value = FindGimmickParam(file, key, GIMMICK_PARAM_FLOAT);
  if (value.data == nullptr || value.size < sizeof(float)) return kDefaultFloat;
  float result;
  std::memcpy(&result, value.data, sizeof(result));
  return result;
}

hxgl::S_VECTOR4 GetGimmickParamVector(const GimmickParamFile* file, uint32_t key) {
  float v[4] = {};
  const GimmickParamValue value = FindGimmickParam(file, key, GIMMICK_PARAM_VECTOR);
  // A value of 8 bytes fills x and y and leaves z and w at 0; bytes past 16 are ignored.
  if (value.data != nullptr) std::memcpy(v, value.data, value.size < sizeof(v) ? value.size : sizeof(v));
  return {v[0], v[1], v[2], v[3]};
}

GimmickTrack GetGimmickParamTrackA(const GimmickParamFile* file, uint32_t key) {
  return ReadTrack(file, key, GIMMICK_PARAM_TRACK_A);
}

GimmickTrack GetGimmickParamTrackB(const GimmickParamFile* file, uint32_t key) {
  return ReadTrack(file, key, GIMMICK_PARAM_TRACK_B);
}

GimmickTrackKey GetGimmickTrackKey(const GimmickParamFile* file, uint32_t key, uint32_t category, int32_t k) {
  GimmickTrackKey result{};
  if (k < 0 || k >= kGimmickTrackKeys) return result;
  // One key read in place: this runs for every moving gimmick each frame.
  const GimmickParamValue value = FindGimmickParam(file, key, category);
  // For k = 2 the key takes bytes 64 to 95, so the value must hold 96; with 90 the key stays
  // absent. A negative k would wrap in this cast, hence the range test above.
  const uint32_t end = (static_cast<uint32_t>(k) + 1u) * sizeof(GimmickTrackKey);
  if (value.data != nullptr && value.size >= end) {
    std::memcpy(&result, value.data + end - sizeof(GimmickTrackKey), sizeof(result));
  }
  return result;
}

bool SampleGimmickTrackA(const GimmickParamFile* file, uint32_t key, hxgl::S_VECTOR4* outPosition,
                         hxgl::S_VECTOR4* outRotation, bool* outHold, float seconds) {
  return SampleTrack(GetGimmickParamTrackA(file, key), outPosition, outRotation, outHold, seconds);
}

bool SampleGimmickTrackB(const GimmickParamFile* file, uint32_t key, hxgl::S_VECTOR4* outPosition,
                         hxgl::S_VECTOR4* outRotation, bool* outHold, float seconds) {
  return SampleTrack(GetGimmickParamTrackB(file, key), outPosition, outRotation, outHold, seconds);
}
