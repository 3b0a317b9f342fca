// The demo scene file reader.
//
// Sections: bounded views of the image, tables and key lists, the scene
// header and scene-level tracks, actors and their resources, objects and
// effects, the lighting record, camera, voice, BGM, gimmick and distance
// records, the whole file.

#include "game/event/demo/demo_scene_file.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/matrix44.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "game/actor/resource/actor_rsc_set.h"
#include "game/data/archive/linkdata_archive.h"
#include "game/data/archive/whole_link_data_file.h"
#include "game/data/state/battle_request.h"
#include "game/event/demo/demo_actor_cast.h"
#include "game/event/demo/demo_event_scene.h"
#include "game/event/demo/demo_scene_entry.h"
#include "game/render/frame/render_frame_services.h"

namespace {

// ------------------------------------------- bounded views of the image ---

struct Span {
  const uint8_t* data = nullptr;
  uint32_t size = 0;

  // The sum is made in 64 bits. Offset 0xFFFFFFF0 with 0x20 bytes gives 0x100000010 and is
  // refused, where a 32-bit sum would wrap to 0x10 and pass.
  bool Has(uint64_t offset, uint64_t bytes) const { return offset + bytes <= size; }
  // The readers copy bytes because offsets in the image need not be aligned. They test no bounds:
  // the caller must already have proved the range through Has, a blob's minimum size or a whole
  // key.
  uint32_t U32(uint32_t at) const {
    uint32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  }
  int32_t S32(uint32_t at) const {
    int32_t v;
    std::memcpy(&v, data + at, 4);
    return v;
  }
  uint16_t U16(uint32_t at) const {
    uint16_t v;
    std::memcpy(&v, data + at, 2);
    return v;
  }
  int16_t S16(uint32_t at) const {
    int16_t v;
    std::memcpy(&v, data + at, 2);
    return v;
  }
  float F32(uint32_t at) const {
    float v;
    std::memcpy(&v, data + at, 4);
    return v;
  }
};

// One container level: u32 count, then count pairs of (offset from the
// container start, size). An empty span is a container of no entries.
struct Container {
  Span bytes;
  uint32_t count = 0;

