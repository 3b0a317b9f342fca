/*
 * Gives the stage code its small shared tools: a box clip test, lookups of views, bases and
 * attacks, frame buffer slots, default records, bit maps and the freeing of small records. Battle
 * and camera data are reached through the callbacks of GetStageServices, and buffer slots through
 * the render queue's indices. The file keeps constants but no changing state, so answers follow
 * whatever those sources hold at the time. Bad indices and null pointers are mostly answered with
 * a fallback value, which callers must tell apart from a real result.
 */
#include "game/stage/stage_helpers.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/core/math/matrix_product.h"
#include "engine/core/math/scalar_math.h"
#include "engine/core/memory/i_memory_allocator.h"
#include "engine/core/memory/resource.h"
#include "game/actor/core/actor_queries.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/render/frame/frame_light_sets.h"
#include "game/render/frame/render_queue.h"
#include "game/stage/stage_model_set.h"
#include "game/stage/stage_object_set.h"
#include "game/stage/stage_root.h"
#include "game/stage/stage_services.h"

using hxgl::S_MATRIX44;
using hxgl::S_VECTOR4;

namespace {

constexpr int32_t kStageViews = 2;
// The view light record a stage helper's "second" record is.
constexpr uint32_t kSecondViewRecord = 2;
constexpr int32_t kBaseNumberLast = 299;
constexpr int32_t kArmySlots = 5;
constexpr int32_t kArmySlotFirstInUse = 1;
constexpr int32_t kArmySlotLastInUse = 6;
constexpr uint8_t kBaseOwnerless = 0x1;
constexpr uint8_t kBaseFlagBit4 = 0x10;

// One bit per clip plane. The bits must stay distinct, because the box test combines the codes of
// its corners with a bitwise and.
constexpr uint32_t kOutRight = 0x01;   // x > w
constexpr uint32_t kOutLeft = 0x02;    // x < -w
constexpr uint32_t kOutTop = 0x04;     // y > w
constexpr uint32_t kOutBottom = 0x08;  // y < -w
constexpr uint32_t kOutFar = 0x10;     // z > w
constexpr uint32_t kOutNear = 0x20;    // z < 0

uint32_t Outcode(const S_MATRIX44& m, float x, float y, float z) {
  float c[4];
  // The point is a row vector with w = 1, so row 3 of the matrix holds the translation. Nothing is
  // divided by w; the tests compare against w instead. Depth runs 0..w while x and y run -w..w: x
  // = 12, y = 0, z = -1 with w = 10 gives 0x21, right and near.
  for (int32_t k = 0; k < 4; ++k) c[k] = x * m.m[0][k] + y * m.m[1][k] + z * m.m[2][k] + m.m[3][k];
  const float w = c[3];
  uint32_t code = 0;
  if (c[0] > w) code |= kOutRight;
  if (c[0] < -w) code |= kOutLeft;
  if (c[1] > w) code |= kOutTop;
  if (c[1] < -w) code |= kOutBottom;
  if (c[2] > w) code |= kOutFar;
  if (c[2] < 0.0f) code |= kOutNear;
  return code;
}

}  // namespace

// ---------------------------------------------------------------- geometry

