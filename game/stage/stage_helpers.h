#pragma once
// Small answers the stage code shares, each one or two lines of behaviour:
//   1. plane geometry (horizontal distance and length) and the clip-volume
//      test of a box;
//   2. the views' positions and the game-state questions the stage asks
//      (game mode, base numbers, army slots), the army slots through
//      StageServices, whose owner sits above the stage;
//   3. the stage set shortcuts (the active object set's entry count, a
//      set's models into the scene);
//   4. record helpers: a 65,536-bit map, array elements of 16 bytes, table
//      words and the moving-state fold.
// Every index is checked: an id outside its range gives the documented
// failure answer (false, -1, 0, null or the default), never a read outside
// a table.

#include <cstdint>

#include "engine/core/math/matrix44.h"
#include "engine/core/math/vector4.h"

struct StageSet;
struct ViewLightRecord;
namespace hxgl {
class CSafeResource;
class IMemoryAllocator;
}

// ---------------------------------------------------------------- geometry

// sqrt((ax - bx)^2 + (az - bz)^2): the distance over the ground plane.
float GetHorizontalDistance(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b);
// sqrt(vx^2 + vz^2).
float GetHorizontalLength(const hxgl::S_VECTOR4& v);

// Whether the box lies wholly beyond one side of the clip volume: each of
// its eight corners (w = 1) is taken through b x a (b applied first) and
// given a six-bit outcode (x > w, x < -w, y > w, y < -w, z > w, z < 0);
// true when all eight outcodes share a bit. Null inputs: false (nothing is
// culled that cannot be tested).
bool IsBoxOutsideClipVolume(const hxgl::S_MATRIX44* a, const hxgl::S_MATRIX44* b, const hxgl::S_VECTOR4* boxMin,
                            const hxgl::S_VECTOR4* boxMax);

// ---------------------------------------------------------- views and game

// Game-mode flags that make the views follow their cameras rather than
// their players (word A, word B).
inline constexpr uint32_t kStageViewCameraModeA = 0x1000;
inline constexpr uint32_t kStageViewCameraModeB = 0x102;

// View v's reference position: its camera's while the game mode has
// kStageViewCameraModeA or kStageViewCameraModeB, otherwise the position the
// actor core reports for the view (the view's player). False, out left
// alone, for a view other than 0 and 1 or when the source has none.
bool GetViewCameraPosition(int32_t view, hxgl::S_VECTOR4* out);
// The 3-D distance from the point to view v's camera; a view without a
// camera is infinitely far (FLT_MAX), so no range test passes for it.
float GetViewCameraDistance(int32_t view, const hxgl::S_VECTOR4& point);

// Whether a render kind is drawn this frame: kind 0 (the first view)
// always, kind 1 (the second view) while the render manager shows it (its
// second-view byte set and its hide byte clear), any other kind never.
bool IsRenderKindEnabled(int32_t kind);

// Game-mode flag 0x1 set and 0x800000 clear: two players on a split
// screen.
bool IsMainGameModeOnly();
// Game-mode flag 0x800000 (the second player's view is not split).
bool TestGameModeFlag800000();

// The base number that stands for n: 150 (no base) for n below 0 or above
// 299; otherwise the unit (0..149) the actor core links actor n to
// (GetActorLinkedIndex), or n itself when it links none.
inline constexpr int32_t kStageNoBaseNumber = 150;
int32_t MapBaseNumber(int32_t n);
// The side holding base `base` as the stage sees it: an index 150..299 is
// first mapped to its base number (MapBaseNumber); for a base 0..149 the
// battle data's owner side, or kStageNoOwnerSide when the base has no
// record or is marked ownerless; kStageNoOwnerSide for any other index.
inline constexpr int32_t kStageNoOwnerSide = 2;
inline constexpr int32_t kStageBaseRecords = 150;
int32_t GetStageBaseOwnerSide(int32_t base);
// Ownership modes of a stage object: shown always, while side 0 holds its
// base, while side 1 does.
inline constexpr int32_t kStageOwnedAlways = 1;
inline constexpr int32_t kStageOwnedBySide0 = 2;
inline constexpr int32_t kStageOwnedBySide1 = 3;
// Whether an object of ownership mode `mode` belongs with base `base` now:
// mode 1 always, 2 while side 0 holds the base, 3 while side 1 does; any
// other mode never.
bool IsObjectOwnedBySide(int32_t mode, int32_t base);
// Bit 4 of base `base`'s flag byte in the battle data, read only while
// the base has an owner (bit 0 clear); an index 150..299 is first mapped
// to its base number. False for a base without a record and for any index
// that names no base 0..149.
bool IsBaseFlagSet(int32_t base);
// Army slot a (0..4) is in use: the battle data's word for it is 1..6.
// False for any other slot.
bool IsArmySlotActive(int32_t a);

