/*
 * Turns a row of an attack table into queued object requests, one per shot. The emit operations
 * look up the row, fill an AttackShotPlan and hand it to EmitShots, which fans the launch angles
 * and calls IssueAttackShot until the shots are done or one fails. IssueAttackShot takes an object
 * id, fills and queues the request, and only then appends the hit record to a pair lane. Geometry
 * is done on direction vectors, which are turned back into pitch and yaw afterwards. The shared
 * state is the actor manager's index pools, request list and pair lanes.
 */
#include "game/actor/action/attack_emission.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/core/math/math_constants.h"
#include "engine/core/math/vector_rotation.h"
#include "engine/core/shared_random.h"
#include "engine/core/memory/dx9_critical_section.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/action/act_module_action_mot_node.h"
#include "game/actor/action/mot_node_added_states.h"
#include "game/actor/action/mot_node_records.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_factory.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_pair_registry.h"
#include "game/actor/core/actor_pair_steps.h"
#include "game/actor/core/actor_queries.h"
#include "game/actor/core/actor_services.h"
#include "game/actor/core/actor_spawn_objects.h"
#include "game/actor/core/spawn_request.h"

namespace {

// Lengths up to this count as no direction; AreParallelUnitVectors also uses it as the tolerance
// on its cosine.
constexpr float kNearZero = hxgl::kSmallLength;
constexpr float kHalfPi = hxgl::kHalfPi;
// The request mode a positional emission writes.
constexpr int32_t kPositionalMode = 3;

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Value forms of the engine's three-component products.
hxgl::S_VECTOR4 Cross(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  hxgl::S_VECTOR4 out;
  return *hxgl::Vec3Cross(&out, &a, &b);
}

float Dot(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) { return hxgl::Vec3Dot(&a, &b); }

float Length(const hxgl::S_VECTOR4& v) { return hxgl::Vec3Length(&v); }

// v scaled to unit length; false (v kept) for a vector of no length.
bool Normalise(hxgl::S_VECTOR4* v) {
  const float length = Length(*v);
  // Leaving before the divisions keeps NaN out of the callers, which pick a substitute axis or
  // direction on false.
  if (length <= kNearZero) return false;
  v->x /= length;
  v->y /= length;
  v->z /= length;
  v->w = 0.0f;
  return true;
}

hxgl::S_VECTOR4 TurnAbout(const hxgl::S_VECTOR4& v, const hxgl::S_VECTOR4& axis, float angle) {
  hxgl::S_VECTOR4 out;
  RotateVectorAxisAngle(&out, &v, &axis, angle);
  return out;
}

hxgl::S_VECTOR4 TurnAboutY(const hxgl::S_VECTOR4& v, float angle) {
  hxgl::S_VECTOR4 out;
  RotateVectorAboutY(&out, &v, angle);
  return out;
}

// The attack parameter table of the motion resources; null (no rows)
// while none is loaded.
const uint8_t* const* AttackTable(int32_t* rows) {
  *rows = 0;
  const void* table = GetActorServices().shotTable(kAttackTableWord, rows);
  // A null table or a negative count reports 0 rows, so RowOf then refuses every index.
  if (table == nullptr || *rows < 0) *rows = 0;
  return static_cast<const uint8_t* const*>(table);
}

// Null stands both for an index outside the table and for an empty entry in it, so callers need
// one test on the result.
const uint8_t* RowOf(const uint8_t* const* table, int32_t rows, int32_t index) {
  if (table == nullptr || index < 0 || index >= rows) return nullptr;
  return table[index];
}

void WriteAngles(ObjectSpawnRequest* request, const hxgl::S_VECTOR4& angles) {
  // The roll is passed on from the angles, while the fourth word is 0 whatever w held.
  const float words[4] = {angles.x, angles.y, angles.z, 0.0f};
  std::memcpy(request->base.orientation, words, sizeof words);
}

// The class must be the one the id was allocated for, because ReturnActorIndex is given both.
void GiveObjectBack(ActorManager* manager, int32_t attackClass, int32_t id) {
  EnterLockOrGlobal(manager->lock);
  ReturnActorIndex(manager, attackClass, id);
  LeaveLockOrGlobal(manager->lock);
}

// Names the row by table pointer and index instead of copying it. Without a target the record
// carries kNoActorHandle.
void AppendHitRecord(ActorManager* manager, const AttackShotPlan& plan, int32_t id) {
  PairCreateRequest record;
  ResetPairCreateRequest(&record);
  record.definitionTable = plan.table;
  record.ownerHandle = plan.target != nullptr ? MakeActorHandle(plan.target) : kNoActorHandle;
  record.definitionId = static_cast<uint16_t>(plan.kind);
  // The narrowing loses nothing: IssueAttackShot lets only ids 1252..1701 get this far.
  record.spawnIndex = static_cast<int16_t>(id);
  record.kind = plan.pairKind;
  AppendPairCreateRequest(&manager->pairs, plan.lane, record);
}

// The shot loop: one request per shot, fanned. The number issued.
int32_t EmitShots(const AttackShotPlan& plan) {
  // Counts 0 and 1 both give one pass, for which FanShot returns the angles unchanged. The row is
  // read here before IssueAttackShot tests it for null, so a plan must already have its row.
  const int32_t shots = AttackRowShotCount(plan.row) < 2 ? 1 : AttackRowShotCount(plan.row);
  int32_t issued = 0;
  for (int32_t i = 0; i < shots; ++i) {
    // A failure ends the loop but does not withdraw earlier shots: with five shots and a failure
    // at i = 3, three stay queued and 3 is returned.
    if (IssueAttackShot(plan, FanShot(plan.angles, plan.row, i, plan.attacker)) < 0) break;
    ++issued;
  }
  return issued;
}

// The result selects a pair lane, so a missing actor or a passLane outside 0..kPairLaneCount - 1
// falls back to lane 0.
int32_t LaneOf(CActDataBase* actor) {
  if (actor == nullptr) return 0;
  const int32_t lane = actor->GetStatus()->passLane;
  return InRange(lane, 0, kPairLaneCount - 1) ? lane : 0;
}

}  // namespace

