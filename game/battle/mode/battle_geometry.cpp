/*
 * Turns battle positions into map cells and back, and supplies the angle, vector, distance,
 * formation and random-pick helpers that go with them. Planar work uses x and z, with heading 0
 * along +z. Positions pass through one truncation before the unsigned division that gives a cell,
 * and computed angles pass through one wrapping step. Army, group and character records are looked
 * up and only read, while the random picks draw from a shared generator, so the number of draws a
 * call makes affects later results.
 */
#include "game/battle/mode/battle_geometry.h"

#include <cmath>
#include <limits>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/scalar_math.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/data/state/character_record.h"

namespace {

constexpr uint32_t kGridCellSize = 1000;
constexpr uint32_t kCoarseCellSize = 250;
constexpr uint32_t kRegionCellSize = 4000;
constexpr uint32_t kHalfCellSize = 500;
constexpr float kFarFromStoredPoint = 5000.0f;
constexpr float kNoDistance = std::numeric_limits<float>::infinity();

// The division is unsigned, so a truncated coordinate of -1 lands in cell 4294967 at size 1000,
// not in cell 0 or -1. Values between -1 and 0 truncate to 0 and share cell 0.
int32_t CellOf(float v, uint32_t size) {
  return static_cast<int32_t>(static_cast<uint32_t>(TruncateBattleCoordinate(v)) / size);
}

void CellPair(float x, float z, uint32_t size, int32_t* outX, int32_t* outZ) {
  if (outX != nullptr) *outX = CellOf(x, size);
  if (outZ != nullptr) *outZ = CellOf(z, size);
}

// Gives the middle of the cell, not the position that was put in: x 3200 at size 1000 is cell 3,
// whose centre is 3500.
float CellCentre(int32_t cell, uint32_t size) {
  return static_cast<float>(static_cast<uint32_t>(cell) * size + size / 2);
}

// One step of 2 pi toward (-pi, pi].
float WrapOnce(float a) {
  // A single turn is added or taken, so the result is in range only for inputs between -3 pi and 3
  // pi. Exactly -pi becomes pi.
  if (a > hxgl::kPi) return a - hxgl::kTwoPi;
  if (a <= -hxgl::kPi) return a + hxgl::kTwoPi;
  return a;
}

// The formation slots in world units, slot 0 the leader's place: a front
// line of alternating sides, a second line behind it, then the rows ahead.
constexpr float kFormationSlotOffsets[kFormationSlots][2] = {
    {0, 0},       {-100, 50},  {100, 50},  {-200, 0},   {200, 0},    {-300, 50},  {300, 50},   {-400, 0},
    {400, 0},     {-100, -50}, {100, -50}, {-300, -50}, {300, -50},  {0, 100},    {-200, 100}, {200, 100},
    {-400, 100},  {400, 100},  {-100, 150}, {100, 150}, {-300, 150}, {300, 150},
};

// The draws of the random trigger's wait: two steps, each below 180.
constexpr uint32_t kTriggerDrawRange = 180;
constexpr uint32_t kTriggerWaitBase = 240;
constexpr uint32_t kTriggerCurrentCap = 180;
constexpr uint32_t kTriggerCounterStep = 180;
constexpr uint32_t kTriggerFirings = 4;

// The weapons that make a random row's own offer: 4933..4943.
constexpr int32_t kRandomRowFirstWeapon = 4933;
constexpr int32_t kRandomRowLastWeapon = 4943;
constexpr uint32_t kRandomRowLastClass = 2;

}  // namespace

// ------------------------------------------------------- coordinates and cells

int32_t TruncateBattleCoordinate(float v) {
  // The negated test also catches NaN, which fails both comparisons. Converting NaN or an
  // out-of-range float to int32_t is undefined, so these values get the marker instead.
  if (!(v > -2147483520.0f && v < 2147483520.0f)) return kUnheldCoordinate;
  return static_cast<int32_t>(v);
}

void WorldXZToGridCell(float x, float z, int32_t* outX, int32_t* outZ) { CellPair(x, z, kGridCellSize, outX, outZ); }

void WorldToCoarseCell(const hxgl::S_VECTOR4& position, int32_t* outX, int32_t* outZ) {
  CellPair(position.x, position.z, kCoarseCellSize, outX, outZ);
}

void WorldToCell4000(const hxgl::S_VECTOR4& position, int32_t out[2]) {
  if (out != nullptr) CellPair(position.x, position.z, kRegionCellSize, &out[0], &out[1]);
}

void WorldXZToCell500(float x, float z, int32_t* outX, int32_t* outZ) { CellPair(x, z, kHalfCellSize, outX, outZ); }