// An actor's current attack as the actor core keeps it: its direction and
// position, the side that owns it, its power, a word and two flag bytes.
struct StageActorAttackRecord {
  hxgl::S_VECTOR4 direction = {0.0f, 0.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 position = {0.0f, 0.0f, 0.0f, 1.0f};
  int32_t owner = -1;
  float power = 0.0f;
  int32_t word = -1;
  uint8_t flags[2] = {};
};
// The filters a caller may pass: every attack, then by a flag bit of the
// record (first byte bit 0, bit 1, second byte bit 2, first byte bit 2),
// and attacks owned by another side than `side`.
inline constexpr int32_t kStageAttackAny = 0;
inline constexpr int32_t kStageAttackFirstBit0 = 1;
inline constexpr int32_t kStageAttackFirstBit1 = 2;
inline constexpr int32_t kStageAttackSecondBit2 = 3;
inline constexpr int32_t kStageAttackFirstBit2 = 4;
inline constexpr int32_t kStageAttackOtherSide = 5;
// The attack read for a gimmick of `kind`: *outWord := -1 first; false
// when the actor has no current attack, when the filter (0..5 above; any
// other filter passes nothing) does not pass, or, for gimmick kinds 10,
// 40 and 45, unless bit 0 of the second flag byte is set. Otherwise true
// with the direction, position, owner, power (truncated toward zero; a
// power that is not a number gives 0, one beyond the int range its
// nearest end) and word written to the outputs that are not null.
bool GetActorAttackInfo(int32_t actor, int32_t filter, int32_t kind, int32_t side, hxgl::S_VECTOR4* outDirection,
                        hxgl::S_VECTOR4* outPosition, int32_t* outOwner, int32_t* outPower, int32_t* outWord);

// Actor `actor`'s position (its Position module's), or (0, 0, 0, 1) when
// its slot is empty or the index names no slot. Nothing for a null out.
void GetActorPositionOrDefault(int32_t actor, hxgl::S_VECTOR4* out);

// Hands the vector's four values and `word` to the battle scene; nothing
// for a null vector.
void ForwardStageEffectVector(int32_t word, const float vector[4]);
// 0 when the battle scene answers true for state `number`, else -1.
int32_t TestBattleSceneState(int32_t number);

// ---------------------------------------------------------- frame buffers

// The frame buffer being filled: the render queue's write block (0..2); 0
// without a queue, where every per-buffer record is read at its first
// copy anyway. (The queue itself is GetRenderQueue.)
int32_t GetFillBuffer();
// The record's value of the buffer being filled (one float per frame
// buffer) grows by x; the other buffers' values stay. Nothing for null.
void AddToFillBufferValue(float values[3], float x);
// The frame buffer being drawn: the render queue's read block (0..2); 0
// without a queue.
int32_t GetDrawBuffer();
// View v's light record in the buffer being drawn: its third (k = 2) when
// `second`, else its first (k = 0) of the three each view has per buffer,
// record number (v + 2 x buffer) x 3 + k counted over the buffers' records
// (GetReadViewLightRecord). Null for a view other than 0 and 1 and without
// a render queue.
const ViewLightRecord* GetDrawViewRecord(int32_t view, bool second);

// ------------------------------------------------------ stage set shortcuts

// The entry count of the active object set (slot 6); 0 without one.
int32_t GetActiveObjectEntryCount();
// AddStageModelSetToScene of the set's model set; nothing for a null set
// or a set without one.
void AddSetModelsToScene(StageSet* set);

// ------------------------------------------------------------ record helpers

// A map of 65,536 bits (8,192 bytes), bit n in byte n / 8, bit n % 8 (the
// same bits as 32-bit little-endian words). An n outside 0..65,535 tests
// false and sets nothing: the map has no bit for it.
inline constexpr int32_t kStageFlagMapBits = 65536;
inline constexpr int32_t kStageFlagMapBytes = kStageFlagMapBits / 8;
bool TestBitInMap(int32_t n, const uint8_t* map);
void SetBitInMap(int32_t n, uint8_t* map);
// The same map read as 256 x 256 squares: bit z * 256 + x. A square with
// x or z outside 0..255 tests false and sets nothing (it would otherwise
// name a square of another row).
inline constexpr int32_t kStageFlagMapSide = 256;
bool TestBit256(int32_t x, int32_t z, const uint8_t* map);
void SetBit256(int32_t x, int32_t z, uint8_t* map);

// Bit n of a record's bit set of `wordCount` 32-bit words: word n / 32,
// bit n % 32. False for a null set and for an n the set has no bit for.
bool BitSetTest(const uint32_t* words, int32_t wordCount, int32_t n);

// array + 16 n: element n of an array of 16-byte elements; null for a null
// array or a negative n.
void* GetElementAddress(void* array, int32_t n);
// table[n] of a table of `count` words; 0 for a null table or n outside
// 0..count - 1.
int32_t GetWordAt(const int32_t* table, int32_t count, int32_t n);
// A moving state folded to its resting side: 2 becomes 0, 3 becomes 1;
// other values stay.
int32_t FoldMovingState(int32_t state);
// Zeroes the four-float vector a record points to; nothing for null.
void ClearVectorRecord(float* vector);
// The four-float vector *holder names zeroed and given back to
// `allocator`, *holder cleared; nothing when it holds none.
void ReleaseVectorRecord(hxgl::IMemoryAllocator* allocator, float** holder);

// Fixed records the stage hands out where a caller has none of its own
// (each a table of constant floats, never written): a colour record (1, 1,
// 1, 0) followed by four zeros; the zero vector; a 16-float transform of
// unit scale (1, 1, 1, 0), no offset, the identity turn (0, 0, 0, 1) and
// the origin (0, 0, 0, 1); and an offset record of a zero vector and the
// identity turn (0, 0, 0, 0, 0, 0, 0, 1).
inline constexpr int32_t kStageDefaultColourFloats = 8;
inline constexpr int32_t kStageDefaultTransformFloats = 16;
inline constexpr int32_t kStageDefaultOffsetFloats = 8;
const float* GetDefaultColourRecord();
const float* GetZeroVectorRecord();
const float* GetDefaultTransformRecord();
const float* GetDefaultOffsetRecord();

// Side records that hold engine objects: two references and a word, or one
// reference with the index and word it is kept under. The records are made
// on an allocator by their owners.
struct TwoReferencesRecord {
  hxgl::CSafeResource* first;
  hxgl::CSafeResource* second;
  int32_t word;
};
struct ReferenceRecord {
  hxgl::CSafeResource* reference;
  int32_t index;  // -1 none
  int32_t word;
};
// Both references dropped (a null one skipped), the record zeroed and
// given back to `allocator`, *holder cleared; nothing when it holds none.
// Without an allocator the record is the caller's: it is emptied and let
// go, not freed.
void ReleaseTwoReferencesRecord(hxgl::IMemoryAllocator* allocator, TwoReferencesRecord** holder);
// The reference dropped, index -1 and word 0, the record given back to
// `allocator` (kept by the caller without one), *holder cleared; nothing
// when it holds none.
void ReleaseReferenceRecord(hxgl::IMemoryAllocator* allocator, ReferenceRecord** holder);