// ------------------------------------------------ the attack row (160 bytes)

uint32_t AttackRowWord0(const uint8_t* row) { return ReadAttackRow<uint32_t>(row, 0); }
uint32_t AttackRowWord1(const uint8_t* row) { return ReadAttackRow<uint32_t>(row, 4); }
uint32_t AttackRowWord2(const uint8_t* row) { return EventRowFlags2(row); }
uint16_t AttackRowWord3(const uint8_t* row) { return ReadAttackRow<uint16_t>(row, 148); }
uint8_t AttackRowShotCount(const uint8_t* row) { return row[50]; }
uint8_t AttackRowFanDegrees(const uint8_t* row) { return row[51]; }
int16_t AttackRowWeaponSlot(const uint8_t* row) { return ReadAttackRow<int16_t>(row, 94); }
uint8_t AttackRowHitShapeKind(const uint8_t* row) { return row[88]; }
uint16_t AttackRowFlightFrames(const uint8_t* row) { return ReadAttackRow<uint16_t>(row, 14); }
int8_t AttackRowHitLimit(const uint8_t* row) { return static_cast<int8_t>(row[27]); }
uint16_t AttackRowRange(const uint8_t* row) { return ReadAttackRow<uint16_t>(row, 36); }

hxgl::S_VECTOR4 AttackRowOffset(const uint8_t* row) {
  // The fields are signed, so the offset can point either way along each axis.
  return {static_cast<float>(ReadAttackRow<int16_t>(row, 52)), static_cast<float>(ReadAttackRow<int16_t>(row, 54)),
          static_cast<float>(ReadAttackRow<int16_t>(row, 56)), 0.0f};
}

bool HasHitShape(const uint8_t* row) {
  const uint16_t first = ReadAttackRow<uint16_t>(row, 84);
  const uint16_t second = ReadAttackRow<uint16_t>(row, 86);
  const uint16_t third = ReadAttackRow<uint16_t>(row, 114);
  // With sizes 40, 0 and 25, kind 0 has a shape while kinds 1 and 2 do not.
  switch (AttackRowHitShapeKind(row)) {
    case 0: return first != 0;
    case 1: return first != 0 && second != 0;
    case 2: return first != 0 && second != 0 && third != 0;
    case 3: return true;
    default: return false;
  }
}

bool IsWeaponBoundRow(const uint8_t* row) { return InRange(AttackRowWeaponSlot(row), 0, 7); }