float GetHorizontalDistance(const S_VECTOR4& a, const S_VECTOR4& b) {
  const float dx = a.x - b.x;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

float GetHorizontalLength(const S_VECTOR4& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

bool IsBoxOutsideClipVolume(const S_MATRIX44* a, const S_MATRIX44* b, const S_VECTOR4* boxMin,
                            const S_VECTOR4* boxMax) {
  // Missing input answers false, the same as a box that cannot be ruled out.
  if (a == nullptr || b == nullptr || boxMin == nullptr || boxMax == nullptr) return false;
  // The product takes b before a; matrix products do not commute, so the order matters.
  const S_MATRIX44 m = hxgl::MatrixProductOf(*b, *a);
  // Starts with all six planes and keeps those that each further corner is also outside of. A
  // plane left after eight corners has the whole box beyond it. A box outside past an edge of the
  // volume may share no single plane, so false does not prove that it is visible.
  uint32_t shared = kOutRight | kOutLeft | kOutTop | kOutBottom | kOutFar | kOutNear;
  for (int32_t corner = 0; corner < 8 && shared != 0; ++corner) {
    // The three low bits of the corner number choose min or max per axis: corner 5 is max x, min
    // y, max z.
    const float x = (corner & 1) != 0 ? boxMax->x : boxMin->x;
    const float y = (corner & 2) != 0 ? boxMax->y : boxMin->y;
    const float z = (corner & 4) != 0 ? boxMax->z : boxMin->z;
    shared &= Outcode(m, x, y, z);
  }
  return shared != 0;
}

// ---------------------------------------------------------- views and game

bool GetViewCameraPosition(int32_t view, S_VECTOR4* out) {
  if (view < 0 || view >= kStageViews || out == nullptr) return false;
  const StageServices& services = GetStageServices();
  float at[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  // The mode flags choose whose position stands for the view: the camera's own or that of the
  // player's actor. The result goes to a local first, so out is untouched on failure.
  const bool found = TestGameModeFlags(kStageViewCameraModeA, kStageViewCameraModeB)
                         ? services.viewCameraPosition(view, at)
                         : services.playerActorPosition(view, at);
  if (!found) return false;
  *out = S_VECTOR4{at[0], at[1], at[2], at[3]};
  return true;
}

float GetViewCameraDistance(int32_t view, const S_VECTOR4& point) {
  // FLT_MAX makes a missing view the farthest possible, so it drops out of nearest-view
  // comparisons. Unlike GetViewCameraPosition, this measures from the camera in every game mode.
  if (view < 0 || view >= kStageViews) return FLT_MAX;
  float eye[4] = {0.0f, 0.0f, 0.0f, 1.0f};
  if (!GetStageServices().viewCameraPosition(view, eye)) return FLT_MAX;
  const float dx = point.x - eye[0];
  const float dy = point.y - eye[1];
  const float dz = point.z - eye[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

bool IsRenderKindEnabled(int32_t kind) {
  if (kind == 0) return true;
  return kind == 1 && GetStageServices().secondViewActive();
}

bool TestGameModeFlag800000() { return TestGameModeFlags(kGameModeSplitScreenOff, 0); }

// If both flags are set, the off flag wins and the answer is false.
bool IsMainGameModeOnly() { return TestGameModeFlags(kGameModeSplitScreen, 0) && !TestGameModeFlag800000(); }

int32_t MapBaseNumber(int32_t n) {
  if (n < 0 || n > kBaseNumberLast) return kStageNoBaseNumber;
  // A mount or arms actor (150..299) stands for the unit its status links
  // to; anything else stands for itself.
  int32_t linked = -1;
  // The linked number is returned without a range check, so a caller that indexes with it must
  // check it, as ReadOwnedBase does.
  return GetActorLinkedIndex(n, &linked) ? linked : n;
}

namespace {

// The battle data's record of the base an index stands for, read only for
// a base with an owner: false for an index naming no base 0..149, a base
// without a record and an ownerless one.
bool ReadOwnedBase(int32_t base, int32_t* side, uint8_t* flags) {
  // Only numbers past the base records are mapped: 160 linked to 12 reads record 12, while 12
  // itself is used directly. The range is tested afterwards because the mapping can also yield a
  // number that names no base.
  if (base >= kStageBaseRecords) base = MapBaseNumber(base);
  if (base < 0 || base >= kStageBaseRecords) return false;
  *side = kStageNoOwnerSide;
  *flags = 0;
  // The side may already be filled in when the ownerless bit makes this false, so callers use it
  // only after a true result.
  return GetStageServices().baseOwnerRecord(base, side, flags) && (*flags & kBaseOwnerless) == 0;
}

}  // namespace

int32_t GetStageBaseOwnerSide(int32_t base) {
  int32_t side = kStageNoOwnerSide;
  uint8_t flags = 0;
  return ReadOwnedBase(base, &side, &flags) ? side : kStageNoOwnerSide;
}

bool IsBaseFlagSet(int32_t base) {
  int32_t side = kStageNoOwnerSide;
  uint8_t flags = 0;
  return ReadOwnedBase(base, &side, &flags) && (flags & kBaseFlagBit4) != 0;
}

bool IsObjectOwnedBySide(int32_t mode, int32_t base) {
  // The always mode does not look at the base, so any number will do there; an unknown mode counts
  // as not owned.
  switch (mode) {
    case kStageOwnedAlways:
      return true;
    case kStageOwnedBySide0:
      return GetStageBaseOwnerSide(base) == 0;
    case kStageOwnedBySide1:
      return GetStageBaseOwnerSide(base) == 1;
    default:
      return false;
  }
}

bool IsArmySlotActive(int32_t a) {
  if (a < 0 || a >= kArmySlots) return false;
  // Words 1 to 6 mean the slot is in use; 0 and 7 alike do not.
  const int32_t word = GetStageServices().armySlotWord(a);
  return word >= kArmySlotFirstInUse && word <= kArmySlotLastInUse;
}

void GetActorPositionOrDefault(int32_t actor, S_VECTOR4* out) {
  if (out == nullptr) return;
  // The actor is looked up before its position is asked for; failing either gives the origin with
  // w = 1, so out is always filled when it is not null.
  const S_VECTOR4* position = ActorAt(actor) != nullptr ? GetActorPosition(actor) : nullptr;
  *out = position != nullptr ? *position : S_VECTOR4{0.0f, 0.0f, 0.0f, 1.0f};
}

void ForwardStageEffectVector(int32_t word, const float vector[4]) {
  if (vector == nullptr) return;
  GetStageServices().handBattleSceneVector(vector, word);
}

// The result is a status code and not a truth value: a true state gives 0 and a false one -1, so
// testing it as a boolean reads it backwards.
int32_t TestBattleSceneState(int32_t number) { return GetStageServices().battleSceneState(number) ? 0 : -1; }

namespace {

constexpr uint8_t kAttackBit0 = 0x1;
constexpr uint8_t kAttackBit1 = 0x2;
constexpr uint8_t kAttackBit2 = 0x4;

// The gimmick kinds that take only attacks marked for them (second flag
// byte bit 0).
bool TakesMarkedAttacksOnly(int32_t kind) { return kind == 10 || kind == 40 || kind == 45; }

bool AttackPassesFilter(const StageActorAttackRecord& record, int32_t filter, int32_t side) {
  // Each bit filter tests one bit and ignores the rest: a first byte of 0x5 passes bit 0 and bit 2
  // but not bit 1. The side matters only to the other-side filter.
  switch (filter) {
    case kStageAttackAny: return true;
    case kStageAttackFirstBit0: return (record.flags[0] & kAttackBit0) != 0;
    case kStageAttackFirstBit1: return (record.flags[0] & kAttackBit1) != 0;
    case kStageAttackSecondBit2: return (record.flags[1] & kAttackBit2) != 0;
    case kStageAttackFirstBit2: return (record.flags[0] & kAttackBit2) != 0;
    case kStageAttackOtherSide: return record.owner != side;
    default: return false;
  }
}

}  // namespace

bool GetActorAttackInfo(int32_t actor, int32_t filter, int32_t kind, int32_t side, S_VECTOR4* outDirection,
                        S_VECTOR4* outPosition, int32_t* outOwner, int32_t* outPower, int32_t* outWord) {
  // Only this out is reset up front; on failure the other four keep what the caller had in them.
  if (outWord != nullptr) *outWord = -1;
  StageActorAttackRecord record;
  if (!GetStageServices().actorAttackRecord(actor, &record)) return false;
  // This gate comes before the filter, so even the any filter cannot let an unmarked attack
  // through for these kinds.
  if (TakesMarkedAttacksOnly(kind) && (record.flags[1] & kAttackBit0) == 0) return false;
  if (!AttackPassesFilter(record, filter, side)) return false;
  if (outDirection != nullptr) *outDirection = record.direction;
  if (outPosition != nullptr) *outPosition = record.position;
  if (outOwner != nullptr) *outOwner = record.owner;
  if (outPower != nullptr) *outPower = hxgl::SaturateToInt(record.power);  // outside data: may be NaN or huge
  if (outWord != nullptr) *outWord = record.word;
  return true;
}

// ---------------------------------------------------------- frame buffers

int32_t GetFillBuffer() {
  const RenderQueue* queue = GetRenderQueue();
  // The queue's index keeps growing past the buffer count, so the remainder picks the slot: with
  // three buffers, write index 7 gives slot 1. Slot 0 stands in when there is no queue.
  return queue != nullptr ? static_cast<int32_t>(queue->GetWriteIndex() % kStageFrameBuffers) : 0;
}

void AddToFillBufferValue(float values[3], float x) {
  if (values == nullptr) return;
  // Adds to what the slot already holds; nothing here clears it for a new frame.
  values[GetFillBuffer()] += x;
}

int32_t GetDrawBuffer() {
  const RenderQueue* queue = GetRenderQueue();
  // Uses the read index where GetFillBuffer uses the write index. Code that draws must take its
  // slot from here, or it may read values still being filled.
  return queue != nullptr ? static_cast<int32_t>(queue->GetReadIndex() % kStageFrameBuffers) : 0;
}

const ViewLightRecord* GetDrawViewRecord(int32_t view, bool second) {
  if (view < 0 || view >= kStageViews) return nullptr;
  return GetReadViewLightRecord(static_cast<uint32_t>(view), second ? kSecondViewRecord : 0u);
}

// ------------------------------------------------------- default records

namespace {

constexpr float kDefaultColourRecord[kStageDefaultColourFloats] = {1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
constexpr float kZeroVectorRecord[4] = {0.0f, 0.0f, 0.0f, 0.0f};
// Read as four vectors this is (1, 1, 1, 0), (0, 0, 0, 0), (0, 0, 0, 1) and (0, 0, 0, 1), so it
// must not be taken for an identity matrix.
constexpr float kDefaultTransformRecord[kStageDefaultTransformFloats] = {
    1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
constexpr float kDefaultOffsetRecord[kStageDefaultOffsetFloats] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// These four return static constant data that stays valid for the whole run; callers must not
// write to it or free it.
const float* GetDefaultColourRecord() { return kDefaultColourRecord; }
const float* GetZeroVectorRecord() { return kZeroVectorRecord; }
const float* GetDefaultTransformRecord() { return kDefaultTransformRecord; }
const float* GetDefaultOffsetRecord() { return kDefaultOffsetRecord; }

// ------------------------------------------------------ stage set shortcuts

int32_t GetActiveObjectEntryCount() {
  const StageObjectSet* set = GetCurStageSetSlot6();
  return set != nullptr ? set->entryCount : 0;
}

void AddSetModelsToScene(StageSet* set) {
  if (set == nullptr || set->modelSet == nullptr) return;
  AddStageModelSetToScene(set->modelSet);
}

// ------------------------------------------------------------ record helpers

bool TestBitInMap(int32_t n, const uint8_t* map) {
  if (map == nullptr || n < 0 || n >= kStageFlagMapBits) return false;
  // The low three bits pick the bit and the rest the byte: n = 13 is bit 5 of byte 1. The map
  // carries no size, so it must cover all kStageFlagMapBits.
  return ((map[n >> 3] >> (n & 7)) & 1u) != 0;
}

void SetBitInMap(int32_t n, uint8_t* map) {
  if (map == nullptr || n < 0 || n >= kStageFlagMapBits) return;
  map[n >> 3] = static_cast<uint8_t>(map[n >> 3] | (1u << (n & 7)));
}

bool BitSetTest(const uint32_t* words, int32_t wordCount, int32_t n) {
  // Comparing word indices avoids multiplying the count by 32, which could overflow. n = 40 is bit
  // 8 of word 1 and needs at least two words.
  if (words == nullptr || n < 0 || wordCount <= 0 || n / 32 >= wordCount) return false;
  return ((words[n / 32] >> (n % 32)) & 1u) != 0;
}

bool TestBit256(int32_t x, int32_t z, const uint8_t* map) {
  // Both coordinates are checked before they are combined, since an x equal to the side would
  // otherwise land on x = 0 of the next row.
  if (x < 0 || x >= kStageFlagMapSide || z < 0 || z >= kStageFlagMapSide) return false;
  return TestBitInMap(z * kStageFlagMapSide + x, map);
}

void SetBit256(int32_t x, int32_t z, uint8_t* map) {
  if (x < 0 || x >= kStageFlagMapSide || z < 0 || z >= kStageFlagMapSide) return;
  SetBitInMap(z * kStageFlagMapSide + x, map);
}

void* GetElementAddress(void* array, int32_t n) {
  if (array == nullptr || n < 0) return nullptr;
  // Elements are 16 bytes, so n = 3 lies 48 bytes in. The index is widened before multiplying to
  // avoid int overflow; there is no upper bound check, so n must lie within the array.
  return static_cast<uint8_t*>(array) + static_cast<size_t>(n) * 16u;
}

int32_t GetWordAt(const int32_t* table, int32_t count, int32_t n) {
  if (table == nullptr || n < 0 || n >= count) return 0;
  return table[n];
}

int32_t FoldMovingState(int32_t state) {
  // States 2 and 3 fold onto 0 and 1; other values, negative ones included, pass unchanged.
  if (state == 2) return 0;
  if (state == 3) return 1;
  return state;
}

void ClearVectorRecord(float* vector) {
  if (vector == nullptr) return;
  for (int32_t k = 0; k < 4; ++k) vector[k] = 0.0f;
}

void ReleaseVectorRecord(hxgl::IMemoryAllocator* allocator, float** holder) {
  if (holder == nullptr || *holder == nullptr) return;
  // The vector is zeroed before it is freed, as it may not be touched afterwards. Without an
  // allocator the memory is not returned, though the holder is still cleared.
  ClearVectorRecord(*holder);
  if (allocator != nullptr) allocator->Free(*holder);
  *holder = nullptr;
}

void ReleaseTwoReferencesRecord(hxgl::IMemoryAllocator* allocator, TwoReferencesRecord** holder) {
  if (holder == nullptr || *holder == nullptr) return;
  TwoReferencesRecord* record = *holder;
  // Both references must be released before the block is zeroed; wiping it first would lose the
  // pointers and leave their counts held.
  ReleaseAndClear(&record->first);
  ReleaseAndClear(&record->second);
  // Padding included: the block goes back to its allocator all zero.
  std::memset(static_cast<void*>(record), 0, sizeof(*record));
  if (allocator != nullptr) allocator->Free(record);
  *holder = nullptr;
}

void ReleaseReferenceRecord(hxgl::IMemoryAllocator* allocator, ReferenceRecord** holder) {
  if (holder == nullptr || *holder == nullptr) return;
  ReferenceRecord* record = *holder;
  ReleaseAndClear(&record->reference);
  // The record is left naming nothing, index -1, before its memory goes back. Clearing the holder
  // afterwards makes a second call do nothing.
  record->index = -1;
  record->word = 0;
  if (allocator != nullptr) allocator->Free(record);
  *holder = nullptr;
}