  // False when the table does not fit.
  bool Open(Span span) {
    bytes = span;
    count = 0;
    if (span.size == 0) return true;
    if (!span.Has(0, 4)) return false;
    count = span.U32(0);
    // The product is 64-bit because a count of 0x20000000 times 8 would be 0 in 32 bits and any
    // table would seem to fit. Once this holds, Entry can read each pair below the count without
    // another test.
    return span.Has(4, uint64_t{count} * 8);
  }
  // Entry i; an entry past the count is empty. False when it lies outside.
  bool Entry(uint32_t i, Span* out) const {
    *out = Span{};
    if (i >= count) return true;
    // The pairs follow the count word, so entry 2 has its offset at byte 20 and its size at byte
    // 24.
    const uint32_t offset = bytes.U32(4 + i * 8);
    const uint32_t size = bytes.U32(8 + i * 8);
    // An entry is tested against its own container only, not against its neighbours or the table.
    // Nested containers are opened on the span given out here, so an inner entry can never reach
    // beyond its outer one.
    if (!bytes.Has(offset, size)) return false;
    *out = Span{bytes.data + offset, size};
    return true;
  }
};

// A record blob: entry 0 the parameter block (at least `paramBytes`),
// entry 1 the key list.
bool OpenBlob(Span item, uint32_t paramBytes, Span* param, Span* keys) {
  Container blob;
  // A missing key list comes out as an empty span and is accepted, which gives a track without
  // keys. A missing parameter block has size 0 and fails the minimum below, so callers can read
  // their fixed offsets directly.
  if (!blob.Open(item) || !blob.Entry(0, param) || !blob.Entry(1, keys)) return false;
  return param->size >= paramBytes;
}

// --------------------------------------------- tables and key lists ---

// Room for `count` records of T from the entry's allocator, each
// default-constructed; null (the table stays empty) when refused.
template <class T>
T* AllocTable(DemoSceneEntry* entry, uint32_t count) {
  if (count == 0 || entry->allocator == nullptr) return nullptr;
  // The byte size is worked out in 64 bits and compared with the 32-bit limit before the cast, so
  // a huge count from the file ends in a refusal and not in a short block.
  const uint64_t bytes = uint64_t{count} * sizeof(T);
  if (bytes > UINT32_MAX) return nullptr;
  void* block = entry->allocator->AllocAligned(static_cast<uint32_t>(bytes), 16, kDemoAllocTag);
  if (block == nullptr) return nullptr;
  T* table = static_cast<T*>(block);
  // The allocator gives raw memory, so each record is constructed in place to get its null
  // pointers and defaults. Freeing a table runs no destructors, so blocks a record points at must
  // be returned by hand first.
  for (uint32_t i = 0; i < count; ++i) new (&table[i]) T{};
  return table;
}

template <class T>
void FreeTable(DemoSceneEntry* entry, T** table) {
  // The allocator is used without a test because a non-null table can only have come from
  // AllocTable, which gives nothing when the entry has no allocator.
  if (*table != nullptr) entry->allocator->Free(*table);
  *table = nullptr;
}

// The keys of a key list: one per whole `keySize` bytes (the trailing
// partial key is dropped), each converted by `convert` (list, offset, key).
// No keys when the list is empty or the block is refused.
template <class Key, class Convert>
void ReadKeys(DemoSceneEntry* entry, Span list, uint32_t keySize, uint32_t maxKeys, Key** keys, uint32_t* count,
              Convert convert) {
  *keys = nullptr;
  *count = 0;
  // A list of 100 bytes with 32-byte keys gives 3 keys and drops the last 4 bytes. The division
  // also keeps every offset passed to `convert` inside the list, as long as the converter stays
  // within `keySize` bytes of it.
  uint32_t n = list.size / keySize;
  if (n > maxKeys) n = maxKeys;
  Key* out = AllocTable<Key>(entry, n);
  if (out == nullptr) return;
  for (uint32_t k = 0; k < n; ++k) convert(list, k * keySize, &out[k]);
  *keys = out;
  *count = n;
}

// With this value the byte size of the list is the only bound on the number of keys.
constexpr uint32_t kNoKeyLimit = UINT32_MAX;

// Start and end (start + length) of a key with float frames.
void FloatFrames(Span list, uint32_t at, float* start, float* end) {
  *start = list.F32(at);
  *end = *start + list.F32(at + 4);
}

// Start and end of a key with 16-bit frames.
void ShortFrames(Span list, uint32_t at, int16_t* start, int16_t* end) {
  *start = list.S16(at);
  *end = static_cast<int16_t>(static_cast<uint16_t>(list.U16(at) + list.U16(at + 2)));
}

hxgl::S_VECTOR4 Position(Span param, uint32_t at) {
  // The fourth component is always 1 and is not taken from the file; IsOrigin relies on that when
  // it compares w.
  return hxgl::S_VECTOR4{param.F32(at), param.F32(at + 4), param.F32(at + 8), 1.0f};
}

// The comparison is exact, so a position of 0.001 does not count as the origin. Actors and objects
// use the result to set the flag for a record that has no position of its own.
bool IsOrigin(const hxgl::S_VECTOR4& p) { return p.x == 0.0f && p.y == 0.0f && p.z == 0.0f && p.w == 1.0f; }

// The three angles of a rotation quaternion (x, y, z, w); fourth angle 0.
hxgl::S_VECTOR4 AnglesOfQuat(Span param, uint32_t at) {
  const hxgl::S_VECTOR4 q{param.F32(at), param.F32(at + 4), param.F32(at + 8), param.F32(at + 12)};
  hxgl::S_MATRIX44 m;
  // The rotation passes through a matrix to reach the engine's angle form. Sixteen bytes are read
  // from `at`; the callers pass 16, which their minimum parameter sizes cover.
  hxgl::QuatToMatrix(&m, &q);
  hxgl::S_VECTOR4 angles{};
  hxgl::MatrixToEuler(&angles, &m);
  angles.w = 0.0f;
  return angles;
}

// Reads an item list sub-file into a new table of T, one record per item
// by `read` (entry, item, record) -> false for a refused item. The table
// keeps the records `read` keeps: `keep` (record) decides, an unkept
// record's place is reused. False when the list or an item is refused.
template <class T, class Read, class Keep>
bool ReadItemTable(DemoSceneEntry* entry, Span sub, T** table, uint32_t* count, Read read, Keep keep) {
  Container items;
  if (!items.Open(sub)) return false;
  *table = AllocTable<T>(entry, items.count);
  *count = 0;
  // An empty list and a refused block both end here with a null table and a count of 0. Neither
  // counts as a bad file, so reading goes on with the next table.
  if (*table == nullptr) return true;
  for (uint32_t i = 0; i < items.count; ++i) {
    Span item;
    if (!items.Entry(i, &item)) return false;
    // The place is chosen by the kept count, not by the item number. If item 1 of three is not
    // kept, item 2 is written over it at place 1. `read` must therefore return whatever an unkept
    // record owns, because the reset below forgets its pointers.
    T* record = &(*table)[*count];
    *record = T{};
    // A refused record is not counted, so the later clean-up does not visit it. `read` has to
    // refuse before it allocates anything for the record.
    if (!read(item, i, record)) return false;
    if (keep(*record)) ++*count;
  }
  return true;
}

// ------------------------------ the scene header and scene-level tracks ---

constexpr uint32_t kHeaderBytes = 36;

void ReadPlacement(DemoSceneEntry* entry, Span header, const DemoSceneReadContext& context) {
  // The header holds degrees with the second angle first: byte 16 is the y angle, byte 20 the x
  // angle and byte 24 the z angle.
  hxgl::S_VECTOR4 angles{header.F32(20) * hxgl::kDegToRad, header.F32(16) * hxgl::kDegToRad,
                         header.F32(24) * hxgl::kDegToRad, 0.0f};
  hxgl::S_VECTOR4 position = Position(header, 0);
  // For this one pairing of demo and battlefield a fixed place replaces the header's. The y angle
  // is already in radians, a quarter turn; the length is still read from the header.
  if (context.demoId == kDemoOnBattlefield && context.battlefieldWord == kDemoBattlefieldOverride) {
    angles = hxgl::S_VECTOR4{0.0f, 1.5707964f, 0.0f, 0.0f};
    position = hxgl::S_VECTOR4{58967.0f, 3002.0f, 64528.0f, 1.0f};
  }
  hxgl::S_MATRIX44 identity{};
  for (int32_t i = 0; i < 4; ++i) identity.m[i][i] = 1.0f;
  hxgl::MatrixRotateEuler(&entry->placement, &identity, &angles);
  // The position is written into the last row after the rotation is made, so the angles do not
  // turn it.
  entry->placement.m[3][0] = position.x;
  entry->placement.m[3][1] = position.y;
  entry->placement.m[3][2] = position.z;
  entry->placement.m[3][3] = 1.0f;
  entry->length = header.F32(32);
  // The copy comes last so that it includes the position row as well as the rotation.
  entry->secondMatrix = entry->placement;
}

bool ReadViewPlacements(DemoSceneEntry* entry, Span sub) {
  Container items;
  if (!items.Open(sub)) return false;
  entry->viewPlacements = AllocTable<DemoViewPlacementList>(entry, items.count);
  if (entry->viewPlacements == nullptr) return true;
  // The count is set before the items are read, unlike in ReadItemTable. If a later item is
  // refused, the free walks all lists, and those not reached still have the null keys they were
  // constructed with.
  entry->viewPlacementCount = items.count;
  for (uint32_t i = 0; i < items.count; ++i) {
    Span item;
    if (!items.Entry(i, &item)) return false;
    DemoViewPlacementList& list = entry->viewPlacements[i];
    ReadKeys(entry, item, 16, kNoKeyLimit, &list.keys, &list.keyCount,
             [](Span l, uint32_t at, DemoViewPlacementKey* key) {
               key->start = l.U16(at);
               // The end wraps at 16 bits: a start of 65530 with a length of 10 gives 4.
               key->end = static_cast<uint16_t>(l.U16(at) + l.U16(at + 2));
               for (uint32_t v = 0; v < 6; ++v) key->values[v] = l.U16(at + 4 + v * 2);
             });
  }
  return true;
}

bool ReadCameraMotion(DemoSceneEntry* entry, Span sub, const DemoSceneReadContext& context) {
  Container items;
  Span item;
  // Only the first item is used. An empty sub-file still passes and makes one track without keys.
  if (!items.Open(sub) || !items.Entry(0, &item)) return false;
  entry->cameraMotions = AllocTable<DemoCameraMotionTrack>(entry, 1);
  if (entry->cameraMotions == nullptr) return true;
  DemoCameraMotionTrack& track = entry->cameraMotions[0];
  track.owner = entry->allocator;
  track.value = 64.0f;
  track.valueB = 80000.0f * context.renderScale;
  // Tracks keep the address of the placement inside the entry, so a filled entry must not be moved
  // or copied elsewhere while its tracks are in use.
  track.parentMatrix = &entry->placement;
  ReadKeys(entry, item, 32, kNoKeyLimit, &track.keys, &track.keyCount,
           [](Span l, uint32_t at, DemoCameraMotionKey* key) {
             FloatFrames(l, at, &key->start, &key->end);
             key->motionId = l.S32(at + 8);
             key->valueRow = l.U16(at + 12);
             key->secondValue = l.U16(at + 14);
           });
  // Nothing after the allocation can fail, so the count can wait until the track is complete.
  entry->cameraMotionCount = 1;
  return true;
}

// ------------------------------------------ actors and their resources ---

constexpr uint32_t kActorParamBytes = 44;

// An actor record, its code resolved against the scene's cast. The keys
// are read whether or not the code resolves: an unresolved record is not
// kept and the next item takes its place.
bool ReadActor(DemoSceneEntry* entry, Span item, uint32_t order, const DemoCastContext& cast,
               DemoActorTrack* track) {
  Span param;
  Span keys;
  if (!OpenBlob(item, kActorParamBytes, &param, &keys)) return false;
  track->head.allocator = entry->allocator;
  track->head.order = static_cast<int32_t>(order);
  track->parentMatrix = &entry->placement;
  track->actorCode = param.S32(32);
  track->actorKey = param.S32(36);
  // The outcome shows in the head's character row: ReadTables keeps the actor only when it is 0 or
  // more.
  ResolveDemoActorTrack(track, param.S32(40), cast);
  track->localPosition = Position(param, 0);
  track->localAngles = AnglesOfQuat(param, 16);
  track->placed = IsOrigin(track->localPosition) ? 1 : 0;
  ReadKeys(entry, keys, 32, kNoKeyLimit, &track->keys, &track->keyCount,
           [](Span l, uint32_t at, DemoActorKey* key) {
             FloatFrames(l, at, &key->start, &key->end);
             key->motionId = l.S32(at + 8);
             key->valueRow = l.U16(at + 12);
             for (uint32_t r = 0; r < 3; ++r) key->positionRows[r] = l.U16(at + 14 + r * 2);
             for (uint32_t r = 0; r < 3; ++r) key->angleRows[r] = l.U16(at + 20 + r * 2);
             for (uint32_t r = 0; r < 3; ++r) key->words[r] = l.U16(at + 26 + r * 2);
           });
  if (track->keyCount != 0) {
    track->keyHeads = AllocTable<DemoActorKeyHead>(entry, track->keyCount);
    // The heads repeat each key's start, end and motion id, and both arrays are indexed by the one
    // key count. If the second block is refused, the first goes back too, so the count never
    // describes only one of them.
    if (track->keyHeads == nullptr) {
      FreeTable(entry, &track->keys);
      track->keyCount = 0;
    } else {
      for (uint32_t k = 0; k < track->keyCount; ++k) {
        track->keyHeads[k] = DemoActorKeyHead{track->keys[k].start, track->keys[k].end, track->keys[k].motionId};
      }
    }
  }
  return true;
}

// Bounds the index array that ReadActorResource keeps on the stack. Keys past the first 512 are
// dropped.
constexpr uint32_t kActorResourceKeyLimit = 512;

bool ReadActorResource(DemoSceneEntry* entry, Span item, const DemoCastContext& cast,
                       DemoActorResourceTrack* track) {
  Span param;
  Span keys;
  if (!OpenBlob(item, 4, &param, &keys)) return false;
  const int32_t slot = param.S32(0);
  track->owner = entry->allocator;
  track->group = slot;
  ReadKeys(entry, keys, 8, kActorResourceKeyLimit, &track->keys, &track->keyCount,
           [slot](Span l, uint32_t at, DemoActorResourceKey* key) {
             FloatFrames(l, at, &key->start, &key->end);
             // A placeholder: the number depends on the sorted order of all keys and is filled in
             // at the end.
             key->resourceNumber = -1;
             key->slot = static_cast<int16_t>(slot);
           });
  const uint32_t n = track->keyCount;
  // Order of the keys by start frame, equal starts in file order.
  uint32_t order[kActorResourceKeyLimit];
  for (uint32_t k = 0; k < n; ++k) order[k] = k;
  // The bound is written as pass + 1 < n because n is unsigned, and n - 1 would wrap for a track
  // without keys.
  for (uint32_t pass = 0; pass + 1 < n; ++pass) {
    for (uint32_t k = 0; k + 1 < n - pass; ++k) {
      // The strict comparison never swaps equal starts, which keeps them in file order. Only the
      // indexes move, not the keys: starts 30, 10, 20 leave the order 1, 2, 0.
      if (track->keys[order[k + 1]].start < track->keys[order[k]].start) {
        const uint32_t swap = order[k];
        order[k] = order[k + 1];
        order[k + 1] = swap;
      }
    }
  }
  const uint32_t base = static_cast<uint32_t>(DemoActorResourceBase(slot, cast));
  for (uint32_t k = 0; k < n; ++k) track->keys[k].resourceNumber = static_cast<int32_t>(base + order[k]);
  return true;
}

// ------------------------------------------------- objects and effects ---

constexpr uint32_t kObjectParamBytes = 48;
constexpr int32_t kLastAttachCode = 79;
constexpr int32_t kLastObjectCharacterCode = 69;
// One 16-bit word packs two numbers: 250 is group 2, point 30. Division goes toward zero, so -1
// gives group 0 and point -1, and a negative word stays recognisable by its point.
constexpr int32_t kAttachPointsPerGroup = 110;

bool ReadObject(DemoSceneEntry* entry, Span item, int32_t type, DemoObjectTrack* track) {
  Span param;
  Span keys;
  if (!OpenBlob(item, kObjectParamBytes, &param, &keys)) return false;
  track->type = type;
  track->allocator = entry->allocator;
  track->localPosition = Position(param, 0);
  track->localAngles = AnglesOfQuat(param, 16);
  // The same word of the file means a model id in the first object table and a character code in
  // the second. The field not chosen keeps its default.
  if (type == 0) {
    track->modelId = param.S32(32);
  } else {
    track->characterCode = param.S32(32);
  }
  track->modelRow = param.S32(36);
  track->actorCode = param.S32(40);
  track->attached = track->actorCode >= 0 && track->actorCode <= kLastAttachCode ? 1 : 0;
  const int16_t v = param.S16(44);
  track->attachPoint = v % kAttachPointsPerGroup;
  track->attachGroup = v / kAttachPointsPerGroup;
  track->actorKey = param.S16(46);
  track->placementFromCurves = IsOrigin(track->localPosition) ? 1 : 0;
  ReadKeys(entry, keys, 32, kNoKeyLimit, &track->keys, &track->keyCount,
           [](Span l, uint32_t at, DemoObjectKey* key) {
             FloatFrames(l, at, &key->start, &key->end);
             key->motionId = l.S32(at + 8);
             key->valueRow = l.U16(at + 12);
             for (uint32_t r = 0; r < 3; ++r) key->positionRows[r] = l.U16(at + 14 + r * 2);
             for (uint32_t r = 0; r < 3; ++r) key->angleRows[r] = l.U16(at + 20 + r * 2);
           });
  // Assumed until a key proves otherwise: the first motion id of 0 or more clears it, and a track
  // without keys keeps it set.
  track->allValuesNegative = 1;
  if (track->keyCount != 0) {
    track->keyHeads = AllocTable<DemoObjectKeyHead>(entry, track->keyCount);
    if (track->keyHeads == nullptr) {
      FreeTable(entry, &track->keys);
      track->keyCount = 0;
    }
  }
  // A refused heads block has already set the count to 0, so this loop never writes through a null
  // pointer.
  for (uint32_t k = 0; k < track->keyCount; ++k) {
    track->keyHeads[k] = DemoObjectKeyHead{track->keys[k].start, track->keys[k].end, track->keys[k].motionId};
    if (track->keys[k].motionId >= 0) track->allValuesNegative = 0;
  }
  return true;
}

// The last field read is the 16-bit word at byte 80, which makes 82 the smallest usable block.
constexpr uint32_t kEffectParamBytes = 82;
constexpr int32_t kLastModelId = 3599;

// The effect's kind: the first rule that matches.
int32_t EffectKind(int32_t q, int32_t r, int32_t s, int16_t u) {
  const bool attached = q >= 0 && q <= kLastAttachCode;
  const bool model = r >= 0 && r <= kLastModelId;
  // The pair is tested before either half, otherwise kind 2 could never be reached. Attach code 5
  // with model 100 gives 2; attach code 5 with character 3 gives 1, and the character is not
  // looked at.
  if (attached && model) return 2;
  if (attached) return 1;
  if (model) return 3;
  if (s >= 0 && s <= kLastObjectCharacterCode) return 4;
  if (u >= 0) return 5;
  return 0;
}

bool ReadEffect(DemoSceneEntry* entry, Span item, DemoEffectTrack* track) {
  Span param;
  Span keys;
  if (!OpenBlob(item, kEffectParamBytes, &param, &keys)) return false;
  // This also marks the record as read: the effect table keeps only records whose allocator is
  // set.
  track->allocator = entry->allocator;
  track->parentMatrix = &entry->placement;
  track->position = Position(param, 0);
  track->angles = AnglesOfQuat(param, 16);
  float scale[3];
  for (uint32_t c = 0; c < 3; ++c) {
    const float value = param.F32(32 + c * 4);
    // Zero and negative factors become 1, and so does a NaN, since it fails the comparison.
    scale[c] = value > 0.0f ? value : 1.0f;
  }
  track->scale = hxgl::S_VECTOR4{scale[0], scale[1], scale[2], 1.0f};
  track->effectNumber = param.S32(48);
  track->valueA = param.S32(52);
  track->valueB = param.S32(56);
  track->attachCode = param.S32(60);
  track->modelId = param.S32(64);
  track->characterCode = param.S32(68);
  for (uint32_t w = 0; w < 4; ++w) track->words[w] = param.S16(72 + w * 2);
  const int16_t v = param.S16(80);
  track->attachPoint = v % kAttachPointsPerGroup;
  track->attachGroup = v / kAttachPointsPerGroup;
  // Comes after the fields it judges; the last argument is the word read from byte 78.
  track->kind = EffectKind(track->attachCode, track->modelId, track->characterCode, track->words[3]);
  ReadKeys(entry, keys, 8, kNoKeyLimit, &track->keys, &track->keyCount,
           [](Span l, uint32_t at, DemoEffectKey* key) {
             const float start = l.F32(at);
             // Effects start on even frames: the whole part is made even,
             // toward zero.
             const float even = start - std::fmod(std::trunc(start), 2.0f);
             // Only the whole part changes and the fraction stays: 7.5 becomes 6.5, and -3.25
             // becomes -2.25. The end is counted from the moved start, so the key keeps its
             // length.
             key->start = even;
             key->end = even + l.F32(at + 4);
           });
  return true;
}

// ------------------------------------------------- the lighting record ---

constexpr float kLightZero = 0.000011920929f;

// Entry `i` of the lighting blob: a one-item list of keys with 16-bit
// frames, `words` words after start and length, `keySize` bytes a key.
template <class Key>
bool ReadLightSubTrack(DemoSceneEntry* entry, const Container& blob, uint32_t i, uint32_t keySize, uint32_t words,
                       DemoLightSubTrack<Key>* track) {
  Span list;
  Container one;
  Span keys;
  if (!blob.Entry(i, &list) || !one.Open(list) || !one.Entry(0, &keys)) return false;
  // One converter serves every light key type. It needs a plain type made of 16-bit words with
  // start and end first, and 2 + `words` must not exceed the words in the key.
  ReadKeys(entry, keys, keySize, kNoKeyLimit, &track->keys, &track->keyCount,
           [words](Span l, uint32_t at, Key* key) {
             // Starts at zero, so words of the key type beyond those the file supplies end up as
             // 0.
             uint16_t out[sizeof(Key) / 2] = {};
             int16_t start;
             int16_t end;
             ShortFrames(l, at, &start, &end);
             std::memcpy(&out[0], &start, 2);
             std::memcpy(&out[1], &end, 2);
             for (uint32_t w = 0; w < words; ++w) out[2 + w] = l.U16(at + 4 + w * 2);
             std::memcpy(key, out, sizeof(Key));
           });
  return true;
}

bool ReadPointLight(DemoSceneEntry* entry, Span item, DemoPointLightDefinition* light, uint8_t* override) {
  Span param;
  Span keys;
  if (!OpenBlob(item, 44, &param, &keys)) return false;
  *light = DemoPointLightDefinition{};
  // Colour and position each take sixteen bytes in the block, of which the first three floats are
  // read; bytes 12 and 28 are skipped.
  for (uint32_t c = 0; c < 3; ++c) light->colour[c] = param.F32(c * 4);
  for (uint32_t c = 0; c < 3; ++c) light->position[c] = param.F32(16 + c * 4);
  light->scale = param.F32(32);
  // A scale within the tiny threshold of zero, on either side, counts as not given and becomes
  // 0.5. The range below is treated the same way with 1000. Clearly negative values pass
  // unchanged.
  if (std::fabs(light->scale) < kLightZero) light->scale = 0.5f;
  light->falloff = param.F32(36);
  light->range = param.F32(40);
  if (std::fabs(light->range) < kLightZero) light->range = 1000.0f;
  *override = light->colour[0] == 0.0f && light->colour[1] == 0.0f && light->colour[2] == 0.0f ? 1 : 0;
  ReadKeys(entry, keys, 16, kNoKeyLimit, &light->keys, &light->keyCount,
           [](Span l, uint32_t at, DemoPointLightKey* key) {
             // Start plus length is kept as a signed 16-bit frame, so the end must not pass 32767.
             ShortFrames(l, at, &key->start, &key->end);
             for (uint32_t r = 0; r < 3; ++r) key->colourRows[r] = l.U16(at + 4 + r * 2);
             for (uint32_t r = 0; r < 3; ++r) key->positionRows[r] = l.U16(at + 10 + r * 2);
           });
  return true;
}

bool ReadSpotLight(DemoSceneEntry* entry, Span item, DemoSpotLightDefinition* light) {
  Span param;
  Span keys;
  if (!OpenBlob(item, 28, &param, &keys)) return false;
  *light = DemoSpotLightDefinition{};
  // Unlike a point light, a spot light has no fallback values here: a scale or range of zero stays
  // zero. The float at byte 12 is not read.
  light->scale = param.F32(0);
  light->falloff = param.F32(4);
  light->range = param.F32(8);
  light->innerAngle = param.F32(16);
  light->outerAngle = param.F32(20);
  light->thirdValue = param.F32(24);
  ReadKeys(entry, keys, 32, kNoKeyLimit, &light->keys, &light->keyCount,
           [](Span l, uint32_t at, DemoSpotLightKey* key) {
             ShortFrames(l, at, &key->start, &key->end);
             // Position rows come before the colour rows here, the reverse of a point light key.
             // The last ten bytes of each 32-byte key are not read.
             for (uint32_t r = 0; r < 3; ++r) key->positionRows[r] = l.U16(at + 4 + r * 2);
             for (uint32_t r = 0; r < 3; ++r) key->colourRows[r] = l.U16(at + 10 + r * 2);
             key->yawRow = l.U16(at + 16);
             key->pitchRow = l.U16(at + 18);
             key->spare = l.U16(at + 20);
           });
  return true;
}

bool ReadLightLists(DemoSceneEntry* entry, const Container& blob, DemoLightingTrack* lighting) {
  Span list;
  Container items;
  if (!blob.Entry(7, &list) || !items.Open(list)) return false;
  // The definitions, states and override bytes are parallel arrays under one count, so the lights
  // are read only if all three blocks were given.
  lighting->pointLights = AllocTable<DemoPointLightDefinition>(entry, items.count);
  lighting->pointStates = AllocTable<DemoPointLightState>(entry, items.count);
  lighting->pointLightOverride = AllocTable<uint8_t>(entry, items.count);
  if (lighting->pointLights != nullptr && lighting->pointStates != nullptr && lighting->pointLightOverride != nullptr) {
    for (uint32_t i = 0; i < items.count; ++i) {
      Span item;
      if (!items.Entry(i, &item)) return false;
      if (!ReadPointLight(entry, item, &lighting->pointLights[i], &lighting->pointLightOverride[i])) return false;
      // Raised only after a light is read in full, so after a refused item the count covers just
      // the finished ones.
      ++lighting->pointLightCount;
    }
  } else {
    // An empty list also comes here, with nothing to free. After a refusal the demo simply has no
    // point lights, and the spot lights are still read.
    FreeTable(entry, &lighting->pointLights);
    FreeTable(entry, &lighting->pointStates);
    FreeTable(entry, &lighting->pointLightOverride);
  }
  if (!blob.Entry(8, &list) || !items.Open(list)) return false;
  lighting->spotLights = AllocTable<DemoSpotLightDefinition>(entry, items.count);
  lighting->spotStates = AllocTable<DemoSpotLightState>(entry, items.count);
  if (lighting->spotLights != nullptr && lighting->spotStates != nullptr) {
    for (uint32_t i = 0; i < items.count; ++i) {
      Span item;
      if (!items.Entry(i, &item)) return false;
      if (!ReadSpotLight(entry, item, &lighting->spotLights[i])) return false;
      ++lighting->spotLightCount;
    }
  } else {
    FreeTable(entry, &lighting->spotLights);
    FreeTable(entry, &lighting->spotStates);
  }
  return true;
}

bool ReadLighting(DemoSceneEntry* entry, Span sub) {
  Container blob;
  if (!blob.Open(sub)) return false;
  entry->lighting = AllocTable<DemoLightingTrack>(entry, 1);
  if (entry->lighting == nullptr) return true;
  // Set before the sub-tracks are read, so that when one is refused the clean-up finds this record
  // and releases the buffers it already has.
  entry->lightingCount = 1;
  DemoLightingTrack* l = entry->lighting;
  l->allocator = entry->allocator;
  l->previewFlag = 0;
  // A blob of fewer entries leaves the entries it lacks empty.
  if (!ReadLightSubTrack(entry, blob, 0, 12, 4, &l->tintTrack)) return false;
  // Entries 1 to 4 of the blob are the four directional tracks, in order.
  for (uint32_t d = 0; d < 4; ++d) {
    if (!ReadLightSubTrack(entry, blob, 1 + d, 16, 6, &l->directionalTracks[d])) return false;
  }
  if (!ReadLightSubTrack(entry, blob, 5, 12, 3, &l->vectorETrack)) return false;
  if (!ReadLightSubTrack(entry, blob, 6, 8, 2, &l->channelTrack)) return false;
  if (!ReadLightLists(entry, blob, l)) return false;
  if (!ReadLightSubTrack(entry, blob, 9, 12, 3, &l->vectorFTrack)) return false;
  // Each key has 32 bytes in the file, of which 26 are used: start, length and eleven words.
  return ReadLightSubTrack(entry, blob, 10, 32, 11, &l->fogTrack);
}

// --------------------- camera, voice, BGM, gimmick and distance records ---

bool ReadCamera(DemoSceneEntry* entry, Span item, DemoCameraTrack* track) {
  track->allocator = entry->allocator;
  track->previewFlag = 0;
  // The first two channels begin at 1 and the others at 0, the values in force before any key is
  // evaluated.
  for (int32_t c = 0; c < kDemoCameraChannels; ++c) track->channels[c] = c < 2 ? 1.0f : 0.0f;
  // A camera item is the key list itself, without a parameter block, so an empty item is accepted
  // and gives a camera without keys.
  ReadKeys(entry, item, 48, kNoKeyLimit, &track->keys, &track->keyCount,
           [](Span l, uint32_t at, DemoCameraKey* key) {
             FloatFrames(l, at, &key->start, &key->end);
             // The rows begin at byte 8 and the fade flag sits at byte 42, which leaves room for
             // at most 17 channels before the two would overlap.
             for (int32_t r = 0; r < kDemoCameraChannels; ++r) key->rows[r] = l.U16(at + 8 + r * 2);
             key->fadeFlag = l.U16(at + 42);
             key->fadeKind = l.U16(at + 44);
             key->spare = 0;
           });
  return true;
}

bool ReadVoice(DemoSceneEntry* entry, Span item, DemoVoiceTrack* track) {
  Span param;
  Span keys;
  if (!OpenBlob(item, 12, &param, &keys)) return false;
  track->owner = entry->allocator;
  track->voiceNumber = param.S32(0);
  track->voiceChannel = param.S32(4);
  track->slot = param.S32(8);
  // A voice key carries only its time span; what is played comes from the three parameter words.
  ReadKeys(entry, keys, 8, kNoKeyLimit, &track->keys, &track->keyCount,
           [](Span l, uint32_t at, DemoVoiceKey* key) { FloatFrames(l, at, &key->start, &key->end); });
  return true;
}

constexpr float kEmptyBgmKeyEnd = 4.0f;

bool ReadBgm(DemoSceneEntry* entry, Span item, DemoBgmTrack* track) {
  Span param;
  Span keys;
  if (!OpenBlob(item, 16, &param, &keys)) return false;
  track->owner = entry->allocator;
  track->bgmCode = param.S32(0);
  track->baseNumber = param.S32(4);
  const float timeA = param.F32(8);
  track->fadeInFrames = timeA < 0.0f ? 0.0f : timeA;
  const float timeB = param.F32(12);
  // The fade-out is never shorter than the fade-in at this point: times 30 and 10 give 30 for
  // both, while 30 and 60 stay as they are.
  track->fadeOutFrames = timeB > track->fadeInFrames ? timeB : track->fadeInFrames;
  uint32_t emptyKeys = 0;
  ReadKeys(entry, keys, 24, kNoKeyLimit, &track->keys, &track->keyCount,
           [&emptyKeys](Span l, uint32_t at, DemoBgmKey* key) {
             const float start = l.F32(at);
             const float length = l.F32(at + 4);
             key->start = start;
             key->fadeOutTime = start + length;
             key->switchOffsetA = l.U32(at + 8);
             // Both switch times are stored relative to the key in the file and made absolute
             // here: a start of 100 and an offset of 20 give 120.
             key->switchTimeA = start + l.F32(at + 12);
             key->switchOffsetB = l.U32(at + 16);
             key->switchTimeB = start + l.F32(at + 20);
             // A key of no start and no length still plays four frames.
             if (start == 0.0f && length == 0.0f) {
               key->fadeOutTime = kEmptyBgmKeyEnd;
               ++emptyKeys;
             }
           });
  // Each empty key takes its four frames off the fade-out: 60 frames with two such keys become 52.
  for (uint32_t k = 0; k < emptyKeys; ++k) track->fadeOutFrames -= kEmptyBgmKeyEnd;
  return true;
}

bool ReadGimmick(DemoSceneEntry* entry, Span item, DemoGimmickTrack* track) {
  Span param;
  Span keys;
  if (!OpenBlob(item, 8, &param, &keys)) return false;
  track->owner = entry->allocator;
  track->stageObjectIndex = param.S32(0);
  // Only the value 1 is taken as kind 1; everything else, negative values included, becomes 0.
  track->kind = param.S32(4) == 1 ? 1 : 0;
  ReadKeys(entry, keys, 24, kNoKeyLimit, &track->keys, &track->keyCount,
           [](Span l, uint32_t at, DemoGimmickKey* key) {
             FloatFrames(l, at, &key->start, &key->end);
             // The key holds two like groups, a curve row and two words each, at bytes 8 and 16.
             // The words at bytes 14 and 22 are skipped.
             key->rowA = l.U16(at + 8);
             key->wordsA[0] = l.U16(at + 10);
             key->wordsA[1] = l.U16(at + 12);
             key->rowB = l.U16(at + 16);
             key->wordsB[0] = l.U16(at + 18);
             key->wordsB[1] = l.U16(at + 20);
           });
  return true;
}

bool ReadDistance(DemoSceneEntry* entry, Span item, DemoDistanceTrack* track) {
  track->owner = entry->allocator;
  // Like a camera, a distance item is a bare key list. Of each 32-byte key the first 20 bytes are
  // used: the frames and six rows.
  ReadKeys(entry, item, 32, kNoKeyLimit, &track->keys, &track->keyCount,
           [](Span l, uint32_t at, DemoDistanceKey* key) {
             FloatFrames(l, at, &key->start, &key->end);
             for (uint32_t r = 0; r < 6; ++r) key->rows[r] = l.U16(at + 8 + r * 2);
           });
  return true;
}

// ------------------------------------------------------- the whole file ---

template <class T>
bool KeepAll(const T&) {
  return true;
}

bool ReadTables(DemoSceneEntry* entry, const Span (&sub)[kDemoSceneSubFileCount],
                const DemoSceneReadContext& context) {
  // This test is what allows ReadPlacement to read fixed offsets up to the length at byte 32
  // without checking them.
  if (sub[DEMO_SUBFILE_HEADER].size < kHeaderBytes) return false;
  ReadPlacement(entry, sub[DEMO_SUBFILE_HEADER], context);
  if (!ReadViewPlacements(entry, sub[DEMO_SUBFILE_VIEW_PLACEMENTS])) return false;
  if (!ReadCameraMotion(entry, sub[DEMO_SUBFILE_CAMERA_MOTION], context)) return false;
  DemoCastContext cast;
  cast.demoId = context.demoId;
  for (int32_t s = 0; s < kDemoCastSlots; ++s) cast.officers[s] = context.castOfficers[s];
  cast.eventTable = context.eventTable;
  cast.galleryReplay = context.galleryReplay;
  // A demo whose row turns its actors off reads none of them. Kept actors
  // take the running order 0, 1, 2 ...; an unkept record's keys go back
  // and the next item takes its place.
  if (AreDemoActorsRead(context.eventTable, context.demoId) &&
      !ReadItemTable(
          entry, sub[DEMO_SUBFILE_ACTORS], &entry->actors, &entry->actorCount,
          [entry, &cast](Span item, uint32_t, DemoActorTrack* t) {
            // The actor count is read afresh for each item and rises only for kept actors, so the
            // running order has no gaps.
            if (!ReadActor(entry, item, entry->actorCount, cast, t)) return false;
            if (t->head.characterRow < 0) {
              FreeTable(entry, &t->keys);
              FreeTable(entry, &t->keyHeads);
              t->keyCount = 0;
            }
            // An actor that is not in the cast is no error. Returning false would refuse the whole
            // file; the keep rule drops the record instead.
            return true;
          },
          [](const DemoActorTrack& t) { return t.head.characterRow >= 0; })) {
    return false;
  }
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_ACTOR_RESOURCES], &entry->actorResources, &entry->actorResourceCount,
          [entry, &cast](Span item, uint32_t, DemoActorResourceTrack* t) {
            return ReadActorResource(entry, item, cast, t);
          },
          KeepAll<DemoActorResourceTrack>)) {
    return false;
  }
  // Needs both tables complete, since it matches each resource's group with the actors' slots.
  LinkDemoActorResources(entry);
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_OBJECTS], &entry->objects, &entry->objectCount,
          [entry](Span item, uint32_t, DemoObjectTrack* t) {
            if (!ReadObject(entry, item, 0, t)) return false;
            t->parentMatrix = &entry->placement;
            return true;
          },
          KeepAll<DemoObjectTrack>)) {
    return false;
  }
  // Attaching waits until the object table is complete, and it comes after the actors have been
  // read.
  for (uint32_t i = 0; i < entry->objectCount; ++i) AttachDemoObject(entry, i, context.actorTables);
  // Second-table objects without a character code 0..69 are not kept:
  // their keys go back at once and the next item takes their place.
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_SECOND_OBJECTS], &entry->secondObjects, &entry->secondObjectCount,
          [entry](Span item, uint32_t, DemoObjectTrack* t) {
            if (!ReadObject(entry, item, 1, t)) return false;
            if (t->characterCode < 0 || t->characterCode > kLastObjectCharacterCode) {
              FreeTable(entry, &t->keys);
              FreeTable(entry, &t->keyHeads);
              t->keyCount = 0;
              return true;
            }
            t->parentMatrix = &entry->placement;
            return true;
          },
          [](const DemoObjectTrack& t) {
            // This range must stay the same as the test inside the reader. If it were wider, a
            // record whose keys have just been freed would be kept.
            return t.characterCode >= 0 && t.characterCode <= kLastObjectCharacterCode;
          })) {
    return false;
  }
  // On the battlefield that demo 20 can be played on, its eighth effect
  // is left out.
  const bool dropEighth = context.demoId == kDemoOnBattlefield && context.battlefieldWord == kDemoBattlefieldOverride;
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_EFFECTS], &entry->effects, &entry->effectCount,
          [entry, dropEighth](Span item, uint32_t i, DemoEffectTrack* t) {
            // The index is the item's place in the file, so the eighth item is meant whether or
            // not others were kept.
            if (dropEighth && i == 7) {
              // The reader is skipped, so the allocator stays null and the keep rule drops the
              // record. No keys were made, so nothing has to be freed.
              t->effectNumber = -1;
              return true;
            }
            return ReadEffect(entry, item, t);
          },
          [](const DemoEffectTrack& t) { return t.allocator != nullptr; })) {
    return false;
  }
  if (!ReadLighting(entry, sub[DEMO_SUBFILE_LIGHTING])) return false;
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_CAMERAS], &entry->cameras, &entry->cameraCount,
          [entry](Span item, uint32_t, DemoCameraTrack* t) { return ReadCamera(entry, item, t); },
          KeepAll<DemoCameraTrack>)) {
    return false;
  }
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_VOICES], &entry->voices, &entry->voiceCount,
          [entry](Span item, uint32_t, DemoVoiceTrack* t) { return ReadVoice(entry, item, t); },
          KeepAll<DemoVoiceTrack>)) {
    return false;
  }
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_BGMS], &entry->bgms, &entry->bgmCount,
          [entry](Span item, uint32_t, DemoBgmTrack* t) { return ReadBgm(entry, item, t); },
          KeepAll<DemoBgmTrack>)) {
    return false;
  }
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_GIMMICKS], &entry->gimmicks, &entry->gimmickCount,
          [entry](Span item, uint32_t, DemoGimmickTrack* t) { return ReadGimmick(entry, item, t); },
          KeepAll<DemoGimmickTrack>)) {
    return false;
  }
  if (!ReadItemTable(
          entry, sub[DEMO_SUBFILE_DISTANCES], &entry->distances, &entry->distanceCount,
          [entry](Span item, uint32_t, DemoDistanceTrack* t) { return ReadDistance(entry, item, t); },
          KeepAll<DemoDistanceTrack>)) {
    return false;
  }
  const Span curves = sub[DEMO_SUBFILE_CURVES];
  // Curves are optional. Without them the table gets no rows, and the channel readers answer with
  // their unset values.
  if (curves.size != 0) {
    entry->curves.allocator = entry->allocator;
    if (!InitCurveTable(&entry->curves, curves.data, curves.size)) return false;
  }
  return true;
}

}  // namespace