int32_t GetRequestLifetime(const uint8_t* row) { return row[116] != 0 ? row[116] : kDefaultRequestLifetime; }

bool UsesAreaTargets(const uint8_t* row) { return (AttackRowWord0(row) & 0x60000u) != 0; }

// Word 2 equal to 0x200 gives false; 0x201 and 0 both give true. Bit 0 is also the bit
// FlattenLaunch tests, so a row it flattens is always of the spread class.
bool IsSpreadClass(const uint8_t* row) {
  const uint32_t word2 = AttackRowWord2(row);
  return (word2 & 0x200u) == 0 || (word2 & 0x81u) != 0;
}

bool TestFlagWords(const uint8_t* row, uint32_t a, uint32_t b) {
  return ((AttackRowWord0(row) & a) | (AttackRowWord1(row) & b)) != 0;
}

// The flag test comes first and overrides the hit shape. A flagged row with weapon slot 3, spread
// and without the variant bit gives 116; the same row without a weapon slot gives 114, and there
// the variant bit has no effect.
int32_t GetAttackClass(const uint8_t* row) {
  const bool spread = IsSpreadClass(row);
  const bool variant = (AttackRowWord3(row) & 0x20u) != 0;
  const bool weaponBound = IsWeaponBoundRow(row);
  if ((AttackRowWord0(row) & 0x80400000u) != 0 || (AttackRowWord3(row) & 0x80u) != 0) {
    if (weaponBound) return spread ? (variant ? 118 : 116) : (variant ? 117 : 115);
    return spread ? 114 : 113;
  }
  // Must stay ahead of the weapon branch: shape kind 3 gives 119 even when the row is bound to a
  // weapon slot.
  if (AttackRowHitShapeKind(row) == 3) return 119;
  if (weaponBound) {
    // Without a hit shape the spread test plays no part: these rows share classes 115 and 117, or
    // 114 below, with the flagged rows.
    if (!HasHitShape(row)) return variant ? 117 : 115;
    return spread ? (variant ? 112 : 110) : (variant ? 111 : 109);
  }
  if (!HasHitShape(row)) return 114;
  return spread ? 108 : 107;
}

int32_t GetAttackMode(const uint8_t* row, int32_t attackClass) {
  const uint32_t word0 = AttackRowWord0(row);
  const uint32_t word1 = AttackRowWord1(row);
  if ((word1 & 0x1u) != 0) return 4;
  // Has to precede the next test, whose mask 0x18000000 contains 0x8000000 and would answer 3 for
  // the same row.
  if ((word0 & 0x8000000u) != 0 && (word1 & 0x100000u) != 0) return 5;
  if (attackClass == 119 || (word0 & 0x18000000u) != 0) return 3;
  return 5;
}

// ------------------------------------------------------------ launch angles

hxgl::S_VECTOR4 InitRotationToward(const hxgl::S_VECTOR4& angles) {
  // The turns are applied in the order x, y, z, and the roll is folded into the resulting
  // direction. Angles rebuilt from it by DirectionToPitchYaw therefore have roll 0.
  hxgl::S_VECTOR4 v{0.0f, 0.0f, 1.0f, 0.0f};
  hxgl::Vec3RotateX(&v, &v, angles.x);
  RotateVectorAboutY(&v, &v, angles.y);
  hxgl::Vec3RotateZ(&v, &v, angles.z);
  return v;
}

hxgl::S_VECTOR4 DirectionToPitchYaw(const hxgl::S_VECTOR4& v) {
  if (Length(v) <= kNearZero) return {0.0f, 0.0f, 0.0f, 0.0f};
  const float ground = std::sqrt(v.x * v.x + v.z * v.z);
  // Keeps the division by `ground` below from dividing by zero.
  if (ground == 0.0f) return {-kHalfPi, 0.0f, 0.0f, 0.0f};
  float yaw;
  if (v.z != 0.0f) {
    yaw = std::atan2(v.x, v.z);
  } else {
    // Here z is 0 and `ground` is not, so x cannot be 0 and its sign alone decides the yaw: (1, 0,
    // 0) gives pi/2.
    yaw = v.x > 0.0f ? kHalfPi : -kHalfPi;
  }
  // Upward directions get a negative pitch: (0, 1, 1) gives pitch -pi/4 and yaw 0.
  return {-std::atan(v.y / ground), yaw, 0.0f, 0.0f};
}