hxgl::S_VECTOR4 GridCellCenter(int32_t xCell, int32_t zCell) {
  return hxgl::S_VECTOR4{CellCentre(xCell, kGridCellSize), 0.0f, CellCentre(zCell, kGridCellSize), 1.0f};
}

hxgl::S_VECTOR4 CoarseCellCenter(int32_t xCell, int32_t zCell) {
  return hxgl::S_VECTOR4{CellCentre(xCell, kCoarseCellSize), 0.0f, CellCentre(zCell, kCoarseCellSize), 1.0f};
}

bool IsInsideThreeEdgesXZ(const float edges[3][4], const hxgl::S_VECTOR4& p, float tolerance) {
  for (int32_t i = 0; i < 3; ++i) {
    // Edge element 1, the y coefficient, is not used. The tolerance is a distance in world units
    // only when elements 0 and 2 form a unit vector.
    const float e = edges[i][0] * p.x + edges[i][2] * p.z + edges[i][3];
    // Written as a negated comparison so that a NaN sum counts as outside.
    if (!(e >= -tolerance)) return false;
  }
  return true;
}

// -------------------------------------------------------------------- angles

void WrapAngleToPi(float* field, float a) {
  if (field != nullptr) *field = WrapOnce(a);
}

float WrappedAngleDifference(float a, float b) { return WrapOnce(b - a); }

int32_t SetDirectionDegrees(int32_t* field, int32_t d) {
  // Clamps before folding, so -90 becomes 0 rather than 270. After the fold 270 gives -90, 360
  // gives 0 and 180 stays, leaving results from -179 to 180.
  int32_t value = d < 0 ? 0 : (d > 360 ? 360 : d);
  if (value > 180) value -= 360;
  if (field != nullptr) *field = value;
  return value;
}

float WrappedAngleTo(const hxgl::S_VECTOR4& p, const hxgl::S_VECTOR4& q) {
  // The heading from q toward p: x comes first in atan2, so 0 points along +z and pi/2 along +x.
  return WrapOnce(std::atan2(p.x - q.x, p.z - q.z));
}

// Starts at o and goes s units toward p, keeping o's height. If the two share x and z, the heading
// is 0 and the point lies along +z.
hxgl::S_VECTOR4 PointAtDistanceToward(const hxgl::S_VECTOR4& p, const hxgl::S_VECTOR4& o, float s) {
  const float h = WrappedAngleTo(p, o);
  return hxgl::S_VECTOR4{o.x + s * std::sin(h), o.y, o.z + s * std::cos(h), 1.0f};
}

// ------------------------------------------------------- vectors and scalars

bool NormalizeVec4ByXyz(hxgl::S_VECTOR4* v) {
  if (v == nullptr) return false;
  const float squared = v->x * v->x + v->y * v->y + v->z * v->z;
  // Zero length or NaN leaves the vector untouched and returns false, which avoids dividing by
  // zero.
  if (!(squared > 0.0f)) return false;
  const float inverse = 1.0f / hxgl::SqrtF(squared);
  v->x *= inverse;
  v->y *= inverse;
  v->z *= inverse;
  // w is scaled too though it takes no part in the length: (3, 0, 4, 10) becomes (0.6, 0, 0.8, 2).
  v->w *= inverse;
  return true;
}

bool IsVec4Different(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  // A NaN component makes a vector differ even from itself, while 0 and -0 count as equal.
  return !(a.x == b.x) || !(a.y == b.y) || !(a.z == b.z) || !(a.w == b.w);
}

// Returns one of the arguments by reference, so the result must not outlive them. A tie or a NaN
// on either side yields b.
const float& MinFloatRef(const float& a, const float& b) { return a < b ? a : b; }

float PowInt(float x, int32_t n) {
  float result = 1.0f;
  float base = x;
  // The magnitude as unsigned, so that the most negative n has one too.
  uint32_t m = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  // Squares the base once per bit of the exponent: for 2 to the power -3, m is 3, result goes 2
  // then 8, and the return gives 0.125.
  while (m != 0) {
    if ((m & 1u) != 0) result *= base;
    m >>= 1;
    // No squaring after the last bit, since that value would go unused and could overflow.
    if (m != 0) base *= base;
  }
  return n < 0 ? 1.0f / result : result;
}

void ScaleVec4(hxgl::S_VECTOR4* dst, const hxgl::S_VECTOR4* src, float s) {
  if (dst != nullptr && src != nullptr) hxgl::Vec4Scale(dst, src, s);
}

bool IsOutsideTolerance(float a, float b, float t) { return a < b - t || a > b + t; }

// ----------------------------------------------------------------- distances

float PlanarDistance(float x1, float z1, float x2, float z2) {
  const float dx = x1 - x2;
  const float dz = z1 - z2;
  return hxgl::SqrtF(dx * dx + dz * dz);
}