void LinkDemoActorResources(DemoSceneEntry* entry) {
  if (entry == nullptr || entry->actorResources == nullptr) return;
  for (uint32_t r = 0; r < entry->actorResourceCount; ++r) {
    DemoActorResourceTrack& resource = entry->actorResources[r];
    for (uint32_t a = 0; a < entry->actorCount; ++a) {
      // The loop does not stop at a match, so the last actor in the slot gives the link: if actors
      // 1 and 4 share it, actor 4's key stays. Without a match the link code is left alone.
      if (entry->actors[a].slot == resource.group) resource.linkCode = entry->actors[a].actorKey;
    }
  }
}

bool ReadDemoSceneImage(DemoSceneEntry* entry, const uint8_t* data, uint32_t size,
                        const DemoSceneReadContext& context) {
  if (entry == nullptr || data == nullptr) return false;
  Container file;
  // A file with more sub-files than expected is accepted and the extra ones are ignored; one with
  // fewer is refused.
  if (!file.Open(Span{data, size}) || file.count < kDemoSceneSubFileCount) return false;
  Span sub[kDemoSceneSubFileCount];
  for (uint32_t i = 0; i < kDemoSceneSubFileCount; ++i) {
    // All ranges are proved before the first table is built, so a damaged top-level table costs no
    // allocation.
    if (!file.Entry(i, &sub[i])) return false;
  }
  if (!ReadTables(entry, sub, context)) {
    // Returns whatever was built before the refusal. The tables are empty afterwards, but a
    // placement and length already read stay in the entry.
    FreeDemoSceneTables(entry);
    return false;
  }
  return true;
}