bool AreParallelUnitVectors(const hxgl::S_VECTOR4& a, const hxgl::S_VECTOR4& b) {
  const float la = Length(a);
  const float lb = Length(b);
  // A zero vector has no direction: dividing by its length would make the
  // cosine NaN or infinite.
  if (la <= kNearZero || lb <= kNearZero) return false;
  // Only the same direction passes. Opposite vectors have cosine -1, which lies 2 away from 1, and
  // answer false.
  return std::fabs(Dot(a, b) / (la * lb) - 1.0f) <= kNearZero;
}

hxgl::S_VECTOR4 FlattenLaunch(const uint8_t* row, const hxgl::S_VECTOR4& angles) {
  if ((AttackRowWord2(row) & 0x1u) == 0) return angles;
  hxgl::S_VECTOR4 direction = InitRotationToward(angles);
  // Clearing y of a vertical launch would leave no direction, and DirectionToPitchYaw would answer
  // zero angles, a level launch along +z.
  if (AreParallelUnitVectors(direction, hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f})) return angles;
  // The heading survives and the climb is dropped: (0.6, 0.8, 0) becomes (0.6, 0, 0), which is
  // pitch 0 and yaw pi/2.
  direction.y = 0.0f;
  return DirectionToPitchYaw(direction);
}

hxgl::S_VECTOR4 FanShot(const hxgl::S_VECTOR4& angles, const uint8_t* row, int32_t i, CActDataBase* actor) {
  const int32_t n = AttackRowShotCount(row);
  if (n <= 1) return angles;
  const float spread = static_cast<float>(AttackRowFanDegrees(row)) * hxgl::kDegToRad;
  // Subtracting half the whole fan centres it. Three shots 20 degrees apart turn by -20, 0 and 20
  // degrees; four shots 10 apart turn by -15, -5, 5 and 15, with none on the launch direction
  // itself.
  const float angle = static_cast<float>(i) * spread - spread * static_cast<float>(n - 1) / 2.0f;
  const hxgl::S_VECTOR4 d = InitRotationToward(angles);
  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  // The double product is the part of `up` perpendicular to d, so the fan spreads sideways even
  // when the launch is pitched. It vanishes when d is vertical.
  hxgl::S_VECTOR4 axis = Cross(d, Cross(up, d));
  if (!Normalise(&axis)) {
    // A vertical launch has no up of its own: the horizontal axis the
    // actor faces.
    const float yaw = actor != nullptr ? actor->GetPosition()->Rotation.y : 0.0f;
    axis = FacingOfYaw(yaw);
  }
  return DirectionToPitchYaw(TurnAbout(d, axis, angle));
}

hxgl::S_VECTOR4 AimAtPoint(const hxgl::S_VECTOR4& from, const hxgl::S_VECTOR4& to) {
  // The direction runs from `to` towards `from`, so the argument order matters: from (0, 0, 10)
  // and to (0, 0, 0) give +z, which is yaw 0.
  return DirectionToPitchYaw(hxgl::S_VECTOR4{from.x - to.x, from.y - to.y, from.z - to.z, 0.0f});
}

hxgl::S_VECTOR4 TurnByRecord(const hxgl::S_VECTOR4& angles, const uint8_t* row) {
  const int16_t pitch = ReadAttackRow<int16_t>(row, 58);
  const int16_t yaw = ReadAttackRow<int16_t>(row, 60);
  // Returning early also keeps the roll, which the rebuilt angles below would lose.
  if (pitch == 0 && yaw == 0) return angles;
  // Both record angles are negated before the turns. The yaw comes first because the side axis for
  // the pitch is taken from the direction already yawed.
  hxgl::S_VECTOR4 direction = TurnAboutY(InitRotationToward(angles), -static_cast<float>(yaw) * hxgl::kDegToRad);
  hxgl::S_VECTOR4 side = Cross(hxgl::S_VECTOR4{0.0f, 1.0f, 0.0f, 0.0f}, direction);
  // A vertical launch has no side of its own: the world's x axis.
  if (!Normalise(&side)) side = hxgl::S_VECTOR4{1.0f, 0.0f, 0.0f, 0.0f};
  direction = TurnAbout(direction, side, -static_cast<float>(pitch) * hxgl::kDegToRad);
  return DirectionToPitchYaw(direction);
}