float DistanceToArmy(const float position[4], int32_t army) {
  const BattleArmyRecord* record = position != nullptr ? GetArmyRecord(army) : nullptr;
  // Infinity makes a missing record or position lose any nearest-distance comparison against a
  // finite one.
  if (record == nullptr) return kNoDistance;
  return PlanarDistance(position[0], position[2], record->position[0], record->position[2]);
}

float DistanceToGroup(const float position[4], int32_t group) {
  const BattleGroupRecord* record = position != nullptr ? GetGroupRecord(group) : nullptr;
  if (record == nullptr) return kNoDistance;
  return PlanarDistance(position[0], position[2], record->position[0], record->position[2]);
}

bool IsFarFromStoredPoint(const float current[4], const float stored[4]) {
  // A missing point counts as far, as do a distance of exactly 5000 and a NaN one.
  if (current == nullptr || stored == nullptr) return true;
  return !(PlanarDistance(current[0], current[2], stored[0], stored[2]) < kFarFromStoredPoint);
}

// --------------------------------------------------------- formation offsets

hxgl::S_VECTOR4 SlotOffsetPosition(int32_t slot, float heading) {
  hxgl::S_VECTOR4 out{0.0f, 0.0f, 0.0f, 0.0f};
  // An unknown slot yields the zero offset, the same as the leader's slot 0.
  if (slot < 0 || slot >= kFormationSlots) return out;
  const hxgl::S_VECTOR4 offset{kFormationSlotOffsets[slot][0], 0.0f, kFormationSlotOffsets[slot][1], 0.0f};
  RotateVectorAboutY(&out, &offset, heading);
  return out;
}

// --------------------------------------------------------------- random draws

void PickRandomEntry(const RandomEntryList& list, int32_t out[2]) {
  out[0] = 0;
  out[1] = 0;
  if (list.entries == nullptr || list.count <= 0) return;
  // A single entry is taken without a draw, leaving the shared random sequence where it was.
  const uint32_t index = list.count == 1 ? 0u : RandomInt(static_cast<uint32_t>(list.count));
  const uint16_t v = list.entries[index];
  // An entry packs two numbers, the low 7 bits and the 9 above them: 643 is 5 * 128 + 3 and gives
  // {3, 5}. An empty list gives {0, 0}, as an entry of 0 would.
  out[0] = v & 0x7F;
  out[1] = v >> 7;
}

int32_t PickMasterRowForClass(const RandomRowEntry* table, uint32_t a) {
  // Two values of a share a class and the last class takes the rest: 0 and 1 give 0, 2 and 3 give
  // 1, 4 and up give 2.
  const uint32_t wanted = a / 2 < kRandomRowLastClass ? a / 2 : kRandomRowLastClass;
  int32_t offers[kRandomRowEntries];
  int32_t count = 0;
  for (int32_t i = 0; table != nullptr && i < kRandomRowEntries; ++i) {
    if (table[i].classNumber != static_cast<int32_t>(wanted)) continue;
    const int32_t weapon = GetCharacterField(GetCharacterRecord(GetCharacterTable(), table[i].row), CHARACTER_WEAPON);
    const bool own = weapon >= kRandomRowFirstWeapon && weapon <= kRandomRowLastWeapon;
    // Plain matches are kept as separate offers, so two plain rows and one own row fill three
    // places, two of them plain.
    offers[count++] = own ? table[i].row : kRandomRowPlain;
  }
  if (count == 0) return kRandomRowNone;
  if (count == 1) return offers[0];
  return offers[RandomInt(static_cast<uint32_t>(count))];
}

void StepRandomTrigger(RandomTriggerRecord* record) {
  if (record == nullptr) return;
  record->current = record->source < kTriggerCurrentCap ? record->source : kTriggerCurrentCap;
  if (record->fireCount < kTriggerFirings) {
    // Both draws are repeated on every call until the last firing, so the wait is not fixed: it
    // falls between 240 and 598, with middle values likelier than the ends.
    const uint32_t first = NextRandom() % kTriggerDrawRange;
    const uint32_t second = NextRandom() % kTriggerDrawRange;
    const uint32_t wait = kTriggerWaitBase + first + second;
    // A counter of 180 can never fire, while 360 fires only if the draws sum to less than 120.
    if (record->counter.value > wait) {
      ++record->fireCount;
      record->counter.value = 0;
      // Leaves before the step below, so the next call starts from 0. Once the firings are used
      // up, calls draw nothing and only raise the counter.
      return;
    }
  }
  AddClampedToMax(static_cast<int32_t>(kTriggerCounterStep), &record->counter);
}