bool LoadDemoSceneFile(DemoSceneEntry* entry, int32_t demoId) {
  // The entry must hold no tables when it comes in: the readers overwrite its pointers and do not
  // free what was there.
  if (entry == nullptr || demoId < 0 || demoId > kLastDemoSceneFileId) return false;
  DemoSceneReadContext context;
  context.demoId = demoId;
  context.battlefieldWord = GetBattleRequest()->stageId;
  context.renderScale = GetRenderFrameServices().resolutionScale();
  // Without an event scene the context keeps its default cast and event table.
  if (gDemoEventScene != nullptr) {
    for (int32_t s = 0; s < kDemoCastSlots; ++s) context.castOfficers[s] = gDemoEventScene->castOfficers[s];
    context.eventTable = gDemoEventScene->eventTable;
  }
  context.galleryReplay = DemoGalleryReplay != 0;
  context.actorTables = GetActorRscTables();
  {
    // The file object lives only for this block, so it is gone before the light block is
    // requested.
    WholeLinkDataFile scene(kDemoSceneFileBaseId + demoId);
    if (scene.data() == nullptr) return false;
    if (!ReadDemoSceneImage(entry, scene.data(), scene.size(), context)) return false;
  }
  // The light file is kept whole; without it the views keep the stage's
  // own light settings.
  const int32_t lightId = kDemoLightFileBaseId + demoId;
  const uint32_t lightSize = GetLinkDataFileSize(lightId);
  if (lightSize != 0 && entry->allocator != nullptr) {
    void* block = entry->allocator->AllocAligned(lightSize, 16, kDemoAllocTag);
    if (block != nullptr) {
      // The entry takes the block only once the file is in it. A failed read gives the block back
      // and leaves the light pointer as it was, and the load as a whole still succeeds.
      if (LoadLinkDataFile(lightId, block, 0, 0) != nullptr) {
        entry->lightBlock = static_cast<uint8_t*>(block);
        entry->lightBlockSize = lightSize;
      } else {
        entry->allocator->Free(block);
      }
    }
  }
  // Reached only when the scene was read; the earlier failure returns leave this value untouched.
  DemoResourcesRequested.store(0);
  return true;
}