bool SampleLaunchTrack(int32_t e, const MotNodeRecord* node, hxgl::S_MATRIX44* out, float age, int32_t channel) {
  if (out == nullptr) return false;
  const hxgl::S_VECTOR4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  // Written before the checks, so each later false return leaves a valid transform in *out.
  hxgl::MatrixTranslation(out, &origin);
  const MotNodeLaunchTrack* track = node != nullptr ? node->launchTrack : nullptr;
  if (track == nullptr || track->eventRanges == nullptr || track->keys == nullptr || track->transforms == nullptr)
    return false;
  if (e < 0 || static_cast<uint32_t>(e) >= track->eventCount || channel < 0 || channel > 15) return false;
  // The ranges hold two entries per event, the first key and one past the last: event 2 reads
  // entries 4 and 5. An empty range passes the check and ends in false after the loop.
  const uint32_t first = track->eventRanges[2 * e];
  const uint32_t end = track->eventRanges[2 * e + 1];
  if (first > end || end > track->keyCount) return false;
  constexpr uint16_t kFrameBits = 0x0FFF;
  int32_t last = -1;  // the latest key of the channel at or before the age
  for (uint32_t i = first; i < end; ++i) {
    const uint16_t key = track->keys[i];
    // The top four bits of a key are its channel and the low twelve its frame: 0x2014 is channel
    // 2, frame 20.
    if ((key >> 12) != channel) continue;
    const float frame = static_cast<float>(key & kFrameBits);
    // An age equal to the key's frame does not stop here; that key becomes `last` and its
    // transform applies in full.
    if (age < frame) {
      if (last < 0) {
        *out = track->transforms[i];
        return true;
      }
      const float from = static_cast<float>(track->keys[last] & kFrameBits);
      // A channel's keys rise, so frame > from here.
      const float t = (age - from) / (frame - from);
      const hxgl::S_MATRIX44& a = track->transforms[last];
      const hxgl::S_MATRIX44& b = track->transforms[i];
      for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) out->m[r][c] = a.m[r][c] + (b.m[r][c] - a.m[r][c]) * t;
      }
      return true;
    }
    last = static_cast<int32_t>(i);
  }
  if (last < 0) return false;
  *out = track->transforms[last];
  return true;
}

// ------------------------------------------------- object pools and request

int32_t AllocAttackObject(ActorManager* manager, int32_t attackClass) {
  // The classes GetAttackClass returns, 107..119, lie inside this range, so for a row's shots only
  // TakeActorIndexForKind can refuse.
  if (!InRange(attackClass, 91, 126)) return -1;
  return TakeActorIndexForKind(manager, attackClass);
}

void InitAttackRequest(int32_t id, int32_t attackClass, ObjectSpawnRequest* out) {
  out->actionValueA = 0;
  out->actionValueB = 0;
  InitObjectSpawnRequest(out);
  // Kind and index are set after InitObjectSpawnRequest so that its empty values do not replace
  // them.
  out->base.kind = attackClass;
  out->base.actorIndex = id;
}

// --------------------------------------------- area and mark-holder targets

int32_t IssueAttackShot(const AttackShotPlan& plan, const hxgl::S_VECTOR4& angles) {
  ActorManager* manager = GetActorManager();
  if (manager == nullptr || plan.row == nullptr) return -1;
  const uint8_t* row = plan.row;
  const int32_t attackClass = GetAttackClass(row);
  const int32_t id = AllocAttackObject(manager, attackClass);
  if (id < 0) return -1;
  if (!InRange(id, kFirstAttackObjectId, kLastAttackObjectId)) {
    // Not an attack object's slot: no request, and the id is not lost.
    GiveObjectBack(manager, attackClass, id);
    return -1;
  }
  ObjectSpawnRequest request;
  InitAttackRequest(id, attackClass, &request);
  request.base.position[0] = plan.point.x;
  request.base.position[1] = plan.point.y;
  request.base.position[2] = plan.point.z;
  request.base.position[3] = plan.point.w;
  WriteAngles(&request, angles);
  // The request names the row by table word and index, while the hit record carries the table
  // pointer.
  request.actionPair[0] = plan.tableWord;
  request.actionPair[1] = plan.kind;
  request.statusValueB = plan.extra;
  if (plan.mode >= 0) request.statusValueC = plan.mode;
  request.actionFloat = plan.value;
  request.itemFloat = plan.aimAngle;
  // Byte 0 becomes the shot's follow-up depth at spawn; byte 1 is the
  // spawner's spawn-only switch and must stay clear, so only one byte is
  // written (the lifetime is a row byte and always fits).
  request.bytes[0] = static_cast<uint8_t>(GetRequestLifetime(row));
  if (plan.attacker != nullptr) request.sourceHandle = MakeActorHandle(plan.attacker);
  // The spawner gives the shot this target; the hit record below keeps it too.
  if (plan.target != nullptr) request.ownerHandle = MakeActorHandle(plan.target);
  // Rows without a slot in 0..7 keep the effect row and set of the empty request.
  if (IsWeaponBoundRow(row)) {
    request.objectRecord = GetActorServices().weaponEffectRow(kDefaultEffectSet, AttackRowWeaponSlot(row));
    request.weaponRecord = kDefaultEffectSet;
  }
  // The request list is one for all buckets; a full list gives the id
  // back, and this and the remaining shots are dropped.
  if (QueueObjectRequest(manager, request) == 0) return -1;
  // Comes after queueing, so a request the full list refused leaves no hit record that names its
  // id.
  AppendHitRecord(manager, plan, id);
  return id;
}

int32_t CollectAreaTargets(ActorManager* manager, CActDataBase* actor, const uint8_t* row, CActDataBase** list,
                           int32_t capacity) {
  if (manager == nullptr || actor == nullptr || row == nullptr || list == nullptr) return 0;
  // The smaller of the two limits keeps writes inside `list`. A 0 in the row's byte 46 collects
  // nobody.
  const int32_t limit = capacity < row[46] ? capacity : row[46];
  // Bytes 42 and 43 are distances in steps of 50, byte 44 a half angle in steps of 15 degrees.
  // Values 2, 10 and 3 accept distances 100..500 up to 45 degrees to either side.
  const float nearest = static_cast<float>(row[42]) * 50.0f;
  const float farthest = static_cast<float>(row[43]) * 50.0f;
  const float halfAngle = static_cast<float>(row[44]) * 15.0f * hxgl::kDegToRad;
  const hxgl::S_VECTOR4& from = actor->GetPosition()->Position;
  const hxgl::S_VECTOR4 facing = InitRotationToward(actor->GetPosition()->Rotation);
  const ActorServices& services = GetActorServices();
  int32_t count = 0;
  for (int32_t i = 0; i < kCategoryListLimits[0] && count < limit; ++i) {
    CActDataBase* candidate = manager->category0[i];
    // The first null entry is taken as the end of the list; nothing after it is looked at.
    if (candidate == nullptr) break;
    if (candidate == actor) continue;
    CActModuleStatusBase* status = candidate->GetStatus();
    if ((status->FirstFlags() & kStatusDead) != 0) continue;
    // The sides the actor fights, as its side record (or an added state
    // that makes it fight everyone) names them.
    if (!services.isTargetHostile(actor, candidate, false)) continue;
    const hxgl::S_VECTOR4& at = candidate->GetPosition()->Position;
    const float dx = at.x - from.x;
    const float dz = at.z - from.z;
    const float u = std::sqrt(dx * dx + dz * dz);
    // A zero distance must go because the cosine is divided by u. Testing !(u > 0) refuses NaN as
    // well.
    if (!(u > 0.0f) || u < nearest || u > farthest) continue;
    float cosine = (facing.x * dx + facing.z * dz) / u;
    // Rounding can push the cosine just past 1. std::acos would then return NaN, and the
    // comparison below would accept the candidate whatever the half angle.
    cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
    if (std::acos(cosine) > halfAngle) continue;
    list[count++] = candidate;
  }
  return count;
}

hxgl::S_VECTOR4 PlaceShotAtTarget(const hxgl::S_VECTOR4& angles, CActDataBase* holder,
                                  const hxgl::S_VECTOR4& launchPoint, const uint8_t* row, int32_t n,
                                  uint8_t* usedFlags) {
  if (holder == nullptr || row == nullptr) return angles;
  const uint32_t word2 = AttackRowWord2(row);
  const hxgl::S_VECTOR4 f = InitRotationToward(angles);
  const hxgl::S_VECTOR4& at = holder->GetPosition()->Position;
  hxgl::S_VECTOR4 u{at.x - launchPoint.x, at.y + 105.0f - launchPoint.y, at.z - launchPoint.z, 0.0f};
  // A raised holder position that coincides with the launch point gives no direction, so the
  // launch direction stands in.
  if (!Normalise(&u)) u = f;
  // Direct aim wins when the fan flag is set too, and it leaves usedFlags untouched.
  if ((word2 & (0x1000000u | 0x4000000u)) != 0) return DirectionToPitchYaw(u);
  if ((word2 & 0x2000000u) == 0 || n < 1 || usedFlags == nullptr) return angles;

  const hxgl::S_VECTOR4 up{0.0f, 1.0f, 0.0f, 0.0f};
  hxgl::S_VECTOR4 normal{0.0f, 0.0f, 1.0f, 0.0f};
  // Finds a unit vector perpendicular to the launch by removing from `up` its part along f.
  // Straight up is skipped here and straight down fails Normalise; both keep the z axis, which is
  // perpendicular to them.
  if (std::fabs(f.y - 1.0f) > kNearZero) {
    const float along = Dot(f, up);
    hxgl::S_VECTOR4 perpendicular{up.x - along * f.x, up.y - along * f.y, up.z - along * f.z, 0.0f};
    if (Normalise(&perpendicular)) normal = perpendicular;
  }
  const float length = static_cast<float>(row[151]);
  const float radius = static_cast<float>(row[150]);
  // Goes `length` along the launch and `radius` out to the side, which is one point on the rim of
  // a cone around f. Equal values put it 45 degrees off the launch.
  const hxgl::S_VECTOR4 first{f.x * length + normal.x * radius, f.y * length + normal.y * radius,
                              f.z * length + normal.z * radius, 0.0f};
  int32_t best = -1;
  float bestDot = 0.0f;
  hxgl::S_VECTOR4 bestDirection = first;
  for (int32_t k = 0; k < n; ++k) {
    if (usedFlags[k] != 0) continue;
    // Spaces n directions evenly around the launch: n = 4 gives turns of 0, 90, 180 and 270
    // degrees. Slot k has to mean the same turn in each call, since usedFlags remembers it by
    // index.
    const hxgl::S_VECTOR4 candidate =
        TurnAbout(first, f, static_cast<float>(k) * hxgl::kTwoPi / static_cast<float>(n));
    // Turning keeps the length, so all candidates are equally long and the larger product is the
    // smaller angle to the holder.
    const float dot = Dot(candidate, u);
    if (best < 0 || dot > bestDot) {
      best = k;
      bestDot = dot;
      bestDirection = candidate;
    }
  }
  // The mark outlives the call, so the next shot given the same flags takes another direction.
  if (best >= 0) usedFlags[best] = 1;
  return DirectionToPitchYaw(bestDirection);
}

int32_t GetSurfaceClass(const hxgl::S_VECTOR4& position) {
  // The draw is made on each call before the surface is looked up, so each call advances the
  // shared generator. Low bits of 1203 leave 3 and answer class 3; 1205 leaves 5 and goes on to
  // the surface.
  if ((NextRandom() & 0xFFFFu) % 100u < 5u) return 3;
  switch (GetActorServices().stageSurfaceType(&position)) {
    case 0: case 4: case 13: case 14: return 1;
    case 1: case 2: case 3: case 5: case 6: case 7: case 8: case 9: case 10: return 0;
    case 11: case 12: case 15: return 2;
    default: return -1;
  }
}

int32_t GetAddedState14Choice(CActModuleActionMotNode* action) {
  if (action == nullptr) return -1;
  CActAddStateBase* state = FindAddState(action, 14);
  // A state value of 0 gives 4, one above the highest class GetSurfaceClass returns.
  return state != nullptr ? state->GetValueInt() + 4 : -1;
}

// --------------------------------------------------------- emit operations

int32_t EmitAttackDirected(const hxgl::S_VECTOR4* direction, CActDataBase* attacker, CActDataBase* target,
                           int32_t kind, const void* attributes, const hxgl::S_VECTOR4* point, float value,
                           int32_t extra) {
  (void)attributes;
  if (direction == nullptr || point == nullptr) return 0;
  int32_t rows = 0;
  const uint8_t* const* table = AttackTable(&rows);
  const uint8_t* row = RowOf(table, rows, kind);
  if (row == nullptr) return 0;
  AttackShotPlan plan;
  plan.row = row;
  plan.tableWord = kAttackTableWord;
  plan.table = table;
  plan.kind = kind;
  // A zero direction, as EmitAttackAtActor passes, becomes zero angles, which means a launch along
  // +z.
  plan.angles = FlattenLaunch(row, DirectionToPitchYaw(*direction));
  plan.point = *point;
  plan.attacker = attacker;
  plan.target = target;
  plan.value = value;
  plan.extra = extra;
  // Lane and pair kind are chosen by the same test and must stay in step, as the kind tells whose
  // bucket the record lies in.
  const bool attackersBucket = (AttackRowWord1(row) & 0x1u) != 0 || InRange(kind, 29, 59);
  plan.lane = LaneOf(attackersBucket ? attacker : target);
  plan.pairKind = attackersBucket ? kHitPairAttackerBucket : kHitPairTargetBucket;
  return EmitShots(plan);
}

int32_t EmitAttackFromTable(const hxgl::S_VECTOR4* direction, int32_t index, const uint8_t* const* table,
                            int32_t rows, int32_t tableWord, const hxgl::S_MATRIX44* transform, float value,
                            int32_t extra) {
  if (direction == nullptr || transform == nullptr) return 0;
  const uint8_t* row = RowOf(table, rows, index);
  if (row == nullptr) return 0;
  // Attacker, target and lane keep their defaults: the hit records go to lane 0 without an actor
  // handle, and a vertical fan turns about the facing of yaw 0.
  AttackShotPlan plan;
  plan.row = row;
  plan.tableWord = tableWord;
  plan.table = table;
  plan.kind = index;
  plan.point = hxgl::S_VECTOR4{transform->m[3][0], transform->m[3][1], transform->m[3][2], 1.0f};
  const hxgl::S_VECTOR4 offset = AttackRowOffset(row);
  if (offset.x != 0.0f || offset.y != 0.0f || offset.z != 0.0f) {
    hxgl::S_VECTOR4 turned;
    // The offset is given in the transform's own frame. It is turned as a direction, because the
    // translation is already in plan.point.
    hxgl::Vec3TransformNormal(&turned, transform, &offset);
    plan.point.x += turned.x;
    plan.point.y += turned.y;
    plan.point.z += turned.z;
  }
  plan.angles = FlattenLaunch(row, DirectionToPitchYaw(*direction));
  plan.value = value;
  plan.extra = extra;
  plan.mode = kPositionalMode;
  return EmitShots(plan);
}

int32_t EmitAttackAt(const hxgl::S_VECTOR4* direction, int32_t kind, const hxgl::S_MATRIX44* transform, float value,
                     int32_t extra) {
  int32_t rows = 0;
  const uint8_t* const* table = AttackTable(&rows);
  // While no table is loaded, `rows` is 0 and the call returns 0.
  return EmitAttackFromTable(direction, kind, table, rows, kAttackTableWord, transform, value, extra);
}

int32_t EmitAttackAtActor(CActDataBase* actor, CActDataBase* target, int32_t kind, float value) {
  if (actor == nullptr) return 0;
  const hxgl::S_VECTOR4* point = GetActorAnchorPoint(actor->GetStatus()->index);
  if (point == nullptr) return 0;
  const hxgl::S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
  const hxgl::S_VECTOR4 at = *point;
  // There is no attacker, so rows that use the attacker's bucket put their records in lane 0
  // instead of the target's lane.
  return EmitAttackDirected(&zero, nullptr, target, kind, nullptr, &at, value, -1);
}

int32_t EmitAttackAtActorPoint(CActDataBase* actor, int32_t kind, int32_t value) {
  if (actor == nullptr) return 0;
  const hxgl::S_VECTOR4* point = GetActorAnchorPoint(actor->GetStatus()->index);
  if (point == nullptr) return 0;
  hxgl::S_MATRIX44 transform;
  hxgl::MatrixTranslation(&transform, point);
  const hxgl::S_VECTOR4 zero{0.0f, 0.0f, 0.0f, 0.0f};
  // Here `value` travels as the extra and the emission's value is fixed at 3; in EmitAttackAtActor
  // `value` is the value and the extra is -1.
  return EmitAttackAt(&zero, kind, &transform, 3.0f, value);
}
